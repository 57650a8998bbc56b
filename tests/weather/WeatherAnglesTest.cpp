// The weather's float-to-integer cast and binary angles against the plain rule: truncate, take the remainder
// of 2^32, add 2^32 to a negative one.
#include "weather/WeatherAngles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Serves as the reference, so it stays simple rather than fast. For -1.5 the truncation gives -1,
// the remainder keeps the sign, and adding 2^32 gives 4294967295. Infinities and NaN must leave
// first, because casting a NaN to an integer is undefined.
uint32_t plainWrap(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    double wrapped = std::fmod(std::trunc(value), 4294967296.0);
    if (wrapped < 0) {
        wrapped += 4294967296.0;
    }
    return static_cast<uint32_t>(wrapped);
}

TEST(WeatherAnglesTest, TheCastWrapsAsThePlainRuleAtEveryEdge) {
    const double two32 = 4294967296.0;
    const double edges[] = {0.0,        -0.0,        0.5,         -0.5,         1.0,
                            -1.0,       -1.5,        two32 - 1,   two32 - 0.5,  two32,
                            two32 + 1,  -(two32 - 1), -two32,     -two32 - 1,   3 * two32 + 7,
                            -5 * two32 - 9, 1e300,   -1e300,      std::numeric_limits<double>::infinity(),
                            // Where the exact 64-bit cast ends and the remainder takes over.
                            9223372036854774784.0, -9223372036854774784.0, 9223372036854775808.0,
                            -9223372036854775808.0, 9223372036854777856.0, -9223372036854777856.0,
                            18446744073709551616.0, 1e19 + 4096.0, -1e19 - 4096.0,
                            -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (double v : edges) {
        EXPECT_EQ(WeatherBase::WrapToUint32(v), plainWrap(v)) << v;
    }
    // The fixed seed repeats the same values on each run with a given library. The degrees span
    // nearly 14 turns either way.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> degrees(-5000.0, 5000.0);
    std::uniform_real_distribution<double> wide(-1e12, 1e12);
    for (int i = 0; i < 20000; ++i) {
        const double d = degrees(rng);
        EXPECT_EQ(WeatherBase::BinaryAngle(d), plainWrap(d * WeatherBase::kBinaryPerDegree)) << d;
        const double w = wide(rng);
        ASSERT_EQ(WeatherBase::WrapToUint32(w), plainWrap(w)) << w;
    }
    // One below 2^30: the product falls just short of a quarter of 2^32 and is truncated. For -90
    // truncation goes towards zero as well, giving 2^32 - 1073741823 = 3221225473.
    EXPECT_EQ(WeatherBase::BinaryAngle(90), 1073741823u);
    EXPECT_EQ(WeatherBase::BinaryAngle(-90), 3221225473u);
}

}  // namespace
