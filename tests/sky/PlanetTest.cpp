// Bodies, the Earth's rotation, the navigator's frames and the light state.

#include <gtest/gtest.h>

#include <cmath>

#include "EphemerisFixture.h"
#include "core/Error.h"
#include "sfs/SFS.h"
#include "sky/Sun.h"
#include "sky/ephemeris/EarthRotation.h"
#include "sky/ephemeris/EphemerisCore.h"
#include "sky/ephemeris/Planet.h"
#include "sky/ephemeris/SolarSystem.h"
#include "sky/ephemeris/TheoryTables.h"

using namespace ephemeris;

namespace {

// Checks the ephemeris layer from single bodies up to the light state: planet positions and
// magnitudes, the Earth's rotation and nutation, the navigator's matrices, and the sun direction
// and Julian days of corelib::Sun. The body tests build planets from small position functions,
// while the others load the stock assets and read the shared navigator and solar system. Those
// objects, the theory tables and the light state outlive a test. A test that swaps a table or the
// path map therefore puts it back at its end, and counters are reset or compared with an earlier
// reading.
int g_calls = 0;
// At the epoch x comes out as 0, so the constant y of 1 is what shows that the result reached the
// planet.
void countingPosition(double jd, double out[3], const void*) {
    ++g_calls;
    out[0] = jd - 2451545.0;
    out[1] = 1.0;
    out[2] = 0.0;
}

// Only name, position function and radius vary, so two bodies of equal radius can differ in
// magnitude only by where they stand.
Planet body(const char* name, PositionFunction f = countingPosition, double radius = 1e-5) {
    return Planet(name, true, radius, 0.0, {1, 1, 1}, 0.5f, "", f, nullptr, nullptr, false, false, false);
}

void expectIdentity(const Mat4& m, double tolerance) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(m(r, c), r == c ? 1.0 : 0.0, tolerance) << r << "," << c;
        }
    }
}

}  // namespace

TEST(Planet, FirstUpdateAlwaysComputesThenWithinTheTolerance) {
    g_calls = 0;
    Planet p = body("Rock");
    p.updatePosition(2451545.0);  // the epoch itself: computed all the same
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(p.position().y, 1.0);
    // Date 0 is the base for the next steps because 0 + kTolerance is exact there. Near 2451545
    // the sum would be rounded and the boundary case could fall on either side.
    p.updatePosition(0.0);
    EXPECT_EQ(g_calls, 2);
    p.updatePosition(Planet::kTolerance);  // exactly the tolerance away: kept
    EXPECT_EQ(g_calls, 2);
    // The distance counts from the last computed date, 0, and not from the last one asked for.
    // Measured from the skipped call it would again be exactly one tolerance, and nothing would be
    // computed.
    p.updatePosition(2 * Planet::kTolerance);
    EXPECT_EQ(g_calls, 3);
}

TEST(Planet, SiderealTimeAndPhaseAngles) {
    Planet p = body("Rock");
    p.setRotationElements(1.0f, 0.0f, 2451545.0, 0.0f, 0.0f, 0.0f, 72.0);
    // One turn a day from the epoch: a quarter of a day later the body has turned 0.25 * 360 = 90
    // degrees.
    EXPECT_NEAR(p.siderealTime(2451545.25), 90.0, 1e-9);
    EXPECT_DOUBLE_EQ(p.orbitSamplingStep(), 1.0);

    Planet sun = body("Sun", [](double, double out[3], const void*) { out[0] = out[1] = out[2] = 0.0; });
    Planet far = body("Far", [](double, double out[3], const void*) { out[0] = 2.0, out[1] = out[2] = 0.0; });
    far.setParent(&sun);
    far.updatePosition(2451545.0);
    // The angle is taken at the body, x = 2, between the sun at 0 and the observer. From there
    // both x = 1 and x = -3 lie on the sun's side, giving 0, and x = 3 lies opposite, giving pi.
    // An arccosine near 1 turns a rounding of 2e-16 into about 2e-8, hence the limit of 1e-7.
    EXPECT_NEAR(far.phaseAngle(Vec3(1.0, 0.0, 0.0)), 0.0, 1e-7);            // opposition
    EXPECT_NEAR(far.phaseAngle(Vec3(-3.0, 0.0, 0.0)), 0.0, 1e-7);           // behind the sun
    EXPECT_NEAR(far.phaseAngle(Vec3(3.0, 0.0, 0.0)), 3.141592653589793, 1e-7);  // between sun and observer
    EXPECT_FALSE(std::isnan(far.phaseAngle(Vec3(1.0 + 1e-9, 0.0, 0.0))));  // rounding past 1 is clamped
}

