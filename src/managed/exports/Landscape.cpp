// The game's view of the landscape (dornel.core.WLandscape): map loading with progress, the frame's
// pre-render, heights, water, rays, the map's size, buildings, road hashes, labels and statics.
// Without a landscape every query answers its no-data value.

#include <algorithm>
#include <cstring>
#include <exception>

#include "3d/mesh/StaticsStorage.h"
#include "core/CrashDump.h"
#include "core/Error.h"
#include "HAL/d3d11/ShaderManager.h"
#include "image/ImageBuffers.h"
#include "land/HFLand.h"
#include "land/LabelManager.h"
#include "land/Landscape.h"
#include "land/LandscapeParts.h"
#include "land/LandscapeQueries.h"
#include "land/MapLoader.h"
#include "land/textures/I_LandTextureObject.h"
#include "core/Memory.h"
#include "managed/exports/Bridge.h"
#include "render/ShaderParamSources.h"
#include "weather/WeatherHooks.h"

using dornel::bridge::guarded;

namespace {

using ProgressStep = void (*)(double dt, int steps);
// Host function called by forwardProgress, or null when nobody listens. The host must keep it
// callable for as long as it is installed.
ProgressStep g_progress = nullptr;

// Number of ints in the offsets array of WLandscape_getBuildingBlocks. WLandscape_BuildingCells
// gives the same number to the host, so both sides can size that array alike.
constexpr int kBuildingCells = 1024;
// Room for kRoadHashCells records of 12 bytes each: 16384 * 12 = 196608. Change the two constants
// together, because this one sizes the scratch buffer and the other limits the copy out of it.
constexpr int kRoadHashItemBytes = 196608;
constexpr int kRoadHashCells = 16384;
// Answer of WLandscape_cHQ when there is no landscape.
constexpr float kNoHeight = -1.0f;

// The native side is given this function instead of the host's pointer, so the null test here
// covers a progress step that arrives after g_progress was cleared.
void forwardProgress(double dt, int steps) {
    if (g_progress) {
        g_progress(dt, steps);
    }
}

I_Landscape* landscape() {
    return GetGlobalLandscape();
}

// Null without a landscape, so a caller needs only one test. The pointer is fetched afresh for
// each call and should not be stored, as the map may be unloaded between two calls.
HFLand* heightField() {
    land::TLandscape* l = land::globalLandscape();
    return l ? &l->heightField() : nullptr;
}

/// Copies text into a host buffer of size bytes, always terminated.
void copyText(const char* text, char* out, int size) {
    // Without room for even the terminator nothing can be written; this also keeps size - 1 below
    // from going negative and turning into a huge size_t.
    if (!out || size <= 0) {
        return;
    }
    // A null text counts as an empty one. strncpy fills the unused rest of the buffer with zeros
    // but adds no terminator when the text is too long, hence the write after it: with size 4,
    // "abcdef" becomes "abc" and a zero.
    std::strncpy(out, text ? text : "", size_t(size) - 1);
    out[size - 1] = 0;
}

}  // namespace

// ---- loading

/// Installs the host's progress step (a rooted delegate), or removes it with null.
DORNEL_EXPORT(void) WLandscape_SetProgressCallback(void* callback) {
    guarded([&] {
        // Set before the native hook, so that forwardProgress already has its target when the
        // first step comes. On removal the target goes first, and a step in between does nothing.
        g_progress = reinterpret_cast<ProgressStep>(callback);
        land::setProgressCallback(callback ? forwardProgress : nullptr);
    });
}

DORNEL_EXPORT(int) WLandscape_cLoadMap(const char* mapIni) {
    return guarded([&] { return corelib::wLand_LoadMap(mapIni); });
}

DORNEL_EXPORT(void) WLandscape_cUnLoadMap() {
    guarded([] { corelib::wLand_UnLoadMap(); });
}

DORNEL_EXPORT(void) WLandscape_cSetFullUpdate() {
    guarded([] { corelib::wLand_SetFullUpdate(); });
}

/// The fog, then the clouds; a failure of either is logged and the frame goes on.
DORNEL_EXPORT(void) WLandscape_cPreRender() {
    guarded([] {
        corelib::TStackTraceMethodBody scope;
        // The try covers this call alone, so the clouds below are still prepared in the same frame
        // after an exception here.
        try {
            corelib::wLand_PreRender();
        } catch (...) {
            corelib::WARNING("Exception! wLand_PreRender()");
        }
        WeatherBase::LandscapeCloudsPreRender();  // logs "Exception!QV_CLOUDS_PreRender()" itself
    });
}

DORNEL_EXPORT(void) WLandscape_ForceLoadRenderData() {
    guarded([] {
        if (I_Landscape* l = landscape()) {
            l->ForceLoadRenderData();
        }
    });
}

// ---- heights, water and rays

DORNEL_EXPORT(bool) WLandscape_cIsWater(double x, double y) {
    // False means either dry ground or no height field; the caller cannot tell the two apart from
    // the result.
    return guarded([&] {
        const HFLand* land = heightField();
        return land && land->IsWater(x, y);
    });
}

