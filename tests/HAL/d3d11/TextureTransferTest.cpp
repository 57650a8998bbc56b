// Pixels into and out of textures: uploads of every kind, read-back, locks, mips, slices from files, saving
// and resolving.
#include "TextureFixture.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "writers/ImageWriters.h"

#include "HAL/d3d11/RenderBundle.h"
#include "core/Error.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Dds.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace corelib::testing {
namespace {

namespace gpu = dornel::platform::gpu;
using dornel::test::LogCapture;

// Read straight after an expected throw, so a test can tell which refusal it met and not merely
// that something threw.
std::string fatal() { return lastFatalLine(); }

// Covers one texture of each type, with level, slice and pixel size varied so that an offset
// computed from the wrong one shows up as wrong bytes. A level count of 0 asks for the whole chain
// down to 1x1.
TEST_F(TextureTest, UploadsOfEveryKindReadBackExactly) {
    TTexture_D3D11* flat = make(HALTEXTURE_2D, 0, 8, 4, 1, HALFMT_R8G8B8A8);
    TTexture_D3D11* cube = make(HALTEXTURE_CUBE, 1, 4, 4, 6, HALFMT_L8);
    TTexture_D3D11* array = make(HALTEXTURE_ARRAY, 2, 4, 4, 4, HALFMT_A8L8);
    TTexture_D3D11* volume = make(HALTEXTURE_3D, 2, 4, 4, 4, HALFMT_R8G8B8A8);
    TTexture_D3D11* dynamic = make(HALTEXTURE_2D, 1, 4, 4, 1, HALFMT_R8G8B8A8, HALUSAGE_DYNAMIC);

    // Level 2 of an 8x4 texture is 2x1, as each side is halved twice. HALFMT_UNKNOWN in these
    // calls means that the data is already in the texture's own format.
    flat->SetLevelData(2, pattern(2, 1, 1, 4).data(), 2, 1, 1, 0, HALFMT_UNKNOWN);
    EXPECT_EQ(stored(flat, 2), pattern(2, 1, 1, 4));
    for (uint32_t face = 0; face < 6; ++face) {
        cube->SetLevelData(0, pattern(4, 4, 1, 1, face).data(), 4, 4, 1, face, HALFMT_UNKNOWN);
    }
    EXPECT_EQ(stored(cube, 0, 5), pattern(4, 4, 1, 1, 5));
    EXPECT_EQ(stored(cube, 0, 2), pattern(4, 4, 1, 1, 2));
    // A slice argument equal to the slice count fills every slice from one buffer, two bytes a pixel.
    std::vector<uint8_t> slices = pattern(4, 4, 4, 2);
    // Sixteen pixels of two bytes make 32 bytes a slice, so slice 3 is expected to hold bytes 96
    // to 127 of the buffer.
    array->SetLevelData(0, slices.data(), 4, 4, 4, 4, HALFMT_UNKNOWN);
    for (uint32_t s = 0; s < 4; ++s) {
        EXPECT_EQ(stored(array, 0, s), pattern(4, 4, 1, 2, 0).size() == 32 ? std::vector<uint8_t>(
                                                                                 slices.begin() + s * 32, slices.begin() + (s + 1) * 32)
                                                                           : std::vector<uint8_t>())
            << "slice " << s;
    }
    // With a depth of 1 and a slice below the count, only that slice of the level is written.
    array->SetLevelData(1, pattern(2, 2, 1, 2, 9).data(), 2, 2, 1, 2, HALFMT_UNKNOWN);
    EXPECT_EQ(stored(array, 1, 2), pattern(2, 2, 1, 2, 9));
    // A volume halves its depth along with its width and height, so level 1 of 4x4x4 is 2x2x2 and
    // goes up in one call.
    volume->SetLevelData(1, pattern(2, 2, 2, 4).data(), 2, 2, 2, 0, HALFMT_UNKNOWN);
    EXPECT_EQ(stored(volume, 1), pattern(2, 2, 2, 4));
    uint32_t before = dynamic->contentCounter;
    dynamic->SetLevelData(0, pattern(4, 4, 1, 4).data(), 4, 4, 1, 0, HALFMT_UNKNOWN);
    EXPECT_EQ(stored(dynamic), pattern(4, 4, 1, 4));
    // The counter has to differ after an upload; the test does not fix by how much.
    EXPECT_NE(dynamic->contentCounter, before);
    for (TTexture_D3D11* t : {flat, cube, array, volume, dynamic}) {
        release(t);
    }
}

// Only red varies, in steps of 16 from 0 to 240, while green and blue stay 0. The one-byte pixels
// must equal red exactly, so the conversion takes that channel as it is; a weighted brightness
// would come out darker.
TEST_F(TextureTest, UploadInAnotherFormatIsConverted) {
    TTexture_D3D11* l8 = make(HALTEXTURE_2D, 1, 4, 4, 1, HALFMT_L8);
    std::vector<uint8_t> rgba(4 * 4 * 4, 0);
    for (size_t i = 0; i < 16; ++i) {
        rgba[i * 4] = static_cast<uint8_t>(i * 16);
        rgba[i * 4 + 3] = 255;
    }
    l8->SetLevelData(0, rgba.data(), 4, 4, 1, 0, HALFMT_R8G8B8A8);
    std::vector<uint8_t> bytes = stored(l8);
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(bytes[i], i * 16) << i;
    }
    release(l8);
}

