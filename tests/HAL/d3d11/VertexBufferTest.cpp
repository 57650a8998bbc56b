// Vertex and index buffers: creation, refills in place, growth, immutable refills, index counts, map
// types and refused ranges.
#include "VertexArrayFixture.h"

#include "render/RenderStats.h"

#include <cstring>
#include <numeric>

namespace corelib::testing {
namespace {

// Consecutive byte values that wrap after 255: bytes(60, 100) holds 100 to 159. Different starts
// let a test tell which fill a byte came from.
std::vector<uint8_t> bytes(size_t n, uint8_t first) {
    std::vector<uint8_t> out(n);
    std::iota(out.begin(), out.end(), first);
    return out;
}

// Locks, creations and SetData calls of vertex buffers reach the frame's statistics and the overlay's line.
TEST_F(VertexArrayTest, VertexBufferTrafficReachesTheOverlaysLine) {
    // The counters are shared by the whole process, so they are cleared before the counting and
    // again at the end for the tests that follow.
    RenderStats::ResetFrame();
    I_VertexBuffer* vb = vam().CreateVertexBuffer("counted", HALUSAGE_DYNAMIC, VBF_POS4);
    I_VertexBuffer* svb = vam().CreateVertexBuffer("counted static", HALUSAGE_STATIC, VBF_POS4);
    std::vector<uint8_t> data = bytes(4096, 3);
    vb->Create(data.data(), 2048);
    // Counts as a fill of 2048 bytes even though there is no data to copy.
    svb->Create(nullptr, 2048);
    void* target = nullptr;
    ASSERT_EQ(vb->Lock(0, 2048, &target, HALLOCK_DISCARD), 0);
    vb->Unlock();
    ASSERT_EQ(svb->SetData(data.data(), 1024, 0), 0);
    vam().DeleteVertexBuffer(vb);
    vam().DeleteVertexBuffer(svb);
    const RenderStats::Counters& c = RenderStats::counters();
    EXPECT_EQ(c.lockCount, 1u);
    EXPECT_EQ(c.lockBytes, 2048u);
    // The setData counters take the two Create calls, 2048 + 2048 = 4096 bytes, while the one
    // SetData call goes to the update counters with its 1024. Deleting the buffers beforehand
    // takes nothing back.
    EXPECT_EQ(c.setDataCount, 2u);
    EXPECT_EQ(c.setDataBytes, 4096u);
    EXPECT_EQ(c.updateCount, 1u);
    EXPECT_EQ(c.updateBytes, 1024u);
    bool shown = false;
    for (const RenderStats::Line& line : RenderStats::overlayLines(10, 0, 0)) {
        // Each pair is a count and a size in units of 1024 bytes: locks, then fills by Create,
        // then SetData calls.
        shown = shown || line.text == "vb : lock[1/2Kb] sd[2/4Kb] ssd[1/1Kb]";
    }
    EXPECT_TRUE(shown);
    RenderStats::ResetFrame();
}

TEST_F(VertexArrayTest, CreateWithoutBytesMakesNoDeviceBuffer) {
    // The cast to the concrete class gives access to deviceBuffer().
    auto* vb = static_cast<TVertexBuffer_D3D11*>(vam().CreateVertexBuffer("empty", HALUSAGE_STATIC, VBF_POS4));
    EXPECT_EQ(vb->Create(nullptr, 0), 0);
    EXPECT_EQ(vb->deviceBuffer(), nullptr);
    EXPECT_EQ(vb->getSize(), 0u);
    vam().DeleteVertexBuffer(vb);
}

// The three fills of 100, 60 and 200 bytes try a first creation, a refill that fits and one that
// doesn't. An immutable buffer can't be written after creation, so even the smaller fill needs a
// new one, also when the static flag is set beside it.
TEST_F(VertexArrayTest, RefillKeepsALargeEnoughBufferAndGrowthReplacesIt) {
    struct Case {
        const char* name;
        uint32_t usage;
        bool refillKeepsBuffer;
    };
    const Case cases[] = {
        {"static", HALUSAGE_STATIC, true},
        {"dynamic", HALUSAGE_DYNAMIC, true},
        {"immutable", HALUSAGE_IMMUTABLE, false},
        {"immutable and static", HALUSAGE_IMMUTABLE | HALUSAGE_STATIC, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* vb = static_cast<TVertexBuffer_D3D11*>(vam().CreateVertexBuffer(c.name, c.usage, VBF_POS4));
        std::vector<uint8_t> first = bytes(100, 0), second = bytes(60, 100), third = bytes(200, 7);
        vb->Create(first.data(), 100);
        auto original = vb->deviceBuffer();
        ASSERT_NE(original, nullptr);
        EXPECT_EQ(readBuffer(*original), first);

        vb->Create(second.data(), 60);
        EXPECT_EQ(vb->deviceBuffer() == original, c.refillKeepsBuffer);
        std::vector<uint8_t> seen = readBuffer(*vb->deviceBuffer());
        EXPECT_EQ(std::vector<uint8_t>(seen.begin(), seen.begin() + 60), second);
        // A kept buffer keeps its size and tail: after the second fill bytes 0 to 59 hold 100 to
        // 159 and bytes 60 to 99 still hold 60 to 99 from the first.
        if (c.refillKeepsBuffer) {
            EXPECT_EQ(vb->getSize(), 100u);
            EXPECT_EQ(std::vector<uint8_t>(seen.begin() + 60, seen.end()),
                      std::vector<uint8_t>(first.begin() + 60, first.end()));
        }

        // 200 bytes exceed the 100 of a kept buffer as well as the 60 of a replaced one, so every
        // usage ends with a buffer of exactly this size.
        vb->Create(third.data(), 200);
        EXPECT_EQ(vb->getSize(), 200u);
        EXPECT_EQ(readBuffer(*vb->deviceBuffer()), third);
        vam().DeleteVertexBuffer(vb);
    }
}

TEST_F(VertexArrayTest, EveryFillSetsTheIndexCount) {
    struct Case {
        IndexSize size;
        uint32_t usage;
        uint32_t bytes;
        uint32_t count;
    };
    // The count is bytes divided by the index size, rounded down: 30 bytes are 15 indices of 16
    // bits, but 7 of 32 bits with two bytes left over.
    const Case cases[] = {
        {INDEX_16, HALUSAGE_STATIC, 30, 15}, {INDEX_32, HALUSAGE_STATIC, 30, 7},
        {INDEX_16, HALUSAGE_DYNAMIC, 8, 4},  {INDEX_32, HALUSAGE_DYNAMIC, 8, 2},
        {INDEX_16, HALUSAGE_STATIC, 0, 0},
    };
    std::vector<uint8_t> data = bytes(64, 1);
    for (const Case& c : cases) {
        I_IndexBuffer* ib = vam().CreateIndexBuffer("count", c.usage, c.size);
        // A first fill larger than every refill in the table, so the second Create always fits and
        // a count left over from this one (20 or 10) would be noticed.
        ib->Create(data.data(), 40, c.size);
        ASSERT_NE(ib->getBuffer(), nullptr);
        {
            auto* before = ib->getBuffer();
            // With zero bytes the count drops to 0 but the device buffer stays.
            ib->Create(c.bytes ? data.data() : nullptr, c.bytes, c.size);  // a refill in place
            EXPECT_EQ(ib->getCount(), c.count) << c.bytes << " bytes";
            EXPECT_EQ(ib->getBuffer(), before);
        }
        vam().DeleteIndexBuffer(ib);
    }
}

TEST_F(VertexArrayTest, LockFlagsChooseTheFirstMatchingMapType) {
    // Each pair combines neighbours in the order of precedence: no-overwrite, discard, read-write,
    // write-only, read-only. The earlier flag decides, so reordering the tests in lockMapType
    // breaks a row. No flag at all gives the same type as discard.
    const std::pair<uint32_t, int> cases[] = {
        {HALLOCK_NOOVERWRITE | HALLOCK_DISCARD, 5}, {HALLOCK_DISCARD | HALLOCK_READWRITE, 4},
        {HALLOCK_READWRITE | HALLOCK_READONLY, 3},  {HALLOCK_WRITEONLY | HALLOCK_READONLY, 2},
        {HALLOCK_READONLY, 1},                      {0, 4},
    };
    for (auto [flags, type] : cases) {
        EXPECT_EQ(lockMapType(flags), type) << std::hex << flags;
    }
}

TEST_F(VertexArrayTest, RangesOutsideTheBufferAreRefused) {
    std::vector<uint8_t> data = bytes(100, 0);
    I_VertexBuffer* vb = vam().CreateVertexBuffer("ranges", HALUSAGE_DYNAMIC, VBF_POS4);
    I_VertexBuffer* svb = vam().CreateVertexBuffer("ranges static", HALUSAGE_STATIC, VBF_POS4);
    I_IndexBuffer* ib = vam().CreateIndexBuffer("ranges", HALUSAGE_DYNAMIC, INDEX_16);
    void* p = nullptr;
    EXPECT_THROW(vb->Lock(0, 4, &p, 0), const char*);  // before Create
    vb->Create(data.data(), 100);
    svb->Create(data.data(), 100);
    ib->Create(data.data(), 100, INDEX_16);
    EXPECT_THROW(vb->Lock(90, 20, &p, 0), const char*);
    // The refusal comes before the pointer is written.
    EXPECT_EQ(p, nullptr);
    // The offset is checked even when the size is 0.
    EXPECT_THROW(vb->Lock(101, 0, &p, 0), const char*);
    // In 32 bits this sum wraps to 0x10, which would look like a range inside the buffer.
    EXPECT_THROW(vb->Lock(0xFFFFFFF0u, 0x20, &p, 0), const char*);
    // SetData takes the size before the offset, the reverse of Lock: 81 + 20 is 101, one byte too
    // many.
    EXPECT_THROW(svb->SetData(data.data(), 20, 81), const char*);
    EXPECT_THROW(ib->Lock(96, 8, &p, 0), const char*);
    EXPECT_THROW(ib->SetData(data.data(), 2, 100), const char*);
    // The last bytes themselves are fine.
    EXPECT_EQ(svb->SetData(data.data(), 20, 80), 0);
    // 90 + 10 is exactly 100. It also shows that the refused locks didn't leave the buffer locked.
    EXPECT_EQ(vb->Lock(90, 10, &p, HALLOCK_DISCARD), 0);
    EXPECT_NE(p, nullptr);
    vb->Unlock();
    vam().DeleteVertexBuffer(vb);
    vam().DeleteVertexBuffer(svb);
    vam().DeleteIndexBuffer(ib);
}

}  // namespace
}  // namespace corelib::testing
