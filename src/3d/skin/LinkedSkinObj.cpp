// Further skins on an owner's bones.
#include "3d/skin/LinkedSkinObj.h"

#include "3d/mesh/Skin.h"
#include "3d/skin/SkinedObj.h"
#include "core/Error.h"

namespace corelib {

// Loads an extra mesh against its owner's skeleton and draws it at a placement the owner hands in.
// The owner pointer is not counted, so the owner must outlive this object. Load comes first, then
// PrepareAt and DrawAt in each frame.
LinkedSkinObj::LinkedSkinObj(SkinedObj* owner) : m_owner(owner) {}

LinkedSkinObj::~LinkedSkinObj() noexcept(false) = default;

void LinkedSkinObj::Load(const char* skinName) {
    if (!skinName || !skinName[0]) {
        INTERNAL_ERROR("Missing filename of linked skin '%s'", skinName ? skinName : "");
    }
    Reset();
    // The loaded reference is adopted here and given back on leaving, also when an error is
    // thrown.
    Ref<Skin> skin = Ref<Skin>::adopt(LoadBoundSkin(skinName, m_owner->GetSkeleton()));
    if (!skin) {
        CoreERROR("Can't create linked skin '%s'", skinName);
    }
    SetGeometry(skin.get());
    PrepareSkinDrawing(*this, *skin, skinName);
}

LodsContainer* LinkedSkinObj::GetLods() {
    return Geometry() ? Geometry()->lodsContainer : nullptr;
}

void LinkedSkinObj::PrepareAt(const ObjLoc& place) {
    m_loc = place;
    MeshObj::PreRender();
}

void LinkedSkinObj::DrawAt(const ObjLoc& place, int flagMask, int flagValue) {
    const ObjLoc own = m_loc;
    m_loc = place;
    // Culled with its owner already: the owner's sphere covers every linked skin.
    MeshObj::Render(nullptr, flagMask, flagValue, nullptr);
    m_loc = own;
}

}  // namespace corelib
