// BMP and TGA files: every accepted layout against a closed-form picture, files that ImageMagick wrote,
// and the refusals.

#include "ImageTestSupport.h"
#include "file/FatalError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using assetgen::BmpOptions;
using assetgen::RgbaImage;
using assetgen::TgaOptions;
using dornel::test::fatalLine;
using dornel::test::Pixels;
using dornel::test::readLevel;

namespace {

// Writes small pictures in the BMP and TGA layouts, reads them back through readLevel and compares
// them with colours worked out from the source picture by formula, not by a second decoder. The
// formula follows a TgaOptions, so the BMP tests describe their result in one as well. Channels of
// few bits are widened to the nearest of 255 steps: 16 of 31 is 131.6 and gives 132. Other tests
// compare with ImageMagick's decoding, spell out run-length packets byte by byte, and match the
// exact error line of damaged files.
uint8_t nearest(unsigned v, unsigned max) { return uint8_t(std::lround(v * 255.0 / max)); }

/// What a reader must deliver for a pixel written in a TGA or BMP layout (red first).
std::array<uint8_t, 4> expectedPixel(const uint8_t* p, const TgaOptions& o) {
    // The palette is looked at before grey and depth, because a colour-mapped picture also has a
    // depth of 8 and would otherwise come out as its raw bytes.
    if (!o.palette.empty()) {
        int bytes = o.paletteEntryBits / 8;
        // Pixel values count from the first entry of the map: with firstEntry 250, the value 252
        // means the third stored entry.
        int index = p[0] - o.firstEntry;
        const uint8_t* e = o.palette.data() + index * bytes;
        // Entries are stored blue first, so the order is turned round. The fourth byte of a 32-bit
        // entry is not used: the result is opaque.
        return {e[2], e[1], e[0], 255};
    }
    if (o.grey) {
        return {p[0], p[0], p[0], p[0]};
    }
    switch (o.depth) {
        // Each channel keeps its top five bits: 200 becomes 25, and 25 * 255 / 31 = 205.6 is
        // delivered as 206.
        case 15: return {nearest(p[0] >> 3, 31), nearest(p[1] >> 3, 31), nearest(p[2] >> 3, 31), 255};
        case 16:
            if (o.alphaBits == 0) {
                // Without alpha the spare bit goes to green, which then has 64 steps: 200 becomes
                // 50 and is delivered as 202, while red and blue give 206.
                return {nearest(p[0] >> 3, 31), nearest(p[1] >> 2, 63), nearest(p[2] >> 3, 31), 255};
            }
            if (o.alphaBits == 1) {
                return {nearest(p[0] >> 3, 31), nearest(p[1] >> 3, 31), nearest(p[2] >> 3, 31),
                        uint8_t(p[3] >= 128 ? 255 : 0)};
            }
            // Multiplying by 17 maps 0..15 onto 0..255 exactly, so no rounding is involved: 200
            // becomes 12 and then 204.
            return {uint8_t((p[0] >> 4) * 17), uint8_t((p[1] >> 4) * 17), uint8_t((p[2] >> 4) * 17),
                    uint8_t((p[3] >> 4) * 17)};
        case 24: return {p[0], p[1], p[2], 255};
        // 32-bit pixels come here whatever alphaBits says, so the fourth byte is expected even
        // when the header declares no alpha.
        default: return {p[0], p[1], p[2], p[3]};
    }
}

// An ASSERT in this helper leaves only the helper, so the calling test goes on with its next case.
// The sizes come first because reading pixels of a picture with other sizes would be meaningless.
void expectImage(const Pixels& got, const RgbaImage& image, const TgaOptions& o, const std::string& what) {
    ASSERT_EQ(got.width, image.width) << what;
    ASSERT_EQ(got.height, image.height) << what;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            auto want = expectedPixel(image.at(x, y), o);
            const uint8_t* p = got.at(x, y);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), p))
                << what << " at " << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2])
                << " " << int(p[3]) << " want " << int(want[0]) << " " << int(want[1]) << " " << int(want[2]) << " "
                << int(want[3]);
        }
    }
}

