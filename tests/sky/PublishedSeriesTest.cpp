// The complete series against the publishers' own check values (skipped when the build has no series).

#include <gtest/gtest.h>

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "EphemerisFixture.h"
#include "sky/ephemeris/EarthRotation.h"
#include "sky/ephemeris/LunarTheory.h"
#include "sky/ephemeris/PlanetarySeries.h"
#include "sky/ephemeris/TheoryTables.h"

using namespace ephemeris;

namespace {

// Compares the complete planetary, lunar and nutation series with outside values: the check file
// of VSOP87, fixed lunar positions and the ERFA library. The tests of the complete series load the
// stock assets first and then skip themselves if the series are absent, so their exact term counts
// apply to full tables only. The last test installs the built-in leading terms instead and needs
// no published data. The theory tables are shared by the whole process, so the nutation tests drop
// or replace them before evaluating.
struct CheckCase {
    int planet;
    double jd;
    double elements[6];  // a, lambda, k, h, q, p
};

// The index also finds a planet's six values in the output of vsopElements, at 6 * index. An
// unknown name gives -1, which the test rejects before using it.
int planetNumber(const std::string& name) {
    const char* names[8] = {"MERCURY", "VENUS", "EARTH-MOON", "MARS", "JUPITER", "SATURN", "URANUS", "NEPTUNE"};
    for (int i = 0; i < 8; ++i) {
        if (name == names[i]) {
            return i;
        }
    }
    return -1;
}

/// The main-version cases of vsop87.chk: a heading " VSOP87   NAME   JDnnnn" and two lines of elements.
std::vector<CheckCase> mainVersionCases() {
    std::ifstream file(skytest::publishedFolder() / "vsop87" / "vsop87.chk");
    std::vector<CheckCase> cases;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream heading(line);
        std::string version, name, jd;
        // The version is compared as a whole word, so a heading such as VSOP87A is passed over.
        // The date only has to begin with JD.
        if (!(heading >> version >> name >> jd) || version != "VSOP87" || jd.rfind("JD", 0) != 0) {
            continue;
        }
        CheckCase c{planetNumber(name), std::stod(jd.substr(2)), {}};
        std::string first, second, key, unit;
        std::getline(file, first);
        std::getline(file, second);
        std::istringstream a(first), b(second);
        // Values come as name, number, unit. The first line holds elements 0, 2 and 4 and the
        // second 1, 3 and 5, so the two reads interleave into one array.
        a >> key >> c.elements[0] >> unit >> key >> c.elements[2] >> unit >> key >> c.elements[4];
        b >> key >> c.elements[1] >> unit >> key >> c.elements[3] >> unit >> key >> c.elements[5];
        cases.push_back(c);
    }
    return cases;
}

/// The nutation against ERFA's IAU 1980 series over two centuries, within the limit in arcseconds.
void expectNutationNearErfa(double limit) {
    // 73050 days in steps of 911.3 make 81 dates. The uneven step also varies the time of day.
    for (double jd = 2415020.5; jd < 2488070.5; jd += 911.3) {
        double dpsi, deps;
        eraNut80(jd, 0.0, &dpsi, &deps);
        const Nutation n = nutation(jd);
        // ERFA returns radians and nutation() degrees; both are brought to arcseconds.
        EXPECT_NEAR(n.longitude * 3600.0, dpsi / ERFA_DAS2R, limit) << jd;
        EXPECT_NEAR(n.obliquity * 3600.0, deps / ERFA_DAS2R, limit) << jd;
    }
}

}  // namespace

