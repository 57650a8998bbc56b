#pragma once
/// The part layout of one frontal cumulus: three tiers of parts, 70 %, 20 % and the rest of the count. The
/// first part of a tier stands near the tier's centre; in tiers 0 and 1 a ring of parts surrounds it at even
/// angles; every further part stands at a random angle, farther out the more it deviates, and hangs from the
/// ring part nearest its angle (or from the tier's first part). Upper tiers rise and shrink, and lean with
/// the wind drift. All draws come from the shared noise table.

#include <cstdint>
#include <vector>

namespace FrontMan {

struct CumulusLayoutParams {
    float spread = 12.0f;           ///< P0
    float radiusDispersion = 1.0f;  ///< P1
    float heightStep = 0;           ///< H
    int parts = 0;                  ///< N
    float crossWind = 0.9f;         ///< P4
    uint32_t windDirection = 0;     ///< P5, a binary angle
    float windDrift = 0;            ///< P6
};

enum LaidPartFlag : uint8_t {
    kTierZero = 1,
    kUpperTier = 2,
    kFirstOfTier = 0x08,
    kRingBase = 0x10,
};

struct LaidPart {
    float x = 0, y = 0, z = 0;
    uint8_t flags = 0;
    float radius = 0;
    int parent = 0;
};

/// Lays out the parts relative to the cloud, tier by tier, as many as asked; radialScale is 0.6 x the
/// cloud's size.
void layoutFrontalCumulus(const CumulusLayoutParams& params, float radialScale, std::vector<LaidPart>* parts);

}  // namespace FrontMan
