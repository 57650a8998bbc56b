// The editor's view of the landscape (ZEVAN.W_TLandscape) and of its tool layer (ZEVAN.W_ToolLayer).
// A handle is the native landscape; a null handle does nothing and answers the no-data value. A handle
// that is no longer the current landscape (destroyed meanwhile) is treated as null.

#include "land/HFLand.h"
#include "land/I_Landscape.h"
#include "land/LandConf.h"
#include "land/Landscape.h"
#include "land/LandscapeParts.h"
#include "land/MapLoader.h"
#include "land/fog/Fog.h"
#include "managed/exports/Bridge.h"

using dornel::bridge::guarded;

namespace {

// The values are the kind numbers the host passes to the two creation-flag exports, so they must
// not be renumbered on one side alone.
enum CreationFlag : int { kTextureFlag = 0, kToolLayerFlag = 1 };
// Number of floats in the values array of the shadow parameter exports.
constexpr int kShadowParams = 7;

/// The landscape behind a handle, or null when the handle is not the live one.
I_Landscape* live(void* handle) {
    // The handle is only compared with the current landscape and not dereferenced, so a pointer to
    // a destroyed landscape can be tested here without touching its memory.
    I_Landscape* current = GetGlobalLandscape();
    return handle && handle == current ? current : nullptr;
}

I_ToolLayer* toolLayer(void* handle) {
    // Null for a handle that is not live and also for a live landscape without a tool layer.
    I_Landscape* l = live(handle);
    return l ? l->GetToolLayer() : nullptr;
}

}  // namespace

DORNEL_EXPORT(void*) W_TLandscape_Global() {
    return guarded([]() -> void* { return GetGlobalLandscape(); });
}

/// The editor's landscape without a map: the ini's options, then the landscape and its start-up here.
DORNEL_EXPORT(void*) W_TLandscape_CreateLandscape(const char* mapIni) {
    // The order matters: the ini is read first, the water options are applied next, and only then
    // is the landscape created, so that both are in place by the time its own Init runs.
    return guarded([&]() -> void* {
        corelib::LandConf::Init(mapIni);
        land::ApplyWaterOptions();
        I_Landscape* l = CreateLandscape();
        // A failed creation skips the start-up and goes back to the host as null.
        if (l) {
            l->Init();
        }
        return l;
    });
}

DORNEL_EXPORT(void) W_TLandscape_DestroyLandscape(void* h) {
    // The handle goes through live first, so an old one reaches DestroyLandscape as null and
    // cannot take down a landscape created later.
    guarded([&] { DestroyLandscape(live(h)); });
}

DORNEL_EXPORT(void) W_TLandscape_LoadMapSuchAsInGame(void* h, const char* name) {
    guarded([&] {
        if (I_Landscape* l = live(h)) {
            l->LoadMapSuchAsInGame(name);
        }
    });
}

DORNEL_EXPORT(void) W_TLandscape_Render(void* h) {
    guarded([&] {
        if (I_Landscape* l = live(h)) {
            l->Render();
        }
    });
}

/// values: seven floats.
DORNEL_EXPORT(void) W_TLandscape_SetSceneAdaptationParamShadows(void* h, const float* values) {
    guarded([&] {
        I_Landscape* l = live(h);
        if (!l) {
            return;
        }
        SceneAdaptationParamShadows p;
        // The order of this table is the layout of the host's array: values[0] is DepthNearCull,
        // values[5] PolygonOffsetScale and values[6] PolygonOffsetBias.
        // W_TLandscape_GetSceneAdaptationParamShadows uses the same places 5 and 6, so reorder
        // neither alone.
        float* fields[kShadowParams] = {&p.DepthNearCull,
                                        &p.DepthFarCull,
                                        &p.MaxPotentialOccluderDH,
                                        &p.MinSunAngle,
                                        &p.MaxVirtualCameraHorizontalAngle,
                                        &p.PolygonOffsetScale,
                                        &p.PolygonOffsetBias};
        // Reads all seven floats without a length to check, so the host's array must have them.
        for (int k = 0; k < kShadowParams; ++k) {
            *fields[k] = values[k];
        }
        l->SetSceneAdaptationParamShadows(p);
    });
}

/// values: seven floats; the landscape fills the last two, the others stay as given.
DORNEL_EXPORT(void) W_TLandscape_GetSceneAdaptationParamShadows(void* h, float* values) {
    guarded([&] {
        I_Landscape* l = live(h);
        if (!l) {
            return;
        }
        // Only the two polygon offset fields travel both ways. They start from the caller's
        // numbers, so any field the landscape leaves alone comes back unchanged; the other five
        // are not read from p.
        SceneAdaptationParamShadows p;
        p.PolygonOffsetScale = values[5];
        p.PolygonOffsetBias = values[6];
        l->GetSceneAdaptationParamShadows(p);
        values[5] = p.PolygonOffsetScale;
        values[6] = p.PolygonOffsetBias;
    });
}

/// The default fog's parameters.
DORNEL_EXPORT(void) W_TLandscape_SetFogParam(float visibility0, float visibility1, float h0, float h1, float h2) {
    // Takes no handle: the values go to whatever land::currentFog() gives at the time of the call.
    guarded([&] { land::currentFog().SetFogParam(visibility0, visibility1, h0, h1, h2); });
}