TEST(EarthRotation, SiderealTimeAndNutationCache) {
    EXPECT_NEAR(meanSiderealTime(2451545.0), 280.46061837, 1e-9);
    const double jd = 2455000.3;
    // Read as a starting value, since other tests in the same process evaluate the nutation too.
    const long before = nutationEvaluations();
    const Nutation a = nutation(jd);
    const Nutation b = nutation(jd + 0.05);
    // Exact equality is meant: the second date, 0.05 days on, must get the stored result and not a
    // new one that is merely close. At 0.2 days the series has to run again.
    EXPECT_EQ(a.longitude, b.longitude);
    EXPECT_EQ(nutationEvaluations(), before + 1);
    nutation(jd + 0.2);
    EXPECT_EQ(nutationEvaluations(), before + 2);
}

TEST(EarthRotation, FirstRowAloneGivesTheOmegaTerm) {
    SeriesTable row;
    row.argumentCount = 5;
    row.sumCount = 4;
    SeriesTerm omega;
    omega.factorCount = 1;
    // Argument 4 with multiplier 1. The same term object is pushed three times, so whatever a row
    // does not set carries over from the row before.
    omega.factors[0] = {4, 1};
    omega.sum = 0, omega.s = -171996;
    row.terms.push_back(omega);
    // Sum 1 is the part that grows with time. At the epoch used below T is 0, so it must leave no
    // trace in the result.
    omega.sum = 1, omega.s = -174.2;
    row.terms.push_back(omega);
    // The sine left from the previous row has to be cleared here, or it would enter the obliquity
    // as well.
    omega.sum = 2, omega.s = 0, omega.c = 92025;
    row.terms.push_back(omega);
    installTheoryTable(Theory::Nutation, row);
    const Nutation n = nutation(2451545.0);
    // Coefficients count in 1e-4 arcseconds and the result is in degrees. With argument 4 at
    // 125.04452 degrees the longitude is -17.1996 * 0.8187, about -14.08 arcseconds.
    EXPECT_NEAR(n.longitude * 3600.0, -17.1996 * std::sin(125.04452 * 0.017453292519943295), 1e-10);
    EXPECT_NEAR(n.trueObliquity, 23.44094638888889 + 9.2025 / 3600.0 * std::cos(125.04452 * 0.017453292519943295),
                1e-12);
    // Drops the three-row table, which later tests would otherwise go on using.
    forgetTheoryTables();
}

TEST(Navigator, FramesAreConsistent) {
    skytest::useStockAssets();
    SkyNavigator& navigator = skyNavigator();
    ObserverLocation location;
    location.latitude = 90.0f;  // clamped to 89.5 in the rotation
    location.longitude = 30.0f;
    location.altitude = 1000;
    navigator.setObserverLocation(location);
    navigator.setJulianDate(2460000.25);
    solarSystem().updatePositions(2460000.25, Vec3(0, 0, 0));
    // Comes last: the observer's place checked below is the Earth's position plus an offset, so
    // location, date and planet positions have to be set before.
    navigator.update();

    // The rightmost matrix applies first: local to equatorial, on to J2000, and back to local,
    // which must cancel out.
    const Mat4 round = product(product(navigator.j2000ToLocal(), navigator.equatorialToJ2000()),
                               navigator.localToEquatorial());
    expectIdentity(round, 1e-12);
    expectIdentity(product(navigator.heliocentricToLocal(), navigator.localToHeliocentric()), 1e-9);
    const Mat4& view = navigator.localView();
    // Read by columns: local x goes to view -z, the direction of sight, local y to view -x, and
    // local z to view y, which is up.
    const double expected[3][3] = {{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(view(r, c), expected[r][c], 1e-6);
        }
    }
    // The zenith of the clamped latitude, at the home planet's centre plus radius and altitude.
    const Mat4 local = navigator.observer().localToEquatorial(2460000.25);
    // Element (2, 2) is the equatorial z part of the local vertical, which is the sine of the
    // latitude.
    EXPECT_NEAR(std::asin(local(2, 2)) * 180.0 / 3.141592653589793, 89.5, 1e-9);
    const Planet& earth = *solarSystem().earth();
    const Vec3 zenith = applyDirection(
        product(product(j2000ToVsop87(), navigator.equatorialToJ2000()), navigator.localToEquatorial()), Vec3(0, 0, 1));
    // Lengths are in astronomical units, so the altitude in metres is divided by the metres in
    // one: 1000 m becomes about 6.7e-9.
    const double h = earth.radius() + 1000.0 / 149597870691.0;
    const Vec3 o = navigator.observerHeliocentricPosition();
    const Vec3 p = earth.heliocentricPosition();
    // 1e-15 of the unit is about 0.15 mm, only a few rounding steps for a coordinate near 1.
    EXPECT_NEAR(o.x, p.x + h * zenith.x, 1e-15);
    EXPECT_NEAR(o.z, p.z + h * zenith.z, 1e-15);
    // The star field's single-precision copy holds matrix 8 row by row.
    EXPECT_FLOAT_EQ(navigator.j2000ToLocalFloat().m[1], float(navigator.j2000ToLocal()(0, 1)));
}

