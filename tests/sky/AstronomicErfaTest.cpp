// The astronomical sun and moon update against ERFA: topocentric directions without refraction, seen from
// anywhere on Earth between 1900 and 2100, in a random order of dates and places.

#include <gtest/gtest.h>

#include <erfa.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "EphemerisFixture.h"
#include "ErfaDirections.h"
#include "sky/Sun.h"

namespace {

// Angles in degrees. angleBetween never returns less than zero, so zero is a neutral start for
// std::max.
struct Worst {
    double sun = 0.0, moon = 0.0;
};

// One seeded generator draws all the cases, so a run repeats on the same standard library.
// Neighbouring cases are unrelated in date and place, which exposes a value wrongly carried over
// from the call before.
Worst compareRandomCases(unsigned seed, int count) {
    std::mt19937 random(seed);
    Worst worst;
    for (int i = 0; i < count; ++i) {
        const skytest::SkyCase c = skytest::randomCase(random);
        corelib::Sun::activateAstronomic(c.latitude, c.longitude, c.year, c.month, c.day, c.hours);
        const skytest::SkyDirections expected = skytest::erfaDirections(c);
        // The update leaves its result in static members of Sun that the next call overwrites, so
        // they are copied out in the same round.
        const double sun[3] = {corelib::Sun::toSun.x, corelib::Sun::toSun.y, corelib::Sun::toSun.z};
        const double moon[3] = {corelib::Sun::toMoon.x, corelib::Sun::toMoon.y, corelib::Sun::toMoon.z};
        worst.sun = std::max(worst.sun, skytest::angleBetween(sun, expected.sun));
        worst.moon = std::max(worst.moon, skytest::angleBetween(moon, expected.moon));
    }
    return worst;
}

}  // namespace

TEST(AstronomicUpdate, SunAndMoonMatchErfaFrom1900To2100) {
    skytest::useStockAssets();
    const Worst worst = compareRandomCases(20261228, 3000);
    EXPECT_LT(worst.sun, 0.02);
    EXPECT_LT(worst.moon, 0.05);
    std::printf("worst sun %.5f deg, worst moon %.5f deg\n", worst.sun, worst.moon);
}

// After each random jump come 50 close frames, so state kept between updates has to survive both a
// large change and small steps.
TEST(AstronomicUpdate, SmallStepsAfterJumpsStayOnErfa) {
    skytest::useStockAssets();
    std::mt19937 random(7);
    double worstSun = 0.0, worstMoon = 0.0;
    for (int jump = 0; jump < 40; ++jump) {
        skytest::SkyCase c = skytest::randomCase(random);
        for (int frame = 0; frame < 50; ++frame) {
            // The hour wraps at 24 while the date stays, so passing midnight goes back almost a
            // day: 23.8 + 0.37 becomes 0.17 on the same date.
            c.hours = std::fmod(c.hours + 0.37f, 24.0f);
            corelib::Sun::activateAstronomic(c.latitude, c.longitude, c.year, c.month, c.day, c.hours);
            const skytest::SkyDirections expected = skytest::erfaDirections(c);
            const double sun[3] = {corelib::Sun::toSun.x, corelib::Sun::toSun.y, corelib::Sun::toSun.z};
            const double moon[3] = {corelib::Sun::toMoon.x, corelib::Sun::toMoon.y, corelib::Sun::toMoon.z};
            worstSun = std::max(worstSun, skytest::angleBetween(sun, expected.sun));
            worstMoon = std::max(worstMoon, skytest::angleBetween(moon, expected.moon));
        }
    }
    EXPECT_LT(worstSun, 0.02);
    EXPECT_LT(worstMoon, 0.05);
}
