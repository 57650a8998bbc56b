// Pluto and the satellite theories on small made-up tables (the published coefficients are not in this
// build): the evaluation paths, their caches and the long-period fade.

#include <gtest/gtest.h>

#include <cmath>

#include "sky/ephemeris/SatelliteTheories.h"
#include "sky/ephemeris/TheoryTables.h"

using namespace ephemeris;

namespace {

// Feeds the Pluto and satellite theories small tables whose results can be worked out by hand.
// Each test fills a table through the two helpers, installs it for its theory and compares
// positions or orbital elements with a closed form. Installed tables are shared by the process, so
// a guard object in each test drops them at the end. The caches live on as well, and their
// evaluation counters are compared with a reading taken just before.
constexpr double kDegree = 0.017453292519943295;

// A term without factors has the angle 0, and cos 0 is 1, so its cosine coefficient enters the sum
// as a plain constant.
SeriesTerm constant(int sum, double value) {
    SeriesTerm t;
    t.sum = uint16_t(sum);
    t.c = value;
    return t;
}

// Everything starts at zero, so a test sets only what it needs. The polynomials hold two numbers
// an argument: the value at time 0 at 2 * a and the rate at 2 * a + 1.
SeriesTable table(int arguments, int sums, int records, bool polynomials) {
    SeriesTable t;
    t.argumentCount = arguments;
    t.sumCount = sums;
    t.record.assign(size_t(records), 0.0);
    if (polynomials) {
        t.polynomials.assign(2 * size_t(arguments), 0.0);
    }
    return t;
}

// The destructor also runs when a test leaves early, so a made-up table cannot reach the next one.
struct Restore {
    ~Restore() { forgetTheoryTables(); }
};

}  // namespace

TEST(SatelliteTheories, PlutoSecularPartsAndOneRow) {
    Restore restore;
    SeriesTable pluto = table(3, 3, 0, false);
    // With no rows in the table, only the secular longitude, latitude and distance remain.
    installTheoryTable(Theory::Pluto, pluto);
    double xyz[3];
    plutoPosition(2451545.0, xyz);
    const double l = 238.958116 * kDegree, b = -3.908239 * kDegree, r = 40.7241346;
    EXPECT_NEAR(xyz[0], r * std::cos(l) * std::cos(b), 1e-12);
    EXPECT_NEAR(xyz[2], r * std::sin(b), 1e-12);
    SeriesTerm row;  // 1e6 sin(J) in longitude: one degree times sin(34.35 degrees) at T = 0
    row.sum = 0;
    row.s = 1e6;
    row.factorCount = 1;
    row.factors[0] = {0, 1};
    pluto.terms.push_back(row);
    // The date stays the same as before, so this also shows that a new table takes effect at once.
    installTheoryTable(Theory::Pluto, pluto);
    plutoPosition(2451545.0, xyz);
    const double l1 = l + std::sin(34.35 * kDegree) * kDegree;
    // atan2 gives an angle from -pi to pi, so the expected one is folded likewise: 238.958 + 0.564
    // = 239.522 degrees becomes -120.478.
    EXPECT_NEAR(std::atan2(xyz[1], xyz[0]), std::remainder(l1, 2 * M_PI), 1e-12);
}

TEST(SatelliteTheories, UranusEvaluatesOnceForAllFiveSatellites) {
    Restore restore;
    // 30 sums are six elements for each of five satellites, the mean motion first.
    SeriesTable gust = table(15, 30, 0, true);
    const double rates[5] = {4.44519055, 2.492952519, 1.516148111, 0.721718509, 0.46669212};
    const double phases[5] = {-0.238051, 3.098046, 2.285402, 0.856359, -0.915592};
    for (int s = 0; s < 5; ++s) {
        gust.polynomials[2 * s] = phases[s];
        gust.polynomials[2 * s + 1] = rates[s];
        gust.terms.push_back(constant(6 * s, rates[s]));  // circular orbits at the mean motion
    }
    installTheoryTable(Theory::Gust86, gust);
    const long before = uranusCache().evaluations;
    double miranda[3], oberon[3];
    uranusSatellitePosition(2451545.0, 2451545.0, 0, miranda);
    uranusSatellitePosition(2451545.0, 2451545.0, 4, oberon);
    // The second call asks for another satellite at the same date and must be answered from the
    // first evaluation.
    EXPECT_EQ(uranusCache().evaluations, before + 1);
    // Kepler's third law: the cube root of the mass parameter over the squared mean motion, here
    // about 0.0039 astronomical units. The distance equals this axis only because the other
    // elements are zero and the orbit is a circle.
    const double a = std::cbrt(1.29193596709132e-8 / (rates[4] * rates[4]));
    EXPECT_NEAR(std::sqrt(oberon[0] * oberon[0] + oberon[1] * oberon[1] + oberon[2] * oberon[2]), a, 1e-15);
    EXPECT_NEAR(a * 149597870.7, 583500, 2000);  // Oberon's distance from Uranus, km
}

