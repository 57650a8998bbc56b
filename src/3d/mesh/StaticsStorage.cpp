/*
 * Keeps one box mesh and one horizon material for the renderer and drops both on request or when
 * the device is released. The storage object is created and registered with the device resources
 * on first use. Set-up loads only while no box is held, so a different material name takes effect
 * only after a reset or a device release.
 */
#include "3d/mesh/StaticsStorage.h"

#include "3d/mesh/SIM.h"
#include "context/Context.h"
#include "core/FObj.h"
#include "render/MeshMaterial.h"

namespace corelib {

StaticsStorageData::StaticsStorageData() : accessorContext(kPriority) {
    node().target = this;
    node().release = OnRelease;
    node().restore = nullptr;
}

StaticsStorageData::~StaticsStorageData() {
    ReleaseBox();
    GObj::UnlinkB(boxMaterial);
    boxMaterial = nullptr;
}

void StaticsStorageData::OnRelease(void* self) {
    auto* storage = static_cast<StaticsStorageData*>(self);
    storage->ReleaseBox();
    // The box material's painter belongs to the device too; the next set-up loads both again.
    GObj::UnlinkB(storage->boxMaterial);
    storage->boxMaterial = nullptr;
}

void StaticsStorageData::ReleaseBox() {
    GObj::UnlinkB(boxMesh);
    boxMesh = nullptr;
    // The LOD was taken from the mesh's container, so it must not outlive the reference dropped
    // above.
    boxLod = nullptr;
}

StaticsStorageData& GetStaticsStorage() {
    static StaticsStorageData* storage = [] {
        auto* made = new StaticsStorageData;
        made->Register();
        return made;
    }();
    return *storage;
}

void setStaticStorageMode(const char* horizonMaterialName, bool on) {
    if (!useRender() || !on) {
        return;
    }
    StaticsStorageData& statics = GetStaticsStorage();
    // This test comes before any loading, so a null name leaves the box unloaded too.
    if (statics.boxMesh || !horizonMaterialName) {
        return;
    }
    char full[FObj::kNameBuffer];
    FObj* object = FObj::MakeFullName("", StaticsStorageData::kBoxPath, full, sizeof full) ? FObj::Get(full) : nullptr;
    auto* box = dynamic_cast<SIM*>(object);
    // An object of another class is unlinked and boxMesh stays null, so the next call tries again.
    if (!box) {
        GObj::UnlinkB(object);
        return;
    }
    statics.boxMesh = box;
    statics.boxLod = box->container.GetLod(0);
    if (statics.boxLod) {
        statics.boxLod->boxFlag = 1;
    }
    // ReleaseBox leaves the material alone, so one may still be held here without a box.
    GObj::UnlinkB(statics.boxMaterial);
    statics.boxMaterial = nullptr;
    FObj* material = FObj::MakeFullName(StaticsStorageData::kBoxPath, horizonMaterialName, full, sizeof full)
                         ? FObj::Get(full)
                         : nullptr;
    statics.boxMaterial = dynamic_cast<MeshMaterial_t*>(material);
    // The box stays even when its material fails to load.
    if (!statics.boxMaterial) {
        GObj::UnlinkB(material);
    }
}

void resetStaticsStorage() {
    if (!useRender()) {
        return;
    }
    StaticsStorageData& statics = GetStaticsStorage();
    statics.ReleaseBox();
    GObj::UnlinkB(statics.boxMaterial);
    statics.boxMaterial = nullptr;
}

}  // namespace corelib