TEST_F(TextureTest, WrongLevelsSizesAndSlicesAreRefused) {
    TTexture_D3D11* t = make(HALTEXTURE_2D, 0, 256, 256, 1, HALFMT_R8G8B8A8);
    // Large enough for the 64x64 call as well, so the refusal below is about the size given and
    // not about a short buffer.
    std::vector<uint8_t> data(64 * 64 * 4);
    t->SetLevelData(3, data.data(), 32, 32, 1, 0, HALFMT_UNKNOWN);
    // Level 3 of 256x256 is 32x32, which the call above uploads; 64x64 is the size of level 2.
    EXPECT_ANY_THROW(t->SetLevelData(3, data.data(), 64, 64, 1, 0, HALFMT_UNKNOWN));
    EXPECT_NE(fatal().find("bad tex mip size"), std::string::npos);
    // A 256x256 chain has nine levels, 0 to 8, so 9 is the first one past the end.
    EXPECT_ANY_THROW(t->SetLevelData(9, data.data(), 1, 1, 1, 0, HALFMT_UNKNOWN));
    EXPECT_NE(fatal().find("level 9"), std::string::npos);
    TTexture_D3D11* cube = make(HALTEXTURE_CUBE, 1, 4, 4, 6, HALFMT_R8G8B8A8);
    // The faces are numbered 0 to 5, so 6 is one past the last.
    EXPECT_ANY_THROW(cube->SetLevelData(0, data.data(), 4, 4, 1, 6, HALFMT_UNKNOWN));
    TTexture_D3D11* array = make(HALTEXTURE_ARRAY, 1, 4, 4, 2, HALFMT_R8G8B8A8);
    // For an array of two, slice 2 would equal the count, which is the value that stands for all
    // slices; 3 is the first value with no meaning at all.
    EXPECT_ANY_THROW(array->SetLevelData(0, data.data(), 4, 4, 1, 3, HALFMT_UNKNOWN));
    release(t);
    release(cube);
    release(array);
}

