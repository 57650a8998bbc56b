#pragma once
/// A drawable instance of a single mesh: it shares the LODs and materials of its `.sim` file (or owns a
/// container when it was cut out of a hierarchical mesh), and adds per-object materials, scale, location,
/// its collision set and its shadow mode. Each frame it chooses its LOD and queues its entries into the
/// draw buckets: opaque entries as instances of the LOD's buffers, blended ones triangle by triangle.
///
/// Loading errors are fatal (an exception after the log line); the managed `Load` turns them into 0. The
/// ground-mask queue holds the single meshes whose drawn LOD has a `$groundmask` material until frame end,
/// one reference each. Render thread only.

#include "3d/collision/CollisionObje.h"
#include "3d/decal/ObjDecals.h"
#include "3d/mesh/LodsContainer.h"
#include "core/Array.h"
#include "core/Ref.h"
#include "render/LightedMesh.h"
#include "render/Materials.h"

#include <memory>

namespace corelib {

class MeshMaterial_t;
class SIM;
class Skin;
class HeightMapMesh;

class MeshObj : public LightedMesh {
public:
    static constexpr const char* kFallbackMesh = "$core/3do/DefaultMesh/mono.sim";
    /// Shadow mode 2: no shadow in the landscape's static-object shadow pass.
    static constexpr int kNoStaticShadow = 2;

    MeshObj();
    ~MeshObj() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;

    /// Releases everything the mesh holds and detaches it from its parent; scale 1, no collision radius.
    void Reset();
    /// Loads from a `.sim` file, with a custom material name (null or empty for none). Fatal on errors.
    void LoadFromFile(const char* simName, const char* custMatName);
    /// LoadFromFile under a catch-all: 1 when it completed, 0 when it raised an error.
    int Load(const char* simName, const char* custMatName);
    /// A mesh made from a chunk geometry of a hierarchical mesh, its collision entry and a copy of its
    /// materials. A null skin is fatal.
    void LoadFromChunk(Skin* skin, const CollBlockRef* collisionSource, const Materials& materials);

    void ReplaceMaterial(const char* oldName, const char* newFileName);
    void ReplaceMaterial(const char* oldName, MeshMaterial_t* material);
    void ReplaceMaterial(int index, const char* newFileName);
    void ReplaceMaterial(int index, MeshMaterial_t* material);

    LodsContainer* GetLods() override;
    float GetVisibilityRadius() override;
    float GetMaxVisibleDistance() override;
    int SelectLod(float distance, float* blend) override;
    int GetLodCount() override;
    int PreRender() override;
    void Render(const I_Clipper* clipper, int flagMask, int flagValue, const uint32_t* hideMask) override;
    void* GetBoxLodInstance(Matrix4_<float>* placement) override;

    /// The box of LOD 0 times the scale of each axis.
    void GetBoundBox(float min[3], float max[3]) const;
    /// The face of LOD 0 nearest to the location's translation: its code, or -1. faceToLoc gets the location
    /// relative to the face (loc x inverse of the face frame), uvOut the face's mean texture coordinates.
    int FindNearestFace(Matrix4_<float>* faceToLoc, const Matrix4_<float>& loc, float* uvOut);
    void ComputeFaceMatrix(Matrix4_<float>* out, int faceCode);
    void GetHookMatrix(int hookIndex, Matrix4_<float>* out);
    /// The name of hook idx, or null.
    const char* GetHook(int idx) const;
    /// Clips a decal placed by `place` (its first row the direction into the surface, its translation the
    /// point; model space) onto LODs 0 to 2 and keeps it: 0 when decals are off or full, or when nothing was
    /// clipped; -1 halfWidth <= 0; -6 no face under the decal; -7 no decal axis; the clipping's limit codes
    /// (-101, -102) or the merge's result otherwise.
    int applyDecal(uint8_t matCode, float halfWidth, float roll, int mirror, const Matrix4_<float>& place,
                   const Vector3<float>& normal);
    const ObjDecals& Decals() const { return m_decals; }

    SIM* Sim() const { return m_sim.get(); }
    Skin* Geometry() const { return m_geometry.get(); }
    Materials& FileMaterials() { return m_fileMaterials; }
    Materials& DrawnMaterials() { return m_drawnMaterials; }
    float CollisionRadius() const { return m_collision.radius; }
    CollisionObje& Collision() { return m_collision; }

    // Height-map queries in world coordinates (the height-map mesh is built on first use).
    /// The height of the mesh surface under (x, y), or the most negative float where there is none.
    float hmm_getHeight(double x, double y);
    /// The normal of the face under (x, y) in world space, (0, 0, 1) and 0 where there is none.
    int hmm_getNormal(double x, double y, float normal[3]);
    /// The plane of the face under (x, y) in world space; (0, 0, 1, -h0) and 0 where there is none.
    int hmm_getPlane(double x, double y, double plane[4]);
    /// The parameter of the nearest upward hit of the segment begin -> end (world), or -1.
    float hmm_getRayHit(const double begin[3], const double end[3]);
    int ShadowMode() const { return m_shadowMode; }
    void SetShadowMode(int mode) { m_shadowMode = mode; }

    // Ground mask: the single meshes whose LOD has ground-mask materials, queued for the land textures.
    static void QueueGroundMaskInstance(MeshObj* mesh, int lod, const Matrix4_<float>& matrix,
                                        const double worldPos[3]);
    static void RenderGroundMaskList();
    static void ClearGroundMaskList();
    static int GetGroundMaskCount();
    /// The lights Render chose for meshes with blended materials in this frame (emptied at frame end).
    static ArrayDynamic<LightSource_Point*>& FrameLights();

    /// The first face group of LOD 0 of a `.sim` mesh as arrays of eight floats per vertex and 32-bit
    /// indices (the caller owns them, delete[]); false when the mesh does not load.
    static bool LoadMeshGeometryArrays(const char* meshName, float** vertices, uint32_t** indices, int* vertexCount,
                                       int* indexCount);

protected:
    /// The geometry of a subclass that loads its own (one new reference; null releases it).
    void SetGeometry(Skin* skin);

private:
    void LoadDrawnMaterials(const char* simName, const char* custMatName);
    /// The instance matrix of the location (scaled unless supplied).
    Matrix4_<float> InstanceMatrix() const;
    void DecideInstanceValues(LODMesh& lod, Matrix4_<float>& instance) const;
    void DrawBox(LODMesh& lod);
    void DrawCollisions();
    void DrawDecals(int lodIndex, float mip);
    void QueueEntries(LODMesh& lod, int lodIndex, float mip, int instanceIndex, int instanceCount,
                      const Matrix4_<float>& instance, int flagMask, int flagValue);
    bool BoxInstance(Matrix4_<float>& placement) const;
    const HeightMapMesh* HeightMap();

    Ref<SIM> m_sim;
    std::unique_ptr<LodsContainer> m_ownContainer;
    Materials m_fileMaterials;
    Materials m_drawnMaterials;
    Ref<Skin> m_geometry;
    CollisionObje m_collision;
    ObjDecals m_decals;
    int m_shadowMode = 0;
};

/// The texture level of a LOD from a degradation list: lod + blend without one; else the last value
/// beyond the list, or the blend between two values (a + blend when they fall).
float GetMipLevelForLod(const ArrayDynamic<int>* list, float blend, int lod);
/// A value in [0, 1] in steps of 1/63 that varies the instances of statics by their world position.
float PositionVariation(double x, double y);

}  // namespace corelib