TEST(Planet, MagnitudesAndFieldsOfView) {
    skytest::useStockAssets();
    corelib::Sun::activateAstronomic(10.0, 20.0, 2005, 3, 4, 5.0f);
    const SkyNavigator& navigator = skyNavigator();
    const SolarSystem& system = solarSystem();
    const double d = navigator.observerHeliocentricPosition().length();
    // Absolute magnitude 4.83 plus the distance modulus, with 4.848e-6 parsecs to the astronomical
    // unit. For d = 1 this is 4.83 + 5 * (-5.314 - 1) = -26.74.
    EXPECT_NEAR(system.sun()->visualMagnitude(navigator), 4.83 + 5 * (std::log10(d * 4.848e-6) - 1), 1e-3);
    EXPECT_NEAR(system.sun()->visualMagnitude(navigator), -26.74, 0.05);
    // -1 marks a body without a satellite field, so it is compared exactly.
    EXPECT_EQ(system.findByEnglishName("Venus")->satellitesFov(navigator), -1.0);
    EXPECT_EQ(system.findByEnglishName("Venus")->parentSatellitesFov(navigator), -1.0);
    EXPECT_GT(system.findByEnglishName("Jupiter")->satellitesFov(navigator), 0.0);
    // The value is the half angle in degrees.
    EXPECT_NEAR(system.moon()->angularSize(navigator), 0.26, 0.02);  // half a degree across
}

TEST(Planet, AMoonInItsPlanetsUmbraIsDimmedByNineOrdersOfMagnitude) {
    skytest::useStockAssets();
    corelib::Sun::activateAstronomic(0.0, 0.0, 2000, 1, 1, 12.0f);
    const SkyNavigator& navigator = skyNavigator();
    Planet sun = body("Sun", [](double, double out[3], const void*) { out[0] = out[1] = out[2] = 0.0; }, 0.00465);
    Planet planet = body("Big", [](double, double out[3], const void*) { out[0] = 5.0, out[1] = out[2] = 0.0; }, 0.0005);
    Planet lit = body("Lit", [](double, double out[3], const void*) { out[0] = 0.0, out[1] = 0.01, out[2] = 0.0; });
    // The shadow cone behind the planet is 0.0005 * 5 / (0.00465 - 0.0005), about 0.6 long, so a
    // moon 0.001 behind the centre is deep inside it. The lit moon stands 0.01 to the side, 20
    // planet radii off the axis.
    Planet shaded = body("Shaded", [](double, double out[3], const void*) { out[0] = 0.001, out[1] = out[2] = 0.0; });
    planet.setParent(&sun);
    lit.setParent(&planet);
    shaded.setParent(&planet);
    for (Planet* p : {&sun, &planet, &lit, &shaded}) {
        p->updatePosition(2451545.0);
    }
    // Seen from the same side, the lit moon and the shaded one differ only by the shadow factor and a little
    // distance; 1e-9 is 22.5 magnitudes.
    const float difference = shaded.visualMagnitude(navigator) - lit.visualMagnitude(navigator);
    EXPECT_NEAR(difference, 22.5f, 0.5f);
}