// A cube's mips are made once all six faces of the level have been uploaded, not after each face.
// Even grey makes the result exact, since averaging equal pixels gives 200 again at each level.
TEST_F(TextureTest, AutomaticMipsFollowACompleteLevel) {
    TTexture_D3D11* cube = make(HALTEXTURE_CUBE, 0, 4, 4, 6, HALFMT_R8G8B8A8, HALUSAGE_AUTOGENMIPMAP);
    ASSERT_EQ(cube->levels, 3u);
    std::vector<uint8_t> grey(4 * 4 * 4, 200);
    for (uint32_t face = 0; face < 5; ++face) {
        cube->SetLevelData(0, grey.data(), 4, 4, 1, face, HALFMT_UNKNOWN);
    }
    // The expected zeros also rely on levels that were never uploaded reading back as 0.
    EXPECT_EQ(stored(cube, 2, 0), std::vector<uint8_t>(4, 0)) << "no mips before the last face";
    cube->SetLevelData(0, grey.data(), 4, 4, 1, 5, HALFMT_UNKNOWN);
    EXPECT_EQ(stored(cube, 2, 0), std::vector<uint8_t>(4, 200));
    // The last face gets its mips from the same call: 16 bytes are the 2x2 pixels of level 1.
    EXPECT_EQ(stored(cube, 1, 5), std::vector<uint8_t>(16, 200));
    release(cube);
}

TEST_F(TextureTest, GenerateMipsFiltersFromTheSourceLevel) {
    // The chain of a 4x4 texture has levels 0, 1 and 2, so level 1 has exactly one smaller level
    // to fill.
    TTexture_D3D11* t = make(HALTEXTURE_2D, 0, 4, 4, 1, HALFMT_R8G8B8A8);
    std::vector<uint8_t> level1 = {0, 0, 0, 0, 100, 100, 100, 100, 200, 200, 200, 200, 40, 40, 40, 40};
    t->SetLevelData(1, level1.data(), 2, 2, 1, 0, HALFMT_UNKNOWN);
    // The first argument is the level to filter from. Level 0 was never uploaded, so a result of
    // 85 in level 2 can only come from level 1.
    EXPECT_TRUE(t->GenerateMips(1, 0));
    std::vector<uint8_t> last = stored(t, 2);
    for (uint8_t b : last) {
        // The tolerance of one leaves room for rounding in the filter.
        EXPECT_NEAR(b, 85, 1);  // (0 + 100 + 200 + 40) / 4
    }
    // A source level past the end is answered with false and does not throw.
    EXPECT_FALSE(t->GenerateMips(3, 0));
    release(t);
}

