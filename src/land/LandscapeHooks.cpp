/*
 * Fills the engine's hook tables with small functions that forward to the one global landscape.
 * The entries that work on the landscape look it up anew at each call, so they can be installed
 * before a map exists and follow whichever landscape is current. Without one they do nothing, or
 * answer false or null. Map loading gets a factory and a function that stops running block loads,
 * and the settings, water and tool layer are installed last.
 */
#include "land/LandscapeHooks.h"

#include "frame/FrameHooks.h"
#include "frame/RenderWorld.h"
#include "land/HFLand.h"
#include "land/Landscape.h"
#include "land/LandscapeParts.h"
#include "land/LandscapeSettings.h"
#include "land/MapLoader.h"
#include "land/tool/ToolLayer.h"
#include "land/water/NewWater.h"
#include "sky/SkyHooks.h"

namespace land {
namespace {

// The height field belongs to the landscape, so the pointer is fetched for each call and not kept.
HFLand* landscapeHeightField() {
    TLandscape* landscape = globalLandscape();
    return landscape ? &landscape->heightField() : nullptr;
}

void installFrameEntries() {
    corelib::FrameHooks& frame = corelib::frameHooks();
    frame.landscapePresent = [] { return globalLandscape() != nullptr; };
    frame.landPreRender = [](const corelib::I_Clipper* clipper) {
        if (TLandscape* landscape = globalLandscape()) {
            landscape->PreRender(clipper);
        }
    };
    frame.landRender = [] {
        if (TLandscape* landscape = globalLandscape()) {
            landscape->Render();
        }
    };
    frame.landRenderGrass = [] {
        if (TLandscape* landscape = globalLandscape()) {
            landscape->RenderGrass(0);
        }
    };
    frame.visibleStatics = []() -> corelib::VisibleStatics* {
        // The landscape is checked first because the current list is one of its members.
        VisibleBlockList* list = globalLandscape() ? currentVisibleList() : nullptr;
        return list ? &list->statics : nullptr;
    };
    frame.landQueueBlockStatics = [] {
        if (TLandscape* landscape = globalLandscape()) {
            landscape->FlushStaticInstances(corelib::kPassCodeAll, 0);
        }
    };
    frame.landSetViewDistance = [](double distance) {
        if (TLandscape* landscape = globalLandscape()) {
            landscape->SetBlockViewDistance(distance);
        }
    };
    frame.addStaticObject = [](corelib::RenderStaticMeshObj* entity) {
        if (HFLand* land = landscapeHeightField()) {
            land->AddStaticObject(entity);
        }
    };
    frame.removeStaticObject = [](corelib::RenderStaticMeshObj* entity) {
        if (HFLand* land = landscapeHeightField()) {
            land->RemoveStaticObject(entity);
        }
    };
    frame.clearStatic = [] {
        if (HFLand* land = landscapeHeightField()) {
            land->ClearStatic();
        }
    };
    frame.clearStaticInBlock = [](int x, int y) {
        if (HFLand* land = landscapeHeightField()) {
            // The engine's own destroy function goes along for the entities of that block;
            // clearStatic passes none.
            land->ClearStaticInBlock(x, y, corelib::RenderWorld::DestroyStaticEntity);
        }
    };
    frame.editorMode = [] { return land::editorMode(); };
}

void installSkyEntries() {
    corelib::g_skyHooks.landscapeExists = [] { return globalLandscape() != nullptr; };
    // Answers 0 as long as the slider is not registered.
    corelib::g_skyHooks.useLandCube = [] { return settingState("UseLandCube", 0); };
}

MapLandscape* makeLandscape() {
    // The new landscape is picked up through the global, so the answer is null if creation left
    // none.
    CreateLandscape();
    return globalLandscape();
}

// Does nothing on the first load, when there is no landscape yet.
void stopLandscapeLoads() {
    if (TLandscape* landscape = globalLandscape()) {
        landscape->heightField().blocks().StopLoads();
    }
}

}  // namespace

void InstallLandscapeHooks() {
    installFrameEntries();
    installSkyEntries();
    setLandscapeFactory(makeLandscape);
    setBeforeMapLoad(stopLandscapeLoads);
    InstallLandscapeSettings();
    InstallWater();
    InstallToolLayer();
}

}  // namespace land
