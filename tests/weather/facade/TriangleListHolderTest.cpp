#include "weather/facade/TriangleListHolder.h"
#include "weather/facade/WorkQueue.h"

#include <gtest/gtest.h>

namespace dornel::test {
namespace {

using CloudsMan::CTriangleListHolder;

corelib::ImmediateVertex vertex(float x) {
    corelib::ImmediateVertex v{};
    v.x = x;
    return v;
}

TEST(TriangleListHolderTest, BatchesStayWithinSixteenBitIndicesAndTheFirstClosesAtItsLimit) {
    EXPECT_EQ(CTriangleListHolder::firstBatchLimitFor(1000), 905);
    EXPECT_EQ(CTriangleListHolder::firstBatchLimitFor(100), 500);
    for (int parts : {1, 100, 1000, 9000}) {
        CTriangleListHolder holder;
        holder.setFirstBatchLimit(CTriangleListHolder::firstBatchLimitFor(parts));
        for (int i = 0; i < parts; ++i) {
            const corelib::ImmediateVertex fan[5] = {vertex(i), vertex(i), vertex(i), vertex(i), vertex(i + 0.5f)};
            holder.appendPart(fan);
        }
        ASSERT_EQ(holder.vertexCount(), 5 * parts);
        ASSERT_EQ(holder.indexCount(), 12 * parts);
        const int first = holder.batchVertexEnd(0) - holder.batch(0).vertexStart;
        EXPECT_EQ(first, std::min(5 * parts, CTriangleListHolder::firstBatchLimitFor(parts))) << parts;
        for (int b = 0; b < holder.batchCount(); ++b) {
            const int count = holder.batchVertexEnd(b) - holder.batch(b).vertexStart;
            EXPECT_LE(count, CTriangleListHolder::kBatchVertices);
            for (int i = holder.batch(b).indexStart; i < holder.batchIndexEnd(b); ++i) {
                ASSERT_LT(holder.indices()[i], count);
            }
        }
        EXPECT_EQ(holder.boundsMax()[0], parts - 0.5f);
    }
}

TEST(WorkQueueTest, HigherPrioritiesFirstAndEqualOnesInPostingOrder) {
    CloudsMan::CWorkQueue queue;
    const int8_t priorities[] = {40, 110, 40, 3, 120, 105, 40, 43, 105, 44};
    for (int i = 0; i < 10; ++i) {
        CloudsMan::CloudCommand c;
        c.priority = priorities[i];
        c.key = static_cast<uint32_t>(i);
        queue.insert(c);
    }
    const uint32_t order[] = {4, 1, 5, 8, 9, 7, 0, 2, 6, 3};
    for (uint32_t key : order) {
        CloudsMan::CloudCommand c;
        ASSERT_TRUE(queue.pop(&c));
        EXPECT_EQ(c.key, key);
    }
    CloudsMan::CloudCommand c;
    EXPECT_FALSE(queue.pop(&c));
    // Past the first reads the unread part moves to the front and keeps its order.
    for (int i = 0; i < 400; ++i) {
        c.priority = static_cast<int8_t>(i % 7);
        c.key = static_cast<uint32_t>(i);
        queue.insert(c);
        if (i % 3 == 0) {
            queue.pop(&c);
        }
    }
    int8_t last = 127;
    while (queue.pop(&c)) {
        EXPECT_LE(c.priority, last);
        last = c.priority;
    }
}

}  // namespace
}  // namespace dornel::test
