// What a species asks of its forest: the forest itself when none is given, the programs its declarations
// are made against, and the hooks through which the forest makes its species drawable.
#include "vegetation/forest/SpeedTree_Wrapper.h"
#include "vegetation/trees/MyTree.h"

namespace SpeedTree {

void InstallTreeDrawHooks() {
    TreeForestLinks& links = treeForestLinks();
    links.defaultForest = [] { return getSpeedTree(); };
    links.passProgram = [](SpeedTree_Wrapper* forest, TreeGeometryKind kind) {
        return forest ? forest->GetPassShader(kind) : nullptr;
    };
    ForestSpeciesHooks& hooks = forestSpeciesHooks();
    hooks.create = [](SpeedTree_Wrapper* forest) -> CCore* { return new MyTree(forest); };
    hooks.initGraphics = [](CCore* species, const char* path) {
        auto* tree = dynamic_cast<MyTree*>(species);
        return tree && tree->InitGraphics(path ? path : "");
    };
    hooks.releaseGraphics = [](CCore* species) {
        if (auto* tree = dynamic_cast<MyTree*>(species)) {
            tree->ReleaseGraphics();
        }
    };
    hooks.restoreGraphics = [](CCore* species) {
        if (auto* tree = dynamic_cast<MyTree*>(species)) {
            tree->RestoreGraphics();
        }
    };
}
}  // namespace SpeedTree