DORNEL_EXPORT(float) WLandscape_cHQ(float x, float y) {
    // The landscape is tested first, so wLand_HQ is not reached without one.
    return guarded([&] { return land::globalLandscape() ? corelib::wLand_HQ(x, y) : kNoHeight; });
}

DORNEL_EXPORT(float) WLandscape_cHmax(float x, float y) {
    return guarded([&] { return corelib::wLand_Hmax(x, y); });
}

DORNEL_EXPORT(float) WLandscape_cHmin(float x, float y) {
    return guarded([&] { return corelib::wLand_Hmin(x, y); });
}

DORNEL_EXPORT(float) WLandscape_cHMinMax(float x, float y, float vx, float vy, float r, DORNEL_OUT float* maxH) {
    return guarded([&] { return corelib::wLand_HMinMax(x, y, vx, vy, r, maxH); });
}

/// v: three floats, written back.
DORNEL_EXPORT(double) WLandscape_cEQN(float* v) {
    return guarded([&] { return corelib::wLand_EQN(v); });
}

DORNEL_EXPORT(bool) WLandscape_cRayHitHQ(const float* start, const float* end, float* hit) {
    return guarded([&] {
        // A missing landscape is reported through CoreERROR, because a plain false would read like
        // a ray that hit nothing.
        if (!land::globalLandscape()) {
            corelib::CoreERROR("cRayHitHQ: no landscape");
        }
        return corelib::wLand_RayHitHQ(start, end, hit);
    });
}

/// point: x, y; normal: three floats.
DORNEL_EXPORT(void) WLandscape_GetLandNormalAt(const float* point, float* normal) {
    guarded([&] { GetLandNormalAt(point, normal); });
}

// ---- the map

DORNEL_EXPORT(int) WLandscape_getSizeX() {
    return guarded([] { return corelib::wLand_getSizeX(); });
}

DORNEL_EXPORT(int) WLandscape_getSizeY() {
    return guarded([] { return corelib::wLand_getSizeY(); });
}

DORNEL_EXPORT(int) WLandscape_getMinMax(DORNEL_OUT float* minX, DORNEL_OUT float* minY, DORNEL_OUT float* maxX,
                                        DORNEL_OUT float* maxY) {
    // All four bounds are zeroed first, so the host reads defined numbers even if the call below
    // leaves some of them unwritten. The four pointers must not be null.
    return guarded([&] {
        *minX = *minY = *maxX = *maxY = 0.0f;
        return corelib::wLand_getMinMax(minX, minY, maxX, maxY);
    });
}

DORNEL_EXPORT(int) WLandscape_getWorldMapT(double x, double y) {
    return guarded([&] { return corelib::wLand_getWorldMapGroundSubType(x, y); });
}

DORNEL_EXPORT(void) WLandscape_ReloadShaders() {
    guarded([] {
        // With a height field the reload goes through it; without one, as before a map is loaded,
        // the shader manager is asked directly if it exists.
        if (HFLand* land = heightField()) {
            land->ToolReloadShaders();
        } else {
            if (corelib::g_ShaderManager) {
                corelib::g_ShaderManager->reloadShaders();
            }
        }
    });
}

DORNEL_EXPORT(void) WLandscape_SetLumParams(float x, float y, float z, float k) {
    guarded([&] { corelib::setLumParams(x, y, z, k); });
}

// ---- buildings, road hashes and blocks

DORNEL_EXPORT(int) WLandscape_getBuildingCountInBlock(int x, int y) {
    return guarded([&] { return landscape() ? landscape()->getBuildingCountInBlock(x, y) : 0; });
}

DORNEL_EXPORT(bool) WLandscape_isAnyBuildingInBlock(int x, int y) {
    return guarded([&] { return landscape() && landscape()->isAnyBuildingInBlock(x, y); });
}

/// offsets: 1024 ints; codes: three ints a building, as many as the last count.
DORNEL_EXPORT(int) WLandscape_getBuildingBlocks(int x, int y, int* offsets, int* codes) {
    // The caller sizes codes from an earlier WLandscape_getBuildingCountInBlock for the same
    // block: a count of 5 needs 15 ints. No array length is passed, so nothing here can check it.
    return guarded([&] { return landscape() ? landscape()->getBuildingBlocks(x, y, offsets, codes) : 0; });
}

// Runs outside guarded because it only returns a constant.
DORNEL_EXPORT(int) WLandscape_BuildingCells() {
    return kBuildingCells;
}

/// items: 196608 bytes (16384 records of 12); cells: 32768 ints.
DORNEL_EXPORT(int) WLandscape_getBlockRoadHash(int x, int y, uint8_t* items, int* cells) {
    return guarded([&] {
        I_Landscape* l = landscape();
        // Both arrays are required; if either is null the answer is 0, the same as for a missing
        // landscape.
        if (!l || !items || !cells) {
            return 0;
        }
        // The lock holds shared image buffer B until the lambda returns, so the records must be
        // copied out before then.
        corelib::TImageBuffers::Lock scratch("getBlockRoadHash", corelib::TImageBuffers::Which::B);
        void* buffer = scratch.Reserve(kRoadHashItemBytes);
        // The records go to the scratch buffer, but cells is the host's own array and is filled
        // directly.
        const int count = l->getBlockRoadHash(x, y, buffer, cells);
        // Only the records in use are copied: a count of 10 moves 120 bytes. The copy stops at
        // 16384 records, the size of both the scratch buffer and items, while the count returned
        // is not limited.
        if (count > 0) {
            std::memcpy(items, buffer, size_t(std::min(count, kRoadHashCells)) * 12);
        }
        return count;
    });
}