// The three colours step by different amounts and wrap at 256, so a swapped channel or an index
// that is off by one changes the result: entry 0 is 1, 255, 100 and entry 1 is 14, 248, 129.
std::vector<uint8_t> palette(int entries, int bytes) {
    std::vector<uint8_t> p;
    for (int i = 0; i < entries; ++i) {
        p.push_back(uint8_t(i * 13 + 1));
        p.push_back(uint8_t(255 - i * 7));
        p.push_back(uint8_t(i * 29 + 100));
        if (bytes == 4) {
            // The fourth byte differs from entry to entry, so a reader that took it for alpha
            // would not give the expected 255.
            p.push_back(uint8_t(i));
        }
    }
    return p;
}

/// A picture whose red byte is a palette index below entries (plus first).
RgbaImage indexed(int w, int h, int entries, int first = 0) {
    RgbaImage image = assetgen::patternImage(w, h, 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The index runs from first to first + entries - 1, and the caller must keep that
            // within a byte: first 250 with 6 entries ends exactly at 255.
            image.at(x, y)[0] = uint8_t(first + (x * 5 + y * 3 + (x * y) % 7) % entries);
        }
    }
    return image;
}

class BmpTgaTest : public ::testing::Test {
protected:
    // Returns the full path, so that a call can stand directly inside readLevel.
    std::string write(const std::string& name, const std::string& bytes) {
        m_folder.write(name, bytes);
        return m_folder.file(name);
    }
    dornel::test::TempFolder m_folder;
};

TEST_F(BmpTgaTest, TgaLayoutsReadAsTheirPixels) {
    struct Case {
        const char* what;
        TgaOptions options;
    };
    // Builds the options inside an expression, so each row of the table can state just the fields
    // it changes and leave the others at their defaults.
    auto with = [](std::function<void(TgaOptions&)> set) {
        TgaOptions o;
        set(o);
        return o;
    };
    const Case cases[] = {
        {"24-bit", with([](TgaOptions& o) { o.depth = 24; })},
        {"32-bit alpha 8", with([](TgaOptions& o) { o.depth = 32, o.alphaBits = 8; })},
        {"32-bit alpha 0 keeps the fourth byte", with([](TgaOptions& o) { o.depth = 32, o.alphaBits = 0; })},
        {"16-bit no alpha is 5-6-5", with([](TgaOptions& o) { o.depth = 16, o.alphaBits = 0; })},
        {"16-bit 1 alpha bit", with([](TgaOptions& o) { o.depth = 16, o.alphaBits = 1; })},
        {"16-bit 4 alpha bits", with([](TgaOptions& o) { o.depth = 16, o.alphaBits = 4; })},
        {"15-bit", with([](TgaOptions& o) { o.depth = 15; })},
        {"grey goes to alpha too", with([](TgaOptions& o) { o.depth = 8, o.grey = true; })},
        {"top row first", with([](TgaOptions& o) { o.depth = 24, o.topFirst = true; })},
        {"ID field", with([](TgaOptions& o) { o.depth = 24, o.id = "an image id"; })},
        {"run-length 24", with([](TgaOptions& o) { o.depth = 24, o.runLength = true; })},
        {"run-length 32 top first", with([](TgaOptions& o) { o.depth = 32, o.alphaBits = 8, o.runLength = true, o.topFirst = true; })},
        {"run-length 16", with([](TgaOptions& o) { o.depth = 16, o.runLength = true; })},
        {"run-length grey, rows closed", with([](TgaOptions& o) { o.depth = 8, o.grey = true, o.runLength = true, o.packetsCrossRows = false; })},
        {"run-length short packets", with([](TgaOptions& o) { o.depth = 24, o.runLength = true, o.packetLimit = 3; })},
    };
    // Width 1 gives rows of a single pixel, 7 an odd row length, and 130 a row longer than the 128
    // pixels one run-length packet can hold.
    for (int width : {1, 7, 130}) {
        RgbaImage image = assetgen::patternImage(width, 9, width);
        // Runs for the run-length packets: a constant band
        for (int x = 0; x < width; ++x) {
            std::memcpy(image.at(x, 4), image.at(0, 4), 4);
        }
        for (const Case& c : cases) {
            // The cases share one file name, so each file has to be read before the next case
            // overwrites it.
            std::string path = write("a.tga", assetgen::writeTga(image, c.options));
            expectImage(readLevel(path), image, c.options, std::string(c.what) + " width " + std::to_string(width));
        }
    }
}