DORNEL_EXPORT(void) W_TLandscape_GetFogParam(DORNEL_OUT float* visibility0, DORNEL_OUT float* visibility1,
                                             DORNEL_OUT float* h0, DORNEL_OUT float* h1, DORNEL_OUT float* h2) {
    guarded([&] { land::currentFog().GetFogParam(visibility0, visibility1, h0, h1, h2); });
}

DORNEL_EXPORT(void) W_TLandscape_SetLandscapeGlobalCreationFlags(int kind, int create) {
    // These are global variables, not settings of one landscape, so no handle is needed. A kind
    // other than 0 or 1 changes nothing.
    guarded([&] {
        if (kind == kTextureFlag) {
            bG_UseTexture = create;
        } else if (kind == kToolLayerFlag) {
            bG_UseToolLayer = create;
        }
    });
}

DORNEL_EXPORT(int) W_TLandscape_GetLandscapeGlobalCreationFlags(int kind) {
    // An unknown kind, such as 2, answers 0, which looks the same as a flag that is off.
    return guarded([&] { return kind == kTextureFlag ? bG_UseTexture : kind == kToolLayerFlag ? bG_UseToolLayer : 0; });
}

DORNEL_EXPORT(bool) W_TLandscape_HasToolLayer(void* h) {
    // Lets the host tell a missing tool layer from a layer that is off, since W_ToolLayer_GetLayer
    // answers false for both.
    return guarded([&] { return toolLayer(h) != nullptr; });
}

DORNEL_EXPORT(void) W_TLandscape_SetEditorWorkZone(void* h, int x1, int y1, int x2, int y2) {
    guarded([&] {
        if (I_Landscape* l = live(h)) {
            l->SetEditorWorkZone(x1, y1, x2, y2);
        }
    });
}

/// 257 x 257 samples each.
DORNEL_EXPORT(void) W_TLandscape_PassHeightMap(void* h, int x, int y, uint16_t* generated, uint16_t* user) {
    guarded([&] {
        // No lengths are passed, so each array the host supplies must really hold 257 * 257 =
        // 66049 samples, or 132098 bytes.
        if (I_Landscape* l = live(h)) {
            l->PassHeightMap(x, y, generated, user);
        }
    });
}

/// 272 x 272 entries each.
DORNEL_EXPORT(void) W_TLandscape_PassTexMap(void* h, int x, int y, uint16_t* generated, uint16_t* user) {
    guarded([&] {
        // Here each array is 272 * 272 = 73984 entries, or 147968 bytes; it is not the size used
        // for the height map.
        if (I_Landscape* l = live(h)) {
            l->PassTexMap(x, y, generated, user);
        }
    });
}

/// data: tiles pages of 64 x 64 bytes.
DORNEL_EXPORT(void) W_TLandscape_PassWaterMask(void* h, int x, int y, int tiles, uint8_t* data, int height) {
    guarded([&] {
        if (I_Landscape* l = live(h)) {
            // The landscape takes the page count by pointer. It gets the address of this
            // function's own copy, so a change made through it does not reach the host. With 3
            // pages, data must hold 3 * 4096 = 12288 bytes.
            l->PassWaterMask(x, y, &tiles, data, height);
        }
    });
}

DORNEL_EXPORT(void) W_TLandscape_PassCliffSplines(void* h, int x, int y, void* splines, int count) {
    guarded([&] {
        if (I_Landscape* l = live(h)) {
            l->PassCliffSplines(x, y, splines, count);
        }
    });
}

DORNEL_EXPORT(bool) W_TLandscape_LoadGlobalTextureList(void* h) {
    return guarded([&] {
        I_Landscape* l = live(h);
        // The list is loaded only for a live handle; false covers both a dead handle and a failed
        // load.
        return l && l->LoadGlobalTextureList();
    });
}

DORNEL_EXPORT(void*) W_TLandscape_CreateBlockGeometry(void* h, int threadID, int x, int y, void* data, int dataCount,
                                                       void* crossData, int crossCount, void* bridges,
                                                       int bridgeCount, void* genHeights, void* userHeights) {
    return guarded([&]() -> void* {
        I_Landscape* l = live(h);
        // The pointer is handed to the host as the landscape returned it, and null also stands for
        // a handle that is not live. Each array must match the count that follows it, as none is
        // checked here.
        return l ? l->CreateBlockGeometry(threadID, x, y, data, dataCount, crossData, crossCount, bridges,
                                          bridgeCount, genHeights, userHeights)
                 : nullptr;
    });
}

DORNEL_EXPORT(void*) W_TLandscape_CreateRiverBankGeometry(void* h, int threadID, int x, int y, void* data,
                                                           int dataCount, void* genHeights, void* userHeights) {
    return guarded([&]() -> void* {
        I_Landscape* l = live(h);
        return l ? l->CreateRiverBankGeometry(threadID, x, y, data, dataCount, genHeights, userHeights) : nullptr;
    });
}