DORNEL_EXPORT(void) WLandscape_activateBlock(int x, int y, bool on) {
    guarded([&] {
        if (I_Landscape* l = landscape()) {
            l->activateBlock(x, y, on);
        }
    });
}

// ---- statics

/// The preloaded statics' fingers: a native list (released by WLandscape_FreePreloadedStatics), or null.
DORNEL_EXPORT(void*) WLandscape_TakePreloadedStatics(DORNEL_OUT int* count) {
    // The count is zeroed before anything can fail, so a null list comes with a count of 0. The
    // explicit return type lets one lambda answer a null or a typed list as void*.
    return guarded([&]() -> void* {
        *count = 0;
        land::TLandscape* l = land::globalLandscape();
        I_LandTextureObject* textures = l ? l->GetLandTextureObject() : nullptr;
        // The list now belongs to the caller, who must hand it to WLandscape_FreePreloadedStatics
        // exactly once.
        return textures ? static_cast<void*>(textures->GetPreloadedStatics(count)) : nullptr;
    });
}

/// Copies count fingers of a list into fingers and releases the list.
DORNEL_EXPORT(void) WLandscape_FreePreloadedStatics(void* list, int* fingers, int count) {
    guarded([&] {
        int* held = static_cast<int*>(list);
        // The copy is optional: with null fingers or a count of 0 the list is released unread.
        // Otherwise count must not exceed the one given by WLandscape_TakePreloadedStatics.
        if (held && fingers && count > 0) {
            std::memcpy(fingers, held, size_t(count) * sizeof(int));
        }
        // Must come after the copy, which reads from this memory; the host's pointer to the list
        // is dead from here on.
        corelib::mem_free(held);
    });
}

DORNEL_EXPORT(void) WLandscape_SetStaticsStorageMode(const char* horizonMaterial, bool on) {
    guarded([&] { corelib::setStaticStorageMode(horizonMaterial, on); });
}

DORNEL_EXPORT(void) WLandscape_ResetStaticsStorage(bool destroy) {
    guarded([&] {
        (void)destroy;
        corelib::resetStaticsStorage();
    });
}

// ---- labels

DORNEL_EXPORT(int) WLandscape_GetLabelCount() {
    return guarded([] {
        land::TLandscape* l = land::globalLandscape();
        return l ? l->labels().GetLabelCount() : 0;
    });
}

/// One label: its name (into a buffer of nameSize bytes), place, size and group; false past the end.
DORNEL_EXPORT(bool) WLandscape_GetLabel(int index, uint8_t* buffer, int nameSize, DORNEL_OUT double* x,
                                        DORNEL_OUT double* y, DORNEL_OUT int* size, DORNEL_OUT int* group) {
    // The numeric outputs are cleared before the lookup, so a false answer leaves zeros and not
    // the values of an earlier label.
    return guarded([&] {
        char* name = reinterpret_cast<char*>(buffer);
        *x = *y = 0.0;
        *size = *group = 0;
        land::TLandscape* l = land::globalLandscape();
        const land::LabelRecord* label = l ? l->labels().GetLabel(index) : nullptr;
        // Covers both a missing landscape and an index without a label. The name is emptied too,
        // so the buffer holds valid text either way.
        if (!label) {
            copyText("", name, nameSize);
            return false;
        }
        // The text is copied, so the host keeps nothing that points into the label. A name longer
        // than nameSize - 1 bytes is cut.
        copyText(label->name, name, nameSize);
        *x = label->x;
        *y = label->y;
        *size = label->size;
        *group = label->group;
        return true;
    });
}

DORNEL_EXPORT(int) WLandscape_GetLabelGroupsCount() {
    return guarded([] {
        land::TLandscape* l = land::globalLandscape();
        // A count of 0 stands for no landscape as well as for no groups.
        return l ? l->labels().GetLabelGroupsCount() : 0;
    });
}

DORNEL_EXPORT(bool) WLandscape_GetLabelGroup(int index, uint8_t* buffer, int nameSize, DORNEL_OUT uint32_t* colour) {
    return guarded([&] {
        char* name = reinterpret_cast<char*>(buffer);
        *colour = 0;
        land::TLandscape* l = land::globalLandscape();
        const land::LabelGroup* group = l ? l->labels().GetLabelGroup(index) : nullptr;
        // Same rule as in WLandscape_GetLabel: an empty name, a colour of 0 and false when there
        // is no such group.
        if (!group) {
            copyText("", name, nameSize);
            return false;
        }
        copyText(group->name, name, nameSize);
        *colour = group->colour;
        return true;
    });
}