TEST_F(TextureTest, GetDataCopyGivesTheLevelBlueFirstAndPacksVolumeRows) {
    TTexture_D3D11* t = make(HALTEXTURE_2D, 0, 8, 4, 1, HALFMT_R8G8B8A8);
    t->SetLevelData(0, pattern(8, 4, 1, 4).data(), 8, 4, 1, 0, HALFMT_UNKNOWN);
    t->SetLevelData(1, pattern(4, 2, 1, 4, 1).data(), 4, 2, 1, 0, HALFMT_UNKNOWN);
    std::vector<uint8_t> out(8 * 4 * 4);
    t->GetDataCopy(0, out.data());
    EXPECT_EQ(out, blueFirst(pattern(8, 4, 1, 4)));
    // Four bytes more than the level needs, filled with 0xEE, show whether the copy runs past its
    // end.
    std::vector<uint8_t> level1(4 * 2 * 4 + 4, 0xEE);
    t->GetDataCopy(1, level1.data());
    EXPECT_EQ(std::vector<uint8_t>(level1.begin(), level1.end() - 4), blueFirst(pattern(4, 2, 1, 4, 1)));
    EXPECT_EQ(level1.back(), 0xEE) << "nothing written past the level";

    // A volume of rows narrower than any device row alignment: slices come out packed.
    TTexture_D3D11* volume = make(HALTEXTURE_3D, 1, 3, 2, 5, HALFMT_R8G8B8A8);
    volume->SetLevelData(0, pattern(3, 2, 5, 4).data(), 3, 2, 5, 0, HALFMT_UNKNOWN);
    std::vector<uint8_t> packed(3 * 2 * 5 * 4 + 4, 0xEE);
    volume->GetDataCopy(0, packed.data());
    EXPECT_EQ(std::vector<uint8_t>(packed.begin(), packed.end() - 4), blueFirst(pattern(3, 2, 5, 4)));
    EXPECT_EQ(packed.back(), 0xEE);

    // A half-float target is converted to 8-bit pixels.
    TTexture_D3D11* hdr = make(HALTEXTURE_2D, 1, 2, 2, 1, HALFMT_A16B16G16R16F, HALUSAGE_RENDERTARGET);
    {
        // The lock lasts only for this block, so it is given up before GetDataCopy is called.
        auto hold = d3d11context.deviceLock();
        d3d11context.immediate().clearTarget(*hdr->targetViews[0], {1.0f, 0.5f, 0.0f, 2.0f});
    }
    std::vector<uint8_t> pixels(16);
    hdr->GetDataCopy(0, pixels.data());
    // The order is blue, green, red, alpha: blue 0.0 gives 0, green 0.5 gives 127.5 and rounds to
    // 128, red 1.0 gives 255, and alpha 2.0 is clamped to 255.
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{0, 128, 255, 255}));

    LogCapture log(1);
    // The texture has one level, so level 5 does not exist. The call logs this and returns; a
    // throw would fail the test.
    hdr->GetDataCopy(5, pixels.data());
    EXPECT_TRUE(log.contains("TTexture_D3D11::GetDataCopy: Invalid MipLevel"));
    for (TTexture_D3D11* x : {t, volume, hdr}) {
        release(x);
    }
}

// Runs the same small lock through each mix of usage and flags, checking what the mapped memory
// holds and whether writes to it reach the texture after Unlock.
TEST_F(TextureTest, LocksReadWriteAndWriteBack) {
    struct Case {
        const char* what;
        uint32_t usage;
        uint32_t flags;
        bool fills;       ///< the locked memory holds the texture's pixels
        bool writesBack;  ///< what is written reaches the texture
    };
    // Where fills is false, the test does not look at the mapped pixels before writing, so nothing
    // may be concluded about their content, even for the dynamic read-write lock.
    const Case cases[] = {
        {"read-only", 0, HALLOCK_READONLY, true, false},
        {"write-only", 0, HALLOCK_WRITEONLY, false, true},
        {"read-write", 0, HALLOCK_READWRITE, true, true},
        {"discarding", 0, 0, false, true},
        {"dynamic write", HALUSAGE_DYNAMIC, HALLOCK_WRITEONLY, false, true},
        {"dynamic read-write", HALUSAGE_DYNAMIC, HALLOCK_READWRITE, false, true},
        {"staging read-write", HALUSAGE_STAGING, HALLOCK_READWRITE, true, true},
    };
    const std::vector<uint8_t> original = pattern(8, 8, 1, 4);
    for (const Case& c : cases) {
        TTexture_D3D11* t = make(HALTEXTURE_2D, 1, 8, 8, 1, HALFMT_R8G8B8A8, c.usage, c.what);
        t->SetLevelData(0, original.data(), 8, 8, 1, 0, HALFMT_UNKNOWN);
        uint32_t pitch = 0;
        // The rectangle starts at (2, 1), is 3 wide and 2 high, and so covers columns 2 to 4 of
        // rows 1 and 2.
        auto* p = static_cast<uint8_t*>(t->Lock(2, 1, 3, 2, c.flags, &pitch));
        ASSERT_NE(p, nullptr) << c.what;
        // The pitch is that of a full row of the texture, 8 pixels of 4 bytes, and may be larger,
        // so rows have to be stepped by pitch and not by 32.
        ASSERT_GE(pitch, 32u) << c.what;
        uint8_t* pixel = p + pitch * 1 + 2 * 4;  // the rectangle lies at (2, 1) of the mapping
        if (c.fills) {
            EXPECT_EQ(pixel[0], original[(1 * 8 + 2) * 4]) << c.what;
        }
        // Memory from a read-only lock must not be written to, so that case goes straight to
        // Unlock.
        if (c.flags != HALLOCK_READONLY) {
            for (uint32_t y = 0; y < 2; ++y) {
                // Writes 12 bytes in each of the two rows, staying inside the locked rectangle.
                std::memset(p + pitch * (1 + y) + 2 * 4, 0x5A, 3 * 4);
            }
        }
        t->Unlock();
        std::vector<uint8_t> after = stored(t);
        // Pixel (4, 2) is the last corner of the rectangle, so a write-back that is one column or
        // row short is noticed.
        EXPECT_EQ(after[(2 * 8 + 4) * 4], c.writesBack ? 0x5A : original[(2 * 8 + 4) * 4]) << c.what;
        // Dynamic textures are left out: the test makes no promise that pixels outside the
        // rectangle survive a lock of one.
        if (c.usage != HALUSAGE_DYNAMIC) {
            EXPECT_EQ(after[(0 * 8 + 0) * 4], original[0]) << c.what << ": outside the rectangle";
        }
        release(t);
    }
}

