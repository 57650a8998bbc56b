#pragma once
/// The part layouts of the cloud types, drawn from the shared noise table in a fixed order, so a cloud seeded
/// the same way always gets the same shape.
///
/// - The cumulus: a heap of parts in three height tiers (70 %, 20 % and the rest of the part count). The upper
///   tiers are narrower and are pushed downwind by the wind's strength; every part stands 0.707 of its radius
///   above its tier's height. Some parts are chosen to become the base parts that hold the others: every
///   fourth of the lowest tier, every third of the middle one and the largest of the top one.
/// - The cirrocumulus: a chain of parts laid in a wandering direction, each step a fraction of the overlap
///   length of two neighbouring spheres, then shifted to fit within its rectangle where it can.
///
/// Positions are relative to the cloud's position. Render thread only (the noise table is shared).

#include "weather/clouds/CloudDataFile.h"

#include <cstdint>
#include <vector>

namespace CloudsMan {

/// The inputs of a cumulus layout.
struct SCumulusParams {
    float spread = 12.0f;      ///< reach of the parts around the centre, in radial scales
    float radiusDisp = 1.0f;   ///< spread of the part radii
    float heightStep = 0.0f;   ///< H: the cloud's height step, metres
    int parts = 0;             ///< N
    float bend = 0.9f;         ///< how much farther parts reach across the cloud than along it
    uint32_t windAngle = 0;    ///< binary angle of the wind's direction
    float windPush = 0.0f;     ///< downwind shift of the upper tiers per height step, at most 0.9
    float radialScale = 0.0f;  ///< the generator's radial scale
};

struct SLayoutPart {
    float x = 0, y = 0, z = 0;
    float radius = 0;
    uint8_t flags = 0;  ///< kLowTier or kUpperTier, with kFirstOfTier on a tier's first part
};

struct SCumulusLayout {
    static constexpr uint8_t kLowTier = 1;
    static constexpr uint8_t kUpperTier = 2;
    static constexpr uint8_t kFirstOfTier = 8;

    std::vector<SLayoutPart> parts;
    std::vector<int> chosen;  ///< indexes of the parts that become base parts, in order
};

/// The cumulus heap; a part count below 1 gives no part.
SCumulusLayout layoutCumulus(const SCumulusParams& params);

/// The cirrocumulus chain of radii.size() parts within extents (width, depth, height).
std::vector<SLayoutPart> layoutCirroChain(const std::vector<float>& radii, float width, float depth,
                                          float height);

/// Shifts the chain along x toward [0, width] and along y toward [0, depth]: when it sticks out on both sides
/// it is centred on the overflow, otherwise moved by the free room at most.
void fitIntoRectangle(float width, float depth, std::vector<SLayoutPart>& parts);

/// The elevations (radians) at which a cirrocumulus part's sub-parts sit, from its level's factors: a range
/// [lo, hi] and the scales of negative (sN) and other (sP) elevations. A centre factor lifts them straight up
/// (over the upper quarter circle for a part below height 0); otherwise the larger of the up and down factors
/// opens its half of the circle fully and the smaller one the matching share of the other half. With no
/// factor at all every elevation is straight up.
struct SElevationRange {
    float hi = 0, lo = 0, sP = 1, sN = 1;
};
SElevationRange elevationRange(float partCentreZ, const SCloudLevelParams& level);
/// The elevation of a draw in [0, 1): scaled by its sign's factor, kept within the range.
float elevationOf(const SElevationRange& range, float draw);

}  // namespace CloudsMan