TEST_F(BmpTgaTest, ColourMappedTgaLoadsTheEntriesItHolds) {
    // Both entry sizes are tried with and without run-length packets, since the map comes before
    // the pixels and its length decides where they start.
    for (int bytes : {3, 4}) {
        for (bool rle : {false, true}) {
            TgaOptions o;
            o.depth = 8;
            o.paletteEntryBits = bytes * 8;
            o.palette = palette(20, bytes);
            o.runLength = rle;
            // The indices stay below 20, the number of entries written, so each pixel has a stored
            // colour.
            RgbaImage image = indexed(13, 5, 20);
            expectImage(readLevel(write("p.tga", assetgen::writeTga(image, o))), image, o, "mapped");
        }
    }
    // First entry 250 and 10 entries: only 250 to 255 are loaded; the pixels still start after all ten.
    TgaOptions o;
    o.depth = 8;
    o.palette = palette(10, 3);
    o.firstEntry = 250;
    // The picture uses just 250 to 255, the six values that have an entry; the last four of the
    // ten would belong at 256 to 259, which no byte can name.
    RgbaImage image = indexed(6, 2, 6, 250);
    expectImage(readLevel(write("p.tga", assetgen::writeTga(image, o))), image, o, "first entry 250");
}

TEST_F(BmpTgaTest, BmpLayoutsReadAsTheirPixels) {
    // BMP rows are padded to a multiple of 4 bytes. At 24 bits these widths need 1, 1, 2, 3 and 0
    // bytes of padding, and at 8 bits 3, 3, 2, 1 and 0, so each amount of padding occurs at both
    // depths.
    for (int width : {1, 5, 6, 7, 64}) {
        RgbaImage image = assetgen::patternImage(width, 3, width + 1);
        for (int bits : {24, 32}) {
            BmpOptions o;
            o.bits = bits;
            // This describes the expected result, not the file: expectedPixel then keeps the
            // fourth byte at 32 bits and gives 255 at 24.
            TgaOptions same;
            same.depth = bits;
            expectImage(readLevel(write("a.bmp", assetgen::writeBmp(image, o))), image, same,
                        std::to_string(bits) + "-bit width " + std::to_string(width));
        }
        BmpOptions o;
        o.bits = 8;
        o.palette = palette(256, 4);
        // The same palette goes to the writer and to the expectation; 32 bits per entry makes the
        // lookup step by four bytes, as BMP palettes are laid out.
        TgaOptions same;
        same.depth = 8;
        same.palette = palette(256, 4);
        same.paletteEntryBits = 32;
        RgbaImage mapped = indexed(width, 3, 256);
        expectImage(readLevel(write("p.bmp", assetgen::writeBmp(mapped, o))), mapped, same, "8-bit");
    }
}

TEST_F(BmpTgaTest, BmpWithSixteenColoursLeavesTheRestMagenta) {
    RgbaImage image = indexed(20, 2, 20);
    BmpOptions o;
    o.bits = 8;
    o.palette = palette(16, 4);
    Pixels got = readLevel(write("p.bmp", assetgen::writeBmp(image, o)));
    for (int x = 0; x < 20; ++x) {
        int index = image.at(x, 0)[0];
        const uint8_t* p = got.at(x, 0);
        if (index >= 16) {
            EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{255, 0, 255, 255}));
        } else {
            // The palette is stored blue first, so red is the third byte of an entry: index 5
            // reads byte 22, which is 5 * 29 + 100 = 245.
            EXPECT_EQ(p[0], o.palette[index * 4 + 2]);
        }
    }
}

