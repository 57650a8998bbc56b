// A map for the managed height-field tests: loaded into the current landscape (no drawing without a render
// context) until it is dropped.

#include "engine/Engine.h"
#include "land/LandscapeQueries.h"
#include "land/MapLoader.h"

/// Loads the map whose ini is at iniPath; 1 on success.
extern "C" __attribute__((visibility("default"))) int TestLand_Load(const char* iniPath) {
    try {
        dornel::engine::attach();  // the landscape joins the engine there
        return corelib::wLand_LoadMap(iniPath);
    } catch (...) {
        return 0;
    }
}

extern "C" __attribute__((visibility("default"))) void TestLand_Drop() {
    corelib::wLand_UnLoadMap();
}
