#pragma once
/// The render-ready LODs of one or more mesh geometries, shared by every instance of a mesh: per LOD the
/// face groups of all geometries merged by material into draw entries, one vertex and one index buffer,
/// and the list of materials the entries name.
///
/// `Build` takes an array of geometries whose entry 0 is not used (a single mesh passes two entries, a
/// hierarchical mesh one per node). Materials are resolved against the base name (each geometry's own file
/// when null) and loaded once per distinct name; a material that does not load is fatal. When every
/// material instances and the statics storage holds a box LOD, a last LOD (beyond the first) drawn with
/// one "horizon" material becomes the shared box LOD. Buffers are made only while a vertex-array manager
/// exists, and released with the device. Render thread only.

#include "3d/mesh/LODMesh.h"
#include "context/DeviceResources.h"
#include "core/Ref.h"
#include "core/String.h"
#include "render/MaterialsNames.h"

#include <memory>
#include <vector>

namespace corelib {

class GObj;
class MeshMaterial_t;
class Skin;

class LodsContainer : public accessorContext {
public:
    static constexpr int kPriority = 50;

    LodsContainer();
    ~LodsContainer() override;
    LodsContainer(const LodsContainer&) = delete;
    LodsContainer& operator=(const LodsContainer&) = delete;

    void Build(const char* baseName, int count, Skin* const* geometries);
    /// The index of the material of that name (letter case ignored), loading it when new.
    int AddMaterial(const char* baseName, const MaterialsNames::Entry& name);
    /// The first material whose name equals name ignoring case, or -1.
    int FindMaterial(const char* name) const;
    LODMesh* GetLod(int i) const { return i >= 0 && i < static_cast<int>(lods.size()) ? lods[static_cast<size_t>(i)] : nullptr; }
    int LodCount() const { return static_cast<int>(lods.size()); }
    int MaterialCount() const { return static_cast<int>(materials.size()); }
    MeshMaterial_t* Material(int i) const;
    /// Releases the materials and the prepared diffuse material.
    void ClearMaterials();
    /// Releases the buffers of every LOD that is not the shared box.
    void ReleaseBuffers();

    /// The four box values from the first face group of a geometry LOD: the mean texture coordinates of
    /// its lowest and highest vertices, packed into the first two.
    void SetHorizonBox(const SkinLOD& lod);

    std::vector<std::unique_ptr<LODMesh>> storage;
    std::vector<LODMesh*> lods;
    std::vector<MaterialsNames::Entry> materialNames;
    std::vector<MeshMaterial_t*> materials;
    float boxValues[4] = {};
    bool hasGroundMask = false;
    GObj* preparedDiffuse = nullptr;
    String_<char, 32> diffuseTextureName;
    /// The box mesh whose LOD this container borrows, held while it does.
    Ref<GObj> boxMesh;

private:
    void CreateBuffers(LODMesh& lod, Skin* const* geometries, int count, int lodIndex);
    bool StaticsCapable() const;
    static void OnRelease(void* self);
};

}  // namespace corelib
