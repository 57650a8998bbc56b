// The billboard byte store: allocation at the end, compaction by best fit, move-down and zero fill, the used
// size after compaction, and the vertex buffer that mirrors it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "vegetation/forest/TSolidMemList.h"
#include "vegetation/trees/RecordingVertexArrays.h"

namespace {

/// A store holding blocks of the given sizes, each filled with its own index + 1.
struct Store {
    TSolidMemList list;
    // The list keeps pointers to these handles, as order() shows, so the vector gets its full size
    // at once and is never resized afterwards.
    std::vector<BillboardBlockHandle> handles;

    explicit Store(const std::vector<uint32_t>& sizes) : handles(sizes.size()) {
        for (size_t k = 0; k < sizes.size(); ++k) {
            list.AllocateMemBlock(&handles[k], sizes[k]);
        }
        // Allocation only hands out offsets; the bytes are written after Grow has made room for
        // all blocks.
        list.Grow();
        for (size_t k = 0; k < sizes.size(); ++k) {
            // The fill starts at 1, so a block's bytes can't be mistaken for a zero-filled gap.
            std::memset(list.GetBlockData(&handles[k]), int(k + 1), sizes[k]);
        }
    }
    /// The block order as handle indices.
    std::vector<int> order() const {
        std::vector<int> out;
        for (int i = 0; i < list.GetBlockCount(); ++i) {
            // The list returns pointers into the handles vector, so subtracting its start gives
            // the index.
            out.push_back(int(list.GetBlock(i) - handles.data()));
        }
        return out;
    }
    bool holdsItsBytes(int k) {
        const uint8_t* p = list.GetBlockData(&handles[size_t(k)]);
        for (uint32_t b = 0; b < handles[size_t(k)].size; ++b) {
            if (p[b] != uint8_t(k + 1)) {
                return false;
            }
        }
        return true;
    }
};

struct CompactionCase {
    const char* name;
    std::vector<uint32_t> sizes;
    std::vector<int> freed;
    std::vector<int> order;         ///< blocks after compaction, as handle indices
    std::vector<uint32_t> offsets;  ///< their offsets, in that order
    uint32_t usedBytes;
    std::vector<uint32_t> zeroAt;   ///< offsets of zero-filled gap bytes
};

TEST(TSolidMemList, CompactsAsDescribed) {
    // In the first case the blocks start at 0, 48, 96, 128 and 144. Freeing block 1 leaves 48
    // bytes at 48; of the later blocks, block 4 fits best with 48 and moves there, so the used
    // size drops from 192 to 144. In the third case no later block fits the 64-byte hole, so block
    // 2 moves down from 80 to 16 and block 3 from 160 to 96. In the fourth the hole is only 48
    // bytes: nothing moves, and bytes 16 to 63 become zero.
    const CompactionCase cases[] = {
        {"best-fitting later block fills the hole", {48, 48, 32, 16, 48}, {1}, {0, 4, 2, 3}, {0, 48, 96, 128}, 144, {}},
        {"the later of two equal fits", {48, 48, 32, 48, 48}, {1}, {0, 4, 2, 3}, {0, 48, 96, 128}, 176, {}},
        {"larger blocks only: a 64-byte hole closes", {16, 64, 80, 96}, {1}, {0, 2, 3}, {0, 16, 96}, 192, {}},
        {"larger blocks only: a 48-byte hole is zeroed", {16, 48, 80, 96}, {1}, {0, 2, 3}, {0, 64, 144}, 240, {16, 63}},
        {"the last block freed: the used size shrinks", {32, 32, 48}, {2}, {0, 1}, {0, 32}, 64, {}},
        {"every block freed", {32, 32}, {0, 1}, {}, {}, 0, {}},
    };
    for (const CompactionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Store s(c.sizes);
        for (int k : c.freed) {
            s.list.DeallocateMemBlock(&s.handles[size_t(k)]);
            // Size 0 marks a handle that owns no block.
            EXPECT_EQ(s.handles[size_t(k)].size, 0u);
        }
        s.list.Compact();
        s.list.Grow();
        EXPECT_EQ(s.order(), c.order);
        for (size_t i = 0; i < c.order.size(); ++i) {
            EXPECT_EQ(s.handles[size_t(c.order[i])].offset, c.offsets[i]);
            EXPECT_TRUE(s.holdsItsBytes(c.order[i])) << "block " << c.order[i];
        }
        EXPECT_EQ(s.list.GetUsedBytes(), c.usedBytes);
        for (uint32_t at : c.zeroAt) {
            EXPECT_EQ(s.list.GetBytes()[at], 0) << "gap byte " << at;
        }
    }
}

/// The compaction as a plain walk over a copy of the list: each hole searched for in every later block.
struct PlainStore {
    struct Block {
        int id;
        uint32_t offset, size;
    };
    std::vector<Block> blocks;
    std::vector<uint8_t> bytes;