// Refusals come in two forms: a texture type that cannot be locked gives a null pointer, while a
// bad rectangle or a second lock throws. Only one texture may be locked at a time, whichever
// texture it is.
TEST_F(TextureTest, LockRefusals) {
    TTexture_D3D11* t = make(HALTEXTURE_2D, 1, 8, 8, 1, HALFMT_R8G8B8A8);
    TTexture_D3D11* other = make(HALTEXTURE_2D, 1, 8, 8, 1, HALFMT_R8G8B8A8, 0, "tst_lock_other");
    TTexture_D3D11* cube = make(HALTEXTURE_CUBE, 1, 8, 8, 6, HALFMT_R8G8B8A8);
    EXPECT_EQ(cube->Lock(0, 0, 8, 8, HALLOCK_READONLY, nullptr), nullptr);
    // Columns 4 to 8 are asked for, and 4 + 5 = 9 is past the width of 8.
    EXPECT_ANY_THROW(t->Lock(4, 4, 5, 1, HALLOCK_READONLY, nullptr));
    EXPECT_NE(fatal().find("outside 8x8"), std::string::npos);
    // An empty rectangle is refused as well, even though it lies inside the texture.
    EXPECT_ANY_THROW(t->Lock(0, 0, 0, 1, HALLOCK_READONLY, nullptr));
    ASSERT_NE(t->Lock(0, 0, 8, 8, HALLOCK_READONLY, nullptr), nullptr);
    EXPECT_ANY_THROW(other->Lock(0, 0, 8, 8, HALLOCK_READONLY, nullptr));
    EXPECT_NE(fatal().find("multiple TTexture_D3D11::Lock not supported"), std::string::npos);
    t->Unlock();
    // The refused attempt leaves nothing behind: once the first texture is unlocked, the other one
    // locks normally.
    ASSERT_NE(other->Lock(0, 0, 8, 8, HALLOCK_READONLY, nullptr), nullptr);
    other->Unlock();
    // Unlocking a texture of the same size that is not locked leaves the lock of the other alone: the first
    // one's pixels do not reach it, and the first one's own unlock still writes them back.
    const std::vector<uint8_t> before = pattern(8, 8, 1, 4);
    other->SetLevelData(0, before.data(), 8, 8, 1, 0, HALFMT_UNKNOWN);
    auto* p = static_cast<uint8_t*>(t->Lock(0, 0, 8, 8, HALLOCK_WRITEONLY, nullptr));
    ASSERT_NE(p, nullptr);
    // Marks the first pixel, so that the pending write can be traced to whichever texture it lands
    // in.
    std::memset(p, 0x5A, 4);
    {
        LogCapture log(2);
        // This unlock has no lock of its own to end, so it must only log a warning; ending the
        // pending lock here would lose the write made above.
        other->Unlock();
        EXPECT_TRUE(log.contains("TTexture_D3D11::Unlock: 'tst_lock_other' is not locked")) << log.lines().size();
    }
    EXPECT_EQ(stored(other), before);
    t->Unlock();
    EXPECT_EQ(stored(t)[0], 0x5A);
    for (TTexture_D3D11* x : {t, other, cube}) {
        release(x);
    }
}

