// Front systems: activation and its refusals, the ellipse and its depth, nearness, layer counts, the frame a
// front lives in and its drift, lookups, square coverage and deletion.

#include "FrontFixture.h"

#include "render/Camera.h"
#include "support/LogCapture.h"
#include "weather/SquareKey.h"

#include <cmath>
#include <limits>

namespace dornel::test {
namespace {

using FrontMan::EllipticGeometry;

// One square is 4000 units on a side. The corner counts expected in the coverage test hold for
// this size only.
constexpr float kInverseSquare = 1.0f / 4000.0f;

// Any point of a square stands for the whole square: (2000, 2000) names the one from 0 to 4000 on
// both axes.
int keyOf(float x, float y) {
    return static_cast<int>(CloudsMan::SquareKeyOf(x, y, kInverseSquare));
}

// Each refusal has to return 0, log its reason and leave the counts of fronts and registered
// entities as they were.
TEST_F(FrontTest, AFrontThatCannotBeBuiltWarnsAndLeavesNothingBehind) {
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // The trailing defaults are valid values, so a row spells them out only as far as the one it
    // spoils. The NaN wind row therefore repeats 1, 3 and 10 first. A NaN semi-axis is expected
    // under the "0.001 or less" message, while an infinite one is reported as not a number.
    struct Case {
        const char* what;
        int type;
        bool geometry;
        float a, b;
        bool clouds;
        int flat = 1, layers = 3, density = 10;
        float wind = 20;
    } cases[] = {{"no geometry", FrontMan::kOvercastGenerator, false, 5000, 5000, true},
                 {"a semi-axis of 0.001 or less", FrontMan::kOvercastGenerator, true, 0.001f, 5000, true},
                 {"a semi-axis of 0.001 or less", FrontMan::kThunderGenerator, true, 5000, 0, true},
                 {"a semi-axis of 0.001 or less", FrontMan::kThunderGenerator, true, nan, 5000, true},
                 {"a value that is not a number", FrontMan::kOvercastGenerator, true, inf, 5000, true},
                 {"a value that is not a number", FrontMan::kThunderGenerator, true, 5000, 5000, true, 1, 3, 10, nan},
                 {"a type without a generator", 0, true, 5000, 5000, true},
                 {"a type without a generator", 3, true, 5000, 5000, true},
                 {"more than 64 layers", FrontMan::kThunderGenerator, true, 5000, 5000, true, 1, 65},
                 {"more than 64 layers", FrontMan::kOvercastGenerator, true, 5000, 5000, true, 1, 1000000},
                 {"a cloud density above 1000", FrontMan::kCumulusGenerator, true, 5000, 5000, true, 1, 3, 1001},
                 {"a cloud density above 1000", FrontMan::kCumulusGenerator, true, 5000, 5000, true, 1, 3, 2000000000},
                 {"no clouds", FrontMan::kCumulusGenerator, true, 5000, 5000, false}};
    for (const Case& c : cases) {
        WindMan::SetCloudsWind(c.clouds ? &clouds : nullptr);
        // Taken anew for each row, so that an entity registered before the refusal and then left
        // behind shows up as a difference.
        int registered = WeatherBase::RegisteredEntityCount();
        LogCapture log(1);
        EllipticGeometry g = ellipse(0, 0, c.a, c.b, 0, c.flat, c.layers);
        FrontMan::FrontDefinition d;
        d.generatorType = c.type;
        d.baseHeight = 1500;
        d.thickness = 1000;
        d.cloudDensity = c.density;
        d.windData[FrontMan::kMaxHorSpeedNear] = c.wind;
        d.geometry = c.geometry ? &g : nullptr;
        EXPECT_EQ(FrontMan::ActivateElliptic(d), 0) << c.what;
        EXPECT_TRUE(log.contains(c.what)) << c.what;
        EXPECT_EQ(FrontMan::SystemCount(), 0) << c.what;
        EXPECT_EQ(WeatherBase::RegisteredEntityCount(), registered) << c.what;
    }
    // At the bounds a front is made, and so it is with a density that a front of its kind does not use.
    WindMan::SetCloudsWind(&clouds);
    // 1000 and 64 are the largest accepted values, since 1001 and 65 are refused in the table. The
    // thunder front then takes the very density, 2000000000, that a cumulus front is refused for.
    density = 1000;
    EXPECT_GT(activate(FrontMan::kCumulusGenerator, ellipse(0, 0, 5000, 5000, 0, 1, 64)), 0);
    density = 2000000000;
    EXPECT_GT(activate(FrontMan::kThunderGenerator, ellipse(0, 0, 5000, 5000)), 0);
    EXPECT_EQ(FrontMan::SystemCount(), 2);
}

TEST_F(FrontTest, TheEllipseHoldsPointsOfDepthBelowOneAndItsBoxHoldsTheEllipse) {
    const float a = 8000, b = 4000, r = 30 * 3.14159265f / 180;
    int id = activate(FrontMan::kOvercastGenerator, ellipse(1000, -2000, a, b, 30));
    ASSERT_GT(id, 0);
    FrontMan::CEllipticFrontSystem* front = FrontMan::SystemAt(0);
    EXPECT_EQ(front->GetId(), id);
    // Half the width of a turned ellipse's box is sqrt(a²cos² + b²sin²), here sqrt(48e6 + 4e6),
    // about 7211. The half height swaps sine and cosine and gives sqrt(16e6 + 12e6), about 5292.
    EXPECT_NEAR(front->BoundsMax()[0] - 1000,
                std::sqrt(a * a * std::cos(r) * std::cos(r) + b * b * std::sin(r) * std::sin(r)), 0.5);
    EXPECT_NEAR(front->BoundsMax()[1] + 2000,
                std::sqrt(a * a * std::sin(r) * std::sin(r) + b * b * std::cos(r) * std::cos(r)), 0.5);
    struct Case {
        float along, across;  // in units of a and b along the ellipse's axes
        bool inside;          // s < 1
        bool inEllipse;       // s <= 1
    } cases[] = {{0, 0, true, true},   {0.5f, 0.5f, true, true},   {1, 0, false, true},
                 {0, -1, false, true}, {0.8f, 0.7f, false, false}, {1.01f, 0, false, false}};
    for (const Case& c : cases) {
        float u = c.along * a, v = c.across * b;
        // Turns the point from the ellipse's axes into world axes and moves it to the centre. For
        // along 1 and across 0 that gives about (7928, 2000), the tip of the long axis.
        float x = 1000 + u * std::cos(r) - v * std::sin(r);
        float y = -2000 + u * std::sin(r) + v * std::cos(r);
        // Depth is the sum of the squared fractions of the semi-axes, not a distance: (0.5, 0.5)
        // gives 0.5, and (0.8, 0.7) gives 0.64 + 0.49 = 1.13, which is outside.
        EXPECT_NEAR(front->Depth(x, y), c.along * c.along + c.across * c.across, 1e-3);
        const float p[3] = {x, y, 2000};
        FrontMan::FrontHit hit;
        // True for the rows just outside the ellipse as well, so the return value alone does not
        // mean the point is inside; hit.inside tells that.
        EXPECT_TRUE(front->ContainsPoint(p, &hit));
        if (c.along * c.along + c.across * c.across != 1.0f) {  // on the edge rounding decides
            EXPECT_EQ(hit.inside, c.inside) << c.along << ", " << c.across;
            EXPECT_EQ(front->InBounds(p), c.inEllipse) << c.along << ", " << c.across;
        }
    }
}

TEST_F(FrontTest, AFrontIsNearUpToFifteenKilometresOutsideItsEllipse) {
    activate(FrontMan::kOvercastGenerator, ellipse(0, 0, 10000, 5000));
    FrontMan::CEllipticFrontSystem* front = FrontMan::SystemAt(0);
    // The rows lie 1000 to either side of the limit: along x the edge is at 10000, so 24000 is
    // 14000 away and 26000 is 16000 away. Along y the edge is at 5000. The last row is exactly on
    // the edge, and NearPoint counts it as inside.
    struct Case {
        float x, y;
        bool near, inside;
    } cases[] = {{24000, 0, true, false},  {26000, 0, false, false}, {0, 19000, true, false},
                 {0, 21000, false, false}, {3000, 2000, true, true}, {10000, 0, true, true}};
    for (const Case& c : cases) {
        const float p[3] = {c.x, c.y, 100};
        FrontMan::FrontHit hit;
        EXPECT_EQ(front->NearPoint(p, &hit), c.near) << c.x << ", " << c.y;
        EXPECT_EQ(hit.inside, c.inside) << c.x << ", " << c.y;
    }
    // Along a slanting ray the distance runs from the ellipse's own edge.
    EXPECT_NEAR(front->DistanceOutside(6000 * 2, 4000 * 2), std::sqrt(6000.0f * 6000 + 4000.0f * 4000), 1.0);
}

TEST_F(FrontTest, TheCameraFindsAFrontUpToFifteenKilometresAway) {
    activate(FrontMan::kThunderGenerator, ellipse(0, 0, 10000, 5000), 1500, 3000, true);
    // The camera is global, so its position is put back at the end for the tests that follow. The
    // loop uses EXPECT because a failing ASSERT would return before that.
    const double saved[3] = {corelib::Cam.pos.x, corelib::Cam.pos.y, corelib::Cam.pos.z};
    // Height counts too: the front reaches from 1500 up by 3000 to 4500, so a camera at 4000 finds
    // it and one at 4600 does not, though both are over the ellipse.
    struct Case {
        double x, z;
        bool found;
    } cases[] = {{24000, 2000, true}, {26000, 2000, false}, {5000, 4000, true}, {5000, 4600, false}};
    for (const Case& c : cases) {
        corelib::Cam.pos = {c.x, 0, c.z};
        FrontMan::FrontHit hit;
        EXPECT_EQ(FrontMan::FindFrontNearCamera(&hit), c.found) << c.x << ", " << c.z;
        if (c.found) {
            EXPECT_TRUE(hit.thunder);
            // With y at 0 the semi-axis of 10000 alone decides, so the camera at 24000 finds the
            // front without being inside it.
            EXPECT_EQ(hit.inside, c.x < 10000);
        }
    }
    corelib::Cam.pos = {saved[0], saved[1], saved[2]};
}

// The ellipse asks for 7 flat layers and 9 layers, and neither number may survive. In each row the
// layer count is three above the flat count.
TEST_F(FrontTest, AFlatOvercastTakesItsLayerCountsFromItsDensity) {
    struct Case {
        int density, flat, layers;
    } cases[] = {{4, 1, 4}, {12, 2, 5}, {7, 2, 5}, {1, 0, 3}, {10, 2, 5}};
    for (const Case& c : cases) {
        // Clears the previous row's front, so that SystemAt(0) is the one just activated.
        FrontMan::DeleteAllSystems();
        flatDensity = c.density;
        ASSERT_GT(activate(FrontMan::kFlatOvercastGenerator, ellipse(0, 0, 9000, 9000, 0, 7, 9)), 0);
        EXPECT_EQ(FrontMan::SystemAt(0)->FlatLayers(), c.flat) << c.density;
        EXPECT_EQ(FrontMan::SystemAt(0)->Layers(), c.layers) << c.density;
    }
}

TEST_F(FrontTest, ALowFrontMovesWithTheCloudsAndAHighOneDriftsWithItsOwnSet) {
    FakeSets sets;
    // The host has to be set before activation, because a high front takes its set while it is
    // being activated, as the check of sets.taken shows.
    FrontMan::SetFrontalSetHost(&sets);
    // Drift counts from the time of activation, so the clock is set before the fronts are made.
    rts::SetTime(50, 0);
    // The two base heights, 2000 and 2001, sit on either side of the limit: at 2000 a front still
    // moves with the clouds, and above it a front gets its own set.
    int low = activate(FrontMan::kOvercastGenerator, ellipse(0, 0, 3000, 3000), 2000);
    int high = activate(FrontMan::kOvercastGenerator, ellipse(0, 50000, 3000, 3000), 2001);
    FrontMan::CEllipticFrontSystem* lowFront = FrontMan::SystemAt(0);
    FrontMan::CEllipticFrontSystem* highFront = FrontMan::SystemAt(1);
    EXPECT_FALSE(lowFront->HasOwnSet());
    EXPECT_TRUE(highFront->HasOwnSet());
    ASSERT_EQ(sets.taken.size(), 1u);
    EXPECT_EQ(sets.taken[0], high);
    EXPECT_FLOAT_EQ(highFront->Velocity()[0], 10.0f);

    // Only the low front follows this shift. The high one moves by its own velocity, 10 a second
    // for 400 seconds, which is 4000.
    clouds.shiftX = 5000;
    FrontMan::AdvanceDrift(450);  // 400 s after activation
    EXPECT_FLOAT_EQ(highFront->DriftX(), 4000.0f);
    float x = 0, y = 0;
    int index = -1;
    bool rain = false;
    const float lowCentre[3] = {5000, 0, 100};
    EXPECT_TRUE(FrontMan::FindAnyFrontAtPoint(lowCentre, &index, &rain));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(rain);
    const float highCentre[3] = {4000, 50000, 100};
    EXPECT_TRUE(FrontMan::FindAnyFrontAtPoint(highCentre, &index, &rain));
    EXPECT_EQ(index, 1);
    // The front's first centre is now 4000 from its new one, beyond the radius of 3000. This
    // lookup misses it although it is well within 15 kilometres, so it does not use the wider
    // nearness.
    const float oldCentre[3] = {0, 50000, 100};
    EXPECT_FALSE(FrontMan::FindAnyFrontAtPoint(oldCentre, &index, &rain));
    // The registered entity has to report the same shift as the front's drift.
    WeatherBase::CEntityID* entity = WeatherBase::FindEntity(high);
    ASSERT_NE(entity, nullptr);
    x = entity->GetShiftX(), y = entity->GetShiftY();
    EXPECT_FLOAT_EQ(x, 4000.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);

    // Deleting gives the set back once and removes this front's entity but not the low front's. A
    // second call with the same id finds nothing and returns false.
    EXPECT_TRUE(FrontMan::DeleteSystemByID(high));
    EXPECT_EQ(sets.released, std::vector<int>{0});
    EXPECT_EQ(WeatherBase::FindEntity(high), nullptr);
    EXPECT_NE(WeatherBase::FindEntity(low), nullptr);
    EXPECT_FALSE(FrontMan::DeleteSystemByID(high));
}

TEST_F(FrontTest, LookupsFindTheFirstFrontInItsHeightsAndForgetDeletedOnes) {
    int first = activate(FrontMan::kOvercastGenerator, ellipse(0, 0, 6000, 6000), 1500, 3000);
    int second = activate(FrontMan::kThunderGenerator, ellipse(2000, 0, 6000, 6000), 1500, 3000, true);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    // Where fronts overlap, the lower index wins. At x = 7000 the point is outside the first
    // ellipse, whose radius is 6000, and inside the second, yet the first is returned because its
    // influence reaches there. The top is 1500 + 3000 = 4500 and still counts; a miss gives index
    // -1.
    struct Case {
        float x, z;
        bool found;
        int index;
    } cases[] = {{1000, 100, true, 0},    {1000, 4500, true, 0},
                 {1000, 4600, false, -1}, {7000, 2000, true, 0},  // within the first front's influence
                 {-1000, 0, true, 0},     {60000, 100, false, -1}};
    for (const Case& c : cases) {
        const float p[3] = {c.x, 0, c.z};
        FrontMan::FrontHit hit;
        EXPECT_EQ(FrontMan::FindFrontAtPoint(p, &hit), c.found) << c.x << ", " << c.z;
        EXPECT_EQ(hit.index, c.index) << c.x << ", " << c.z;
    }
    // Different questions keep different answers for the same point.
    const float p[3] = {1000, 0, 100};
    int index = -1;
    bool rain = false;
    EXPECT_TRUE(FrontMan::FindAnyFrontAtPoint(p, &index, &rain));
    EXPECT_EQ(index, 0);
    // The thunder lookup passes over the overcast front at index 0, although that one also holds
    // the point.
    EXPECT_TRUE(FrontMan::FindThunderFrontAtPoint(p, &index, &rain));
    EXPECT_EQ(index, 1);

    EXPECT_TRUE(FrontMan::DeleteSystemByID(first));
    FrontMan::FrontHit hit;
    EXPECT_TRUE(FrontMan::FindFrontAtPoint(p, &hit));
    // An index is only a place in the list: the second front moves from 1 to 0 when the first is
    // deleted, while its id stays the same. Keep ids, not indices, across a deletion.
    EXPECT_EQ(hit.index, 0);
    EXPECT_EQ(FrontMan::SystemAt(0)->GetId(), second);
    EXPECT_TRUE(FrontMan::DeleteSystemByID(second));
    // Asks again about the point that was found a moment ago, so an answer remembered from before
    // the deletion would fail here.
    EXPECT_FALSE(FrontMan::FindFrontAtPoint(p, &hit));
    EXPECT_FALSE(FrontMan::FindAnyFrontAtPoint(p, &index, &rain));
}

TEST_F(FrontTest, SquareCoverageIsWholePartOrNone) {
    activate(FrontMan::kOvercastGenerator, ellipse(0, 0, 10000, 10000));
    FrontMan::CEllipticFrontSystem* front = FrontMan::SystemAt(0);
    // Coverage is 0 for none, 1 for whole and 2 for part. The square from 4000 to 8000 on both
    // axes has three corners within the radius of 10000, and its centre, at 8485, makes the count
    // 4. A whole square also counts 4, so the count alone does not tell the two apart.
    struct Case {
        float x, y;
        int coverage, count;  // corners inside, and the centre when only part is covered
    } cases[] = {{2000, 2000, 1, 4}, {-2000, -2000, 1, 4}, {10000, 2000, 2, 2},
                 {6000, 6000, 2, 4}, {9000, 9000, 0, 0},   {30000, 0, 0, 0}};
    for (const Case& c : cases) {
        // Starts at a value no row expects, which shows that the count is written even when
        // nothing is covered.
        int count = -1;
        EXPECT_EQ(front->SquareCoverage(keyOf(c.x, c.y), &count), c.coverage) << c.x << ", " << c.y;
        EXPECT_EQ(count, c.count) << c.x << ", " << c.y;
    }
    // Thunder-only asks are not answered from the plain ones.
    std::vector<FrontMan::FrontOnSquare> fronts;
    EXPECT_TRUE(FrontMan::FindFrontsOnSquare(keyOf(2000, 2000), false, &fronts));
    ASSERT_EQ(fronts.size(), 1u);
    EXPECT_FALSE(fronts[0].hasOwnSet);
    // The same square and the same vector as in the call before: the list has to come back empty,
    // not keep the overcast front.
    EXPECT_FALSE(FrontMan::FindFrontsOnSquare(keyOf(2000, 2000), true, &fronts));
    EXPECT_TRUE(fronts.empty());
    // More than ten fronts on one square are all listed.
    for (int i = 0; i < 11; ++i) {
        activate(FrontMan::kOvercastGenerator, ellipse(0, 0, 10000, 10000));
    }
    EXPECT_TRUE(FrontMan::FindFrontsOnSquare(keyOf(2000, 2000), false, &fronts));
    // The eleven new fronts and the one from the start of the test.
    EXPECT_EQ(fronts.size(), 12u);
}

}  // namespace
}  // namespace dornel::test