    void compact() {
        // Everything below end is settled: blocks in their final place, or zeroed gaps.
        uint32_t end = 0;
        for (size_t at = 0; at < blocks.size(); ++at) {
            if (blocks[at].offset > end) {
                const uint32_t gap = blocks[at].offset - end;
                int fit = -1;
                for (size_t k = at + 1; k < blocks.size(); ++k) {
                    // The comparison with >= lets the later of two equal fits win, which the real
                    // list must do too for the orders to match.
                    if (blocks[k].size <= gap && (fit < 0 || blocks[k].size >= blocks[size_t(fit)].size)) {
                        fit = int(k);
                    }
                }
                if (fit >= 0) {
                    const Block moved = blocks[size_t(fit)];
                    // The fitting block always lies behind position at, so erasing it first
                    // doesn't shift the place where it is inserted. If it is smaller than the
                    // hole, the rest is met on the next step: a 32-byte block in a 48-byte hole
                    // leaves 16 bytes to search for again.
                    blocks.erase(blocks.begin() + fit);
                    blocks.insert(blocks.begin() + std::ptrdiff_t(at), moved);
                    std::memmove(bytes.data() + end, bytes.data() + moved.offset, moved.size);
                    blocks[at].offset = end;
                } else if (gap >= TSolidMemList::kSmallestMovedGap) {
                    // The block may overlap its new place, for instance 80 bytes moved down by 64,
                    // so memmove is needed and memcpy would not do.
                    std::memmove(bytes.data() + end, bytes.data() + blocks[at].offset, blocks[at].size);
                    blocks[at].offset = end;
                } else {
                    // The block stays where it is and the gap remains part of the used bytes, so
                    // it must not keep the bytes of the freed block.
                    std::memset(bytes.data() + end, 0, gap);
                }
            }
            end = blocks[at].offset + blocks[at].size;
        }
        // Cuts off what the moved or freed blocks left at the end. With no blocks left, end is 0
        // and the store is empty.
        bytes.resize(end);
    }
};

TEST(TSolidMemList, CompactsAsThePlainWalkDoesOverManyRounds) {
    // Cells come and go as a turning camera makes them: many blocks of a few sizes, a share freed each round.
    std::mt19937 rng(7);
    std::vector<BillboardBlockHandle> handles(3000);
    std::vector<int> freeIds(handles.size());
    for (size_t k = 0; k < freeIds.size(); ++k) {
        // Filled backwards, so that taking ids from the back starts with 0.
        freeIds[k] = int(freeIds.size() - 1 - k);
    }
    TSolidMemList list;
    PlainStore plain;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const int frees = round == 0 ? 0 : int(rng() % (plain.blocks.size() / 2 + 1));
        for (int f = 0; f < frees && !plain.blocks.empty(); ++f) {
            const size_t at = rng() % plain.blocks.size();
            const int id = plain.blocks[at].id;
            list.DeallocateMemBlock(&handles[size_t(id)]);
            // The other blocks keep their offsets, so the erased one leaves a hole for compact()
            // to find.
            plain.blocks.erase(plain.blocks.begin() + std::ptrdiff_t(at));
            freeIds.push_back(id);
        }
        list.Compact();
        plain.compact();
        const int adds = int(rng() % 400);
        for (int a = 0; a < adds && !freeIds.empty(); ++a) {
            const int id = freeIds.back();
            freeIds.pop_back();
            // Sizes are multiples of 16, up to either 192 or 48 bytes. The small range makes equal
            // sizes common, which tests the choice between equal fits.
            const uint32_t size = 16 * (1 + uint32_t(rng() % (rng() % 2 ? 12 : 3)));
            list.AllocateMemBlock(&handles[size_t(id)], size);
            const uint32_t offset = plain.blocks.empty() ? 0 : plain.blocks.back().offset + plain.blocks.back().size;
            plain.blocks.push_back({id, offset, size});
            plain.bytes.resize(offset + size);
        }
        list.Grow();
        for (size_t at = 0; at < plain.blocks.size(); ++at) {  // new blocks get bytes of their own
            const PlainStore::Block& b = plain.blocks[at];
            // Picks the last adds blocks, which are the new ones. If the free ids ran out early,
            // some older blocks are filled again too, but equally in both stores.
            if (at + size_t(adds) >= plain.blocks.size()) {
                // The value lies between 1 and 251, never 0, so block bytes stay distinct from
                // zeroed gaps.
                std::memset(plain.bytes.data() + b.offset, 1 + b.id % 251, b.size);
                std::memset(list.GetBlockData(&handles[size_t(b.id)]), 1 + b.id % 251, b.size);
            }
        }
        ASSERT_EQ(list.GetBlockCount(), int(plain.blocks.size()));
        for (size_t at = 0; at < plain.blocks.size(); ++at) {
            const BillboardBlockHandle* h = list.GetBlock(int(at));
            ASSERT_EQ(int(h - handles.data()), plain.blocks[at].id) << "list position " << at;
            ASSERT_EQ(h->offset, plain.blocks[at].offset);
            ASSERT_EQ(h->size, plain.blocks[at].size);
        }
        ASSERT_EQ(list.GetUsedBytes(), plain.bytes.size());
        // Compares the whole used range, so the zeroed gaps must match as well as the blocks.
        ASSERT_TRUE(std::equal(plain.bytes.begin(), plain.bytes.end(), list.GetBytes()));
    }
}