// A texture released while it is locked ends its lock: the next texture locks, through the staging slot and
// in place alike, and the released one's pixels reach no other texture.
TEST_F(TextureTest, ATextureReleasedWhileLockedEndsItsLock) {
    struct Case {
        const char* what;
        uint32_t usage;
    };
    const std::vector<uint8_t> before = pattern(8, 8, 1, 4);
    for (const Case& c : {Case{"through the staging slot", 0}, Case{"in place", HALUSAGE_DYNAMIC}}) {
        TTexture_D3D11* t = make(HALTEXTURE_2D, 1, 8, 8, 1, HALFMT_R8G8B8A8, c.usage, "tst_lock_gone");
        TTexture_D3D11* other = make(HALTEXTURE_2D, 1, 8, 8, 1, HALFMT_R8G8B8A8, 0, "tst_lock_next");
        other->SetLevelData(0, before.data(), 8, 8, 1, 0, HALFMT_UNKNOWN);
        auto* p = static_cast<uint8_t*>(t->Lock(0, 0, 8, 8, HALLOCK_WRITEONLY, nullptr));
        ASSERT_NE(p, nullptr) << c.what;
        // The mark would show up in the other texture if the pending write were carried over to
        // it.
        std::memset(p, 0x5A, 4);
        {
            LogCapture log(2);
            // Releasing without Unlock is allowed but is logged with the texture's name.
            release(t);
            EXPECT_TRUE(log.contains("'tst_lock_gone' is released while locked")) << c.what;
        }
        void* next = nullptr;
        // A lock left over from the released texture would make this throw, as a second lock does
        // in LockRefusals.
        EXPECT_NO_THROW(next = other->Lock(0, 0, 8, 8, HALLOCK_READONLY, nullptr)) << c.what;
        EXPECT_NE(next, nullptr) << c.what;
        other->Unlock();
        EXPECT_EQ(stored(other), before) << c.what;
        release(other);
    }
}

// Locking a volume maps all its slices at once, one after another, although the rectangle names
// only width and height.
TEST_F(TextureTest, VolumeLockSeesEverySlice) {
    TTexture_D3D11* v = make(HALTEXTURE_3D, 1, 4, 4, 3, HALFMT_R8G8B8A8);
    v->SetLevelData(0, pattern(4, 4, 3, 4).data(), 4, 4, 3, 0, HALFMT_UNKNOWN);
    uint32_t pitch = 0;
    auto* p = static_cast<uint8_t*>(v->Lock(0, 0, 4, 4, HALLOCK_READWRITE, &pitch));
    ASSERT_NE(p, nullptr);
    // Slices follow each other at pitch times the four rows. Using 4 * 4 * 4 bytes would be wrong
    // whenever the pitch is larger than 16.
    size_t slicePitch = size_t(pitch) * 4;
    // Two slices, one row and one pixel of 4 bytes in: the first channel of pixel (1, 1) in slice
    // 2.
    EXPECT_EQ(p[slicePitch * 2 + pitch + 4], patternByte(1, 1, 2, 0));
    p[slicePitch * 2] = 1;
    v->Unlock();
    std::vector<uint8_t> after = stored(v);
    // The read-back is packed, at 64 bytes a slice, so slice 2 starts at byte 128 whatever the
    // pitch of the lock was.
    EXPECT_EQ(after[2 * 64], 1);
    release(v);
}