TEST_F(BmpTgaTest, FilesWrittenByImageMagickReadExactly) {
    RgbaImage image = assetgen::patternImage(37, 23, 5);
    std::string png = m_folder.file("src.png");
    ASSERT_TRUE(dornel::test::writePng(image, png));
    const char* outputs[][2] = {
        {"bmp3:", "a24.bmp"},  // 24-bit (no alpha channel written)
        {"", "a.tga"},
        {"", "rle.tga"},
        {"", "grey.tga"},
        {"bmp3:", "odd.bmp"},
    };
    // Each option string belongs to the output at the same index above, so the two lists must keep
    // the same order and length.
    const char* options[] = {"-alpha off", "", "-compress RLE", "-colorspace gray -type Grayscale", "-alpha off -type TrueColor"};
    for (size_t i = 0; i < std::size(outputs); ++i) {
        std::string out = m_folder.file(outputs[i][1]);
        ASSERT_TRUE(dornel::test::run("convert " + dornel::test::shellQuote(png) + " " + options[i] + " " + outputs[i][0] +
                                      dornel::test::shellQuote(out)));
        Pixels ours = readLevel(out);
        Pixels theirs = dornel::test::magickRgba(out, m_folder.file("decoded"));
        // Alpha is compared just for the two files written with it. The grey file is left out
        // because the reader copies the grey level into alpha.
        bool alphaKnown = std::string(outputs[i][1]) == "a.tga" || std::string(outputs[i][1]) == "rle.tga";
        EXPECT_EQ(dornel::test::largestDifference(ours, theirs, alphaKnown), 0) << outputs[i][1];
    }
}

TEST_F(BmpTgaTest, RunLengthPacketsCrossRowEnds) {
    // Width 4: a raw packet of 5 pixels starting 2 pixels before the end of the bottom row.
    std::string tga("\0\0\x0a\0\0\0\0\0\0\0\0\0\x04\0\x02\0\x18\0", 18);
    // Writes three rising bytes, which the file format takes as blue, green and red: px(10) is
    // blue 10, green 11, red 12.
    auto px = [](int v) { return std::string{char(v), char(v + 1), char(v + 2)}; };
    // The top bit marks a run and the other seven hold the count less one: 0x81 repeats one pixel
    // twice, while 4 without the top bit announces five separate pixels. The three packets give 2
    // + 5 + 1 = 8 pixels, exactly 4 x 2.
    tga += char(0x81) + px(10);                            // run of 2
    tga += char(4) + px(20) + px(30) + px(40) + px(50) + px(60);  // raw 5 across the row end
    tga += char(0x80) + px(70);                            // run of 1 ends the top row
    Pixels got = readLevel(write("x.tga", tga));
    // The header does not ask for the top row first, so the first four pixels of the stream are
    // the bottom row, which is y = 1 after reading.
    const int bottom[4] = {10, 10, 20, 30};
    const int top[4] = {40, 50, 60, 70};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(got.at(x, 1)[2], bottom[x]) << x;  // blue is the first stored byte
        EXPECT_EQ(got.at(x, 0)[2], top[x]) << x;
    }
    // A run of 128 in an image 100 wide fills row r and 28 pixels of row r + 1.
    std::string run("\0\0\x0a\0\0\0\0\0\0\0\0\0\x64\0\x02\0\x18\x20", 18);
    // 0xFF stands for 127 + 1 = 128 pixels and 0xC7 for 71 + 1 = 72, together the 200 of a 100 x 2
    // picture. This header stores the top row first, so the first run ends at x = 27 of row 1.
    run += char(0xFF) + px(5);
    run += char(0xC7) + px(9);  // 72 more
    Pixels wide = readLevel(write("r.tga", run));
    EXPECT_EQ(wide.at(99, 0)[2], 5);
    EXPECT_EQ(wide.at(27, 1)[2], 5);
    EXPECT_EQ(wide.at(28, 1)[2], 9);
}

