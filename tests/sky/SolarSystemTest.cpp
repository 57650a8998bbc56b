// The solar-system file: load order, keys, units and the bodies that cannot be built.

#include <gtest/gtest.h>

#include <cmath>

#include "EphemerisFixture.h"
#include "sky/ephemeris/Planet.h"
#include "sky/ephemeris/SolarSystem.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

using namespace ephemeris;

namespace {

// Radians in one degree; the bodies keep their angles in radians.
constexpr double kDegree = 0.017453292519943295;

// Writes the text to a temporary file and loads it with the log captured. The capture is made
// before the constructor's body runs, so it sees the warnings of the load. Members are destroyed
// from the last to the first, so the system goes before the log and the folder.
struct Loaded {
    dornel::test::TempFolder folder;
    std::unique_ptr<dornel::test::LogCapture> log = std::make_unique<dornel::test::LogCapture>(1);
    std::unique_ptr<SolarSystem> system;

    explicit Loaded(const std::string& text) {
        skytest::useStockAssets();
        folder.write("ssystem.ini", text);
        system = std::make_unique<SolarSystem>(folder.file("ssystem.ini").c_str());
    }
    // Gives null for a body that was skipped, which the tests use to tell skipped from loaded.
    Planet* body(const char* name) const { return system->findByEnglishName(name); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        // Keeps the order of bodies(), which is the order of loading and not that of the file.
        for (const Planet* p : system->bodies()) {
            out.push_back(p->englishName());
        }
        return out;
    }
};

// The root the other bodies hang from. Children name it by its name key, Sun, and not by its
// section, sun.
const char* const kSun = "[sun]\nname = Sun\nparent = none\ncoord_func = sun_special\nradius = 696000\n";

}  // namespace

TEST(SolarSystemFile, SatellitesLoadAfterTheirParents) {
    // The text lists the moon first and the sun last, the reverse of the order needed: a body can
    // be linked to its parent only once the parent exists.
    const Loaded loaded(std::string("[moon]\nname = Moon\nparent = Earth\ncoord_func = lunar_special\n") +
                        "[earth]\nname = Earth\nparent = Sun\ncoord_func = earth_special\n" + kSun);
    EXPECT_EQ(loaded.names(), (std::vector<std::string>{"Sun", "Earth", "Moon"}));
    EXPECT_EQ(loaded.system->moon()->parent(), loaded.system->earth());
    EXPECT_EQ(loaded.system->earth()->parent(), loaded.system->sun());
    EXPECT_EQ(loaded.system->earth()->satellites().size(), 1u);
    EXPECT_TRUE(loaded.system->moon()->hasLastDate());  // init computed every position
}

TEST(SolarSystemFile, BodiesThatCannotBeBuiltAreSkippedAfterTheirWarning) {
    struct Case {
        const char* section;
        const char* warning;
    } const cases[] = {
        {"[x]\nname = X\ncoord_func = sun_special\n", "ERROR : can't find parent solar system body for X"},
        {"[x]\nname = X\nparent = sun\ncoord_func = sun_special\n", "ERROR : can't find parent solar system body for X"},
        {"[x]\nname = X\nparent = Sun\ncoord_func = nowhere_special\n", "ERROR : can't find posfunc nowhere_special for X"},
        {"[x]\nname = X\nparent = Sun\ncoord_func = ell_orbit\n",
         "ERROR: X : you must provide orbit_PericenterDistance or orbit_SemiMajorAxis"},
        {"[x]\nname = X\nparent = Sun\ncoord_func = comet_orbit\norbit_TimeAtPericenter = 2451545\n",
         "ERROR: X: you must provide orbit_PericenterDistance or orbit_SemiMajorAxis"},
        {"[x]\nname = X\nparent = Sun\ncoord_func = comet_orbit\norbit_SemiMajorAxis = 3\n",
         "ERROR: X: when you do not provide orbit_TimeAtPericenter, you must provide both orbit_Epoch and "
         "orbit_MeanAnomaly"},
        {"[p]\nname = P\nparent = Sun\ncoord_func = ell_orbit\norbit_SemiMajorAxis = 1e8\n"
         "[x]\nname = X\nparent = P\ncoord_func = comet_orbit\norbit_SemiMajorAxis = 0.01\norbit_TimeAtPericenter = 0\n",
         "ERROR: X: when the parent body is not the sun, you must provide either orbit_MeanMotion or orbit_Period"},
        {"[a]\nname = A\nparent = B\ncoord_func = sun_special\n[b]\nname = B\nparent = A\ncoord_func = sun_special\n",
         "ERROR : solar system body A is in a cycle of parents"},
        {"[x]\nname = X\nparent = Sun\ncoord_func = pluto_special\n", "no series table 'pluto.series'"},
    };
    for (const Case& c : cases) {
        // The broken section stands between a good sun and a good Y, so Y shows that one bad body
        // doesn't stop those after it. Parent names are matched with their case: "parent = sun"
        // doesn't find Sun. In the cycle A and B wait for each other, so neither could ever be
        // loaded.
        const Loaded loaded(std::string(kSun) + c.section + "[y]\nname = Y\nparent = Sun\ncoord_func = sun_special\n");
        EXPECT_TRUE(loaded.log->contains(c.warning)) << c.section;
        EXPECT_EQ(loaded.body("X"), nullptr) << c.section;
        EXPECT_NE(loaded.body("Y"), nullptr) << c.section;  // loading went on
    }
}

