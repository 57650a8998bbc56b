#pragma once
/// The statics storage: one shared box mesh ("$core/3do/DefaultMesh/box.sim") whose LOD stands in for the
/// last LOD of distant static meshes drawn with a "horizon" material, and the default box material.
///
/// Made on first use and kept until unload. `setStaticStorageMode` loads the box and its material once
/// (while a render context exists); `resetStaticsStorage` forgets both so that the next call loads them
/// again, and the device release forgets both too. Containers that borrowed the box LOD hold a reference to
/// the box mesh, so it outlives a reset.
/// Render thread only.

#include "context/DeviceResources.h"

namespace corelib {

class LODMesh;
class MeshMaterial_t;
class SIM;

class StaticsStorageData : public accessorContext {
public:
    static constexpr int kPriority = 49;
    static constexpr const char* kBoxPath = "$core/3do/DefaultMesh/box.sim";

    StaticsStorageData();
    ~StaticsStorageData() override;

    /// Releases the box mesh and forgets its LOD.
    void ReleaseBox();

    SIM* boxMesh = nullptr;
    LODMesh* boxLod = nullptr;
    /// The default box (horizon) material, or null.
    MeshMaterial_t* boxMaterial = nullptr;

private:
    static void OnRelease(void* self);
};

/// The one statics storage, made on first use.
StaticsStorageData& GetStaticsStorage();
void setStaticStorageMode(const char* horizonMaterialName, bool on);
void resetStaticsStorage();

}  // namespace corelib
