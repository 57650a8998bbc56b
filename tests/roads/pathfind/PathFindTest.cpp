// The pathfinding interface: its guards, mover-type changes, codes at positions and the landscape source.

#include "roads/pathfind/PathFind.h"

#include "roads/pathfind/LandTypeMaps.h"
#include "roads/pathfind/MapFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace corelib::pathfind;
using namespace dornel::test;

namespace {

constexpr float kCell = 4.0f;

// Turns a cell index into the world coordinate of that cell's middle, so centre(3) is 3.5 * 4 =
// 14.
float centre(int c) { return (float(c) + 0.5f) * kCell; }

// Loads a 24 by 24 map before each test: a river fills columns 10 to 12 from row 1 to row 22, and
// a way runs along row 5 from column 1 to 8. With no bridges, the two banks stay cut off from each
// other.
class PathFindTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostMap host(24, 24);
        host.rect(10, 1, 12, 22, kWaterByte);
        host.rect(1, 5, 8, 5, kRoad32);
        // The host map dies when SetUp returns, so the tests rely on the interface not reading
        // these bytes afterwards.
        PathFind_SetMap(host.bytes.data(), 0, 0, 24, 24, kCell, 6.0f, nullptr, 0);
    }
    // The map belongs to the interface, not to the fixture, and would otherwise stay loaded for
    // the next test.
    void TearDown() override { PathFind_UnloadMap(); }
};

}  // namespace