TEST(SolarSystemFile, AMissingFileEndsTheLoadingWithItsWarning) {
    skytest::useStockAssets();
    dornel::test::LogCapture log(1);
    // The constructor returns normally although the file is missing; what is left is an empty
    // system whose lookups give null.
    const SolarSystem system("/nonexistent/ssystem.ini");
    EXPECT_TRUE(log.contains("ERROR while loading ssysyem.ini (unable to find or can't load: /nonexistent/ssystem.ini)"));
    EXPECT_TRUE(system.bodies().empty());
    EXPECT_EQ(system.earth(), nullptr);
}

TEST(SolarSystemFile, TheLaterOfTwoSectionsWithOneNameLoadsForBoth) {
    const Loaded loaded(std::string(kSun) + "[a]\nname = Twin\nparent = Sun\ncoord_func = sun_special\nradius = 1\n" +
                        "[b]\nname = Twin\nparent = Sun\ncoord_func = sun_special\nradius = 2\n");
    // Both sections are loaded, so the name appears twice.
    ASSERT_EQ(loaded.names(), (std::vector<std::string>{"Sun", "Twin", "Twin"}));
    // Index 1 is the first Twin, yet it has the radius 2 of section b: values are looked up by
    // name, and the later section wins. Radii are kept in astronomical units, so the factor, the
    // kilometres in one, turns them back into the file's unit.
    EXPECT_DOUBLE_EQ(loaded.system->bodies()[1]->radius() * 149597870.691, 2.0);
}

TEST(SolarSystemFile, KeysAndUnits) {
    const Loaded loaded(std::string(kSun) +
                        "[a]\nname = A\nparent = Sun\ncoord_func = ell_orbit\norbit_PericenterDistance = 149597870.691\n"
                        "orbit_Period = 27.3\n"
                        "[b]\nname = B\nparent = Sun\ncoord_func = sun_special\nrot_pole_ra = 0\nrot_pole_de = 90\n"
                        "rot_precession_rate = 36525\nhidden = TRUE\nlighting = no\n"
                        "[c]\nname = C\nparent = Sun\ncoord_func = ell_orbit\norbit_PericenterDistance = 149597870.691\n"
                        "[d]\nname = D\nparent = Sun\ncoord_func = comet_orbit\norbit_PericenterDistance = 1\n"
                        "orbit_MeanMotion = 1\norbit_TimeAtPericenter = 2451545\n"
                        "[e]\nname = E\nparent = Sun\ncoord_func = ell_orbit\norbit_SemiMajorAxis = 149597870.691\n"
                        "orbit_MeanMotion = 1\n");
    // A gives no rotation period of its own, so its orbit_Period stands in, read as hours: 27.3 /
    // 24 = 1.1375 days.
    EXPECT_FLOAT_EQ(loaded.body("A")->rotationPeriod(), float(27.3 / 24.0));
    // With neither a rotation nor an orbit period the body turns once in a day.
    EXPECT_FLOAT_EQ(loaded.body("B")->rotationPeriod(), 1.0f);
    // A pole at declination 90 is that of the Earth's equator. Angles are kept against the
    // ecliptic, so the tilt comes out as the 23.44 degrees between the two planes.
    EXPECT_NEAR(loaded.body("B")->obliquity() / kDegree, 23.4392803, 1e-5);
    EXPECT_NEAR(loaded.body("B")->ascendingNode() / kDegree, 180.0000275, 1e-5);
    // The file gives degrees per century of 36525 days, so 36525 becomes one degree a day, kept in
    // radians.
    EXPECT_FLOAT_EQ(loaded.body("B")->precessionRate(), float(3.141592653589793 / 180.0));
    // Capital TRUE counts as true, and "no" as false.
    EXPECT_TRUE(loaded.body("B")->hidden());
    EXPECT_FALSE(loaded.body("B")->lighting());
    // One AU on a circle with no mean motion or period: Kepler's third law around the sun.
    const auto* circle = static_cast<const EllipticalOrbit*>(loaded.body("C")->userData());
    // The casts here rely on coord_func: ell_orbit leaves an EllipticalOrbit behind userData() and
    // comet_orbit a CometOrbit. C's distance in kilometres is exactly one astronomical unit.
    EXPECT_NEAR(circle->pericenterDistance(), 1.0, 1e-15);
    EXPECT_NEAR(circle->period(), 365.2569, 1e-4);
    // A comet's mean motion is in degrees per day, an ellipse's in radians per day.
    EXPECT_DOUBLE_EQ(static_cast<const CometOrbit*>(loaded.body("D")->userData())->meanMotion(), kDegree);
    // One radian a day makes a full turn in 2 pi, about 6.28 days.
    EXPECT_DOUBLE_EQ(static_cast<const EllipticalOrbit*>(loaded.body("E")->userData())->period(), 2 * 3.141592653589793);
}

TEST(SolarSystemFile, TheStockFileHoldsTheSunMoonAndEarthAsSettled) {
    skytest::useStockAssets();
    // Made before the system, so that the check for no lines at the end covers the whole load of
    // the stock file.
    dornel::test::LogCapture log(1);
    const SolarSystem system;
    ASSERT_NE(system.earth(), nullptr);
    ASSERT_NE(system.sun(), nullptr);
    ASSERT_NE(system.moon(), nullptr);
    EXPECT_STREQ(system.earth()->englishName(), "Earth");
    // The Earth's tilt is negative here, while B above, with its pole given by rot_pole keys, has
    // the same angle with a plus sign.
    EXPECT_NEAR(system.earth()->obliquity() / kDegree, -23.4392803, 1e-5);
    EXPECT_NEAR(system.earth()->radius() * 149597870.691, 6378.14, 1e-6);
    EXPECT_EQ(system.bodies().size(), 10u);
    EXPECT_TRUE(log.lines().empty());
}