// Adds a folder for the tests that go through files; gtest builds a new fixture object for each
// test, so no test shares this member with another.
class TextureSliceTest : public TextureTest {
protected:
    dornel::test::TempFolder m_folder;
};

TEST_F(TextureSliceTest, SliceFromFileIsConvertedAndItsMissingLevelsMade) {
    assetgen::RgbaImage grey{8, 8, std::vector<uint8_t>(8 * 8 * 4, 0)};
    for (size_t i = 0; i < grey.rgba.size(); ++i) {
        // Equal colour channels keep 120 whichever one ends up in the one-byte pixel, and through
        // mip filtering too, so the expected values below are exact.
        grey.rgba[i] = i % 4 == 3 ? 255 : 120;
    }
    assetgen::DdsLayout layout{assetgen::DdsFormat::BGRA32, 8, 8};
    m_folder.write("slice.dds", assetgen::writeDds(layout, [&](int, int) {
        return assetgen::packDdsPixels(grey, layout.format);
    }));
    std::string path = m_folder.file("slice.dds");

    TTexture_D3D11* array = make(HALTEXTURE_ARRAY, 0, 8, 8, 3, HALFMT_L8);
    ASSERT_EQ(array->levels, 4u);
    // A return of 0 means success. The file's pixels go to slice 1 alone, and slice 0 is checked
    // below to be still 0.
    EXPECT_EQ(array->LoadSliceFromFile(path.c_str(), 1), 0u);
    EXPECT_EQ(stored(array, 0, 1), std::vector<uint8_t>(64, 120)) << "converted to one byte a pixel";
    EXPECT_EQ(stored(array, 3, 1), std::vector<uint8_t>(1, 120)) << "a level the file lacks is made";
    EXPECT_EQ(stored(array, 0, 0), std::vector<uint8_t>(64, 0));
    // A slice number of 0xFFFFFFFF loads the file into every slice; slices 0 and 2, untouched so
    // far, now hold it.
    EXPECT_EQ(array->LoadSliceFromFile(path.c_str(), 0xFFFFFFFFu), 0u);
    EXPECT_EQ(stored(array, 2, 0), std::vector<uint8_t>(4, 120));
    EXPECT_EQ(stored(array, 0, 2), std::vector<uint8_t>(64, 120));
    // A slice out of range throws, whereas an unreadable file is reported below through the return
    // value 1.
    EXPECT_ANY_THROW(array->LoadSliceFromFile(path.c_str(), 3));

    m_folder.write("bad.dds", "DDS nothing here");
    std::string bad = m_folder.file("bad.dds");
    LogCapture log(1);
    EXPECT_EQ(array->LoadSliceFromFile(bad.c_str(), 0), 1u);
    release(array);
}

