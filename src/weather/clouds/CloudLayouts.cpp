/*
 * Builds part positions and radii for two cloud shapes, and the elevations of sub-parts.
 * layoutCumulus carries one tier record through three passes and lets cumulusPart place each part;
 * layoutCirroChain walks from part to part and ends by shifting the chain with fitIntoRectangle.
 * elevationRange prepares a range that elevationOf applies to a caller's draw. Both layouts
 * advance the shared noise cursor, so adding, dropping or reordering a draw changes the shapes
 * that a given seed produces.
 */
#include "weather/clouds/CloudLayouts.h"

#include "weather/CloudNoise.h"
#include "weather/WeatherAngles.h"

#include <algorithm>
#include <cmath>

namespace CloudsMan {

namespace {

using WeatherBase::BinaryAngle;
using WeatherBase::CosBinary;
using WeatherBase::SinBinary;
using WeatherBase::SinWholeDegrees;

constexpr float kLowShare = 0.7f;
constexpr float kMiddleShare = 0.2f;
constexpr float kLowRadiusScale = 0.8f;
constexpr float kNarrowing = 0.6f;
constexpr float kMiddleRise = 0.15f;
constexpr float kRaise = 0.707f;
constexpr float kDeviationKnee = 0.25f;
constexpr float kDeviationDamping = 0.7f;
constexpr float kDistanceUnit = 0.01111f;
constexpr int kLowChoice = 4;
constexpr int kMiddleChoice = 3;
constexpr float kChainTurn = 90.0f;

float next() {
    return CNoiseGenerator::next();
}

int wholeDegrees(uint32_t angle) {
    return std::min(static_cast<int>(static_cast<double>(angle) / WeatherBase::kBinaryPerDegree), 359);
}

struct Tier {
    int count = 0;
    float width = 1.0f;
    float radiusScale = kLowRadiusScale;
    float ox = 0, oy = 0;
    uint8_t flag = SCumulusLayout::kLowTier;
};

/// One part of a tier: its radius from its deviation from the centre, and a direction that favours the
/// sides of the wind.
SLayoutPart cumulusPart(const SCumulusParams& p, const Tier& tier, float zOffset) {
    // The mean of two draws gathers near 0.5, so small deviations are commonest. The same dev
    // lengthens the distance and, with radiusDisp above 1, shrinks the radius, which tends to put
    // smaller parts at the rim.
    float a = next();
    float b = next();
    float dev = std::fabs((a + b) / 2 - 0.5f) * tier.radiusScale;
    if (dev > kDeviationKnee) {
        dev *= kDeviationDamping;
    }
    float c = next();
    SLayoutPart part;
    // With radiusDisp 2, heightStep 100, c 0.5, dev 0.2 and scale 0.8 this is (40 + 100) x 0.8 =
    // 112.
    part.radius = ((p.radiusDisp - 1) * p.heightStep * c * (1 - dev) + p.heightStep) * tier.radiusScale;
    float d1 = next();
    float d2 = next();
    float e = next();
    // e picks the half circle around the wind angle or the one opposite; the mean of d1 and d2
    // spreads the part up to 90 degrees either side, mostly near the middle.
    double degrees = (e - 0.5f > 0 ? 360.0 : 180.0) + ((d1 + d2) / 2 - 0.5f) * 180.0;
    uint32_t angle = BinaryAngle(degrees) + p.windAngle;
    // Folds the angle into 0 to 90 degrees from the x axis, so 135 counts as 45. The reach factor
    // then runs from 1 at 0 degrees to bend at 90; a bend of 0.9 gives about 0.95 at 45.
    int f = wholeDegrees(angle) % 180;
    if (f > 90) {
        f = 180 - f;
    }
    float distance = (static_cast<float>(f) * p.bend + 90.0f - static_cast<float>(f)) * kDistanceUnit * p.spread *
                     p.radialScale * tier.width * dev;
    part.x = distance * CosBinary(angle) + tier.ox;
    part.y = distance * SinBinary(angle) + tier.oy;
    part.z = kRaise * part.radius + zOffset;
    return part;
}

void pushDownwind(const SCumulusParams& p, float distance, Tier& tier) {
    tier.ox = distance * CosBinary(p.windAngle);
    tier.oy = distance * SinBinary(p.windAngle);
}

}  // namespace

SCumulusLayout layoutCumulus(const SCumulusParams& p) {
    SCumulusLayout layout;
    if (p.parts < 1) {
        return layout;
    }
    float zOffset = 0;
    Tier tier;
    for (int t = 0; t < 3; ++t) {
        int k = static_cast<int>(layout.parts.size());
        if (t == 0) {
            // With 24 parts the tiers get 16, 4 and the remaining 4. A single part leaves the
            // first two tiers empty and lands in the top one, where it is still chosen.
            tier.count = static_cast<int>(kLowShare * static_cast<float>(p.parts));
        } else if (t == 1) {
            zOffset += kMiddleRise * p.heightStep;
            tier.count = static_cast<int>(kMiddleShare * static_cast<float>(p.parts));
            pushDownwind(p, p.heightStep * p.windPush, tier);
            tier.width *= kNarrowing;
            tier.radiusScale = 0.3f * next() + 0.7f;
            tier.flag = SCumulusLayout::kUpperTier;
        } else {
            zOffset += (0.4f * next() + 0.1f) * p.heightStep;
            tier.count = p.parts - k;
            tier.width *= kNarrowing;
            pushDownwind(p, (p.heightStep + zOffset) * p.windPush, tier);
            tier.radiusScale = 0.3f * next() + 0.7f;
        }
        int largest = -1;
        for (int j = 0; j < tier.count; ++j) {
            SLayoutPart part = cumulusPart(p, tier, zOffset);
            part.flags = static_cast<uint8_t>(tier.flag | (j == 0 ? SCumulusLayout::kFirstOfTier : 0));
            int index = static_cast<int>(layout.parts.size());
            layout.parts.push_back(part);
            // With 24 parts this picks 0, 4, 8 and 12, then 16 and 19; the largest of 20 to 23
            // follows after the loop.
            if ((t == 0 && j % kLowChoice == 0) || (t == 1 && j % kMiddleChoice == 0)) {
                layout.chosen.push_back(index);
            }
            if (t == 2 && (largest < 0 || part.radius > layout.parts[static_cast<size_t>(largest)].radius)) {
                largest = index;
            }
        }
        if (largest >= 0) {
            layout.chosen.push_back(largest);
        }
    }
    return layout;
}

std::vector<SLayoutPart> layoutCirroChain(const std::vector<float>& radii, float width, float depth,
                                          float height) {
    std::vector<SLayoutPart> parts(radii.size());
    if (parts.empty()) {
        return parts;
    }
    parts[0].radius = radii[0];
    parts[0].z = ((next() - 0.5f) * 0.2f * height + radii[0]) * 0.75f;
    int lay = static_cast<int>((next() - 0.5f) * kChainTurn);
    for (size_t i = 1; i < parts.size(); ++i) {
        // Each turn is measured from lay, not from the previous step, so the chain wavers within
        // 45 degrees of one heading instead of curling.
        int direction = lay + static_cast<int>((next() - 0.5f) * kChainTurn);
        if (direction < 0) {
            direction += 360;
        }
        float r0 = radii[i - 1];
        float r1 = radii[i];
        float larger = std::max(r0, r1);
        float ratio = larger > 0 ? std::min(r0, r1) / larger : 0.0f;
        float across = (r0 + r1) * kRaise;
        float apart = (r1 - r0) * kRaise;
        // Works out to about sqrt(2 x r0 x r1): radii 10 and 5 give 10, and their ratio of 0.5
        // puts the step between 1.5 and 4.
        float length = std::sqrt(std::max(across * across - apart * apart, 0.0f));
        float step = (next() * 0.5f * ratio + 0.15f) * length;
        parts[i].radius = r1;
        parts[i].x = parts[i - 1].x + step * SinWholeDegrees(direction + 90);
        parts[i].y = parts[i - 1].y + step * SinWholeDegrees(direction);
        parts[i].z = (r1 - radii[0]) * kRaise * 0.7f + parts[0].z;
    }
    fitIntoRectangle(width, depth, parts);
    return parts;
}

namespace {

/// The shift that brings [low, high] toward [0, extent].
float fitShift(float low, float high, float extent) {
    float over = high - extent;
    float under = 0 - low;
    if (!(over > 0) && !(under > 0)) {
        return 0;
    }
    if (over > 0 && under > 0) {
        return under - over;
    }
    // Moves by the free room at most: a chain from -3 to 8 in an extent of 10 shifts by 2, to -1
    // and 10.
    if (under > 0) {
        return std::min(under, std::fabs(over));
    }
    return -std::min(over, std::fabs(under));
}

}  // namespace

void fitIntoRectangle(float width, float depth, std::vector<SLayoutPart>& parts) {
    if (parts.empty()) {
        return;
    }
    auto [xLow, xHigh] = std::minmax_element(parts.begin(), parts.end(),
                                             [](const SLayoutPart& a, const SLayoutPart& b) { return a.x < b.x; });
    auto [yLow, yHigh] = std::minmax_element(parts.begin(), parts.end(),
                                             [](const SLayoutPart& a, const SLayoutPart& b) { return a.y < b.y; });
    // Both shifts are taken before the loop, because the iterators point into the parts it moves.
    // Only centres are measured, so a sphere can still reach past the edge.
    float dx = fitShift(xLow->x, xHigh->x, width);
    float dy = fitShift(yLow->y, yHigh->y, depth);
    for (SLayoutPart& part : parts) {
        part.x += dx;
        part.y += dy;
    }
}

namespace {

constexpr float kHalfPi = 1.57079632679f;
constexpr float kPiF = 3.14159265359f;
constexpr float kNoFactor = 1e-6f;

SElevationRange straightUp() {
    SElevationRange range;
    range.hi = range.lo = kHalfPi;
    return range;
}

}  // namespace

SElevationRange elevationRange(float partCentreZ, const SCloudLevelParams& level) {
    SElevationRange range;
    if (std::fabs(level.fCen) >= kNoFactor) {
        if (!(partCentreZ < 0)) {
            return straightUp();
        }
        range.lo = 0;
        range.hi = kHalfPi;
        range.sP = level.fCen;
        range.sN = 0;
        return range;
    }
    // Returns before the ratios below, which would divide 0 by 0.
    if (std::fabs(level.fUp) < kNoFactor && std::fabs(level.fDown) < kNoFactor) {
        return straightUp();
    }
    range.sN = level.fDown;
    range.sP = level.fUp;
    if (level.fUp >= level.fDown) {
        float q = level.fDown / level.fUp;
        range.hi = kHalfPi;
        range.lo = q > 0 ? kHalfPi - q * kPiF : 0.0f;
    } else {
        float q = level.fUp / level.fDown;
        range.lo = -kHalfPi;
        range.hi = q > 0 ? q * kPiF - kHalfPi : 0.0f;
    }
    return range;
}

float elevationOf(const SElevationRange& range, float draw) {
    float theta = (range.hi - range.lo) * draw + range.lo;
    // With both factors 2 the range is -pi/2 to pi/2: a draw of 0.75 gives pi/4, scaled to pi/2,
    // and a draw of 0.9 is cut back to pi/2.
    theta *= theta < 0 ? range.sN : range.sP;
    return std::clamp(theta, range.lo, range.hi);
}

}  // namespace CloudsMan
