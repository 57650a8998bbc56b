#pragma once
/// The landscape's grass: blades on the ground around the camera, drawn after the deferred lighting.
///
/// All grass is one indexed draw of a fixed disc of quads (GrassDisc.h) centred on a square grass area of
/// 256 m ahead of the camera. Every 32nd frame a background job (Grass_JobParam.h) samples the ground's
/// heights and land types under the area into the offset texture "grass_offset" (512 x 512 texels of four
/// floats), from which the vertex shader "GrassVerticalRad" places each blade; until the first job has
/// completed nothing is drawn. Roads and the triangles of meshes that stand on the ground are drawn from
/// above into the mask target "GrassMaskTex" (256 x 256 over 128 m x 128 m around the drawn centre) first,
/// and the grass shader leaves out what the mask covers.
///
/// Configuration: the map ini's "[GROUNDGRASS]" keys "tex" (albedo texture), "map" (grass types file) and
/// "tep" (the albedo's texture parameters). A missing, empty or overlong types file name is fatal, as the
/// file layer reports it; a construction that fails so leaves no current grass and no device object.
///
/// Lifetime: made by the landscape while a render context exists and the setting "Grass" is 0 or more;
/// it joins the device-object list (release and restore), subscribes to the mesh-queued event and becomes
/// the process's current grass. Destruction cancels the background jobs first (they read the landscape's
/// ground), gives its device objects back and clears the current grass. Render thread only.

#include <memory>

#include "context/DeviceResources.h"
#include "core/Event.h"
#include "core/Matrix4.h"
#include "core/Vector3.h"
#include "render/MatRenderState.h"
#include "vegetation/grass/GrassTables.h"

class HFLand;
class I_LandTextureObject;
class RoadManager;

namespace corelib {
class I_IndexBuffer;
class I_RenderBundle;
class I_Texture;
class I_VertexBuffer;
class MatTexture_t;
class halShaderProgram2;
struct MeshPreRenderInfo;
}  // namespace corelib

namespace vegetation {

class Grass2 : public corelib::accessorContext, public corelib::accessor {
public:
    static constexpr int kOffsetSide = 512;
    static constexpr int kMaskSide = 256;
    static constexpr int kPostEvery = 32;
    static constexpr int kNoCentre = -99999;
    static constexpr int kNoPostedCentre = -1111;
    static constexpr int kUVArraySize = 95;
    static constexpr int kDevicePriority = 70;
    static constexpr const char* kDefaultTexture = "$core/land/textures/Grass/Merged.dds";
    static constexpr const char* kDefaultTypes = "$core/3do/grass.types";
    static constexpr const char* kDefaultMaterial = "GrassAlbedoSRGB";

    explicit Grass2(HFLand* land);
    ~Grass2() override;
    Grass2(const Grass2&) = delete;
    Grass2& operator=(const Grass2&) = delete;

    /// The grass made last and not yet destroyed, or null.
    static Grass2* Current();

    /// Makes every device object again and reads the configuration.
    void Restore();
    /// Gives every device object back.
    void Release();

    /// The frame entry, once a frame in the grass pass.
    void Render();
    /// Chooses this frame's grass area and, every 32nd frame, posts a job for it; false: no grass now.
    bool PrepareJob();
    void DrawGrass();
    /// The mask pass: roads and the queued ground-contact triangles into "GrassMaskTex".
    void RenderMask(RoadManager* roads);

    /// The mesh-queued event's handler: the mesh's ground-contact triangles join this frame's lists.
    void OnMeshQueued(const corelib::MeshPreRenderInfo& info);
    /// Adds a triangle list to this frame's queue.
    static void QueueTriList(const struct Vertex_P4T* vertices, int vertexCount, const uint16_t* indices,
                             int indexCount);

    /// A completed job's texels (512 x 512 x 4 floats) for the area centred at (ix, iy) half metres.
    void TakeOffsets(int ix, int iy, const float* texels);

    // ---- state, for the landscape and for tests
    int drawnCentreX() const { return m_drawnX; }
    int postedCentreX() const { return m_postedX; }
    int postedCentreY() const { return m_postedY; }
    int quadCount() const { return m_quads; }
    float areaDistance() const { return m_areaDistance; }
    const GrassTypeTable& types() const { return m_types; }
    const GrassNoiseGrid& noise() const { return m_noise; }
    const char* typesPath() const { return m_typesPath; }
    const char* materialName() const { return m_material; }
    corelib::halShaderProgram2* program() const { return m_program; }
    corelib::I_Texture* offsetTexture() const { return m_offsets; }
    corelib::MatTexture_t* albedo() const { return m_albedo; }
    /// The mask projection of the drawn centre (rows of the row-vector convention, translation last).
    corelib::Matrix4_<float> MaskProjection() const;
    /// The process's mask target pair, or null.
    static corelib::I_RenderBundle* MaskTarget();

private:
    static void onRelease(void* self);
    static void onRestore(void* self);
    static void onMeshQueued(void* self, const corelib::MeshPreRenderInfo* info);

    void setRenderStates();
    void makeProgram();
    void makeDisc();
    void readConfiguration();
    void makeOffsetTexture();
    void makeMaskTarget();
    void postJob(int ix, int iy);
    void setGrassParameters();

    HFLand* m_land;
    I_LandTextureObject* m_textures = nullptr;
    corelib::halShaderProgram2* m_program = nullptr;
    corelib::I_VertexBuffer* m_vertices = nullptr;
    corelib::I_IndexBuffer* m_indices = nullptr;
    corelib::MatRenderState_t m_grassState;
    int m_quads = 0;
    corelib::MatTexture_t* m_albedo = nullptr;
    corelib::I_Texture* m_offsets = nullptr;
    int m_postedX = kNoPostedCentre, m_postedY = kNoPostedCentre;
    int m_drawnX = kNoCentre, m_drawnY = kNoCentre;
    corelib::Vector3<float> m_areaCentre{0, 0, 0};
    float m_areaDistance = 0.0f;
    GrassNoiseGrid m_noise;
    GrassTypeTable m_types;
    float m_rangeHeight = 0.0f;
    corelib::MatRenderState_t m_maskState;
    char m_texturePath[260] = {};
    char m_typesPath[260] = {};
    char m_material[260] = {};
};

/// Fills the landscape's grass entries (idempotent); the library's start-up calls it.
void InstallGrass();

}  // namespace vegetation
