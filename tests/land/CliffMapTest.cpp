#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "land/blocks/CliffMap.h"
#include "land/blocks/THFBlock.h"
#include "support/LogCapture.h"

namespace landtest {
namespace {

using land::CliffRecord;

/// A block of 16-bit heights from a function of the sample.
void fillHeights(THFBlock& block, int (*h)(int c, int r)) {
    std::vector<uint16_t> generated(257 * 257), user(257 * 257, THFBlock::kNoUserHeight);
    for (int r = 0; r < 257; ++r) {
        for (int c = 0; c < 257; ++c) {
            generated[size_t(r * 257 + c)] = uint16_t(int16_t(h(c, r)));
        }
    }
    block.PassHeightMap(generated.data(), user.data());
}

TEST(CliffMap, AStraightSegmentGivesOneRecordPerCellWithResolvedEnds) {
    THFBlock block(nullptr, 0, 0);
    dornel::test::LogCapture log(1);
    const float points[] = {10.5f * 32, 20.5f * 32, 12.5f * 32, 20.5f * 32};
    land::AddCliffPolyline(block, 2, points, 3);
    ASSERT_NE(block.cliffMap(), nullptr);
    const std::vector<CliffRecord>& r = block.cliffMap()->records;
    ASSERT_EQ(r.size(), 3u);
    const int want[3][5] = {{10, 4, 8, 128, 127}, {11, 4, 8, 127, 127}, {12, 4, 8, 127, 128}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(int(r[size_t(k)].cellX), want[k][0]);
        EXPECT_EQ(r[size_t(k)].cellY, 20u);
        EXPECT_EQ(r[size_t(k)].edgeA, want[k][1]) << k;
        EXPECT_EQ(r[size_t(k)].edgeB, want[k][2]) << k;
        EXPECT_EQ(r[size_t(k)].posA, want[k][3]) << k;
        EXPECT_EQ(r[size_t(k)].type, 3u);
    }
    EXPECT_EQ(r[2].posB, 128);
    // Distances: the first point's x + y in world units, then a quarter of each piece's length (at least 1).
    EXPECT_EQ(r[0].distA, uint16_t(10.5 * 32 + 20.5 * 32));
    EXPECT_EQ(r[1].distA, r[0].distB);
    EXPECT_EQ(r[1].distB - r[1].distA, 8);  // a whole cell: 32 units / 4
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(block.cliffMap()->loops.empty());
}

TEST(CliffMap, AClosedPolylineLeavesNoEndOpen) {
    THFBlock block(nullptr, 0, 0);
    dornel::test::LogCapture log(1);
    const float s = 32;
    const float points[] = {10.5f * s, 10.5f * s, 14.5f * s, 10.5f * s, 14.5f * s, 14.5f * s,
                            10.5f * s, 14.5f * s, 10.5f * s, 10.5f * s};
    land::AddCliffPolyline(block, 5, points, 0);
    const land::CliffMap& map = *block.cliffMap();
    ASSERT_EQ(map.loops.size(), 1u);
    for (const CliffRecord& r : map.records) {
        EXPECT_NE(r.edgeA, land::kEdgeInside);
        EXPECT_NE(r.edgeB, land::kEdgeInside);
    }
    EXPECT_FALSE(log.contains("Bad Cliff DATA"));
    // A polyline wholly outside the block adds nothing, and leaves the earlier records alone.
    const size_t before = map.records.size();
    const float away[] = {-5000, -5000, -4000, -5000};
    land::AddCliffPolyline(block, 2, away, 0);
    EXPECT_EQ(map.records.size(), before);
    EXPECT_EQ(map.loops.size(), 1u);
}

TEST(CliffMap, ASegmentAlongACellBorderStaysInOneColumn) {
    THFBlock block(nullptr, 0, 0);
    const float points[] = {5 * 32.0f, 3.5f * 32, 5 * 32.0f, 6.5f * 32};
    land::AddCliffPolyline(block, 2, points, 0);
    for (const CliffRecord& r : block.cliffMap()->records) {
        EXPECT_EQ(r.cellX, 5u);
    }
    EXPECT_EQ(block.cliffMap()->records.size(), 4u);
}

int flat(int, int) {
    return 120;
}
int highStep(int c, int) {
    return c <= 20 ? 1500 : 1600;
}

TEST(CliffMap, ApplyCliffsCarvesOnlyWhereTheGroundSteps) {
    // Flat ground: nothing changes.
    THFBlock level(nullptr, 0, 0);
    fillHeights(level, flat);
    const float across[] = {20.5f * 32, 10.2f * 32, 20.5f * 32, 14.8f * 32};
    land::AddCliffPolyline(level, 2, across, 0);
    land::ApplyCliffs(level);
    for (int r = 0; r < 257; r += 8) {
        for (int c = 0; c < 257; c += 8) {
            ASSERT_EQ(level.sample16(c, r), 120);
        }
    }
    EXPECT_TRUE(land::HasCliff(level, 20.5f * 32, 12 * 32));
    EXPECT_FALSE(land::HasCliff(level, 40 * 32, 12 * 32));

    // A step between 1500 and 1600 is sharpened within that range, never dug towards 1000.
    THFBlock step(nullptr, 0, 0);
    fillHeights(step, highStep);
    land::AddCliffPolyline(step, 2, across, 0);
    land::ApplyCliffs(step);
    int lowest = 1 << 20, highest = -(1 << 20);
    for (int r = 0; r < 257; ++r) {
        for (int c = 0; c < 257; ++c) {
            lowest = std::min(lowest, step.sample16(c, r));
            highest = std::max(highest, step.sample16(c, r));
        }
    }
    EXPECT_GE(lowest, 1500);
    EXPECT_LE(highest, 1600);
    // The height range and the bounds follow the carved heights.
    EXPECT_EQ(step.hMax(), 1600.0f);
    // The cell's ground takes the left corners' heights left of the cut and the right corners' right of it.
    const CliffRecord* r = step.cliffMap()->at(20, 12);
    ASSERT_NE(r, nullptr);
    const double cut = (r->edgeA == land::kEdgeBottom ? r->posA : r->posB) / 255.0;
    EXPECT_NEAR(step.GetHeight(20 * 32 + 32 * cut - 2, 12 * 32 + 0.5), step.sample16(20, 12), 2.0);
    EXPECT_NEAR(step.GetHeight(20 * 32 + 32 * cut + 2, 12 * 32 + 0.5), step.sample16(21, 12), 2.0);
}

// A cell-geometry job reads the cliff cells while it holds the block's read lock: ApplyCliffs fills them
// only under the block's write lock, after the job is done, so a job never sees a table half filled.
TEST(CliffMap, ApplyCliffsFillsTheCellsUnderTheBlocksWriteLock) {
    THFBlock step(nullptr, 0, 0);
    fillHeights(step, highStep);
    const float across[] = {20.5f * 32, 10.2f * 32, 20.5f * 32, 14.8f * 32};
    land::AddCliffPolyline(step, 2, across, 0);
    step.LockForRead();  // as a job building the block's cells does
    std::thread apply([&] { land::ApplyCliffs(step); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // room for a fill that does not wait
    EXPECT_FALSE(land::HasCliff(step, 20.5f * 32, 12 * 32));
    step.UnlockRead();
    apply.join();
    EXPECT_TRUE(land::HasCliff(step, 20.5f * 32, 12 * 32));
}

TEST(CliffMap, EdgeCodesAndSideClipping) {
    struct Case {
        double fx, fy;
        int edge, position;
    };
    const Case cases[] = {{0, 0.5, 4, 127}, {1, 0.2, 8, 51}, {0.3, 0, 1, 76}, {0.6, 1, 2, 153},
                          {0.5, 0.5, 16, -1}, {1.5, 0.5, 0, -1}, {0, 128 / 255.0 + 1e-9, 4, 129}};
    for (const Case& c : cases) {
        int pos = -1;
        EXPECT_EQ(land::CellCrossing(c.fx, c.fy, &pos), c.edge) << c.fx << " " << c.fy;
        EXPECT_EQ(pos, c.position) << c.fx << " " << c.fy;
    }
    const land::CellPoint s[2] = {{0, 0}, {2, 2}};
    land::CellPoint out[2];
    ASSERT_TRUE(land::ClipSegmentToSide(s, out, 1, 0, 1));  // x > 1
    EXPECT_EQ(out[0].x, 2);
    EXPECT_EQ(out[1].x, 1);
    const land::CellPoint on[2] = {{1, 0}, {1, 3}};
    ASSERT_TRUE(land::ClipSegmentToSide(on, out, 1, 0, 1));  // on the line: whole
    EXPECT_EQ(out[1].y, 3);
    EXPECT_FALSE(land::ClipSegmentToSide(s, out, -1, 0, 5));
}

}  // namespace
}  // namespace landtest
