/*
 * Fills the seven names with the built-in defaults, then lets the loaded map ini replace them one
 * by one; without an ini or the section the names stay as they are.
 */
#include "land/detail/LandDetailSet.h"

#include <cstdio>

#include "land/LandConf.h"

namespace land {

namespace {
constexpr const char* kSection = "[GROUNDDETAIL]";
}

const char* const LandDetailSet::kDefaultNames[kCount] = {
    "$jat/textures/Terrain/Detail/grass.dds",   "$jat/textures/Terrain/Detail/asfalt.dds",
    "$jat/textures/Terrain/Detail/dirt.dds",    "$jat/textures/Terrain/Detail/grass_N.dds",
    "$jat/textures/Terrain/Detail/asfalt_N.dds", "$jat/textures/Terrain/Detail/dirt_n.dds",
    "$jat/textures/Terrain/Detail/Field_N.dds",
};

LandDetailSet::LandDetailSet() {
    for (int i = 0; i < kCount; ++i) {
        m_names[i] = kDefaultNames[i];
    }
}

void LandDetailSet::LoadFromMap() {
    if (!corelib::LandConf::iniPath() || !corelib::LandConf::hasSection(kSection)) {
        return;
    }
    for (int i = 0; i < kCount; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "Type%d", i);
        char value[kValueSize + 1] = {};
        // A name changes only when the lookup succeeds, so a map that sets just "Type2" replaces
        // index 2 and leaves the other six untouched.
        if (corelib::LandConf::_Value(kSection, key, value, int(sizeof value))) {
            m_names[i] = value;
        }
    }
}

}  // namespace land