DORNEL_EXPORT(void) W_TLandscape_DeletePtr(void* h, void* p) {
    guarded([&] {
        // The pointer is passed on only through a live landscape, so hand pointers back before
        // W_TLandscape_DestroyLandscape; after that this call does nothing with p.
        if (I_Landscape* l = live(h)) {
            l->DeletePtr(p);
        }
    });
}

DORNEL_EXPORT(void) W_TLandscape_DeleteArrayPtr(void* h, void* p) {
    guarded([&] {
        // The caller must choose between this and W_TLandscape_DeletePtr, as nothing here checks
        // whether p is an array. The same rule holds: call it while the landscape is alive.
        if (I_Landscape* l = live(h)) {
            l->DeleteArrayPtr(p);
        }
    });
}

DORNEL_EXPORT(void) W_TLandscape_PassRoadTypeNames(void* h, void* names) {
    guarded([&] {
        if (I_Landscape* l = live(h)) {
            // The host passes an untyped pointer that must be an array of char pointers; no count
            // goes with it.
            l->PassRoadTypeNames(static_cast<char**>(names));
        }
    });
}

DORNEL_EXPORT(void) W_TLandscape_PassRoads(void* h, int x, int y, void* data) {
    guarded([&] {
        if (I_Landscape* l = live(h)) {
            l->PassRoads(x, y, data);
        }
    });
}

DORNEL_EXPORT(void) W_TLandscape_PassRiverBank(void* h, int x, int y, void* data) {
    guarded([&] {
        if (I_Landscape* l = live(h)) {
            l->PassRiverBank(x, y, data);
        }
    });
}

/// Table 0 road widths, 1 tree-clearance widths, 2 transport types: 32 ints, or null without roads.
DORNEL_EXPORT(void*) W_TLandscape_GetRoadTable(void* h, int which) {
    return guarded([&]() -> void* {
        I_Landscape* l = live(h);
        if (!l) {
            return nullptr;
        }
        // The landscape's own pointer is returned without a copy. A table number other than 0, 1
        // or 2 gives null, so the host must test the result before it reads the 32 ints.
        return which == 0 ? l->GetRoadWidthArray() : which == 1 ? l->GetRoadTreeWidthArray()
                                                   : which == 2 ? l->GetRoadTransportTypeArray()
                                                                : nullptr;
    });
}

DORNEL_EXPORT(void) W_TLandscape_SetTestObject(void* h, float a, float height, float traceDist, float traceStep) {
    guarded([&] {
        (void)a, (void)height, (void)traceDist, (void)traceStep;  // the height field's test object has no effect
        (void)live(h);
    });
}

// ---- the tool layer

DORNEL_EXPORT(void) W_ToolLayer_PassTextureMap(void* h, int iBlock, int jBlock, int layer, int channels,
                                               const uint8_t* map, int mapSize) {
    guarded([&] {
        // The tool layer is worked through a table of function pointers, any of which may be
        // unset. This and the other tool layer exports therefore test both the layer and the entry
        // they need before calling it.
        const land::LandscapeParts& parts = land::landscapeParts();
        if (I_ToolLayer* tools = toolLayer(h); tools && parts.passTextureMap) {
            parts.passTextureMap(tools, iBlock, jBlock, layer, channels, map, mapSize);
        }
    });
}

DORNEL_EXPORT(void) W_ToolLayer_SetLayer(void* h, int num, bool enable) {
    guarded([&] {
        const land::LandscapeParts& parts = land::landscapeParts();
        // When the layer or the entry is missing the change is dropped and the host is not told.
        if (I_ToolLayer* tools = toolLayer(h); tools && parts.setLayer) {
            parts.setLayer(tools, num, enable);
        }
    });
}

DORNEL_EXPORT(bool) W_ToolLayer_GetLayer(void* h, int num) {
    return guarded([&] {
        const land::LandscapeParts& parts = land::landscapeParts();
        I_ToolLayer* tools = toolLayer(h);
        // The short circuit keeps a null layer or an unset entry from being used; the answer is
        // then false.
        return tools && parts.getLayer && parts.getLayer(tools, num);
    });
}

DORNEL_EXPORT(void) W_ToolLayer_SetLayerAlpha(void* h, int num, uint8_t alpha) {
    guarded([&] {
        const land::LandscapeParts& parts = land::landscapeParts();
        if (I_ToolLayer* tools = toolLayer(h); tools && parts.setLayerAlpha) {
            parts.setLayerAlpha(tools, num, alpha);
        }
    });
}

DORNEL_EXPORT(uint8_t) W_ToolLayer_GetLayerAlpha(void* h, int num) {
    // The return type is spelled out because the conditional below mixes uint8_t with the int 0
    // and would otherwise make the lambda return int.
    return guarded([&]() -> uint8_t {
        const land::LandscapeParts& parts = land::landscapeParts();
        I_ToolLayer* tools = toolLayer(h);
        // The condition is the whole of tools && parts.getLayerAlpha. An answer of 0 can mean a
        // layer with alpha 0 or no tool layer at all.
        return tools && parts.getLayerAlpha ? parts.getLayerAlpha(tools, num) : 0;
    });
}
