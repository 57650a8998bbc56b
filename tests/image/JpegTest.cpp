// JPEG files through libjpeg: pixels against ImageMagick's decode of the same file, blue first; every
// library error and warning fatal; one read per open.

#include "ImageTestSupport.h"
#include "file/FatalError.h"

#include <gtest/gtest.h>

using dornel::test::fatalLine;
using dornel::test::Pixels;
using dornel::test::readLevel;
using dornel::test::shellQuote;

namespace {

// Each test works in its own temporary folder: jpeg() has ImageMagick write the source picture as
// a PNG and convert that, and the tests read the result through readLevel() or an ImageFile. For
// the failure cases bytes() fetches a good file's content, which is then altered and written back
// under a new name, so the good file stays usable.
class JpegTest : public ::testing::Test {
protected:
    /// A JPEG made by ImageMagick from a picture, with extra convert options.
    std::string jpeg(const assetgen::RgbaImage& image, const std::string& name, const std::string& options = "") {
        std::string png = m_folder.file(name + ".png");
        std::string out = m_folder.file(name);
        // A failed conversion is recorded and the path still returned, because the ASSERT macros
        // cannot stand in a function that returns a value.
        EXPECT_TRUE(dornel::test::writePng(image, png));
        EXPECT_TRUE(dornel::test::run("convert " + shellQuote(png) + " -alpha off " + options + " jpg:" + shellQuote(out)));
        return out;
    }
    std::string bytes(const std::string& path) { return m_folder.read(std::filesystem::path(path).filename().string()); }
    dornel::test::TempFolder m_folder;
};

TEST_F(JpegTest, PixelsAgreeWithImageMagickBlueFirst) {
    // The first element spells out std::tuple so that the list has a type; the bare braces convert
    // to it. 37x21 does not divide into 8x8 blocks, and "-interlace Plane" makes a progressive
    // file.
    for (auto [w, h, options] : {std::tuple{37, 21, ""}, {64, 64, "-quality 95 -sampling-factor 1x1"}, {9, 300, "-interlace Plane"}}) {
        std::string path = jpeg(assetgen::patternImage(w, h, 4), "a.jpg", options);
        corelib::ImageFile file;
        file.Open(path.c_str());
        EXPECT_EQ(file.GetPixelOrder(), corelib::PixelOrder::BlueFirst);
        Pixels ours = readLevel(path);
        Pixels theirs = dornel::test::magickRgba(path, m_folder.file("d"));
        // magickRgba gives no bytes when the decode fails, so this must stop the test before the
        // loop indexes both buffers together.
        ASSERT_EQ(ours.bytes.size(), theirs.bytes.size());
        for (size_t i = 0; i < ours.bytes.size(); i += 4) {
            uint8_t p[4];
            dornel::test::redFirst(&ours.bytes[i], corelib::PixelOrder::BlueFirst, p);
            for (int c = 0; c < 3; ++c) {
                ASSERT_NEAR(p[c], theirs.bytes[i + c], 1) << options << " pixel " << i / 4;
            }
            ASSERT_EQ(p[3], 255);
        }
    }
    // A plain red picture settles the channel order without a second decoder: red has to arrive in
    // byte 2, blue in byte 0.
    assetgen::RgbaImage red{8, 8, {}};
    for (int i = 0; i < 64; ++i) {
        red.rgba.insert(red.rgba.end(), {255, 0, 0, 255});
    }
    Pixels got = readLevel(jpeg(red, "red.jpg", "-quality 100"));
    EXPECT_LE(got.at(3, 3)[0], 1);
    EXPECT_LE(got.at(3, 3)[1], 1);
    EXPECT_GE(got.at(3, 3)[2], 254);
    EXPECT_EQ(got.at(3, 3)[3], 255);
}

TEST_F(JpegTest, RefusalsAndLibraryErrorsAreFatal) {
    assetgen::RgbaImage image = assetgen::patternImage(40, 40, 2);
    std::string good = bytes(jpeg(image, "good.jpg"));
    std::string grey = jpeg(image, "grey.jpg", "-colorspace Gray");
    EXPECT_EQ(fatalLine([&] { readLevel(grey); }), "ERROR: JPG: only 24bit true color images are supported");

    m_folder.write("cut.jpg", good.substr(0, good.size() * 2 / 3));
    EXPECT_EQ(fatalLine([&] { readLevel(m_folder.file("cut.jpg")); }), "ERROR: JPG fatal error: Input file read error");

    // Two stray bytes before the marker after the JFIF segment: only a warning for the library, fatal here.
    size_t next = 4 + (size_t(uint8_t(good[4])) << 8 | uint8_t(good[5]));
    // The segment length is big-endian at bytes 4 and 5 and counts itself but not the marker, so a
    // length of 16 gives next = 20. Neither stray byte is 0xFF, so neither can pass for the start
    // of a marker.
    std::string extra = good.substr(0, next) + "\x12\x34" + good.substr(next);
    m_folder.write("extra.jpg", extra);
    std::string line = fatalLine([&] { readLevel(m_folder.file("extra.jpg")); });
    // rfind from position 0 tests for a prefix; the marker number that follows depends on the
    // encoder.
    EXPECT_EQ(line.rfind("ERROR: JPG fatal error: Corrupt JPEG data: 2 extraneous bytes before marker 0x", 0), 0u) << line;

    // A first marker other than the JFIF one goes to the TGA reader, which refuses it.
    std::string exif = good;
    exif[3] = char(0xE1);
    m_folder.write("exif.jpg", exif);
    line = fatalLine([&] { readLevel(m_folder.file("exif.jpg")); });
    EXPECT_EQ(line.rfind("ERROR: TGA: ", 0), 0u) << line;

    // The image is delivered once for each open.
    corelib::ImageFile file;
    file.Open(m_folder.file("good.jpg").c_str());
    std::vector<uint8_t> buffer(40 * 40 * 4);
    // 40 x 40 x 4 is 6400 bytes, so 6399 is the largest size that must be refused.
    EXPECT_EQ(fatalLine([&] { file.ReadStrip(buffer.data(), int(buffer.size()) - 1, 0, 0); }), "ERROR: JPG: User buffer is too small");
    file.Open(m_folder.file("good.jpg").c_str());
    // Refusing surface 1 does not use up the image: the next read succeeds without another Open.
    EXPECT_EQ(fatalLine([&] { file.ReadStrip(buffer.data(), int(buffer.size()), 0, 1); }), "ERROR: JPG: wrong mip/surf");
    file.ReadStrip(buffer.data(), int(buffer.size()), 0, 0);
    EXPECT_EQ(fatalLine([&] { file.ReadStrip(buffer.data(), int(buffer.size()), 0, 0); }), "INTERNAL ERROR: JPG: strip read out of order");
    EXPECT_EQ(fatalLine([&] { file.GetNativeStoreSize(0); }), "ERROR: JPG: GetNativeSS not supported");
}

}  // namespace
