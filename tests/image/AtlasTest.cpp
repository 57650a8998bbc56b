// Scratch image buffers and atlas packing: the buffers' locks and limits, the skyline packer, and an atlas
// packed from a description file that holds every picture once, without overlap, where it says.

#include "ImageTestSupport.h"
#include "file/FatalError.h"
#include "image/AtlasPacker.h"
#include "image/ImageBuffers.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using corelib::AtlasEntry;
using corelib::g_ImageBuffers;
using corelib::TImageBuffers;
using dornel::test::fatalLine;

namespace {

// Tests the shared scratch buffers first and the texture packer second. The buffer tests all work
// on the one g_ImageBuffers object, so each take has to be matched by an unlock, or the next test
// would start with a buffer still held. The packing tests go from a hand-set skyline, through
// PackTextures on lists made in memory, to a description file whose pictures are measured, sorted,
// packed, drawn on a canvas and compared with their sources.
TEST(ImageBuffers, TakesGrowsAndRefuses) {
    int* a = g_ImageBuffers.GetRGBA(0, "first");
    // A is asked for again on the thread that already holds it, which is an error and not a wait;
    // the message carries the holder's tag "first", not the tag of the failed call.
    EXPECT_EQ(fatalLine([] { g_ImageBuffers.GetRGBA(10, "second"); }), "ERROR: TImageBuffers : buffer locked! : first");
    unsigned* b = g_ImageBuffers.GetRGBA_Small(65537, "small");  // B is free while A is held
    g_ImageBuffers.Unlock(b);
    g_ImageBuffers.Unlock(a);
    // Unlock knows a buffer by its start address, so a pointer one int further in is refused.
    EXPECT_EQ(fatalLine([&] { g_ImageBuffers.Unlock(a + 1); }), "ERROR: TImageBuffers::Unlock : Unknown buffer");
    // The size is rounded up to whole 4-byte pixels before it is compared: 16777217 becomes
    // 16777220, which is over the limit of 16777216.
    EXPECT_EQ(fatalLine([] { g_ImageBuffers.GetRGBA(16777217, "big"); }),
              "ERROR: Image Buffer (limit: 16777216 bytes) can't fit 16777220 bytes!");
    EXPECT_FALSE(g_ImageBuffers.IsLocked(TImageBuffers::Which::A));  // given back before the error
    // A buffer is rounded up to 65536 bytes and only grows: a second take of 65537 keeps the 131072 block.
    int* big = g_ImageBuffers.GetRGBA(65537, "grow");
    big[131072 / 4 - 1] = 7;  // inside the block (the sanitizer build checks it)
    g_ImageBuffers.Unlock(big);
    // The same address shows that a take of 100 bytes reuses the grown block and does not swap it
    // for a smaller one.
    EXPECT_EQ(g_ImageBuffers.GetRGBA(100, "again"), big);
    g_ImageBuffers.Unlock(big);
}

// A second take waits when it comes from another thread, where the same thread would get the
// "buffer locked" error.
TEST(ImageBuffers, OtherThreadsWaitForTheHolder) {
    int* a = g_ImageBuffers.GetRGBA(64, "holder");
    std::atomic<bool> taken{false};
    std::thread other([&] {
        int* p = g_ImageBuffers.GetRGBA(64, "waiter");
        taken = true;
        g_ImageBuffers.Unlock(p);
    });
    // The pause gives the other thread time to reach GetRGBA. If it starts late, the check below
    // still passes, so a slow machine cannot make this test fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(taken.load());
    // The unlock has to come before join: the waiter cannot finish while A is held, and joining
    // first would hang.
    g_ImageBuffers.Unlock(a);
    other.join();
    EXPECT_TRUE(taken.load());
}

// A Lock holds at most one buffer at a time and gives it back on Release, on a larger Reserve, at
// the end of its scope and when an exception passes through.
TEST(ImageBuffers, ScopeLocksGiveEverythingBack) {
    {
        TImageBuffers::Lock lock("scope");
        void* small = lock.Reserve(1000);
        // No buffer was named in the constructor, so the lock takes A.
        EXPECT_TRUE(g_ImageBuffers.IsLocked(TImageBuffers::Which::A));
        // A larger reserve gives the old buffer back and takes one of the new size.
        auto* grown = static_cast<uint8_t*>(lock.Reserve(300000));
        grown[299999] = 1;
        (void)small;
        lock.Release();
        EXPECT_FALSE(g_ImageBuffers.IsLocked(TImageBuffers::Which::A));
        lock.Release();  // nothing held: nothing happens
        // One byte over kLimit does not fit a shared buffer, so the memory comes from elsewhere
        // and A stays free. Writing index kLimit, the last byte asked for, shows that the whole
        // size is there.
        auto* heap = static_cast<uint8_t*>(lock.Reserve(size_t(TImageBuffers::kLimit) + 1));
        heap[TImageBuffers::kLimit] = 1;
        EXPECT_FALSE(g_ImageBuffers.IsLocked(TImageBuffers::Which::A));
    }
    try {
        TImageBuffers::Lock lock("unwound", TImageBuffers::Which::B);
        lock.Reserve(16);
        // CoreERROR throws a const char*, so the Lock's destructor runs during unwinding, before
        // the catch block is entered.
        corelib::CoreERROR("an error while the buffer is held");
    } catch (const char*) {
    }
    EXPECT_FALSE(g_ImageBuffers.IsLocked(TImageBuffers::Which::B));
}

TEST(AtlasPacking, SkylineTakesTheLeftmostLowest) {
    // Each number is the first free row of its column. For a block 2 wide, the start row is the
    // larger of two neighbours: columns 0-1 give 3, 1-2 give 1, 4-5 give 0, so the first block
    // lands at (4, 0) and raises columns 4 and 5 to 2.
    int heights[8] = {3, 1, 1, 2, 0, 0, 5, 0};
    corelib::AtlasPacker packer(8, 6, heights);
    int x, y;
    ASSERT_EQ(packer.Alloc(2, 2, &x, &y), 0);
    EXPECT_EQ(std::pair(x, y), std::pair(4, 0));
    ASSERT_EQ(packer.Alloc(2, 1, &x, &y), 0);  // columns 1-2 at 1 beat 3-4 at 2
    EXPECT_EQ(std::pair(x, y), std::pair(1, 1));
    // 9 columns are wider than the 8 of the packer, and 7 rows are taller than its 6, even over a
    // column that is still empty.
    EXPECT_EQ(packer.Alloc(9, 1, &x, &y), -1);
    EXPECT_EQ(packer.Alloc(1, 7, &x, &y), -1);
    EXPECT_EQ(heights[7], 0);  // a failed placement changes nothing
}

TEST(AtlasPacking, SizesOfTheWorkedExamples) {
    // The area 262144 is exactly 512 squared, yet the side is 1024, so a square that the area
    // would just fill is not chosen. 60000 is below 65536, so 256 is enough.
    EXPECT_EQ(corelib::AtlasStartSide(4 * 256 * 256), 1024);
    EXPECT_EQ(corelib::AtlasStartSide(300 * 200), 256);
    std::vector<AtlasEntry> four(4, AtlasEntry{256, 256, "t", {}, nullptr});
    // Both sizes go in as the starting size and come out as the size used: four squares of 256
    // fill one row of 1024, so the height is cut to 256.
    int w = 1024, h = 1024;
    corelib::PackTextures(four, &w, &h);
    EXPECT_EQ(std::pair(w, h), std::pair(1024, 256));
    // Rectangles are fractions of the starting size, not of the cut one: the last square starts at
    // 768 / 1024 = 0.75, and its height is 256 / 1024 = 0.25.
    EXPECT_FLOAT_EQ(four[3].rect.u, 0.75f);
    EXPECT_FLOAT_EQ(four[3].rect.h, 0.25f);
    dornel::test::LogCapture log;
    // The first picture has a small enough area for 256 x 256 but is 300 wide, so it cannot be
    // placed. The 16 x 16 one behind it leaves the list as well, and both sizes come back as 0.
    std::vector<AtlasEntry> wide{AtlasEntry{300, 200, "wide.tga", {}, nullptr}, AtlasEntry{16, 16, "after", {}, nullptr}};
    w = h = 256;
    corelib::PackTextures(wide, &w, &h);
    EXPECT_EQ(std::pair(w, h), std::pair(0, 0));
    EXPECT_TRUE(wide.empty());  // what did not fit is out of the list, so it keeps its own texture
    EXPECT_TRUE(log.contains("Packing failed with tex 'wide.tga'"));
}

class AtlasFileTest : public ::testing::Test {
protected:
    dornel::test::TempFolder m_folder;
};

TEST_F(AtlasFileTest, AnAtlasHoldsEveryPictureOnceWhereItSays) {
    const int sizes[][2] = {{64, 32}, {32, 32}, {16, 48}, {128, 16}, {8, 8}, {24, 40}, {40, 24}};
    std::string list = "[Sprites]\n";
    std::vector<assetgen::RgbaImage> images;
    for (size_t i = 0; i < std::size(sizes); ++i) {
        images.push_back(assetgen::patternImage(sizes[i][0], sizes[i][1], uint32_t(i + 1)));
        std::string name = "tex" + std::to_string(i) + (i % 2 ? ".tga" : ".bmp");
        // Even pictures are BMP and odd ones TGA, so one atlas goes through both readers.
        m_folder.write("res/" + name, i % 2 ? assetgen::writeTga(images.back()) : assetgen::writeBmp(images.back()));
        // A second word on a line replaces the section name in that picture's record, so item 3
        // belongs to "Other" while its neighbours belong to "Sprites".
        list += "  " + name + (i == 3 ? " Other\n" : "\n");
    }
    m_folder.write("res/atlas.txt", list);
    corelib::AtlasList described;
    ASSERT_EQ(corelib::ReadAtlasList(m_folder.file("res/atlas.txt").c_str(), described), corelib::AtlasListResult::Listed);
    EXPECT_EQ(described.atlasName, "Sprites");
    ASSERT_EQ(described.items.size(), std::size(sizes));
    EXPECT_EQ(described.items[0].recordName, "Combined.mma Sprites");
    EXPECT_EQ(described.items[3].recordName, "Combined.mma Other");

    std::vector<AtlasEntry> entries;
    uint64_t area = 0;
    for (size_t i = 0; i < described.items.size(); ++i) {
        corelib::ImageFile file;
        file.Open(described.items[i].material.c_str());
        // The user pointer carries the picture's index, because sorting may change the order and
        // the position in entries then no longer leads to the right source image.
        entries.push_back({file.GetWd(), file.GetHg(), described.items[i].material, {}, reinterpret_cast<void*>(i)});
        area += uint64_t(file.GetWd()) * file.GetHg();
    }
    int side = corelib::AtlasStartSide(area);
    corelib::SortForPacking(entries);
    int w = side, h = side;
    corelib::PackTextures(entries, &w, &h);
    ASSERT_EQ(entries.size(), std::size(sizes));

    // Draw each picture at its rectangle (fractions of the starting size) and read it back from there.
    std::vector<int> owner(size_t(side) * side, -1);
    std::vector<uint8_t> canvas(size_t(side) * side * 4);
    for (const AtlasEntry& e : entries) {
        // Rounding to the nearest pixel is needed because the fraction is a float: a product just
        // under a whole number would be cut to one pixel too low.
        int x0 = int(std::lround(e.rect.u * side)), y0 = int(std::lround(e.rect.v * side));
        ASSERT_EQ(int(std::lround(e.rect.w * side)), e.width);
        ASSERT_LE(x0 + e.width, w);
        ASSERT_LE(y0 + e.height, h);
        dornel::test::Pixels px = dornel::test::readLevel(e.name);
        for (int y = 0; y < e.height; ++y) {
            for (int x = 0; x < e.width; ++x) {
                size_t at = size_t(y0 + y) * side + x0 + x;
                ASSERT_EQ(owner[at], -1) << "overlap at " << x0 + x << "," << y0 + y;
                owner[at] = int(reinterpret_cast<size_t>(e.user));
                std::memcpy(&canvas[at * 4], px.at(x, y), 4);
            }
        }
    }
    // The comparison waits until all pictures are drawn, so one that was drawn over by a later one
    // would show up here too.
    for (const AtlasEntry& e : entries) {
        size_t i = reinterpret_cast<size_t>(e.user);
        int x0 = int(std::lround(e.rect.u * side)), y0 = int(std::lround(e.rect.v * side));
        for (int y = 0; y < e.height; ++y) {
            for (int x = 0; x < e.width; ++x) {
                const uint8_t* p = &canvas[(size_t(y0 + y) * side + x0 + x) * 4];
                ASSERT_EQ(p[0], images[i].at(x, y)[0]);
                ASSERT_EQ(p[1], images[i].at(x, y)[1]);
            }
        }
    }
}

TEST_F(AtlasFileTest, DescriptionsThatBuildNothing) {
    corelib::AtlasList list;
    EXPECT_EQ(corelib::ReadAtlasList(m_folder.file("missing.txt").c_str(), list), corelib::AtlasListResult::NotLoaded);
    m_folder.write("two.txt", "[A]\n a.tga\n b.tga\n[B]\n c.tga\n d.tga\n");
    dornel::test::LogCapture log;
    // The log capture has to exist before this call, since the reason is only logged and the
    // return value tells just the kind of refusal.
    EXPECT_EQ(corelib::ReadAtlasList(m_folder.file("two.txt").c_str(), list), corelib::AtlasListResult::TooManySections);
    EXPECT_TRUE(log.contains("CreateAtlases : Now only one section supported"));
    // A single picture gives nothing to combine, so the list is refused although it is well
    // formed.
    m_folder.write("one.txt", "[A]\n a.tga\n");
    EXPECT_EQ(corelib::ReadAtlasList(m_folder.file("one.txt").c_str(), list), corelib::AtlasListResult::TooFew);
}

}  // namespace