TEST_F(PathFindTest, MoverTypes) {
    EXPECT_EQ(PathFind_PassMap().moverType(), 0);
    // A copy, because the block's own codes may be rewritten by the mover-type calls below.
    const std::vector<uint8_t> before = PathFind_SearchBlock(1).codes;
    for (int bad : {5, -1, 1000}) {
        EXPECT_EQ(PathFind_SetMoverType(bad), 0) << bad;
    }
    EXPECT_EQ(PathFind_PassMap().moverType(), 0);
    EXPECT_EQ(PathFind_SetMoverType(0), 1);
    EXPECT_TRUE(PathFind_SearchBlock(1).codes == before);
    EXPECT_EQ(PathFind_SetMoverType(4), 1);
    // Type 4 still accepts a start; the refusal comes only from the queries that follow.
    ASSERT_EQ(PathFind_SetStartPoint(0, centre(3), centre(3)), 1);
    EXPECT_EQ(PathFind_IsPointReacheable(0, centre(6), centre(3)), 0) << "walkers never get a path";
    // A value no path could have, so the 0 below proves that BuildPath writes the count even when
    // it returns null.
    int count = -7;
    EXPECT_EQ(PathFind_BuildPath(0, centre(6), centre(3), &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(PathFindTest, QuestionsThatAreNotAsked) {
    ASSERT_EQ(PathFind_SetStartPoint(0, centre(3), centre(3)), 1);
    EXPECT_EQ(PathFind_SetStartPoint(0, centre(11), centre(8)), 0) << "a start on water";
    // The target is open, as the same query succeeds once the start is set again; the refused call
    // has therefore dropped the earlier valid start.
    EXPECT_EQ(PathFind_IsPointReacheable(0, centre(6), centre(6)), 0) << "the refused start stays refused";
    ASSERT_EQ(PathFind_SetStartPoint(0, centre(3), centre(3)), 1);
    EXPECT_EQ(PathFind_IsPointReacheable(0, centre(6), centre(6)), 1);
    // 0.04 cells is 0.16 units here, just under the limit of 0.05 cells, or 0.2 units. BuildPath
    // keeps to the same limit.
    EXPECT_EQ(PathFind_IsPointReacheable(0, centre(3) + 0.04f * kCell, centre(3)), 0) << "within 0.05 cells";
    int count = 0;
    EXPECT_EQ(PathFind_BuildPath(0, centre(3) + 0.04f * kCell, centre(3), &count), nullptr);
    EXPECT_EQ(PathFind_IsPointReacheable(2, centre(6), centre(6)), 0);
    EXPECT_EQ(PathFind_IsPointReacheable(3, centre(6), centre(6)), 0);
    EXPECT_EQ(PathFind_IsPointReacheable(1, centre(6), centre(6)), 0) << "block 1 has no start";
    // This target was reachable a few lines up, so the missing count pointer alone causes the
    // null.
    EXPECT_EQ(PathFind_BuildPath(0, centre(6), centre(6), nullptr), nullptr);
    // Every ordered comparison with NaN is false, so a plain range check can let it through, and
    // converting it to an integer cell index is undefined.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(PathFind_SetStartPoint(1, nan, centre(3)), 0);
    EXPECT_EQ(PathFind_IsPointReacheable(0, centre(6), inf), 0);
    EXPECT_EQ(PathFind_BuildPath(0, nan, nan, &count), nullptr);
    EXPECT_EQ(PathFind_CodeAtPos(nan, 1.0f), -1);
    EXPECT_EQ(PathFind_IsPointReacheable(0, centre(20), centre(8)), 0) << "across the river, no bridge";
    EXPECT_EQ(PathFind_IsPointReacheable(0, centre(11), centre(9)), 0) << "a target on water";
}

TEST_F(PathFindTest, CodesAtPositions) {
    // The outermost rows and columns, 0 and 23, have no code to report.
    for (int c : {0, 23}) {
        EXPECT_EQ(PathFind_CodeAtPos(centre(c), centre(8)), -1);
        EXPECT_EQ(PathFind_CodeAtPos(centre(8), centre(c)), -1);
    }
    // The mover code sits in the high byte and the terrain flags in the low byte; plain land has
    // no flags.
    EXPECT_EQ(PathFind_CodeAtPos(centre(1), centre(1)), (kOpen << 8) + 0);
    EXPECT_EQ(PathFind_CodeAtPos(centre(11), centre(8)), (kBlocked << 8) + (kWater | kDeepWater));
    EXPECT_EQ(PathFind_CodeAtPos(centre(4), centre(5)), ((kOpen | kFast) << 8) + kWay32);
    // After a fill the code shows the reached flag and the way back.
    ASSERT_EQ(PathFind_SetStartPoint(0, centre(3), centre(3)), 1);
    // This query runs the fill in block 0, whose codes CodeAtPos reads next.
    ASSERT_EQ(PathFind_IsPointReacheable(0, centre(6), centre(6)), 1);
    // Direction 6 is west and is stored from bit 1 up, giving 12. The whole byte is compared, so
    // kOpen must be gone from a reached cell.
    EXPECT_EQ(PathFind_CodeAtPos(centre(4), centre(3)) >> 8, 6 << 1) << "reached from the west";
}

TEST(PathFind, NoMapAnswersNothing) {
    PathFind_UnloadMap();
    int count = 0;
    EXPECT_EQ(PathFind_SetMoverType(1), 0);
    EXPECT_EQ(PathFind_SetStartPoint(0, 10, 10), 0);
    EXPECT_EQ(PathFind_IsPointReacheable(0, 20, 20), 0);
    EXPECT_EQ(PathFind_BuildPath(0, 20, 20, &count), nullptr);
    EXPECT_EQ(PathFind_CodeAtPos(20, 20), -1);
    EXPECT_EQ(PathFind_GetMapTValue(3, 4), 0);
    // Nothing to compare: the write only has to return when there is no landscape source.
    PathFind_SetMapTValue(3, 4, 9);

    LogCapture log(0);
    HostMap host(8, 8);
    EXPECT_THROW(PathFind_SetMap(host.bytes.data(), 0, 0, 7, 100, 1.0f, 1.0f, nullptr, 0), const char*);
    // A refused map leaves none behind: the type reads -1, not the 0 of a freshly set map, and
    // starts are still turned down.
    EXPECT_EQ(PathFind_PassMap().moverType(), -1);
    EXPECT_EQ(PathFind_SetStartPoint(0, 10, 10), 0);
}

namespace {

/// One loaded block, (0, 0), whose type map is all land but one water cell, plus a type-value store.
class OneBlockLand : public LandTypeMaps {
public:
    OneBlockLand() : types(128 * 128, kLand) { types[40 * 128 + 40] = kWaterByte; }
    // Both ends of the range are inclusive, so four zeros mean one block.
    bool loadedRange(int* bx0, int* by0, int* bx1, int* by1) override {
        *bx0 = *by0 = *bx1 = *by1 = 0;
        return true;
    }
    const uint8_t* blockTypes(int bx, int by) override { return bx == 0 && by == 0 ? types.data() : nullptr; }
    uint8_t typeValue(int x, int y) override { return types[y * 128 + x]; }
    void setTypeValue(int x, int y, uint8_t value) override { types[y * 128 + x] = value; }
    std::vector<uint8_t> types;
};

}  // namespace

TEST(PathFind, PassMapFromTheLandscape) {
    OneBlockLand land;
    // The source is registered by pointer and lives on this stack, so it is unregistered before
    // the test ends.
    setLandTypeMaps(&land);
    // Written before the map is built, so that the build picks it up as water at cell (50, 50).
    PathFind_SetMapTValue(50, 50, kWaterByte);
    EXPECT_EQ(PathFind_GetMapTValue(50, 50), kWaterByte);
    // With null bytes the cells come from the landscape source. 192 cells span one and a half
    // blocks of 128, so part of the map has no types.
    PathFind_SetMap(nullptr, 0, 0, 192, 192, 64.0f, 8.0f, nullptr, 0);
    // The mask drops the mover code. A lone water cell is not deep, unlike the middle column of
    // the fixture's river.
    EXPECT_EQ(PathFind_CodeAtPos(40.5f * 64, 40.5f * 64) & 0xFF, kWater);
    EXPECT_EQ(PathFind_CodeAtPos(50.5f * 64, 50.5f * 64) & 0xFF, kWater);
    // Cell 150 falls in block 1, for which blockTypes returns null; such cells count as deep
    // water, which also makes the last target below unreachable.
    EXPECT_EQ(PathFind_CodeAtPos(150.5f * 64, 20.5f * 64) & 0xFF, kWater | kDeepWater) << "beyond the loaded block";
    ASSERT_EQ(PathFind_SetStartPoint(0, 10.5f * 64, 10.5f * 64), 1);
    EXPECT_EQ(PathFind_IsPointReacheable(0, 100.5f * 64, 100.5f * 64), 1);
    EXPECT_EQ(PathFind_IsPointReacheable(0, 150.5f * 64, 100.5f * 64), 0);
    PathFind_UnloadMap();
    setLandTypeMaps(nullptr);
}