TEST(TSolidMemList, NewBlocksStartAtTheEndOfTheLast) {
    Store s({48, 16});
    BillboardBlockHandle third;
    s.list.AllocateMemBlock(&third, 48);
    EXPECT_EQ(third.offset, 64u);
    // There is no Compact after this, so the 16-byte hole at 48 is still open when a block of just
    // that size is asked for. The third block ends at 64 + 48 = 112.
    s.list.DeallocateMemBlock(&s.handles[1]);
    BillboardBlockHandle fourth;
    s.list.AllocateMemBlock(&fourth, 16);
    EXPECT_EQ(fourth.offset, 112u);  // after the last block, not into the hole
}

TEST(TSolidMemList, DeallocatingTwiceIsFatal) {
    Store s({48});
    s.list.DeallocateMemBlock(&s.handles[0]);
    // The first call left the handle with size 0. The second must throw a C string; an exception
    // object of another type would fail the test.
    EXPECT_THROW(s.list.DeallocateMemBlock(&s.handles[0]), const char*);
}

TEST(TSolidMemList, TheVertexBufferMirrorsTheLiveRecordsAndGoesWhenEmpty) {
    // Declared before the store, so it is destroyed after it and outlives any buffer the store
    // still holds.
    SpeedTree::testing::RecordingVertexArrays device;
    Store s({48, 48, 48});
    s.list.Upload();
    ASSERT_NE(s.list.GetVertexBuffer(), nullptr);
    auto* buffer = static_cast<SpeedTree::testing::MemoryVertexBuffer*>(s.list.GetVertexBuffer());
    EXPECT_EQ(buffer->bytesStored.size(), 144u);
    // The fill count is remembered because the buffer's contents alone could not show whether the
    // same bytes were sent twice.
    const int fills = buffer->fills;
    s.list.Upload();
    EXPECT_EQ(buffer->fills, fills);  // nothing changed, nothing sent

    s.list.DeallocateMemBlock(&s.handles[2]);
    s.list.Compact();
    s.list.Grow();
    s.list.Upload();
    // The buffer pointer is not fetched again, so the test also relies on the store keeping the
    // same buffer object when it shrinks from 144 to 96 bytes.
    EXPECT_EQ(buffer->bytesStored.size(), 96u);  // no ghost records behind the last block

    s.list.DeallocateMemBlock(&s.handles[0]);
    s.list.DeallocateMemBlock(&s.handles[1]);
    s.list.Compact();
    s.list.Grow();
    // Uploading an empty store releases the buffer, so the pointer taken above must not be used
    // from here on.
    s.list.Upload();
    EXPECT_EQ(s.list.GetVertexBuffer(), nullptr);
    EXPECT_EQ(device.liveVertexBuffers, 0);
}

}  // namespace
