/*
 * Scatters the parts of one frontal cumulus cloud in three tiers, all appended to one list. For
 * each tier `startTier` sets count, height and lean, then `layoutFrontalCumulusTier` places a
 * first part, a ring around it and loose parts that hang on either. Parents are indices into the
 * whole list, so its order must be kept. Random draws are taken in sequence, so adding or moving
 * one changes what follows.
 */
#include "weather/wind/fronts/FrontalCumulusLayout.h"

#include "weather/CloudNoise.h"
#include "weather/WeatherAngles.h"

#include <algorithm>
#include <cmath>

namespace FrontMan {

namespace {

using CloudsMan::CNoiseGenerator;

constexpr float kLift = 0.707f;
// About 1/90, which turns the folded angle's 0 to 90 weighting into a factor near 1.
constexpr float kDegreeScale = 0.01111f;
constexpr int kTiers = 3;

struct Tier {
    int index = 0;
    int count = 0;
    float w = 1.0f;
    float q = 0.8f;
    float offX = 0, offY = 0, z = 0;
};

float draw() {
    return CNoiseGenerator::next();
}

int wholeDegrees(uint32_t angle) {
    int deg = static_cast<int>(static_cast<double>(angle) / WeatherBase::kBinaryPerDegree);
    return std::clamp(deg, 0, 359);
}

void leanWithWind(const CumulusLayoutParams& p, float d, Tier& t) {
    t.offX = d * WeatherBase::CosBinary(p.windDirection);
    t.offY = d * WeatherBase::SinBinary(p.windDirection);
}

// Shares out the parts, with the last tier taking what rounding left: 25 parts give 17, 5 and 3. A
// single part goes to the last tier. `w` is multiplied, not set, so it runs 1, 0.6, 0.36 and
// relies on the tiers coming in order.
void startTier(const CumulusLayoutParams& p, int done, Tier& t) {
    const float h = p.heightStep;
    switch (t.index) {
        case 0:
            t.count = static_cast<int>(0.7f * static_cast<float>(p.parts));
            t.w = 1.0f, t.q = 0.8f, t.offX = t.offY = t.z = 0;
            break;
        case 1:
            t.count = static_cast<int>(0.2f * static_cast<float>(p.parts));
            t.z = 0.15f * h;
            leanWithWind(p, h * p.windDrift, t);
            t.q = 0.3f * draw() + 0.7f;
            t.w *= 0.6f;
            break;
        default:
            t.count = p.parts - done;
            t.z = (0.4f * draw() + 0.1f) * h;
            leanWithWind(p, (t.z + h) * p.windDrift, t);
            t.q = 0.3f * draw() + 0.7f;
            t.w *= 0.6f;
            break;
    }
}

LaidPart partAt(float distance, uint32_t angle, float radius, const Tier& t, uint8_t flags) {
    LaidPart part;
    part.x = distance * WeatherBase::CosBinary(angle) + t.offX;
    part.y = distance * WeatherBase::SinBinary(angle) + t.offY;
    part.z = kLift * radius + t.z;
    part.radius = radius;
    part.flags = flags;
    return part;
}

/// The ring part nearest the angle (ring part j stands near (j - 1) x step degrees).
int nearestSpoke(int deg, int step, int first, int ring) {
    // With a step of 90 and a ring of 5, 140 degrees rounds to spoke 2, the part near 180. At 350
    // it rounds to spoke 4, past the last part, and wraps to the one near 0.
    int spoke = deg / step + (deg % step > step / 2 ? 1 : 0);
    int index = first + 1 + spoke;
    return index > first + ring - 1 ? first + 1 : index;
}

void layoutFrontalCumulusTier(const CumulusLayoutParams& p, float radialScale, Tier& t,
                              std::vector<LaidPart>* parts) {
    if (t.count <= 0) {
        return;
    }
    const float h = p.heightStep;
    const uint8_t tierFlag = t.index == 0 ? kTierZero : kUpperTier;
    int m = 1, step = 1;
    // The first part and its ring take a quarter of the tier, made odd so the ring itself is even.
    // 17 parts give m = 5, four ring parts 90 degrees apart. With m = 1 there is no ring, and
    // `step` stays 1 to avoid dividing by zero.
    if (t.index < 2) {
        m = t.count >> 2;
        if (m % 2 == 0) {
            ++m;
        }
        step = m >= 2 ? 360 / (m - 1) : 1;
    }
    const int k = static_cast<int>(parts->size());
    float dist = 0.1f * h * CNoiseGenerator::current();
    float radius = ((p.radiusDispersion - 1.0f) * h * draw() + h) * t.q;
    uint32_t angle = WeatherBase::BinaryAngle(draw() * 359.0);
    LaidPart first = partAt(dist, angle, radius, t, tierFlag | kFirstOfTier | kRingBase);
    first.parent = k;
    parts->push_back(first);
    for (int j = 1; j < t.count; ++j) {
        float a = draw(), b = draw();
        float dev = std::fabs((a + b) * 0.5f - 0.5f) * t.q;
        // Pulls far parts back in: 0.3 becomes 0.21.
        if (dev > 0.25f) {
            dev *= 0.7f;
        }
        float r = ((p.radiusDispersion - 1.0f) * h * draw() * (1.0f - dev) + h) * t.q;
        double degrees;
        if (j < m) {
            float d1 = draw(), d2 = draw();
            degrees = ((d1 + d2) * 0.5f - 0.5f) * static_cast<float>(step) + static_cast<float>((j - 1) * step);
        } else {
            float d1 = draw(), d2 = draw(), e = draw();
            // Loose parts pick one of two opposite sides, then stray from it.
            degrees = (e - 0.5f > 0 ? 360.0f : 180.0f) + ((d1 + d2) * 0.5f - 0.5f) * 180.0f;
        }
        uint32_t turned = WeatherBase::BinaryAngle(degrees) + p.windDirection;
        int deg = wholeDegrees(turned);
        // Folds the angle to 0 to 90, so 150 becomes 30. The distance factor runs from 1 at 0 to
        // `crossWind` at 90; with `crossWind` 0.5, 30 gives about 0.83.
        int f = deg % 180;
        if (f > 90) {
            f = 180 - f;
        }
        float distance = (static_cast<float>(f) * p.crossWind + 90.0f - static_cast<float>(f)) * kDegreeScale *
                         radialScale * p.spread * t.w * dev;
        LaidPart part = partAt(distance, turned, r, t, tierFlag);
        const int self = static_cast<int>(parts->size());
        // Ring parts are their own parents, like the first part. Loose ones hang on the first part
        // if close in, in the top tier or without a ring, otherwise on the nearest ring part.
        if (j < m) {
            part.parent = self;
            part.flags |= kRingBase;
        } else if (t.index == 2 || m < 3 || dev < 0.12f) {
            part.parent = k;
        } else {
            part.parent = nearestSpoke(deg, step, k, m);
        }
        parts->push_back(part);
    }
}

}  // namespace

void layoutFrontalCumulus(const CumulusLayoutParams& params, float radialScale, std::vector<LaidPart>* parts) {
    parts->clear();
    // Declared outside the loop because `w` carries over between tiers.
    Tier tier;
    for (int index = 0; index < kTiers; ++index) {
        tier.index = index;
        startTier(params, static_cast<int>(parts->size()), tier);
        layoutFrontalCumulusTier(params, radialScale, tier, parts);
    }
}

}  // namespace FrontMan
