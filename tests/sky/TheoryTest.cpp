// The planetary and lunar entries: their caches and the edges of their time ranges.

#include <gtest/gtest.h>

#include <cmath>

#include "EphemerisFixture.h"
#include "sky/ephemeris/LunarTheory.h"
#include "sky/ephemeris/PlanetarySeries.h"
#include "sky/ephemeris/PositionFunctions.h"
#include "sky/ephemeris/TheoryTables.h"

using namespace ephemeris;

TEST(LunarTheory, HalfAnHourApartEvaluatesAtMostTwiceAndInterpolates) {
    skytest::useStockAssets();
    resetLunarCache();
    // The count is taken as a difference, so the test does not depend on what the reset leaves in
    // the counter.
    const long before = lunarCache().evaluations;
    const double jd = 2460000.3;
    double a[3], b[3];
    moonPosition(jd, a);
    moonPosition(jd + 0.5 / 24.0, b);
    EXPECT_LE(lunarCache().evaluations - before, 2);
    // The interpolated point lies between the two hourly sets (here: its distance between theirs).
    double h0[3], h1[3];
    // Time in Julian centuries from J2000, about 0.2315 here; step is one hour in the same unit,
    // so jd plus half an hour falls midway between the two sets.
    const double t = (jd - 2451545.0) / 36525.0, step = 1.0 / 24.0 / 36525.0;
    lunarCoordinates(t, h0);
    lunarCoordinates(t + step, h1);
    const double r = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    EXPECT_GE(r, std::min(h0[2], h1[2]) - 1e-15);
    EXPECT_LE(r, std::max(h0[2], h1[2]) + 1e-15);
}

TEST(PlanetarySeries, FarFromJ2000OnlyTheConstantsAndMeanMotionsRemain) {
    skytest::useStockAssets();
    // The rates below are in radians per thousand Julian years (6283.08 is about a thousand
    // turns), so this lies some 6200 years from J2000.
    const double t = 6.2;
    double elements[kVsopElements];
    vsopElements(t, elements);
    // Compare with a table holding the constants of power 0 alone.
    const TheoryTable* table = theoryTable(Theory::Vsop87);
    std::vector<double> sums(8 * 36);
    double arguments[12];
    const double constants[12] = {4.4026088424,  3.17614669689, 1.75347045953, 6.20347611291,
                                  0.59954649739, 0.8740167565,  5.48129387159, 5.31188628676,
                                  5.19846674103, 1.62790523337, 2.35555589827, 3.81034454697};
    const double rates[12] = {26087.9031415742, 10213.285546211,  6283.0758499914,  3340.6124266998,
                              529.6909650946,   213.299095438,    74.7815985673,    38.1330356378,
                              77713.7714681205, 84334.6615813083, 83286.9142695536, 83997.0911355954};
    for (int i = 0; i < 12; ++i) {
        arguments[i] = constants[i] + rates[i] * t;
    }
    table->tree.evaluate(arguments, sums.data());
    EXPECT_DOUBLE_EQ(elements[6 * 2 + 0], sums[vsopSum(2, 0, 0)]);
    // The second element is expected as a running angle, not reduced to one turn: the linear term
    // alone is about 38955 radians. The rate must be the one at index 2 above, as the elements are
    // those of body 2, six to a body.
    EXPECT_DOUBLE_EQ(elements[6 * 2 + 1], sums[vsopSum(2, 1, 0)] + t * 6283.0758499914);
}

TEST(PlanetarySeries, SameElementDateOnlyMovesAlongTheEllipse) {
    skytest::useStockAssets();
    resetVsopCache();
    double a[3], b[3];
    planetPosition(2455000.5, 2455000.5, 3, a);
    // Read after the first call has evaluated its element date, so an equal count later means the
    // second call evaluated nothing.
    const long evaluations = vsopCache().evaluations;
    planetPosition(2455000.5, 2455010.5, 3, b);
    EXPECT_EQ(vsopCache().evaluations, evaluations);
    EXPECT_GT(std::hypot(a[0] - b[0], a[1] - b[1]), 0.1);  // ten days of Mars
    double direct[3];
    planetPosition(2455010.5, 2455010.5, 3, direct);  // the elements of that date: almost the same point
    // The positions are in astronomical units, so this bound is about 1500 km.
    EXPECT_LT(std::hypot(direct[0] - b[0], direct[1] - b[1]), 1e-5);
}

TEST(PositionFunctions, EarthSitsOffTheBarycentreByItsShareOfTheMoon) {
    skytest::useStockAssets();
    double earth[3], barycentre[3];
    const double jd = 2458000.5;
    earthPosition(jd, earth);
    planetPosition(jd, jd, 2, barycentre);
    const double km = 149597870.691 * std::sqrt(std::pow(earth[0] - barycentre[0], 2) +
                                                 std::pow(earth[1] - barycentre[1], 2) +
                                                 std::pow(earth[2] - barycentre[2], 2));
    // The offset grows and shrinks with the Moon's distance over the month, hence the wide
    // tolerance around the mean.
    EXPECT_NEAR(km, 4670.0, 300.0);
    // Starts at ones so that the zero checked below must have been written by the call.
    double sun[3] = {1, 1, 1};
    findPositionFunction("sun_special")->position(jd, sun, nullptr);
    EXPECT_EQ(sun[0], 0.0);
    EXPECT_EQ(findPositionFunction("calisto_special")->theory, Theory::L1);
    // The lookup goes by the exact spelling: one l finds the entry, two find none.
    EXPECT_EQ(findPositionFunction("callisto_special"), nullptr);
}