TEST(SatelliteTheories, JupiterLongPeriodPartFadesOut) {
    Restore restore;
    // 52 numbers for each of four moons; only those of moon 0 are filled.
    SeriesTable l1 = table(1, 24, 4 * 52, true);
    double* io = l1.record.data();
    io[0] = 3.5515522861824;
    io[46] = 0.0028;  // base semi-major axis, AU
    io[6] = 1.0;      // degree-1 Chebyshev coefficient of element 1
    installTheoryTable(Theory::L1, l1);
    double e[6];
    l1Elements(0, 257501.25 + 1.0, e);
    // Past the end of the interval the long-period part is left out altogether, so the base value
    // comes back exactly.
    EXPECT_EQ(e[0], 0.0028);
    const double t = 257501.25 - 3652.5 - 1.0;
    l1Elements(0, t, e);
    // The date scaled to the Chebyshev variable, here about 0.856. The polynomial of degree 1 is x
    // itself, and its coefficient of 1 dwarfs the axis, so the weight of the part is easy to read.
    const double x = (t / 182.625 + 7.005831604495938) / 1632.449445585216;
    EXPECT_NEAR(e[0], 0.0028 + x, 1e-15);
    // The longitude is not folded and reaches about 900000 radians, where doubles lie about 1e-10
    // apart; hence the wider limit.
    EXPECT_NEAR(e[1], io[0] * t + 1.0 * 0.0, 1e-9);
    const double halfway = 257501.25 - 3652.5 / 2;
    l1Elements(0, halfway, e);
    const double xh = (halfway / 182.625 + 7.005831604495938) / 1632.449445585216;
    // The fade takes 3652.5 days, and in its middle the weight is one half: 0.0028 + 0.5 * 0.8619
    // = 0.4337.
    EXPECT_NEAR(e[0], 0.0028 + 0.5 * xh, 1e-15);
}

TEST(SatelliteTheories, MarsInterpolatesBetweenDailySets) {
    Restore restore;
    SeriesTable mars = table(1, 12, 12, true);
    mars.record[0] = 6.26916188e-5;
    mars.record[1] = 2.09129739264173;
    mars.record[6] = 1.5681340867e-4;
    mars.record[7] = -1.91675378107402;
    installTheoryTable(Theory::MarsSatellites, mars);
    const long before = marsCache().evaluations;
    double xyz[3];
    const double jd = 2455000.5;
    marsSatellitePosition(jd, jd, 0, xyz);
    marsSatellitePosition(jd + 0.5, jd + 0.5, 0, xyz);
    marsSatellitePosition(jd + 0.75, jd + 0.75, 1, xyz);
    // The three dates lie within one day, so the sets at its two ends serve them all, for both
    // moons.
    EXPECT_EQ(marsCache().evaluations, before + 2);
    // The distance must stay the full axis between the sets. Blending two positions would cut
    // across the circle and come out shorter, so it is the elements that are interpolated.
    EXPECT_NEAR(std::sqrt(xyz[0] * xyz[0] + xyz[1] * xyz[1] + xyz[2] * xyz[2]), 1.5681340867e-4, 1e-12);
}

TEST(SatelliteTheories, SaturnLongPeriodTermsEnterTheLongitudes) {
    Restore restore;
    // 55 sums are seven long-period ones followed by six elements for each of eight satellites;
    // the record holds eight numbers a satellite.
    SeriesTable tass = table(8, 55, 64, true);
    tass.polynomials[2 * 7 + 1] = 0.001;  // argument 7: a slow frequency
    for (int s = 0; s < 8; ++s) {
        tass.record[8 * s] = 8.4591e-8;      // mu
        tass.record[8 * s + 1] = 0.1 + s;    // reference mean motion
    }
    SeriesTerm longPeriod;  // long-period term of satellite 0: 0.3 sin(0.001 t)
    longPeriod.sum = 0;
    longPeriod.s = 0.3;
    longPeriod.factorCount = 1;
    longPeriod.factors[0] = {7, 1};
    tass.terms.push_back(longPeriod);
    SeriesTerm coupled;  // in satellite 1's longitude: 0.01 cos(long-period term 0)
    // Skips the seven long-period sums and satellite 0's six elements, then takes element 1: sum
    // 14.
    coupled.sum = uint16_t(7 + 6 * 1 + 1);
    coupled.c = 0.01;
    coupled.factorCount = 1;
    // In this term argument 0 stands for the long-period sum of satellite 0, so those sums have to
    // be ready before the longitudes are formed.
    coupled.factors[0] = {0, 1};
    tass.terms.push_back(coupled);
    installTheoryTable(Theory::Tass17, tass);
    double e[48];
    const double t = 500.0;
    tass17Elements(t, e);
    const double lp = 0.3 * std::sin(0.001 * t);
    // At t = 500 the long-period sum is 0.3 * sin(0.5) = 0.1438, giving 50.1438 for satellite 0.
    // Satellite 1 gets 550 + 0.01 * cos(0.1438) = 550.0099.
    EXPECT_NEAR(e[1], 0.1 * t + lp, 1e-12);
    EXPECT_NEAR(e[7], 1.1 * t + 0.01 * std::cos(lp), 1e-12);
    EXPECT_NEAR(e[6 * 7 + 1], 7.1 * t, 1e-12);  // Hyperion adds no long-period term
    EXPECT_NEAR(e[0], 0.1, 1e-15);
}
