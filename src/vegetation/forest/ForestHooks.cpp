/*
 * Fills the engine's callback tables with functions that look the forest up again at every call or
 * take it as an argument, so none of them holds a pointer that outlives it. Without a forest, the
 * update and draw entries do nothing and the texture entry gives null. Creation hands back a
 * forest that already exists, and destruction goes through the same global access functions.
 */
#include "vegetation/forest/ForestHooks.h"

#include "frame/FrameHooks.h"
#include "frame/RenderPassMode.h"
#include "land/LandscapeParts.h"
#include "land/textures/LandDrawHooks.h"
#include "vegetation/forest/SpeedTree_Wrapper.h"

namespace forest {
namespace {

void installLandscapeEntries() {
    land::LandscapeParts& parts = land::landscapeParts();
    parts.createForest = [](HFLand& land) -> I_LandTrees* {
        if (SpeedTree_Wrapper* existing = getSpeedTree()) {
            return existing;
        }
        return createSpeedTree(&land);
    };
    parts.destroyForest = [] { destroySpeedTree(); };
    parts.forestPreRender = [](I_LandTrees* forest) {
        if (forest) {
            forest->Update(nullptr);
        }
    };
}

void installFrameEntries() {
    corelib::FrameHooks& frame = corelib::frameHooks();
    frame.treesPresent = [] { return getSpeedTree() != nullptr; };
    // The forest's Update returns at once in a mode other than the main pass, so the mode is
    // switched for the call and then put back for the caller.
    frame.treesUpdate = [] {
        SpeedTree_Wrapper* forest = getSpeedTree();
        if (!forest) {
            return;
        }
        // The frame's update runs before the shadow splits, which draw what it chose.
        const uint32_t mode = corelib::GetRenderPassMode();
        corelib::SetRenderPassMode(corelib::kPassMain);
        forest->Update(nullptr);
        corelib::SetRenderPassMode(mode);
    };
    frame.treesRender = [] {
        if (SpeedTree_Wrapper* forest = getSpeedTree()) {
            forest->Render();
        }
    };
}

void installLandDrawEntries() {
    land::landDrawHooks().treeCellTexture = [](int i, int j) -> corelib::I_Texture* {
        SpeedTree_Wrapper* forest = getSpeedTree();
        return forest ? forest->GetBlockTreeTexture(i, j) : nullptr;
    };
}

}  // namespace

void InstallForestHooks() {
    installLandscapeEntries();
    installFrameEntries();
    installLandDrawEntries();
}

}  // namespace forest
