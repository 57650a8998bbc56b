// A map for the managed height-field tests: written with the asset writers into a folder the test names,
// loaded into a landscape of its own (no drawing), which becomes the current landscape until it is dropped.

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "land/MapLoader.h"

namespace {

std::unique_ptr<land::MapData> g_map;

land::MapLandscape* makeMap() {
    g_map = std::make_unique<land::MapData>();
    return g_map.get();
}

}  // namespace

/// Loads the map whose ini is at iniPath; 1 on success.
extern "C" __attribute__((visibility("default"))) int TestLand_Load(const char* iniPath) {
    try {
        land::setLandscapeFactory(makeMap);
        const int result = corelib::wLand_LoadMap(iniPath);
        land::setLandscapeFactory(nullptr);
        return result;
    } catch (...) {
        land::setLandscapeFactory(nullptr);
        return 0;
    }
}

extern "C" __attribute__((visibility("default"))) void TestLand_Drop() {
    g_map.reset();
}
