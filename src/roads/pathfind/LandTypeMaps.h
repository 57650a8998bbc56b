#pragma once
/// What the pathfinding reads and writes of the landscape: its loaded block range, each block's 128 x 128
/// terrain type map, and single type values. The landscape installs its implementation with
/// `setLandTypeMaps` when it starts and removes it (null) when it stops; with none installed the pass map
/// sees no loaded blocks and type values read as 0.

#include <cstdint>

namespace corelib::pathfind {

class LandTypeMaps {
public:
    /// The loaded range of blocks, corners included; false when no block is loaded.
    virtual bool loadedRange(int* bx0, int* by0, int* bx1, int* by1) = 0;
    /// The block's type map, byte v * 128 + u for cell (u, v); null for a block without a record or data.
    virtual const uint8_t* blockTypes(int bx, int by) = 0;
    /// The type value of a type-map cell, counted from the loaded range's corner.
    virtual uint8_t typeValue(int x, int y) = 0;
    virtual void setTypeValue(int x, int y, uint8_t value) = 0;

protected:
    ~LandTypeMaps() = default;
};

/// The installed landscape, or null.
LandTypeMaps* landTypeMaps();
void setLandTypeMaps(LandTypeMaps* land);

}  // namespace corelib::pathfind
