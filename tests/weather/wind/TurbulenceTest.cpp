// The turbulence sample: the swirl of a 20 m cell changes at the cell's period and each swirl turns in its
// plane; the flat zone blows that swirl scaled by its intensity and the line factor, strictly between its
// heights.

#include "weather/wind/Turbulence.h"
#include "weather/wind/TurbulenceZone.h"

#include "WindFixture.h"

#include <cmath>

namespace dornel::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The angle grows by `rate` hundredths of a degree per millisecond, so rate 4 makes 40 degrees a
// second and a full turn in 9 s, and rate 6 a turn in 6 s; a negative sign turns the other way.
struct SwirlForm {
    int plane;  // 1 horizontal, 2 x-z, 3 y-z
    int rate;
    int sign;
} const kSwirls[6] = {{1, 4, 1}, {1, 6, -1}, {2, 6, 1}, {2, 4, -1}, {3, 4, 1}, {3, 6, -1}};

// The cosine goes to the plane's first axis and the signed sine to its second: x and y for plane
// 1, x and z for plane 2, y and z for plane 3.
void expectedDirection(int swirl, uint32_t ms, double out[3]) {
    const SwirlForm& f = kSwirls[swirl];
    double a = f.rate * static_cast<double>(ms) * 0.01 * kPi / 180.0;
    double c = std::cos(a), s = f.sign * std::sin(a);
    out[0] = f.plane == 3 ? 0 : c;
    out[1] = f.plane == 1 ? s : (f.plane == 3 ? c : 0);
    out[2] = f.plane == 1 ? 0 : s;
}

TEST_F(WindTest, ACellChangesItsSwirlEveryPeriodAndEachSwirlTurnsInItsPlane) {
    const float points[][3] = {{25, 45, 65}, {-130, 7, 300}, {5000, -5000, 1200}};
    for (const auto& p : points) {
        uint32_t k = WindMan::TurbulenceCellKey(p);
        uint32_t period = (k % 6) * 3000 + 3000;
        // For the point (25, 45, 65) the key is 2130304, which leaves 4 modulo 6: the period is
        // 15000 ms, with swirl 4 up to 14999 ms and swirl 5 from 15000 ms.
        for (uint32_t ms : {0u, 1u, period - 1, period, period + 1500, 5 * period - 1, 5 * period, 70000u}) {
            float d[3];
            WindMan::TurbulenceSample(p, ms, d);
            double e[3];
            expectedDirection(static_cast<int>((k + ms / period) % 6), ms, e);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(d[i], e[i], 0.003) << "cell " << k << " at " << ms << " ms, axis " << i;
            }
        }
    }
    const float p[3] = {25, 45, 65};
    // With 20 m cells, 25, 45 and 65 fall in cells 1, 2 and 3, packed from bits 21, 14 and 7
    // upward.
    EXPECT_EQ(WindMan::TurbulenceCellKey(p), (1u << 21) + (2u << 14) + (3u << 7));
}

TEST_F(WindTest, AFlatZoneBlowsTheSwirlTimesIntensityAndLineFactorBetweenItsHeights) {
    WindMan::CTurbulenceZone_Flat zone(1000, 500, 0.4f);
    const float factors[3] = {0.2f, 0.3f, 0.5f};
    zone.SetDayFactors(factors);
    // Seconds here, milliseconds in the direct sample below: both must name the same instant, or
    // the two swirls differ in angle.
    rts::SetTime(7.3, 0);
    WindMan::QueryContext context;
    for (float z : {500.0f, 1000.0f}) {
        const float p[3] = {0, 0, z};
        float r[WindMan::kSampleValues];
        EXPECT_FALSE(zone.Sample(p, context, r)) << z;
    }
    const float p[3] = {10, 20, 750};
    float r[WindMan::kSampleValues];
    ASSERT_TRUE(zone.Sample(p, context, r));
    float d[3];
    float t = WindMan::TurbulenceSample(p, 7300, d);
    EXPECT_GT(t, 0.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(r[i], d[i] * t * 0.4f * 0.5f) << i;
    }
}

}  // namespace
}  // namespace dornel::test
