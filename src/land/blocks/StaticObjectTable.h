#pragma once
/// What the block's static-object code needs of the map's static-object table: an object's table id and
/// footprint by its fingerprint. The land texture object that loads the table installs the look-up;
/// without one no fingerprint is found.

#include <cstdint>

namespace land {

struct StaticObjectInfo {
    int32_t id;
    double minX, minY, maxX, maxY;
};

using StaticObjectLookup = const StaticObjectInfo* (*)(int32_t fingerprint);
void setStaticObjectLookup(StaticObjectLookup lookup);
const StaticObjectInfo* findStaticObject(int32_t fingerprint);

/// The 12-byte building code of the host's building queries.
struct BuildingCode {
    int32_t fingerprint;
    uint32_t bits;  ///< angle steps (0-10), tile (11-20), height offset x 10 (22-31)
    int16_t x;
    int16_t y;
};

/// Packs a building at tile-local (x, y) with the angle in [0, 360] and the clamped height offset.
BuildingCode packBuilding(int32_t fingerprint, float angle, int tile, float heightOffset, float x, float y);
/// Turns the angle into [0, 360]; bounded for any finite value.
float normaliseAngle(float degrees);

}  // namespace land
