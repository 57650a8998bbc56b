/*
 * Fills a triangle holder with fans of five vertices and checks how it splits them into batches.
 * The first batch's limit is derived from the number of parts and set before anything is appended;
 * the batch ranges, indices and bounds are read back afterwards.
 */
#include "weather/facade/TriangleListHolder.h"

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
        // 1000 parts hold 5000 vertices, so the first batch closes at 905, which is 181 whole
        // parts; 100 parts fit exactly into 500.
        EXPECT_EQ(first, std::min(5 * parts, CTriangleListHolder::firstBatchLimitFor(parts))) << parts;
        for (int b = 0; b < holder.batchCount(); ++b) {
            const int count = holder.batchVertexEnd(b) - holder.batch(b).vertexStart;
            EXPECT_LE(count, CTriangleListHolder::kBatchVertices);
            for (int i = holder.batch(b).indexStart; i < holder.batchIndexEnd(b); ++i) {
                // Indices count from their own batch's vertexStart, not from the start of the
                // whole vertex array.
                ASSERT_LT(holder.indices()[i], count);
            }
        }
        // The last fan reaches furthest, at x = (parts - 1) + 0.5.
        EXPECT_EQ(holder.boundsMax()[0], parts - 0.5f);
    }
}

}  // namespace
}  // namespace dornel::test
