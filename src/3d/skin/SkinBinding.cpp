// Geometry bound to a skeleton, as skinned objects and their linked skins load it.
#include "3d/mesh/Skin.h"
#include "3d/skin/SkinedObj.h"
#include "core/Error.h"

#include <climits>

namespace corelib {

Skin* LoadBoundSkin(const char* name, Skeleton* skeleton) {
    FObj* object = FObj::Get(name, Skin::BindSkeletonOnCreate, skeleton);
    auto* skin = dynamic_cast<Skin*>(object);
    if (!skin) {
        GObj::UnlinkB(object);
        return nullptr;
    }
    // Geometry is shared by its path: an earlier user may have loaded it for other bones, or as a rigid mesh.
    if (skin->skeleton != skeleton) {
        const bool rigid = skin->skeleton == nullptr;
        skin->Unlink();
        if (rigid) {
            CoreERROR("Skin '%s' was loaded without a skeleton, can't bind it to '%s'", name, skeleton->Name());
        }
        CoreERROR("Skin '%s' is bound to another skeleton than '%s'", name, skeleton->Name());
    }
    return skin;
}

int SaturatedSquare(int d) {
    const int64_t square = int64_t{d} * d;
    return square > INT_MAX ? INT_MAX : static_cast<int>(square);
}

}  // namespace corelib
