// Square index arithmetic of the cloud field on every side of the origin, the square lists along segments
// and in boxes, and the ordered command queue.
#include "weather/clouds/LogicSqIndexes.h"
#include "weather/clouds/WorkQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

using namespace CloudsMan;

namespace {

// Checks a grid whose square indexes run -2, -1, 1, 2 with no zero, and a priority queue that is
// independent of it. Positions become packed keys, keys unpack to indexes or turn back into
// centres, and the list calls fill a caller's vector with keys. kSize has to match the size a
// default CLogicSqIndexes works with, as no test sets one.
constexpr float kSize = 4000.0f;

TEST(SquareIndexTest, SteppingSkipsIndexZero) {
    struct Row {
        int index, d, result;
    };
    // Crossing the origin costs no extra step: -2 plus 3 passes -1 and 1 and lands on 2, not on 1.
    for (Row r : {Row{1, -1, -1}, Row{-1, 1, 1}, Row{-2, 3, 2}, Row{2, -3, -2}, Row{3, 4, 7}, Row{-5, -2, -7}}) {
        EXPECT_EQ(StepSquareIndex(r.index, r.d), r.result) << r.index << " " << r.d;
    }
    CLogicSqIndexes sq;
    EXPECT_EQ(sq.SquareOf(0, 0), 0x00010001u);
    // The key of (-1, -1) has its top bit clear, 0x7FFF over 0xFFFF, so read keys through
    // UnpackSquareKey instead of splitting them by hand.
    EXPECT_EQ(sq.SquareOf(-0.001f, -0.001f), 0x7FFFFFFFu);
    EXPECT_EQ(UnpackSquareKey(sq.SquareOf(4000, -4000.5f)).x, 2);
    EXPECT_EQ(UnpackSquareKey(sq.SquareOf(4000, -4000.5f)).y, -2);
    float x = 0;
    float y = 0;
    sq.SquareCentre(PackSquareKey(-1, 2), &x, &y);
    EXPECT_FLOAT_EQ(x, -2000);
    EXPECT_FLOAT_EQ(y, 6000);
}

TEST(SquareIndexTest, NearCornerLooksTowardThePointsQuadrant) {
    CLogicSqIndexes sq;
    const uint32_t id = PackSquareKey(1, -1);  // x 0..4000, y -4000..0
    uint32_t out[3];
    // The point lies below the centre (2000, -2000) in x and above it in y; the output order is x
    // neighbour, y neighbour, diagonal.
    sq.NearCorner(500, -500, id, out);
    EXPECT_EQ(out[0], PackSquareKey(-1, -1));
    EXPECT_EQ(out[1], PackSquareKey(1, 1));
    EXPECT_EQ(out[2], PackSquareKey(-1, 1));
    sq.NearCorner(3500, -3500, id, out);
    EXPECT_EQ(out[2], PackSquareKey(2, -2));
}

TEST(SquareIndexTest, SegmentSquaresAreConnectedAndCoverSampledPoints) {
    CLogicSqIndexes sq;
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> u(-30000, 30000);
    std::vector<uint32_t> list;
    const float same[2] = {100, 100};
    const float near[2] = {200, 3000};
    sq.SquaresOnSegment(same, near, list);
    EXPECT_EQ(list, std::vector<uint32_t>{PackSquareKey(1, 1)});
    for (int trial = 0; trial < 200; ++trial) {
        const float a[2] = {u(rng), u(rng)};
        const float b[2] = {u(rng), u(rng)};
        sq.SquaresOnSegment(a, b, list);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.front(), SquareKeyOf(a[0], a[1], 1 / kSize));
        EXPECT_EQ(list.back(), SquareKeyOf(b[0], b[1], 1 / kSize));
        SquareIndex ia = UnpackSquareKey(list.front());
        SquareIndex ib = UnpackSquareKey(list.back());
        // Closes the gap at zero (1 becomes 0, 2 becomes 1) so that differences count real steps.
        // From (-2, 1) to (3, 2) is 4 steps in x and 1 in y, hence 5 squares: a diagonal move
        // counts once.
        auto closed = [](int i) { return i > 0 ? i - 1 : i; };
        size_t steps = static_cast<size_t>(std::max(std::abs(closed(ia.x) - closed(ib.x)), std::abs(closed(ia.y) - closed(ib.y))));
        EXPECT_EQ(list.size(), steps + 1) << trial;
        for (size_t i = 1; i < list.size(); ++i) {
            SquareIndex p = UnpackSquareKey(list[i - 1]);
            SquareIndex q = UnpackSquareKey(list[i]);
            EXPECT_LE(std::abs(closed(p.x) - closed(q.x)), 1);
            EXPECT_LE(std::abs(closed(p.y) - closed(q.y)), 1);
        }
    }
}

TEST(SquareIndexTest, BoxSquaresRunRowByRowAndHoldEveryCorner) {
    CLogicSqIndexes sq;
    std::vector<uint32_t> list;
    sq.SquaresInBox(0, 0, 5000, list);
    // x and y from -5000 to 5000: indexes -2, -1, 1, 2 on each axis.
    ASSERT_EQ(list.size(), 16u);
    EXPECT_EQ(list.front(), PackSquareKey(-2, -2));
    EXPECT_EQ(list[1], PackSquareKey(-1, -2));
    EXPECT_EQ(list.back(), PackSquareKey(2, 2));
    std::set<uint32_t> unique(list.begin(), list.end());
    EXPECT_EQ(unique.size(), list.size());

    sq.SquaresInBox(0, 0, 1e30f, list);
    EXPECT_EQ(list.size(), 202u * 202u);  // indexes -101 .. 101 without 0
    // The list still holds the previous box's keys, so a NaN centre has to clear it, not just
    // return early.
    sq.SquaresInBox(std::nanf(""), 0, 10, list);
    EXPECT_TRUE(list.empty());
}

struct Command {
    int8_t priority;
    int order;
};

TEST(SquareIndexTest, QueueRunsHighestFirstAndEqualPrioritiesInPostingOrder) {
    CWorkQueue<Command> queue;
    const int8_t priorities[] = {40, 110, 44, 110, 120, 3, 44, 105};
    int order = 0;
    for (int8_t p : priorities) {
        queue.insert({p, order++});
    }
    std::vector<int> got;
    Command c{};
    while (queue.pop(&c)) {
        got.push_back(c.order);
    }
    // Priority 120 has order 4, the two 110s follow as 1 and 3, then 105 as 7.
    EXPECT_EQ(got, (std::vector<int>{4, 1, 3, 7, 2, 6, 0, 5}));
    EXPECT_EQ(queue.pending(), 0);
    EXPECT_EQ(queue.readPosition(), 0);

    // Past its first room the queue grows, and entries read in between are compacted away.
    for (int i = 0; i < 400; ++i) {
        queue.insert({static_cast<int8_t>(i % 7), i});
        if (i % 3 == 0) {
            queue.pop(&c);
        }
    }
    // Pops come at i = 0, 3, ... 399, which makes 134, and each follows an insert, so none meets
    // an empty queue.
    EXPECT_EQ(queue.pending(), 400 - 134);
    int8_t last = 127;
    while (queue.pop(&c)) {
        EXPECT_LE(c.priority, last);
        last = c.priority;
    }
}

}  // namespace