TEST(LightState, ShadowLightClamp) {
    using corelib::Sun;
    // The argument points toward the light, while lightDir and shadowLightDir point the way the
    // light travels, so the signs turn round.
    Sun::setMainLight(0, 0, 1);
    EXPECT_EQ(Sun::shadowLightDir.z, -1.0f);
    Sun::setMainLight(0, 0, -1);  // light from below: no horizontal part
    EXPECT_EQ(Sun::shadowLightDir.x, 0.0f);
    EXPECT_EQ(Sun::shadowLightDir.z, -1.0f);
    Sun::setMainLight(1, 0, 0);
    EXPECT_EQ(Sun::lightDir.x, -1.0f);
    // A level light is tilted for the shadows until it falls at about 27 degrees. The vector keeps
    // unit length: 0.8909 squared plus 0.4543 squared is 1.
    EXPECT_NEAR(Sun::shadowLightDir.x, -0.8909f, 1e-4);
    EXPECT_NEAR(Sun::shadowLightDir.z, -0.4543f, 1e-4);
    Sun::setMainLight(0.1f, 0.2f, 0.5f);  // lightDir z = -0.5: copied unchanged
    EXPECT_EQ(Sun::shadowLightDir.x, -0.1f);
    EXPECT_EQ(Sun::shadowLightDir.z, -0.5f);
}

TEST(LightState, JulianDays) {
    EXPECT_EQ(corelib::Sun::julianDay(2000, 1, 1, 12.0f), 2451545.0);
    // Julian days begin at noon, so midnight falls on a half.
    EXPECT_EQ(corelib::Sun::julianDay(2000, 1, 1, 0.0f), 2451544.5);
    // Hour 24 is accepted and runs into the next day, giving the same value as hour 0 of 1
    // January.
    EXPECT_EQ(corelib::Sun::julianDay(1999, 12, 31, 24.0f), 2451544.5);
}

TEST(LightState, SunOnTheMeridianSouthOfTheZenith) {
    skytest::useStockAssets();
    // Find the moment of the highest sun at 50 degrees north; there it has no east component.
    double best = -2.0;
    float bestHour = 0.0f;
    // Steps of 3.6 seconds, in which the sky turns 0.015 degrees.
    for (float hour = 11.0f; hour < 13.0f; hour += 0.001f) {
        corelib::Sun::activateAstronomic(50.0, 0.0, 2010, 6, 1, hour);
        // The height is nearly flat at its top and is held in single precision, so neighbouring
        // steps can tie; the strict comparison keeps the first.
        if (corelib::Sun::toSun.z > best) {
            best = corelib::Sun::toSun.z;
            bestHour = hour;
        }
    }
    // The loop left the state at its last hour, so the best one has to be set again.
    corelib::Sun::activateAstronomic(50.0, 0.0, 2010, 6, 1, bestHour);
    EXPECT_NEAR(corelib::Sun::toSun.x, 0.0f, 0.003f);
    EXPECT_LT(corelib::Sun::toSun.y, 0.0f);
    EXPECT_EQ(corelib::Sun::lightDir.y, -corelib::Sun::toSun.y);
}

TEST(LightState, AFileWithoutTheEarthIsAnErrorThatLeavesTheStateAlone) {
    skytest::useStockAssets();
    corelib::Sun::activateAstronomic(0.0, 0.0, 2000, 1, 1, 6.0f);
    const corelib::Vector3<float> before = corelib::Sun::toSun;
    // Both steps are needed: forgetting the loaded system forces a new read, and the empty path
    // map makes that read fail.
    forgetSolarSystem();
    SFS_SetPathMap(u"core", u"", nullptr, 0);  // "$core" now finds nothing
    EXPECT_ANY_THROW(corelib::Sun::activateAstronomic(0.0, 0.0, 2000, 1, 1, 9.0f));
    // Still 6 and not 9: the time must not be stored before the loading has succeeded.
    EXPECT_EQ(corelib::Sun::timeOfDay, 6.0f);
    EXPECT_EQ(corelib::Sun::toSun.x, before.x);
    EXPECT_NE(std::string(corelib::lastFatalLine()).find("ssystem.ini"), std::string::npos);
    forgetSolarSystem();
    skytest::useStockAssets(true);
}