// Each row is a file with something the reader does not take, and the whole message must match, so
// a refusal for another reason fails the test. The file name has no ending, so the kind of image
// has to be told from the bytes.
TEST_F(BmpTgaTest, RefusalsNameTheirReason) {
    RgbaImage image = assetgen::patternImage(5, 4);
    // The first function changes the options before the file is written, the second changes the
    // finished bytes, for states the options do not set. The second may be left out, and it is
    // tested before the call because calling an empty std::function throws.
    auto tga = [&](std::function<void(TgaOptions&)> set, std::function<void(std::string&)> damage = {}) {
        TgaOptions o;
        set(o);
        std::string bytes = assetgen::writeTga(image, o);
        if (damage) {
            damage(bytes);
        }
        return bytes;
    };
    auto bmp = [&](std::function<void(BmpOptions&)> set, std::function<void(std::string&)> damage = {}) {
        BmpOptions o;
        set(o);
        std::string bytes = assetgen::writeBmp(image, o);
        if (damage) {
            damage(bytes);
        }
        return bytes;
    };
    std::string name = m_folder.file("bad");
    struct Case {
        std::string bytes;
        std::string line;
    };
    // The damaged bytes are header fields. In a BMP, byte 28 is the pixel depth and 21 the top
    // byte of the width. In a TGA, 1 and 2 are the map and image types, 4 is the high byte of the
    // first map entry (2 there means 512), 7 the entry size, 12 to 15 the width and height, 16 the
    // depth and 17 the descriptor. Shortened files test the size checks.
    const Case cases[] = {
        {bmp([](BmpOptions& o) { o.infoHeaderSize = 108; }), "ERROR: BMP: damaged file '" + name + "'"},
        {bmp([](BmpOptions& o) { o.topDown = true; }), "ERROR: BMP: Wrong image sizes (5x-4) '" + name + "'"},
        {bmp([](BmpOptions& o) { o.planes = 2; }), "ERROR: BMP: Unsupported format (number of planes != 1) in " + name},
        {bmp([](BmpOptions& o) { o.bits = 32; o.compression = 3; }), "ERROR: BMP: Unsupported format (compressed) in " + name},
        {bmp([](BmpOptions&) {}, [](std::string& b) { b[28] = 16; }),
         "ERROR: BMP: Unsupported format (nor 32-bit, nor 24-bit, nor 256 paletted) in " + name},
        {bmp([](BmpOptions&) {}, [](std::string& b) { b.resize(b.size() - 1); }), "ERROR: BMP: damaged 24-bit file '" + name + "'"},
        {bmp([](BmpOptions& o) { o.bits = 32; }, [](std::string& b) { b.resize(b.size() - 1); }),
         "ERROR: BMP: damaged 24-bit file '" + name + "'"},
        {bmp([](BmpOptions& o) { o.bits = 8; o.palette = palette(4, 4); o.coloursUsed = 300; }),
         "ERROR: BMP: damaged paletted file '" + name + "'"},
        {bmp([](BmpOptions&) {}, [](std::string& b) { b[21] = 0x7F; }),  // width 0x7F000005
         "ERROR: BMP: Wrong image sizes (2130706437x4) '" + name + "'"},
        {bmp([](BmpOptions&) {}, [](std::string& b) { b.resize(40); }), "ERROR: Error reading file '" + name + "'"},
        {tga([](TgaOptions&) {}, [](std::string& b) { b[12] = b[13] = 0; }), "ERROR: TGA: Wrong image sizes (0x4) '" + name + "'"},
        {tga([](TgaOptions&) {}, [](std::string& b) { b[2] = 4; }), "ERROR: TGA: Unsupported format (unknown image type) in " + name},
        {tga([](TgaOptions& o) { o.depth = 8; o.palette = palette(4, 3); }, [](std::string& b) { b[1] = 0; }),
         "ERROR: TGA: Unsupported format (colormapped without colormap) in " + name},
        {tga([](TgaOptions& o) { o.depth = 8; o.palette = palette(4, 3); }, [](std::string& b) { b[1] = 2; }),
         "ERROR: TGA: Unsupported format (colormapped with unknown colormap type) in " + name},
        {tga([](TgaOptions& o) { o.depth = 16; o.palette = palette(4, 3); }),
         "ERROR: TGA: Unsupported format (colormapped not 8bit) in " + name},
        {tga([](TgaOptions& o) { o.depth = 8; o.palette = palette(4, 4); o.paletteEntryBits = 32; o.alphaBits = 8; }),
         "ERROR: TGA: Unsupported format (colormapped with alpha pixels) in " + name},
        {tga([](TgaOptions& o) { o.depth = 8; o.palette = palette(4, 3); }, [](std::string& b) { b[7] = 16; }),
         "ERROR: TGA: Unsupported format (colormapped: palette nor 24bit nor 32bit) in " + name},
        {tga([](TgaOptions& o) { o.depth = 8; o.palette = palette(4, 3); }, [](std::string& b) { b[4] = 2; }),
         "ERROR: TGA: Unsupported format (colormapped: colormap starts after 256) in " + name},
        {tga([](TgaOptions&) {}, [](std::string& b) { b[1] = 1; }), "ERROR: TGA: Unsupported format (truecolor with colormap) in " + name},
        {tga([](TgaOptions& o) { o.depth = 15; o.alphaBits = 1; }), "ERROR: TGA: Unsupported format (15bits with alpha) in " + name},
        {tga([](TgaOptions& o) { o.depth = 16; o.alphaBits = 2; }),
         "ERROR: TGA: Unsupported format (16bits with alpha not 0/1/4 bits) in " + name},
        {tga([](TgaOptions& o) { o.alphaBits = 8; }), "ERROR: TGA: Unsupported format (24bits with alpha) in " + name},
        {tga([](TgaOptions& o) { o.depth = 32; o.alphaBits = 4; }), "ERROR: TGA: Unsupported format (32bits with alpha != 8) in " + name},
        {tga([](TgaOptions&) {}, [](std::string& b) { b[16] = 12; }),
         "ERROR: TGA: Unsupported format (truecolor with not 15/16/24/32 bits) in " + name},
        {tga([](TgaOptions& o) { o.depth = 8; o.grey = true; }, [](std::string& b) { b[16] = 16; }),
         "ERROR: TGA: Unsupported format (b&w with not 8bits) in " + name},
        {tga([](TgaOptions& o) { o.depth = 8; o.grey = true; o.alphaBits = 1; }),
         "ERROR: TGA: Unsupported format (b&w with alpha) in " + name},
        {tga([](TgaOptions&) {}, [](std::string& b) { b[17] = 0x10; }),
         "ERROR: TGA: Unsupported format (pixels go from right to left) in " + name},
        {tga([](TgaOptions& o) { o.runLength = true; }, [](std::string& b) { b.resize(b.size() - 2); }),
         "ERROR: TGA: corrupted file '" + name + "'"},
        {tga([](TgaOptions&) {}, [](std::string& b) { b[12] = b[13] = b[14] = b[15] = char(0xFF); }),
         "ERROR: TGA: Wrong image sizes (65535x65535) '" + name + "'"},
    };
    for (const Case& c : cases) {
        m_folder.write("bad", c.bytes);
        std::string line = fatalLine([&] { readLevel(name); });
        // EXPECT lets the loop go on, so one run shows each row whose message differs.
        EXPECT_EQ(line, c.line);
    }
}