TEST(PublishedSeries, Vsop87MeetsEveryMainVersionCheckValue) {
    skytest::useStockAssets();
    SKIP_WITHOUT_COMPLETE_SERIES();
    ASSERT_TRUE(theoryTable(Theory::Vsop87)->complete);
    const std::vector<CheckCase> cases = mainVersionCases();
    // A file that is missing or misread yields too few cases, and with none the loop below would
    // pass without comparing anything.
    ASSERT_EQ(cases.size(), 80u);
    for (const CheckCase& c : cases) {
        ASSERT_GE(c.planet, 0);
        double elements[kVsopElements];
        // Time counts in thousands of Julian years, 365250 days each.
        vsopElements((c.jd - 2451545.0) / 365250.0, elements);
        for (int e = 0; e < 6; ++e) {
            double difference = elements[6 * c.planet + e] - c.elements[e];
            if (e == 1) {
                // Element 1 is an angle, and the two sides may differ by whole turns. The
                // remainder folds the difference into -pi to pi, so 2 pi + 1e-12 counts as 1e-12.
                difference = std::remainder(difference, 2 * M_PI);
            }
            EXPECT_NEAR(difference, 0.0, 1e-10) << "planet " << c.planet << " jd " << c.jd << " element " << e;
        }
    }
}

TEST(PublishedSeries, Vsop87TreeHoldsEveryTerm) {
    skytest::useStockAssets();
    SKIP_WITHOUT_COMPLETE_SERIES();
    const SeriesTree& tree = theoryTable(Theory::Vsop87)->tree;
    EXPECT_EQ(tree.termCount(), 60914);
    // The term count shows lost rows; the largest multiple of each argument shows multipliers read
    // from the wrong column.
    const int largest[12] = {16, 27, 27, 32, 22, 26, 24, 23, 2, 1, 2, 1};
    for (int a = 0; a < 12; ++a) {
        EXPECT_EQ(tree.largestMultiple(a), largest[a]) << a;
    }
}

TEST(PublishedSeries, LunarTheoryMeetsThePublishersValues) {
    skytest::useStockAssets();
    SKIP_WITHOUT_COMPLETE_SERIES();
    const SeriesTree& tree = theoryTable(Theory::Elp82b)->tree;
    EXPECT_EQ(tree.termCount(), 37511);
    const int largest[17] = {10, 6, 8, 6, 2, 8, 4, 6, 5, 17, 61, 65, 71, 14, 12, 4, 4};
    for (int a = 0; a < 17; ++a) {
        EXPECT_EQ(tree.largestMultiple(a), largest[a]) << a;
    }
    EXPECT_EQ(tree.pairCount(), 606);
    struct {
        double jd, x, y, z;
    } const cases[] = {
        {2469000.5, -361602.98536, 44996.99510, -30696.65316},
        {2449000.5, -363132.34248, 35863.65378, -33196.00409},
        {2389000.5, -346331.77361, 206365.40364, -28502.11732},
    };
    // Kilometres in one astronomical unit, about 149.6 million, as the reciprocal of the inverse
    // value.
    constexpr double kAuKm = 1.0 / 6.684587122159438e-9;
    for (const auto& c : cases) {
        // Centuries here, 36525 days, not the thousands of years that the planetary series takes.
        const double t = (c.jd - 2451545.0) / 36525.0;
        double lbr[3], xyz[3];
        lunarCoordinates(t, lbr);
        lunarToJ2000(t, lbr, xyz);
        // The limit is one metre.
        EXPECT_NEAR(xyz[0] * kAuKm, c.x, 1e-3) << c.jd;
        EXPECT_NEAR(xyz[1] * kAuKm, c.y, 1e-3) << c.jd;
        EXPECT_NEAR(xyz[2] * kAuKm, c.z, 1e-3) << c.jd;
    }
}

TEST(PublishedSeries, NutationMatchesErfa) {
    skytest::useStockAssets();
    SKIP_WITHOUT_COMPLETE_SERIES();
    // Drops whatever table is installed, so that the next request loads the complete one.
    forgetTheoryTables();
    ASSERT_TRUE(theoryTable(Theory::Nutation)->complete);
    EXPECT_EQ(theoryTable(Theory::Nutation)->tree.largestMultiple(4), 2);
    expectNutationNearErfa(0.003);
}

TEST(LeadingTerms, NutationStaysNearErfa) {
    installTheoryTable(Theory::Nutation, builtinSeries(Theory::Nutation));
    // The limit is 20 times that of the complete series, to leave room for the terms the short
    // table lacks.
    expectNutationNearErfa(0.06);
    forgetTheoryTables();
}
