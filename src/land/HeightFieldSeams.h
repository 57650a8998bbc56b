#pragma once
/// The height field as the neighbouring subsystems ask for it: the pass map's type maps for pathfinding,
/// and the ground height for the wind. The landscape installs both when its map is loaded
/// (`installHeightFieldSeams`) and removes them when it ends (`removeHeightFieldSeams`).

#include "roads/pathfind/LandTypeMaps.h"

class HFLand;

namespace land {

/// The loaded blocks' type maps of a height field, in the pathfinding's terms.
class HeightFieldTypeMaps : public corelib::pathfind::LandTypeMaps {
public:
    explicit HeightFieldTypeMaps(HFLand& land) : m_land(land) {}
    virtual ~HeightFieldTypeMaps() = default;

    bool loadedRange(int* bx0, int* by0, int* bx1, int* by1) override;
    const uint8_t* blockTypes(int bx, int by) override;
    uint8_t typeValue(int x, int y) override;
    void setTypeValue(int x, int y, uint8_t value) override;

private:
    HFLand& m_land;
};

/// The ground under a point of the current landscape's height field; -1 without one.
float groundHeightForWind(float x, float y);

/// Installs the type maps (kept by the caller) and the wind's ground height.
void installHeightFieldSeams(HeightFieldTypeMaps& maps);
void removeHeightFieldSeams();

}  // namespace land

namespace corelib {
/// The terrain height at (x, y) from the height field at its finest level; -1.0 without a height field.
float wLand_HQ(float x, float y);
}  // namespace corelib