TEST_F(BmpTgaTest, OneLevelOnly) {
    std::string path = write("a.tga", assetgen::writeTga(assetgen::patternImage(256, 64)));
    corelib::ImageFile file;
    file.Open(path.c_str());
    // Exactly one RGBA picture of 256 x 64, that is 65536 bytes; the second call below claims one
    // byte less and is refused.
    std::vector<uint8_t> buffer(256 * 64 * 4);
    EXPECT_EQ(fatalLine([&] { file.ReadStrip(buffer.data(), int(buffer.size()), 1, 0); }), "ERROR: TGA: wrong mip/surf");
    EXPECT_EQ(fatalLine([&] { file.ReadStrip(buffer.data(), int(buffer.size()) - 1, 0, 0); }),
              "ERROR: TGA: User buffer is too small");
    // The longer side decides the length of the chain: 256, 128 and so on down to 1 are nine
    // levels, although the shorter side reaches 1 at level 6. The file itself still holds only
    // level 0, so reading level 1 fails.
    EXPECT_EQ(file.Reader()->GetMaxMips(), 9);
    EXPECT_EQ(file.GetStoreSize(8), 4u);  // 1 x 1 of the chain the file does not hold
    // A level past the end of the chain has size 0, while a negative level is an error.
    EXPECT_EQ(file.GetStoreSize(9), 0u);
    EXPECT_EQ(fatalLine([&] { file.GetStoreSize(-1); }), "ERROR: TGA: wrong mip");
    EXPECT_EQ(fatalLine([&] { file.GetNativeStoreSize(0); }), "ERROR: TGA: GetNativeSS not supported");
}

}  // namespace
