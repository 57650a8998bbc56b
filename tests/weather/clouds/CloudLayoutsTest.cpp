// Cloud part layouts: the cumulus tiers, their chosen base parts and geometry, the cirrocumulus chain and its
// fit into its rectangle. Draws come from a noise table filled with one value, so every draw is known.
#include "weather/clouds/CloudLayouts.h"

#include "weather/CloudNoise.h"
#include "weather/WeatherAngles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace CloudsMan;

namespace {

constexpr double kPi = 3.14159265358979323846;

class CloudLayoutsTest : public ::testing::Test {
protected:
    void TearDown() override { CNoiseGenerator::fillPseudoRandom(); }

    static void drawsOf(float value) {
        for (int i = 0; i < CNoiseGenerator::kEntries; ++i) {
            CNoiseGenerator::setEntry(i, value);
        }
    }
};

SCumulusParams cumulus(int parts) {
    SCumulusParams p;
    p.radiusDisp = 2.0f;
    p.heightStep = 100.0f;
    p.parts = parts;
    p.windAngle = WeatherBase::BinaryAngle(90);
    p.windPush = 0.5f;
    p.radialScale = 60.0f;
    return p;
}

TEST_F(CloudLayoutsTest, CumulusTiersFlagsAndChosenBaseParts) {
    drawsOf(0.05f);
    struct Case {
        int parts;
        std::vector<uint8_t> flags;
        std::vector<int> chosen;
    };
    const uint8_t low = SCumulusLayout::kLowTier, up = SCumulusLayout::kUpperTier;
    const uint8_t first = SCumulusLayout::kFirstOfTier;
    const std::vector<Case> cases = {
        {0, {}, {}},
        {1, {up | first}, {0}},
        {6, {low | first, low, low, low, up | first, up | first}, {0, 4, 5}},
        // All radii alike: the first of the top tier is the largest. More than four base parts.
        {17, {low | first, low, low, low, low, low, low, low, low, low, low, up | first, up, up, up | first, up, up},
         {0, 4, 8, 11, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parts);
        SCumulusLayout layout = layoutCumulus(cumulus(c.parts));
        ASSERT_EQ(layout.parts.size(), c.flags.size());
        for (size_t i = 0; i < c.flags.size(); ++i) {
            EXPECT_EQ(layout.parts[i].flags, c.flags[i]) << i;
        }
        EXPECT_EQ(layout.chosen, c.chosen);
    }
}

TEST_F(CloudLayoutsTest, CumulusTiersRiseAndDriftDownwind) {
    drawsOf(0.05f);
    SCumulusLayout layout = layoutCumulus(cumulus(6));
    ASSERT_EQ(layout.parts.size(), 6u);
    // Every draw 0.05: dev = 0.45 q (x 0.7 above 0.25), radius = (100 x 0.05 x (1 - dev) + 100) q; the
    // direction is 180 + (0.05 - 0.5) x 180 = 99 degrees from the wind (90), so 189, folded to f = 9 from
    // the wind's axis; distance = (0.9 f + 90 - f) x 0.01111 x 12 x 60 x w x dev.
    struct Tier {
        size_t part;
        double q, width, rise, push;
    };
    const double upper = 0.3 * 0.05 + 0.7;
    const std::vector<Tier> tiers = {
        {0, 0.8, 1.0, 0.0, 0.0}, {4, upper, 0.6, 15.0, 50.0}, {5, upper, 0.36, 27.0, 63.5}};
    for (const Tier& t : tiers) {
        SCOPED_TRACE(t.part);
        double dev = 0.45 * t.q;
        dev = dev > 0.25 ? dev * 0.7 : dev;
        double radius = (100.0 * 0.05 * (1 - dev) + 100.0) * t.q;
        double distance = (0.9 * 9 + 90 - 9) * 0.01111 * 12 * 60 * t.width * dev;
        const SLayoutPart& p = layout.parts[t.part];
        EXPECT_NEAR(p.radius, radius, 1e-3 * radius);
        EXPECT_NEAR(p.z, 0.707 * radius + t.rise, 1e-3 * radius);
        // The tier's centre is pushed along the wind (+y); the part lies at its distance from it.
        double dx = p.x, dy = p.y - t.push;
        EXPECT_NEAR(std::hypot(dx, dy), distance, 3e-3 * distance);
        EXPECT_NEAR(std::atan2(dy, dx) * 180 / kPi + 360, 189.0, 1.0);
    }
}

TEST_F(CloudLayoutsTest, CirroChainStepsByTheOverlapOfNeighbouringParts) {
    drawsOf(0.75f);
    std::vector<SLayoutPart> chain = layoutCirroChain({100, 100, 50}, 1000, 1000, 200);
    ASSERT_EQ(chain.size(), 3u);
    // z0 = ((0.75 - 0.5) x 0.2 x 200 + 100) x 0.75; the lay direction and each turn are 22 degrees.
    double z0 = (0.25 * 0.2 * 200 + 100) * 0.75;
    double heading = 44 * kPi / 180;
    double step1 = (0.75 * 0.5 * 1.0 + 0.15) * (200 * 0.707);
    double across = 150 * 0.707, apart = 50 * 0.707;
    double step2 = (0.75 * 0.5 * 0.5 + 0.15) * std::sqrt(across * across - apart * apart);
    const double expected[3][3] = {{0, 0, z0},
                                   {step1 * std::cos(heading), step1 * std::sin(heading), z0},
                                   {(step1 + step2) * std::cos(heading), (step1 + step2) * std::sin(heading),
                                    (50 - 100) * 0.707 * 0.7 + z0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(chain[i].x, expected[i][0], 0.05);
        EXPECT_NEAR(chain[i].y, expected[i][1], 0.05);
        EXPECT_NEAR(chain[i].z, expected[i][2], 1e-3);
    }
    EXPECT_TRUE(layoutCirroChain({}, 10, 10, 10).empty());
}

TEST_F(CloudLayoutsTest, FitIntoRectangleShiftsByTheFreeRoomOrCentresTheOverflow) {
    struct Case {
        float low, high, shift;
    };
    // Extent 100.
    const std::vector<Case> cases = {
        {10, 90, 0},      // inside
        {-20, 130, -10},  // out on both sides: under - over
        {-20, 50, 20},    // out below, room above
        {-20, 90, 10},    // out below, less room above than needed
        {30, 150, -30},   // out above, less room below than needed
        {30, 110, -10},   // out above, room below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << ".." << c.high);
        std::vector<SLayoutPart> parts(3);
        parts[0].x = c.low;
        parts[1].x = c.high;
        parts[2].x = (c.low + c.high) / 2;
        parts[0].y = c.high;  // the same range across, on a depth of 100
        parts[1].y = c.low;
        parts[2].y = c.low;
        fitIntoRectangle(100, 100, parts);
        EXPECT_FLOAT_EQ(parts[0].x, c.low + c.shift);
        EXPECT_FLOAT_EQ(parts[1].x, c.high + c.shift);
        EXPECT_FLOAT_EQ(parts[2].x, (c.low + c.high) / 2 + c.shift);
        EXPECT_FLOAT_EQ(parts[0].y, c.high + c.shift);
        EXPECT_FLOAT_EQ(parts[1].y, c.low + c.shift);
    }
}

TEST_F(CloudLayoutsTest, SubPartElevationsFollowTheLevelsFactors) {
    struct Case {
        const char* what;
        float z, fUp, fDown, fCen;
        double lo, hi;
        std::vector<std::pair<float, double>> drawToElevation;
    };
    const double h = kPi / 2;
    const std::vector<Case> cases = {
        {"up wider: down opens a third", 10, 1.5f, 0.5f, 0, h - kPi / 3, h, {{0.0f, kPi / 4}, {1.0f, h}}},
        {"down wider: up opens a quarter", 10, 0.25f, 1.0f, 0, -h, kPi / 4 - h, {{0.0f, -h}, {0.999f, -h / 2}}},
        {"equal: the whole circle", 10, 1, 1, 0, -h, h, {{0.0f, -h}, {0.5f, 0.0}, {0.75f, h / 2}}},
        {"up only", 10, 1, 0, 0, 0, h, {{0.5f, h / 2}}},
        {"no factor", 10, 0, 0, 0, h, h, {{0.3f, h}}},
        {"centre factor above zero", 10, 1, 1, 2, h, h, {{0.1f, h}}},
        {"centre factor below zero", -10, 1, 1, 0.5f, 0, h, {{0.5f, h / 4}, {1.0f, h / 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCloudLevelParams level;
        level.fUp = c.fUp;
        level.fDown = c.fDown;
        level.fCen = c.fCen;
        SElevationRange range = elevationRange(c.z, level);
        EXPECT_NEAR(range.lo, c.lo, 1e-5);
        EXPECT_NEAR(range.hi, c.hi, 1e-5);
        for (auto [draw, elevation] : c.drawToElevation) {
            EXPECT_NEAR(elevationOf(range, draw), elevation, 1e-3) << draw;
        }
    }
}

}  // namespace
