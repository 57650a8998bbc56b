// The 2D navigation map for dornel.core.WLand2D: one native map a managed object. A map dropped by the
// managed finaliser (on its own thread) waits in a list that the next call on the render thread empties.
#include "core/Error.h"
#include "land/land2d/Land2D.h"
#include "managed/exports/Bridge.h"

#include <cstdint>
#include <mutex>
#include <vector>

using corelib::Land2D;
using dornel::bridge::guarded;

namespace {

std::mutex& pendingLock() {
    static std::mutex lock;
    return lock;
}

std::vector<Land2D*>& pending() {
    static std::vector<Land2D*> maps;
    return maps;
}

void deletePending() {
    std::vector<Land2D*> maps;
    {
        std::lock_guard<std::mutex> hold(pendingLock());
        maps.swap(pending());
    }
    for (Land2D* map : maps) {
        delete map;
    }
}

Land2D& mapOf(void* obj) {
    if (!obj) {
        corelib::CoreERROR("WLand2D: the map was disposed");
    }
    return *static_cast<Land2D*>(obj);
}

}  // namespace

DORNEL_EXPORT(void*) Land2D_New() {
    return guarded([&]() -> void* {
        deletePending();
        return new Land2D();
    });
}

/// Deletes the map at once on the render thread; from the finaliser it waits for the next call.
DORNEL_EXPORT(void) Land2D_Delete(void* obj, bool fromFinaliser) {
    guarded([&] {
        if (!obj) {
            return;
        }
        if (fromFinaliser) {
            std::lock_guard<std::mutex> hold(pendingLock());
            pending().push_back(static_cast<Land2D*>(obj));
            return;
        }
        deletePending();
        delete static_cast<Land2D*>(obj);
    });
}

DORNEL_EXPORT(bool) Land2D_Init(void* obj, const uint8_t* mapName, double worldSizeX, double worldSizeY) {
    return guarded([&] {
        return mapOf(obj).init(reinterpret_cast<const char*>(mapName), worldSizeX, worldSizeY);
    });
}

DORNEL_EXPORT(bool) Land2D_Reload(void* obj) {
    return guarded([&] { return mapOf(obj).reload(); });
}

DORNEL_EXPORT(void) Land2D_Prerender(void* obj, float camWorldScale, float camWorldXOffset, float camWorldYOffset,
                                     float camRight, float camLeft, float camTop, float camBottom) {
    guarded([&] {
        deletePending();
        mapOf(obj).prerender(camWorldScale, camWorldXOffset, camWorldYOffset, camRight, camLeft, camTop, camBottom);
    });
}

DORNEL_EXPORT(void) Land2D_RenderWorld(void* obj) {
    guarded([&] { mapOf(obj).renderWorld(); });
}

DORNEL_EXPORT(void) Land2D_FreeTextures(void* obj, bool destroyArray) {
    guarded([&] { mapOf(obj).freeTextures(destroyArray); });
}

DORNEL_EXPORT(int) Land2D_PixelsX(void* obj) {
    return guarded([&] { return mapOf(obj).pixelsX(); });
}

DORNEL_EXPORT(bool) Land2D_Destroyed(void* obj) {
    return guarded([&] { return !obj || mapOf(obj).destroyed(); });
}

DORNEL_EXPORT(double) Land2D_WorldDx(void* obj) {
    return guarded([&] { return mapOf(obj).WorldDx; });
}

DORNEL_EXPORT(double) Land2D_WorldDy(void* obj) {
    return guarded([&] { return mapOf(obj).WorldDy; });
}
