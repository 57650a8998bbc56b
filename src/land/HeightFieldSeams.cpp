/*
 * Answers the pathfinding's questions about type maps and the wind's about ground height from the
 * height field. The type maps stay bound to the land they were constructed with, while the wind's
 * height looks up the global height field on each call, so it copes with that one being replaced
 * or gone.
 */
#include "land/HeightFieldSeams.h"

#include "land/HFLand.h"
#include "weather/wind/WindMan.h"

namespace land {

bool HeightFieldTypeMaps::loadedRange(int* bx0, int* by0, int* bx1, int* by1) {
    // Before the map is loaded the four outputs stay untouched.
    if (!m_land.loaded()) {
        return false;
    }
    m_land.GetLoadedBlocks(bx0, by0, bx1, by1);
    return true;
}

const uint8_t* HeightFieldTypeMaps::blockTypes(int bx, int by) {
    const THFBlock* b = m_land.blocks().block(bx, by);
    return b ? b->typeMap() : nullptr;
}

uint8_t HeightFieldTypeMaps::typeValue(int x, int y) {
    return m_land.GetMapTValue(x, y);
}

void HeightFieldTypeMaps::setTypeValue(int x, int y, uint8_t value) {
    m_land.SetMapTValue(x, y, value);
}

float groundHeightForWind(float x, float y) {
    const HFLand* land = globalHeightField();
    return land ? land->HQ(x, y) : -1.0f;
}

void installHeightFieldSeams(HeightFieldTypeMaps& maps) {
    corelib::pathfind::setLandTypeMaps(&maps);
    WindMan::SetGroundHeightHook(groundHeightForWind);
}

void removeHeightFieldSeams() {
    corelib::pathfind::setLandTypeMaps(nullptr);
    WindMan::SetGroundHeightHook(nullptr);
}

}  // namespace land

namespace corelib {

float wLand_HQ(float x, float y) {
    return land::groundHeightForWind(x, y);
}

}  // namespace corelib
