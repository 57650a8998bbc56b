#pragma once
/// What the block's static-object code needs of the map's static-object table: an object's table id and
/// footprint by its fingerprint. The land texture object that loads the table installs the look-up;
/// without one no fingerprint is found.

#include <cstdint>
#include <vector>

namespace land {

struct StaticObjectInfo {
    int32_t id;
    double minX, minY, maxX, maxY;
};

using StaticObjectLookup = const StaticObjectInfo* (*)(int32_t fingerprint);
/// Installs the look-up (null for none); the fingerprints reported missing are forgotten.
void setStaticObjectLookup(StaticObjectLookup lookup);
const StaticObjectInfo* findStaticObject(int32_t fingerprint);
/// Whether a fingerprint the table lacks is to be reported now: true the first time for each fingerprint
/// since the table was installed or read again, so that the log names each missing object once and not
/// once a frame. Any thread.
bool firstReportOfMissing(int32_t fingerprint);
/// The table was read again: every fingerprint it lacks is reported once more.
void forgetReportedFingerprints();

/// A template object of a texture type's pattern: coordinates in [2048, 4096) of one 2048-unit period.
struct PatternTemplate {
    int32_t fingerprint;
    float x;
    float y;
    float angle;
};

/// The repeating pattern of template objects of one texture type, ordered by pattern tile (8 x 8 tiles of
/// 256 units): tileStart[s] is the first template of tile s, or -1.
struct TexturePattern {
    const char* name = "";
    std::vector<PatternTemplate> templates;
    int32_t tileStart[64];
    /// The templates of pattern tile s: [first, end).
    void range(int s, int& first, int& end) const;
};

/// The land texture object that holds the patterns installs the look-up by texture type; without one no
/// texture type has templates.
using PatternLookup = const TexturePattern* (*)(int textureType);
void setPatternLookup(PatternLookup lookup);
const TexturePattern* findPattern(int textureType);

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

/// The codes the last building count of a block left, as the host's building queries read them.
constexpr int kMostBuildingCodes = 262144;
std::vector<BuildingCode>& buildingBuffer();

}  // namespace land
