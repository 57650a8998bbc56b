// The cord lists of the managed mesh wrappers: each wrapper keeps one native list, made on its first
// registration, and hands it to these calls.
#include "core/Error.h"
#include "core/GObj.h"
#include "effects3d/cord/CordList.h"
#include "managed/exports/Bridge.h"
#include "render/LightedMesh.h"

using corelib::CordList;
using dornel::bridge::guarded;

namespace {

CordList* list(void* l) {
    if (!l) {
        corelib::CoreERROR("CordList: no list");
    }
    return static_cast<CordList*>(l);
}

}  // namespace

/// Lists the cord on list (a new list when null) and answers the list.
DORNEL_EXPORT(void*) CordList_Register(void* l, void* effect) {
    return guarded([&]() -> void* {
        CordList* cords = l ? static_cast<CordList*>(l) : new CordList;
        try {
            cords->add(static_cast<corelib::GObj*>(effect));
        } catch (...) {
            if (!l) {
                delete cords;
            }
            throw;
        }
        return cords;
    });
}

/// Takes the first entry of the effect out; the cords left.
DORNEL_EXPORT(int) CordList_Remove(void* l, void* effect) {
    return guarded([&] {
        list(l)->remove(static_cast<corelib::GObj*>(effect));
        return list(l)->count();
    });
}

/// Takes entry index out; the cords left.
DORNEL_EXPORT(int) CordList_RemoveAt(void* l, int index) {
    return guarded([&] {
        list(l)->removeAt(index);
        return list(l)->count();
    });
}

DORNEL_EXPORT(int) CordList_Count(void* l) {
    return guarded([&] { return list(l)->count(); });
}

/// 1 when the push broke the cord.
DORNEL_EXPORT(int) CordList_AddForce(void* l, int index, float t, float x, float y, float z) {
    return guarded([&] { return list(l)->addForce(index, t, x, y, z); });
}

/// Gives back the list's references; a null list is nothing.
DORNEL_EXPORT(void) CordList_Delete(void* l) {
    guarded([&] { delete static_cast<CordList*>(l); });
}

/// From a finaliser: the list goes on the render thread, with the queued releases of the meshes.
DORNEL_EXPORT(void) CordList_FinalDelete(void* l) {
    guarded([&] {
        if (l) {
            corelib::LightedMesh::QueueFinalTask([](void* list) { delete static_cast<CordList*>(list); }, l);
        }
    });
}
