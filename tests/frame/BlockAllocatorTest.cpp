// The per-frame arena: alignment, reuse after a reset, large requests and the choice of page.
#include "frame/BlockAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace corelib {
namespace {

TEST(BlockAllocatorTest, RequestsAreAlignedAndPacked) {
    BlockAllocator arena;
    auto* a = static_cast<uint8_t*>(arena.Alloc(1));
    auto* b = static_cast<uint8_t*>(arena.Alloc(13));
    auto* c = static_cast<uint8_t*>(arena.Alloc(8));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ(c - b, 16);
    ASSERT_EQ(arena.pages().size(), 1u);
    EXPECT_EQ(arena.pages()[0].used, 32u);
    EXPECT_EQ(arena.pages()[0].size, BlockAllocator::kPageSize);
}

TEST(BlockAllocatorTest, ASteadyFrameAfterResetTakesNoNewPage) {
    BlockAllocator arena;
    std::set<const void*> firstFrame;
    for (int i = 0; i < 5000; ++i) {
        firstFrame.insert(arena.Alloc(40));
    }
    const size_t pages = arena.pages().size();
    EXPECT_EQ(pages, 7u);  // 5000 x 40 bytes over pages of 32,768
    for (int frame = 0; frame < 3; ++frame) {
        arena.Reset();
        EXPECT_EQ(arena.currentIndex(), 0u);
        for (int i = 0; i < 5000; ++i) {
            EXPECT_TRUE(firstFrame.count(arena.Alloc(40))) << "frame " << frame << " entry " << i;
        }
        EXPECT_EQ(arena.pages().size(), pages);
    }
}

TEST(BlockAllocatorTest, LargeRequestGetsAPageOfItsOwnSize) {
    BlockAllocator arena;
    arena.Alloc(100);
    void* big = arena.Alloc(100000);
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(arena.pages().size(), 2u);
    // The new page is full, so the roomier old page stays current and the big one counts as full before it.
    EXPECT_EQ(arena.currentIndex(), 1u);
    EXPECT_EQ(arena.pages()[0].size, 100000u);
    EXPECT_EQ(arena.pages()[0].used, 100000u);
    EXPECT_EQ(arena.pages()[1].used, 104u);
}

TEST(BlockAllocatorTest, FullestFittingLaterPageIsChosen) {
    BlockAllocator arena;
    // Three pages after a first frame: 32,000 used in page 0, then 20,000 and 30,000 in two more pages.
    arena.Alloc(32000);
    arena.Alloc(20000);
    arena.Alloc(30000);
    arena.Reset();
    ASSERT_EQ(arena.pages().size(), 3u);
    const auto page1 = arena.pages()[1].data;
    const auto page2 = arena.pages()[2].data;
    arena.Alloc(32000);  // page 0 nearly full
    // 2,000 bytes: no room in page 0; both later pages are empty, the first of equal room is taken.
    auto* p = static_cast<uint8_t*>(arena.Alloc(2000));
    EXPECT_TRUE(p == page1 || p == page2);
    EXPECT_EQ(arena.currentIndex(), 1u);
    EXPECT_EQ(arena.pages()[1].used, 2000u);  // the roomier page is current
    EXPECT_EQ(arena.pages()[0].used, 32000u);  // the old current page now counts as full
    // The next request fits the current page.
    auto* q = static_cast<uint8_t*>(arena.Alloc(8));
    EXPECT_EQ(q, p + 2000);
}

}  // namespace
}  // namespace corelib
