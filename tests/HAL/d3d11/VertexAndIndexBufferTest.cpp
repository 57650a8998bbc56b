// Named buffer pairs and sets: their names, index chunks with their ranges, chunk draws and releases.
#include "HAL/d3d11/VertexAndIndexBuffer.h"

#include "VertexArrayFixture.h"
#include "support/LogCapture.h"

namespace corelib::testing {
namespace {

// The extra colon keeps the buffers of a pair and of a set apart when both are created under the
// same name.
TEST_F(VertexArrayTest, PairsHaveOneColonAndSetsTwo) {
    TVertexAndIndexBuffer pair;
    ASSERT_TRUE(pair.Create("road", HALUSAGE_STATIC, VBF_POS3_COLOR, INDEX_16));
    EXPECT_STREQ(pair.getVertexBuffer()->getName().c_str(), "road:VB");
    EXPECT_STREQ(pair.getIndexBuffer()->getName().c_str(), "road:IB");
    TVertexAndIndexBufferSet set(1, 0, "road", HALUSAGE_STATIC, HALUSAGE_STATIC, INDEX_16);
    EXPECT_STREQ(set.vertexBuffer()->getName().c_str(), "road::VB");
    const uint16_t indices[3] = {0, 1, 2};
    set.AddIndices(indices, sizeof indices, 0);
    // The index buffer belongs to a chunk, so its name can be looked up only after AddIndices has
    // made chunk 0.
    EXPECT_STREQ(set.chunk(0).buffer->getName().c_str(), "road::IB");
    // The set's constructor is given no vertex format; its buffer reports VBF_INSTANCED.
    EXPECT_EQ(static_cast<TVertexBuffer_D3D11*>(set.vertexBuffer())->format(), VBF_INSTANCED);
}

TEST_F(VertexArrayTest, ChunksRecordTheirIndexRange) {
    struct Case {
        IndexSize size;
        std::vector<uint32_t> indices;
        uint32_t smallest, largest;
    };
    const Case cases[] = {
        {INDEX_16, {5, 2, 9}, 2, 9},
        {INDEX_32, {70000, 3, 65536}, 3, 70000},
        {INDEX_16, {}, 0, 0},
    };
    for (const Case& c : cases) {
        TVertexAndIndexBufferSet set(2, 0, "chunks", HALUSAGE_STATIC, HALUSAGE_STATIC, c.size);
        // The copy cuts 70000 down to 4464, which does no harm because the 32-bit case passes the
        // uncut indices instead.
        std::vector<uint16_t> narrow(c.indices.begin(), c.indices.end());
        const void* data = c.size == INDEX_16 ? static_cast<const void*>(narrow.data()) : c.indices.data();
        // AddIndices takes a size in bytes: three indices are 6 bytes at 16 bits and 12 at 32
        // bits.
        uint32_t bytes = static_cast<uint32_t>(c.indices.size() * (c.size == INDEX_16 ? 2 : 4));
        // The return value is the number of the new chunk, counting from 0. The base vertex 7 is
        // stored separately and not added to the range, which stays 2 to 9 for the first case.
        EXPECT_EQ(set.AddIndices(data, bytes, 7), 0);
        EXPECT_EQ(set.AddIndices(data, bytes, 0), 1);
        const auto& chunk = set.chunk(0);
        EXPECT_EQ(chunk.count, c.indices.size());
        EXPECT_EQ(chunk.minIndex, c.smallest);
        EXPECT_EQ(chunk.maxIndex, c.largest);
        EXPECT_EQ(chunk.baseVertex, 7u);
    }
}

TEST_F(VertexArrayTest, ChunksOutsideTheSetDrawNothingAndStreamsBeyondTheLimitAreIgnored) {
    TVertexAndIndexBufferSet set(1, 0, "limits", HALUSAGE_STATIC, HALUSAGE_STATIC, INDEX_16);
    const float vertices[6] = {-1, -1, 3, -1, -1, 3};
    set.vertexBuffer()->Create(vertices, sizeof vertices);
    const uint16_t indices[3] = {0, 1, 2};
    set.AddIndices(indices, sizeof indices, 0);
    // Stream 1 is past what this set accepts, so the call must leave the manager's slot empty.
    set.SetStream(1, 8);
    EXPECT_EQ(vam().stream(1).buffer, nullptr);
    set.SetStream(0, 8);
    EXPECT_EQ(vam().stream(0).buffer, set.vertexBuffer());
    EXPECT_EQ(vam().stream(0).stride, 8u);
    // Only chunk 0 exists, so these are the nearest numbers on either side of it.
    set.DrawChunk(-1, 0, 0, 0, 3);
    set.DrawChunk(1, 0, 0, 0, 3);
    EXPECT_EQ(d3d().boundIndexBuffer(), nullptr);  // nothing was drawn
}

TEST_F(VertexArrayTest, ReleasingAPairTwiceIsHarmlessAndWithoutAManagerOnlyWarns) {
    int before = liveVertexBufferCount();
    TVertexAndIndexBuffer pair;
    pair.Create("twice", HALUSAGE_STATIC, VBF_POS4, INDEX_32);
    EXPECT_EQ(liveVertexBufferCount(), before + 1);
    pair.Release();
    // The first release has already cleared the pair's pointers, so the second finds nothing to
    // give back and the live count drops only once.
    pair.Release();
    EXPECT_EQ(pair.getVertexBuffer(), nullptr);
    EXPECT_EQ(liveVertexBufferCount(), before);

    TVertexAndIndexBuffer orphan;
    orphan.Create("orphan", HALUSAGE_STATIC, VBF_POS4, INDEX_16);
    I_VertexArrayManager* manager = VAMan;
    // Without a manager the pair cannot return its buffers: Release logs that and keeps its
    // pointers.
    VAMan = nullptr;
    {
        dornel::test::LogCapture log(1);
        orphan.Release();
        EXPECT_TRUE(log.contains("TVertexAndIndexBuffer::~TVertexAndIndexBuffer : VAMan == NULL!!!"));
    }
    // The manager has to be back before the second Release, which then really frees the buffers;
    // TearDown also closes the context with it.
    VAMan = manager;
    EXPECT_NE(orphan.getVertexBuffer(), nullptr);
    orphan.Release();
}

}  // namespace
}  // namespace corelib::testing
