// The colour fade and the conversion of image files into DXT1 DDS files, checked with ImageMagick.

#include "ImageTestSupport.h"
#include "image/BmpUtils.h"

#include <gtest/gtest.h>

#include <filesystem>

using dornel::test::shellQuote;

namespace {

// Checks the colour fade against a table and the conversion to DXT1 by a round trip. In the fade,
// t is held to 0..1 and turned into a whole fraction of 255, so 0.5 works as 127 and the target is
// not quite reached even at 1. For the conversion, one small picture is saved in four formats,
// each is converted, and ImageMagick decodes the result. The converter asks a global hook whether
// the texture manager exists, so the fixture installs one that says yes.
TEST(LerpRGBA, StepsByTheIntegerFraction) {
    struct Case {
        float t;
        uint8_t from, to, want;
    } cases[] = {
        {0.5f, 0, 255, 126},   // (255 * 127) >> 8
        {1.0f, 0, 255, 254},   // stops one short
        {2.0f, 10, 20, 19},
        {-1.0f, 10, 200, 10},
        {0.5f, 255, 0, 128},   // a fall rounds toward minus infinity: -126.5 -> -127
        {0.25f, 100, 100, 100},
    };
    for (const Case& c : cases) {
        uint8_t colour[4] = {c.from, c.from, c.from, c.from};
        uint8_t target[4] = {c.to, c.to, c.to, c.to};
        // The first argument is both the start colour and the result. Checking bytes 0 and 3 shows
        // that alpha fades like the colours.
        corelib::LerpRGBA(colour, target, c.t);
        EXPECT_EQ(colour[0], c.want) << c.t << " " << int(c.from) << " -> " << int(c.to);
        EXPECT_EQ(colour[3], c.want);
    }
}

class BmpToDdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = corelib::g_textureManagerExists;
        corelib::g_textureManagerExists = [] { return true; };
    }
    // The hook is global and outlives the test, so it is put back here even when a test has set it
    // to null.
    void TearDown() override { corelib::g_textureManagerExists = m_saved; }
    dornel::test::TempFolder m_folder;
    bool (*m_saved)() = nullptr;
};

TEST_F(BmpToDdsTest, EveryReaderGivesTheSameColours) {
    // Blocks of one colour each, so DXT1 keeps them nearly exact; red and blue differ everywhere.
    assetgen::RgbaImage image{16, 8, std::vector<uint8_t>(16 * 8 * 4)};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = image.at(x, y);
            // x / 4 and y / 4 stay the same within a 4 x 4 block, the unit DXT1 compresses. Pixel
            // (5, 6) lies in block (1, 1) and gets red 90, green 90, blue 180.
            p[0] = uint8_t(40 + 50 * (x / 4)), p[1] = uint8_t(30 * (y / 4) + 60), p[2] = uint8_t(220 - 40 * (x / 4)), p[3] = 255;
        }
    }
    std::string png = m_folder.file("src.png");
    ASSERT_TRUE(dornel::test::writePng(image, png));
    m_folder.write("src.bmp", assetgen::writeBmp(image));
    m_folder.write("src.tga", assetgen::writeTga(image));
    // Top quality and full colour resolution keep the JPEG loss small enough for the tolerance
    // below.
    ASSERT_TRUE(dornel::test::run("convert " + shellQuote(png) + " -alpha off -quality 100 -sampling-factor 1x1 jpg:" +
                                  shellQuote(m_folder.file("src.jpg"))));
    ASSERT_TRUE(dornel::test::run("convert " + shellQuote(png) + " -define dds:compression=dxt1 -define dds:mipmaps=0 " +
                                  shellQuote(m_folder.file("src.dds"))));
    for (const char* source : {"src.bmp", "src.tga", "src.jpg", "src.dds"}) {
        std::string out = m_folder.file(std::string(source) + ".out.dds");
        // The output path is taken as UTF-16 and the source path as plain bytes. Copying char by
        // char is right only for ASCII paths, which these are.
        std::u16string wide(out.begin(), out.end());
        ASSERT_EQ(jmat_BMPtoDDS(m_folder.file(source).c_str(), wide.c_str()), 1) << source;
        dornel::test::Pixels theirs = dornel::test::magickRgba(out, m_folder.file("d"));
        ASSERT_EQ(theirs.width, 16) << source;
        ASSERT_EQ(theirs.height, 8) << source;
        for (int i = 0; i < 16 * 8; ++i) {
            for (int c = 0; c < 3; ++c) {
                // The 12 steps of tolerance leave room for DXT1's 5-6-5 colours and the JPEG loss.
                // Alpha is not compared.
                ASSERT_NEAR(theirs.bytes[4 * i + c], image.rgba[4 * i + c], 12) << source << " pixel " << i << " channel " << c;
            }
        }
    }
}

TEST_F(BmpToDdsTest, FailuresAnswerZero) {
    std::u16string out = u"/no/such/folder/x.dds";
    m_folder.write("a.bmp", assetgen::writeBmp(assetgen::patternImage(4, 4)));
    // The source is good here, so the 0 comes from the output folder that does not exist.
    EXPECT_EQ(jmat_BMPtoDDS(m_folder.file("a.bmp").c_str(), out.c_str()), 0);
    std::string ok = m_folder.file("b.dds");
    EXPECT_EQ(jmat_BMPtoDDS(m_folder.file("missing.bmp").c_str(), std::u16string(ok.begin(), ok.end()).c_str()), 0);
    EXPECT_EQ(jmat_BMP8PalTo4TGA4("a", "b", "c"), 0);
    // A hook that is not set counts as no device, just like one that answers false.
    corelib::g_textureManagerExists = nullptr;
    EXPECT_EQ(jmat_BMPtoDDS(m_folder.file("a.bmp").c_str(), std::u16string(ok.begin(), ok.end()).c_str()), 0)
        << "nothing is converted before the device exists";
    // Neither the missing source nor the refused conversion, which both name this output, may
    // leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(ok));
}

}  // namespace
