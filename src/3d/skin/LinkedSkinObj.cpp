// Further skins on an owner's bones.
#include "3d/skin/LinkedSkinObj.h"

#include "3d/mesh/Skin.h"
#include "3d/skin/SkinedObj.h"
#include "core/Error.h"

namespace corelib {

namespace {

CppClass g_linkedClass("MeshObj");
WrapClass g_linkedWrap("dornel.core.Mesh");

}  // namespace

LinkedSkinObj::LinkedSkinObj(SkinedObj* owner) : m_owner(owner) {}

LinkedSkinObj::~LinkedSkinObj() noexcept(false) {
    GObj::UnlinkB(m_skin);
}

CppClass* LinkedSkinObj::GetCppClass() const {
    return &g_linkedClass;
}

WrapClass* LinkedSkinObj::GetWrapClass() const {
    return &g_linkedWrap;
}

void LinkedSkinObj::Load(const char* skinName) {
    if (!skinName || !skinName[0]) {
        INTERNAL_ERROR("Missing filename of linked skin '%s'", skinName ? skinName : "");
    }
    GObj::UnlinkB(std::exchange(m_skin, nullptr));
    m_skin = LoadBoundSkin(skinName, m_owner->GetSkeleton());
    if (!m_skin) {
        CoreERROR("Can't create linked skin '%s'", skinName);
    }
}

float LinkedSkinObj::GetVisibilityRadius() {
    return m_skin ? m_skin->maxRadius * m_scale.largest : 0.0f;
}

int LinkedSkinObj::GetLodCount() {
    return m_skin ? m_skin->GetLodCount() : 1;
}

int LinkedSkinObj::SelectLod(float distance, float* blend) {
    if (!m_skin) {
        return -1;
    }
    float unused = 0.0f;
    return m_skin->SelectLod(distance, blend ? blend : &unused);
}

void LinkedSkinObj::Render(const I_Clipper*, int, int, const uint32_t*) {
    // Drawn by its owner, with the owner's placement and palette.
}

int LinkedSkinObj::PrepareAt(const ObjLoc& place, float distance) {
    markFrame();
    m_loc.pos = place.pos;
    m_loc.ypr = place.ypr;
    m_loc.rotation = place.rotation;
    m_loc.rotationValid = place.rotationValid;
    return SelectLod(distance, nullptr);
}

}  // namespace corelib