// Both save calls must write the same bytes, and a failed save returns false without throwing.
TEST_F(TextureSliceTest, SaveWritesEveryLevelAndReportsFailure) {
    TTexture_D3D11* t = make(HALTEXTURE_2D, 0, 4, 4, 1, HALFMT_R8G8B8A8);
    t->SetLevelData(0, pattern(4, 4, 1, 4).data(), 4, 4, 1, 0, HALFMT_UNKNOWN);
    t->SetLevelData(1, pattern(2, 2, 1, 4, 1).data(), 2, 2, 1, 0, HALFMT_UNKNOWN);
    std::string path = m_folder.file("saved.dds");
    ASSERT_TRUE(t->SaveToFileA(path.c_str()));
    std::string bytes = m_folder.read("saved.dds");
    gpu::DdsImage image = gpu::readDds(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(image.width, 4u);
    EXPECT_EQ(image.levels, 3u);
    // The file keeps the texture's own channel order, unlike GetDataCopy, which puts blue first.
    // Entry 1 is level 1, as the texture has a single slice.
    EXPECT_EQ(image.subresources[1], pattern(2, 2, 1, 4, 1));
    std::u16string wide = u"saved-\u00e9.dds";
    std::string widePath = (m_folder.path() / "saved-\xc3\xa9.dds").string();
    // Copying byte by byte into UTF-16 is correct for ASCII only. The file name, whose accented
    // letter takes two bytes in UTF-8, is therefore cut off here and added again from the UTF-16
    // literal.
    std::u16string widePathU16(widePath.begin(), widePath.end() - std::string("saved-\xc3\xa9.dds").size());
    widePathU16 += wide;
    EXPECT_TRUE(t->SaveToFileW(widePathU16.c_str()));
    EXPECT_EQ(m_folder.read("saved-\xc3\xa9.dds"), bytes);

    LogCapture log(1);
    std::string nowhere = m_folder.file("missing/folder/x.dds");
    EXPECT_FALSE(t->SaveToFileA(nowhere.c_str()));
    EXPECT_TRUE(log.contains("No such file or directory"));
    release(t);
}

TEST_F(TextureTest, ResolveCopiesTheTopBundlesColourTarget) {
    // Clears to opaque green, so the checks on bytes 0 and 1 below also tell red from green.
    d3d11context.clear(true, 0.0f, 1.0f, 0.0f, 1.0f, false, 0, false);
    I_RenderBundle* top = d3d11context.getCurrentRenderBundle();
    // The texture is given the size of the bundle it is resolved from.
    TTexture_D3D11* t = make(HALTEXTURE_2D, 1, top->width, top->height, 1, HALFMT_R8G8B8A8);
    uint32_t before = t->contentCounter;
    t->ResolveRenderTarget();
    std::vector<uint8_t> bytes = stored(t);
    EXPECT_EQ(bytes[1], 255);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_NE(t->contentCounter, before);
    release(t);
}

}  // namespace
}  // namespace corelib::testing

namespace corelib::testing {
namespace {

// Creation, upload and deletion all run on several threads at once, while the read-back happens on
// the test's thread between the two phases.
TEST_F(TextureTest, TexturesAreMadeAndFilledFromOtherThreads) {
    constexpr int kThreads = 3;
    constexpr int kEach = 6;
    // Sized before the threads start and never resized. Each thread writes only its own entries,
    // thread 1 for example 6 to 11, so the vector needs no lock.
    std::vector<TTexture_D3D11*> made(kThreads * kEach, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Each texture gets its own seed, from 0 to 17, so pixels that end up in the wrong
                // texture are noticed.
                uint32_t seed = static_cast<uint32_t>(t * kEach + i);
                I_Texture* base = TexMan->CreateTextureWithData(pattern(8, 8, 1, 4, seed).data(), HALFMT_R8G8B8A8, 0,
                                                                m_sampler, 8, 8, 1, "threaded", 0);
                made[seed] = static_cast<TTexture_D3D11*>(base);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // All 18 textures share one name and are still counted separately. The joins above must come
    // first, or the count could be read too early.
    EXPECT_EQ(TexMan->getNumTextures(), static_cast<uint32_t>(kThreads * kEach));
    for (uint32_t seed = 0; seed < made.size(); ++seed) {
        ASSERT_NE(made[seed], nullptr);
        EXPECT_EQ(stored(made[seed]), pattern(8, 8, 1, 4, seed)) << seed;
        EXPECT_EQ(made[seed]->levels, 4u);
    }
    std::vector<std::thread> releasers;
    for (int t = 0; t < kThreads; ++t) {
        releasers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                I_Texture* base = made[t * kEach + i];
                // The call gets the address of a local copy, so the pointers in the vector stay as
                // they were and must not be used after this.
                TexMan->DeleteTexture(&base);
            }
        });
    }
    for (std::thread& thread : releasers) {
        thread.join();
    }
    EXPECT_EQ(TexMan->getNumTextures(), 0u);
}

}  // namespace
}  // namespace corelib::testing
