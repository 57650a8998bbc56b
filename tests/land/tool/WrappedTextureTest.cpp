// The editor's texture: a file's pixels kept bottom row first, a one-level texture for a rectangle and a
// mipmapped one for a square of powers of two (each with the manager's warning), and nothing before a load.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../LandDevice.h"
#include "HAL/d3d11/Texture.h"
#include "land/detail/TArray2D.h"
#include "land/tool/WrappedTexture.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "writers/ImageWriters.h"

namespace landtest {
namespace {

using land::WrappedTexture;

// Writes pictures as BMP files into a temporary folder, loads them through WrappedTexture, and
// checks the pixels it keeps, the texture it makes and what is left after a failed load. The
// helper uses one file name for all pictures, so a picture has to be loaded before the next one is
// written. The last test checks the row flip of TArray2D by itself and needs no device.
class WrappedTextureTest : public LandDevice {
protected:
    std::string writePicture(const assetgen::RgbaImage& picture) {
        m_folder.write("p.bmp", assetgen::writeBmp(picture));
        return m_folder.file("p.bmp");
    }
    dornel::test::TempFolder m_folder;
};

TEST_F(WrappedTextureTest, KeepsThePixelsBottomRowFirst) {
    const assetgen::RgbaImage picture = assetgen::patternImage(12, 5, 3);
    WrappedTexture t;
    EXPECT_EQ(t.Width(), 0);
    EXPECT_EQ(t.TextureSize(), 0);
    t.CreateFromFile(writePicture(picture).c_str());
    ASSERT_NE(t.GetTexPtr(), nullptr);
    EXPECT_EQ(t.Width(), 12);
    EXPECT_EQ(t.Height(), 5);
    EXPECT_EQ(t.TextureSize(), 12 * 5 * 4);
    // TextureSize is in bytes, 240 here, and CopyData takes no length, so the caller's buffer has
    // to be at least this large.
    std::vector<uint8_t> copy(size_t(t.TextureSize()));
    t.CopyData(copy.data());
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 12; ++x) {
            // File row y is kept as row 4 - y: the pixel at x = 2, y = 1 is found at (3 * 12 + 2)
            // * 4 = byte 152.
            const uint8_t* kept = &copy[size_t(((4 - y) * 12 + x) * 4)];
            const uint8_t* file = picture.at(x, y);
            // The file has no alpha: the colour comes through, red first.
            ASSERT_EQ(std::vector<uint8_t>(kept, kept + 3), std::vector<uint8_t>(file, file + 3)) << x << "," << y;
        }
    }
    t.Destroy();
    EXPECT_EQ(t.GetTexPtr(), nullptr);
    EXPECT_EQ(t.Width(), 0) << "no texture, no size";
    t.CopyData(copy.data());  // nothing to copy: no fault
}

TEST_F(WrappedTextureTest, RectanglesGetOneLevelAndSquaresTheirChain) {
    struct Case {
        int w, h;
        const char* warning;
        uint32_t levels;
    };
    // A full chain for 256 halves down to 1, which makes 9 levels: 256, 128, 64, 32, 16, 8, 4, 2,
    // 1.
    const Case cases[] = {{300, 200, "HAL: Texture: autogenmipmap disabled for rect", 1u},
                          {256, 256, "HAL: Texture: levelCount should be 0 (found 1) for autogenmipmap", 9u}};
    for (const Case& c : cases) {
        // Each case has a capture of its own, so the warning of one cannot satisfy the other.
        dornel::test::LogCapture log;
        WrappedTexture t;
        t.CreateFromFile(writePicture(assetgen::patternImage(c.w, c.h)).c_str());
        EXPECT_TRUE(log.contains(c.warning)) << c.w << "x" << c.h;
        ASSERT_NE(t.GetTexPtr(), nullptr);
        EXPECT_EQ(t.GetTexPtr()->levels, c.levels) << c.w << "x" << c.h;
        EXPECT_EQ(t.GetTexPtr()->format, uint32_t(corelib::HALFMT_DXT5));
        EXPECT_EQ(t.GetTexPtr()->GetWidth(), uint32_t(c.w));
    }
}

TEST_F(WrappedTextureTest, AMissingFileThrowsAndTheOldTextureIsGone) {
    WrappedTexture t;
    t.CreateFromFile(writePicture(assetgen::patternImage(8, 8)).c_str());
    ASSERT_NE(t.GetTexPtr(), nullptr);
    const uint32_t before = corelib::TexMan->getNumTextures();
    EXPECT_ANY_THROW(t.CreateFromFile(m_folder.file("none.bmp").c_str()));
    EXPECT_EQ(t.GetTexPtr(), nullptr);
    // One texture fewer than before: the old one is really released, and the failed load leaves
    // none of its own behind.
    EXPECT_EQ(corelib::TexMan->getNumTextures(), before - 1);
}

TEST(TArray2DTest, FlipVerticalSwapsRowsAndKeepsAMiddleRow) {
    // One row has nothing to swap, four rows swap in pairs, and five leave row 2 where it is.
    for (int h : {1, 4, 5}) {
        land::TArray2D<uint32_t> a(3, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < 3; ++x) {
                // With x below 3 the value 10 * y + x is different for each cell. After the flip
                // of five rows, cell (1, 0) must read 41.
                a.at(x, y) = uint32_t(10 * y + x);
            }
        }
        a.FlipVertical();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < 3; ++x) {
                EXPECT_EQ(a.at(x, y), uint32_t(10 * (h - 1 - y) + x)) << h;
            }
        }
    }
    land::TArray2D<uint32_t> a;
    EXPECT_ANY_THROW(a.Create(0, 3));
}

}  // namespace
}  // namespace landtest
