// The landscape's ground textures for the host's editor (ZEVAN.W_LandTextureObject) and the host's notifier of
// the terrain texture size (dornel.core.WTerrainTextureSize). A handle is the native land texture object of
// the current landscape; a null handle, or one that is no longer the current landscape's (the landscape was
// destroyed meanwhile), does nothing and answers the no-data value.

#include "land/I_Landscape.h"
#include "land/textures/I_LandTextureObject.h"
#include "managed/exports/Bridge.h"
#include "render/RenderSettings.h"

#include <cstdint>

using dornel::bridge::guarded;

namespace {

constexpr int kNoSubType = -1;

/// The current landscape's land texture object, or null when there is none.
I_LandTextureObject* current() {
    I_Landscape* landscape = GetGlobalLandscape();
    return landscape ? landscape->GetLandTextureObject() : nullptr;
}

/// The land texture object behind a handle, or null when the handle is not the live one.
I_LandTextureObject* live(void* handle) {
    I_LandTextureObject* textures = current();
    return handle && handle == textures ? textures : nullptr;
}

using Notifier = void (*)();
Notifier g_terrainTextureSizeNotifier = nullptr;

void notifyTerrainTextureSize() {
    if (g_terrainTextureSizeNotifier) {
        g_terrainTextureSizeNotifier();
    }
}

}  // namespace

DORNEL_EXPORT(void*) W_LandTextureObject_Global() {
    return guarded([]() -> void* { return current(); });
}

/// globalMapTable and map are handed on as given (the object reads only the block indices); the wrapper has
/// checked their lengths against the two sizes.
DORNEL_EXPORT(void) W_LandTextureObject_PassTextureMap(void* h, int iBlock, int jBlock, const int* globalMapTable,
                                                       int globalMapTableSize, const uint8_t* map, int mapSize) {
    guarded([&] {
        if (I_LandTextureObject* textures = live(h)) {
            textures->PassTextureMap(iBlock, jBlock, globalMapTable, globalMapTableSize, map, mapSize);
        }
    });
}

DORNEL_EXPORT(void) W_LandTextureObject_ReloadTextures(void* h, bool bumpTextures, bool tiles) {
    guarded([&] {
        if (I_LandTextureObject* textures = live(h)) {
            textures->ReloadTextures(bumpTextures, tiles);
        }
    });
}

DORNEL_EXPORT(int) W_LandTextureObject_GetSubType(void* h, float x, float y) {
    return guarded([&] {
        I_LandTextureObject* textures = live(h);
        return textures ? textures->GetSubType(x, y) : kNoSubType;
    });
}

/// Installs the managed notifier of the terrain texture size (a rooted delegate), or removes it with null.
DORNEL_EXPORT(void) WTerrainTextureSize_SetNotifier(void* notifier) {
    guarded([&] {
        g_terrainTextureSizeNotifier = reinterpret_cast<Notifier>(notifier);
        corelib::renderSettingsHooks().terrainTextureSizeChanged = notifier ? notifyTerrainTextureSize : nullptr;
    });
}
