// DDS files: the uncompressed formats, chains, cube faces and volume slices against closed-form pictures;
// the block decoders against libsquish and files that ImageMagick compressed; the refusals.

#include "ImageTestSupport.h"
#include "file/FatalError.h"
#include "image/BlockDecoders.h"
#include "image/DDSfile.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <cmath>
#include <functional>
#include <random>

using assetgen::DdsFormat;
using assetgen::DdsLayout;
using assetgen::RgbaImage;
using dornel::test::fatalLine;
using dornel::test::Pixels;
using dornel::test::readLevel;

namespace {

// Scales a value of 0 to max onto 0 to 255 and rounds to the nearest: 16 of 31 gives 131.6 and so
// 132. Both ends map exactly.
uint8_t nearest(unsigned v, unsigned max) { return uint8_t(std::lround(v * 255.0 / max)); }

// Gives the pixel that should come back after a source pixel has been cut down to the bits of the
// format. In R5G6B5 a value of 200 becomes 25 of 31 in red, read as 206, but 50 of 63 in green,
// read as 202. Formats without alpha read as opaque.
std::array<uint8_t, 4> expected(const uint8_t* p, DdsFormat f) {
    switch (f) {
        case DdsFormat::A4R4G4B4:
            // Multiplying by 17 repeats the four bits in both halves of the byte: 0xAB keeps 0xA
            // and reads as 0xAA.
            return {uint8_t((p[0] >> 4) * 17), uint8_t((p[1] >> 4) * 17), uint8_t((p[2] >> 4) * 17), uint8_t((p[3] >> 4) * 17)};
        case DdsFormat::A1R5G5B5:
            return {nearest(p[0] >> 3, 31), nearest(p[1] >> 3, 31), nearest(p[2] >> 3, 31), uint8_t(p[3] >= 128 ? 255 : 0)};
        case DdsFormat::R5G6B5: return {nearest(p[0] >> 3, 31), nearest(p[1] >> 2, 63), nearest(p[2] >> 3, 31), 255};
        case DdsFormat::BGR24: return {p[0], p[1], p[2], 255};
        // Meant for BGRA32, which loses nothing. Luminance and alpha-only formats would land here
        // too, so they must not be passed to expectLevels.
        default: return {p[0], p[1], p[2], p[3]};
    }
}

/// A distinct picture for each level and surface.
RgbaImage picture(const DdsLayout& l, int mip, int surface) {
    // The seed separates the levels and surfaces used here: level 2 of face 3 gets 62 + 21 + 1 =
    // 84. Two pairs share a seed only when they lie at least 7 levels and 31 surfaces apart, so a
    // reader that seeks to the wrong place returns the wrong picture.
    return assetgen::patternImage(std::max(1, l.width >> mip), std::max(1, l.height >> mip), uint32_t(mip * 31 + surface * 7 + 1));
}

// Files are generated from picture(), read back through the engine and compared with expected() of
// the same picture, so no reference files are needed. The writes share the name t.dds, and each
// one replaces the file before it.
class DdsTest : public ::testing::Test {
protected:
    std::string write(const std::string& bytes) {
        m_folder.write("t.dds", bytes);
        return m_folder.file("t.dds");
    }
    std::string writeLayout(const DdsLayout& l) {
        // The callback supplies the stored bytes for each level and surface. It packs plain
        // pixels, so tests of the DXT formats pass a callback of their own that uses encodeDxt.
        return write(assetgen::writeDds(l, [&](int mip, int surface) {
            return assetgen::packDdsPixels(picture(l, mip, surface), l.format, l.padRows);
        }));
    }
    void expectLevels(const DdsLayout& l, const std::string& what) {
        std::string path = writeLayout(l);
        int surfaces = l.cube ? 6 : 1;
        for (int mip = 0; mip < l.mips; ++mip) {
            // A cube has six faces at each level, while the slices of a volume halve with its
            // sides: depth 4 over three levels gives 4, 2 and 1.
            int slices = l.cube ? 6 : std::max(1, l.depth >> mip);
            for (int s = 0; s < std::max(surfaces, slices); ++s) {
                RgbaImage want = picture(l, mip, s);
                Pixels got = readLevel(path, mip, s);
                for (int y = 0; y < want.height; ++y) {
                    for (int x = 0; x < want.width; ++x) {
                        auto e = expected(want.at(x, y), l.format);
                        ASSERT_TRUE(std::equal(e.begin(), e.end(), got.at(x, y)))
                            << what << " level " << mip << " surface " << s << " at " << x << "," << y;
                    }
                }
            }
        }
    }
    dornel::test::TempFolder m_folder;
};

// Each format is read with and without row padding. Five pixels take 10 or 15 bytes in the 16- and
// 24-bit formats, which is no multiple of four, so odd widths are where the two ways of storing
// can differ. The chain starts at 13 x 6 and goes through 6 x 3 and 3 x 1 to 1 x 1.
TEST_F(DdsTest, UncompressedLevelsFacesAndSlicesRead) {
    for (DdsFormat f : {DdsFormat::A4R4G4B4, DdsFormat::A1R5G5B5, DdsFormat::R5G6B5, DdsFormat::BGR24, DdsFormat::BGRA32}) {
        for (bool pad : {false, true}) {
            std::string name = "format " + std::to_string(int(f)) + (pad ? " padded" : " unpadded");
            expectLevels({f, 5, 3, 1, false, false, 1, -1, pad}, name + " odd width");
            expectLevels({f, 13, 6, 1, false, false, 4, -1, pad}, name + " chain");
            expectLevels({f, 6, 6, 1, false, true, 3, -1, pad}, name + " cube with chain");
            expectLevels({f, 5, 4, 4, true, false, 3, -1, pad}, name + " volume");
        }
    }
}

// ReadMip returns the bytes in the file's own format with padding removed, unlike ReadStrip, which
// converts to four bytes a pixel. For a volume the result is compared with slice 0 alone: 60, 12
// and 3 bytes for levels of 5 x 4, 2 x 2 and 1 x 1.
TEST_F(DdsTest, StoredBytesOfALevelComeBackUnpadded) {
    for (bool pad : {false, true}) {
        DdsLayout l{DdsFormat::BGR24, 5, 4, 4, true, false, 3, -1, pad};
        std::string path = writeLayout(l);
        corelib::ImageFile file;
        file.Open(path.c_str());
        // The downcast is valid only because the file just opened is a DDS, so that the reader
        // behind it is a DDSfile.
        auto* dds = static_cast<corelib::DDSfile*>(file.Reader());
        for (int mip = 0; mip < 3; ++mip) {
            std::string want = assetgen::packDdsPixels(picture(l, mip, 0), l.format, false);
            // This has to stop the test on a mismatch: the buffer below has the expected size, and
            // a larger stored level would be written past its end.
            ASSERT_EQ(dds->GetNativeStoreSize(mip), want.size());
            std::string got(want.size(), '\0');
            dds->ReadMip(got.data(), mip);
            EXPECT_EQ(got, want) << "level " << mip << (pad ? " padded" : "");
        }
    }
    // L8 opens normally but cannot be converted to a picture: ReadStrip ends in a fatal error,
    // while ReadMip still delivers the 7 x 3 = 21 raw bytes from the same open file afterwards.
    DdsLayout lum{DdsFormat::L8, 7, 3};
    std::string path = writeLayout(lum);
    corelib::ImageFile file;
    file.Open(path.c_str());
    std::vector<uint8_t> buffer(7 * 3 * 4);
    EXPECT_EQ(fatalLine([&] { file.ReadStrip(buffer.data(), int(buffer.size()), 0, 0); }), "INTERNAL ERROR: DDS: bad format");
    std::string bytes(21, '\0');
    static_cast<corelib::DDSfile*>(file.Reader())->ReadMip(bytes.data(), 0);
    EXPECT_EQ(bytes, assetgen::packDdsPixels(picture(lum, 0, 0), lum.format));
}

// Depth 4 leaves two slices at level 1, so slice 1 is the last valid one there and slice 2 must be
// refused although level 0 has it. Level 3 lies past the three levels 0 to 2.
TEST_F(DdsTest, AVolumeLevelHasOnlyItsOwnSlices) {
    DdsLayout l{DdsFormat::BGRA32, 4, 4, 4, true, false, 3};
    std::string path = writeLayout(l);
    corelib::ImageFile file;
    file.Open(path.c_str());
    std::vector<uint8_t> buffer(64);
    file.ReadStrip(buffer.data(), 64, 1, 1);
    EXPECT_EQ(fatalLine([&] { file.ReadStrip(buffer.data(), 64, 1, 2); }), "ERROR: DDS: wrong mip/surf");
    EXPECT_EQ(fatalLine([&] { file.ReadStrip(buffer.data(), 64, 3, 0); }), "ERROR: DDS: wrong mip/surf");
}

// Sizes are for one level, without row padding. DXT1 at level 3 of 256 x 128 is 32 x 16 pixels, or
// 8 x 4 blocks of 8 bytes, 256 in total. A 1 x 1 DXT5 picture still takes a whole block of 16, and
// 5 x 3 in BGR24 takes 45.
TEST_F(DdsTest, NativeStoreSizes) {
    struct Case {
        DdsLayout layout;
        int mip;
        unsigned bytes;
    } cases[] = {
        {{DdsFormat::DXT1, 256, 128, 1, false, false, 9}, 3, 256},
        {{DdsFormat::DXT5, 1, 1}, 0, 16},
        {{DdsFormat::BGR24, 5, 3}, 0, 45},
        {{DdsFormat::A8, 5, 3}, 0, 15},
    };
    for (const Case& c : cases) {
        // A header without pixel data is enough here: opening and asking for sizes must not need
        // the body.
        std::string path = write(assetgen::ddsHeader(c.layout));
        corelib::ImageFile file;
        file.Open(path.c_str());
        EXPECT_EQ(file.GetNativeStoreSize(c.mip), c.bytes);
    }
}

// ---- blocks ------------------------------------------------------------------------------------------

std::vector<uint8_t> decodeBlocks(int format, const uint8_t* blocks, int width, int height) {
    std::vector<uint8_t> out(size_t(width) * height * 4);
    unsigned blockBytes = format == squish::kDxt1 ? 8 : 16;
    // Partly covered blocks are stored whole, so the count rounds up: 13 pixels need 4 blocks.
    unsigned across = unsigned((width + 3) / 4);
    auto decode = format == squish::kDxt1 ? corelib::DecodeDXT1Row : format == squish::kDxt3 ? corelib::DecodeDXT3Row : corelib::DecodeDXT5Row;
    for (int by = 0; by * 4 < height; ++by) {
        // Each call decodes one row of blocks and gets the pixel rows that remain, not four, so
        // the decoder can clip the last one: a height of 6 passes 6 and then 2. The output is
        // tightly packed, without gaps between rows.
        decode(blocks + by * across * blockBytes, across, out.data() + size_t(by) * 4 * width * 4, width * 4, width, height - by * 4);
    }
    return out;
}

// Random blocks go through both decoders and are compared pixel by pixel. The engine's output has
// blue first and libsquish's has red first, so the indices for red and blue are crossed. Colours
// may differ by 1, since the two may round interpolated values differently.
TEST(BlockDecoders, AgreeWithLibsquish) {
    std::mt19937 random(7);
    for (int format : {squish::kDxt1, squish::kDxt3, squish::kDxt5}) {
        for (int n = 0; n < 4000; ++n) {
            uint8_t block[16];
            for (uint8_t& b : block) {
                b = uint8_t(random());
            }
            if (n % 3 == 0) {  // equal and swapped endpoints, the three-colour mode of DXT1
                // The colour half starts at byte 0 in DXT1, but behind 8 bytes of alpha in DXT3
                // and DXT5.
                int at = format == squish::kDxt1 ? 0 : 8;
                block[at + 2] = block[at];
                // Even n makes both endpoints equal; odd n raises the high byte of the second by
                // one, so the first is the smaller unless that byte wraps from 255 to 0. DXT1
                // selects its three-colour mode when the first endpoint is not greater than the
                // second, which random bytes alone would rarely hit with equal values.
                block[at + 3] = uint8_t(block[at + 1] + (n % 2));
            }
            uint8_t theirs[64];
            squish::Decompress(theirs, block, format);
            std::vector<uint8_t> ours = decodeBlocks(format, block, 4, 4);
            for (int i = 0; i < 16; ++i) {
                const uint8_t* o = ours.data() + 4 * i;  // blue first
                const uint8_t* t = theirs + 4 * i;       // red first
                ASSERT_NEAR(o[2], t[0], 1) << format << " block " << n << " pixel " << i;
                ASSERT_NEAR(o[1], t[1], 1);
                ASSERT_NEAR(o[0], t[2], 1);
                // The growing rounding terms of the DXT5 alpha formulas differ from plain division by 2 or 3.
                ASSERT_NEAR(o[3], t[3], format == squish::kDxt5 ? 3 : 0) << format << " block " << n << " pixel " << i;
            }
        }
    }
}

// Runs through all 65536 endpoint pairs and compares the table with the same formulas written as
// ordinary integer divisions, so a shortcut that is off by one for a single pair shows up.
TEST(BlockDecoders, FastDivisionsAreExact) {
    for (unsigned a0 = 0; a0 < 256; ++a0) {
        for (unsigned a1 = 0; a1 < 256; ++a1) {
            uint8_t v[8];
            corelib::DXT5AlphaTable(a0, a1, v);
            unsigned want[8] = {a0, a1};
            if (a0 > a1) {
                // With endpoints 255 and 0, k = 2 gives (1275 + 0 + 3) / 7 = 182. The added
                // rounding term can carry the result past a byte: 255 and 254 with k = 6 give 1794
                // / 7 = 256, hence the limit of 255.
                for (unsigned k = 1; k <= 6; ++k) want[1 + k] = std::min(255u, ((7 - k) * a0 + k * a1 + 3 * (k - 1)) / 7);
            } else {
                // When the first endpoint is not the greater one, only four values are
                // interpolated and the last two entries are fixed at fully transparent and fully
                // opaque. The limit matters here too: 254 and 255 with k = 4 give 1280 / 5 = 256.
                for (unsigned k = 1; k <= 4; ++k) want[1 + k] = std::min(255u, ((5 - k) * a0 + k * a1 + 2 * (k - 1)) / 5);
                want[6] = 0;
                want[7] = 255;
            }
            for (int i = 0; i < 8; ++i) {
                ASSERT_EQ(v[i], want[i]) << a0 << " " << a1 << " " << i;
            }
        }
    }
}

TEST(BlockDecoders, ClosedFormValues) {
    uint8_t values[8];
    corelib::DXT5AlphaTable(255, 0, values);
    EXPECT_EQ(std::vector<int>(values, values + 8), (std::vector<int>{255, 0, 218, 182, 146, 110, 74, 38}));
    // The endpoints whose formulas reach 256 stay opaque.
    for (auto [a0, a1] : {std::pair{255u, 254u}, {255u, 255u}, {254u, 255u}}) {
        corelib::DXT5AlphaTable(a0, a1, values);
        for (uint8_t v : values) {
            // Zero is allowed because the two pairs whose first endpoint is not the greater have a
            // fixed 0 at index 6.
            EXPECT_TRUE(v >= 200 || v == 0) << a0 << " " << a1 << ": " << int(v);
        }
        // For 255 and 254 this entry is the interpolated one that reaches 256 and must be held at
        // 255. For the other two pairs it is the fixed opaque entry.
        EXPECT_EQ(values[7], 255) << a0 << " " << a1;
    }
    // DXT1 with c0 = c1: three-colour mode, index 3 is four zero bytes.
    const uint8_t block[8] = {0x1F, 0xF8, 0x1F, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<uint8_t> px = decodeBlocks(squish::kDxt1, block, 4, 4);
    EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    // Pure red (0xF800) in four-colour mode: blue first.
    const uint8_t red[8] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
    // The first endpoint is greater than the second, which selects four-colour mode, and the zero
    // index bytes make each pixel take the first endpoint.
    px = decodeBlocks(squish::kDxt1, red, 4, 4);
    EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
}

// None of the levels 13 x 6, 6 x 3, 3 x 1 and 1 x 1 fills its blocks, so the decoder has to clip
// on the right, at the bottom or both. A decoder that wrote whole 4 x 4 blocks would run over the
// end of the buffer.
TEST_F(DdsTest, LevelsOfOddSizesStayInsideTheirBuffers) {
    for (DdsFormat f : {DdsFormat::DXT1, DdsFormat::DXT3, DdsFormat::DXT5}) {
        DdsLayout l{f, 13, 6, 1, false, false, 4};
        std::string path = write(assetgen::writeDds(l, [&](int mip, int) { return assetgen::encodeDxt(picture(l, mip, 0), f); }));
        corelib::ImageFile file;
        file.Open(path.c_str());
        for (int mip = 0; mip < 4; ++mip) {
            int w = std::max(1, 13 >> mip), h = std::max(1, 6 >> mip);
            size_t bytes = size_t(w) * h * 4;
            // The 256 extra bytes are a guard zone. ReadStrip is told only the true size, so any
            // of them that no longer holds 0xAB was written out of bounds.
            std::vector<uint8_t> buffer(bytes + 256, 0xAB);
            file.ReadStrip(buffer.data(), int(bytes), mip, 0);
            EXPECT_TRUE(std::all_of(buffer.begin() + long(bytes), buffer.end(), [](uint8_t b) { return b == 0xAB; }))
                << "level " << mip << " wrote past its " << w << " x " << h << " pixels";
            // Each pixel is one of its block's colours, so against the picture it is near, never wild.
            Pixels ref{w, h, {}};
            RgbaImage want = picture(l, mip, 0);
            uint8_t p[4];
            int worst = 0;
            for (int i = 0; i < w * h; ++i) {
                dornel::test::redFirst(buffer.data() + 4 * i, corelib::PixelOrder::BlueFirst, p);
                // Green alone is compared, as a coarse check that the pixels sit in the right
                // place. The bound of 160 leaves room for the loss of block compression.
                worst = std::max(worst, std::abs(p[1] - want.rgba[4 * i + 1]));
            }
            EXPECT_LT(worst, 160) << "level " << mip;
        }
    }
}

// ImageMagick both compresses the picture and decodes it again, and the engine's decoding of the
// same file is compared with that result. The encoder's own loss therefore cancels out, and the
// limits cover just the rounding of the two decoders.
TEST_F(DdsTest, FilesCompressedByImageMagickDecodeWithinRounding) {
    RgbaImage image = assetgen::patternImage(64, 32, 9);
    // A smooth picture keeps the encoder's block errors small and checks colours and alpha by position.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = image.at(x, y);
            // The factors keep each ramp within a byte over 64 x 32 pixels: red ends at 252, green
            // at 248, blue falls to 129 and alpha runs from 128 to 252. A wrap would put a hard
            // edge into the smooth picture.
            p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 8), p[2] = uint8_t(255 - x * 2), p[3] = uint8_t(128 + y * 4);
        }
    }
    std::string png = m_folder.file("s.png");
    ASSERT_TRUE(dornel::test::writePng(image, png));
    for (const char* compression : {"dxt1", "dxt5", "dxt3"}) {
        std::string dds = m_folder.file(std::string(compression) + ".dds");
        ASSERT_TRUE(dornel::test::run("convert " + dornel::test::shellQuote(png) + " -define dds:compression=" + compression +
                                      " -define dds:mipmaps=6 " + dornel::test::shellQuote(dds)));
        corelib::ImageFile file;
        file.Open(dds.c_str());
        // The six mipmaps requested come on top of the base level: 64, 32, 16, 8, 4, 2 and 1
        // pixels wide.
        EXPECT_EQ(file.GetNumMips(), 7) << compression;
        Pixels ours = readLevel(dds);
        Pixels theirs = dornel::test::magickRgba(dds, m_folder.file("d"));
        // The loop below indexes both arrays by the length of ours, so a difference in size must
        // end the test first.
        ASSERT_EQ(ours.bytes.size(), theirs.bytes.size());
        for (size_t i = 0; i < ours.bytes.size(); i += 4) {
            uint8_t p[4];
            dornel::test::redFirst(&ours.bytes[i], file.GetPixelOrder(), p);
            for (int c = 0; c < 3; ++c) {
                ASSERT_NEAR(p[c], theirs.bytes[i + c], 2) << compression << " pixel " << i / 4 << " channel " << c;
            }
            if (std::string(compression) != "dxt1") {
                ASSERT_NEAR(p[3], theirs.bytes[i + 3], 3) << compression << " pixel " << i / 4;
            }
        }
        for (int mip = 1; mip < 7; ++mip) {
            // The smaller levels are not compared by content; they must read without a fatal error
            // and have the right width.
            Pixels level = readLevel(dds, mip);
            EXPECT_EQ(level.width, std::max(1, 64 >> mip));
        }
    }
}

// Each case spoils a valid file in one respect and expects the complete fatal line, so the cases
// also pin down which check reports first. The messages contain the path, which is why each file
// is written under the one name the expected lines were built with.
TEST_F(DdsTest, RefusalsNameTheirReason) {
    std::string name = m_folder.file("t.dds");
    auto header = [](DdsLayout l, std::function<void(std::string&)> damage) {
        std::string h = assetgen::ddsHeader(l);
        damage(h);
        // The zero bytes stand in for pixel data, so a refusal comes from the damaged field and
        // not from a file that ends early.
        return h + std::string(4096, '\0');
    };
    // Fields are addressed as 32-bit words counted from the start of the file, magic included, and
    // written low byte first whatever the byte order of the host.
    auto word = [](std::string& h, int index, uint32_t v) {
        for (int i = 0; i < 4; ++i) h[size_t(index * 4 + i)] = char(v >> (8 * i));
    };
    auto get = [](const std::string& h, int index) {
        uint32_t v = 0;
        // The cast to uint8_t comes first because a plain char may be signed: a byte of 0x80 would
        // otherwise widen to 0xFFFFFF80 and set all the higher bits.
        for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(h[size_t(index * 4 + i)])) << (8 * i);
        return v;
    };
    using D = corelib::DDSfile;
    DdsLayout plain{DdsFormat::BGRA32, 8, 8};
    struct Case {
        std::string bytes;
        std::string line;
    };
    const std::string unsupported = "ERROR: DDS: Unsupported format (";
    // Some rows start from a cube, a volume or another pixel format, because the check they aim at
    // applies only there. The mipmap row offers 5 levels for 256 x 256, where a full chain has 9.
    // The last two rows are short files: one ends inside the header, the other holds 100 of the
    // 256 bytes that 8 x 8 pixels need.
    const Case cases[] = {
        {header(plain, [&](std::string& h) { word(h, D::kSize, 100); }), "ERROR: DDS: damaged file '" + name + "'"},
        {header(plain, [&](std::string& h) { word(h, D::kPixelSize, 24); }), "ERROR: DDS: damaged file '" + name + "'"},
        {header(plain, [&](std::string& h) { word(h, D::kFlags, get(h, D::kFlags) & ~4u); }), "ERROR: DDS: unknown contents in file '" + name + "'"},
        {header(plain, [&](std::string& h) { word(h, D::kCaps, 0); }), "ERROR: DDS: unknown contents in file '" + name + "'"},
        {header(plain, [&](std::string& h) { word(h, D::kWidth, 65537); }), "ERROR: DDS: Wrong image sizes (65537x8) '" + name + "'"},
        {header(plain, [&](std::string& h) { word(h, D::kWidth, 65536), word(h, D::kHeight, 65536); }),
         "ERROR: DDS: Wrong image sizes (65536x65536) '" + name + "'"},
        {header({DdsFormat::BGRA32, 8, 8, 1, false, true}, [&](std::string& h) { word(h, D::kCaps, 0x1000); }),
         "ERROR: DDS: damaged cubemag flags in '" + name + "'"},
        {header({DdsFormat::BGRA32, 8, 8, 1, false, true}, [&](std::string& h) { word(h, D::kCaps2, 0x200 | 0x7C00); }),
         "ERROR: DDS: incomplete cubemap set not supported. '" + name + "'"},
        {header({DdsFormat::BGRA32, 8, 8, 2}, [&](std::string& h) { word(h, D::kFlags, get(h, D::kFlags) & ~0x800000u); }),
         "ERROR: DDS: wrong volume flags. '" + name + "'"},
        {header({DdsFormat::BGRA32, 8, 8, 2}, [&](std::string& h) { word(h, D::kDepth, 0); }), "ERROR: DDS: Wrong depth (0) '" + name + "'"},
        {header({DdsFormat::BGRA32, 256, 256, 1, false, false, 5}, [](std::string&) {}),
         "ERROR: DDS: incomplete mipmap sets not supported. '" + name + "'"},
        {header({DdsFormat::DXT1, 8, 8}, [&](std::string& h) { word(h, D::kFourCC, 0x30315844); }), unsupported + "unknown fourcc) in " + name},
        {header(plain, [&](std::string& h) { word(h, D::kBitCount, 8); }), unsupported + "unsupported bitcount (not 16,24,32)) in " + name},
        {header({DdsFormat::R5G6B5, 8, 8}, [&](std::string& h) { word(h, D::kGreenMask, 0x3E0); }),
         unsupported + "16-bit: unsupported channels mapping) in " + name},
        {header({DdsFormat::BGR24, 8, 8}, [&](std::string& h) { word(h, D::kPixelFlags, 0x41); }), unsupported + "24-bit with alpha) in " + name},
        {header({DdsFormat::BGR24, 8, 8}, [&](std::string& h) { word(h, D::kRedMask, 0xFF); }),
         unsupported + "24-bit: unsupported channels mapping) in " + name},
        {header(plain, [&](std::string& h) { word(h, D::kPixelFlags, 0x40); }), unsupported + "32-bit without alpha) in " + name},
        {header(plain, [&](std::string& h) { word(h, D::kAlphaMask, 0); }), unsupported + "32-bit unsupported channels mapping) in " + name},
        {header({DdsFormat::L8, 8, 8}, [&](std::string& h) { word(h, D::kBitCount, 32); }),
         unsupported + "unsupported luminance bitcount, not 8 or 16) in " + name},
        {header({DdsFormat::L8, 8, 8}, [&](std::string& h) { word(h, D::kRedMask, 0xF0); }),
         unsupported + "luminance 8-bit: unsupported channels mapping) in " + name},
        {header({DdsFormat::L16, 8, 8}, [&](std::string& h) { word(h, D::kAlphaMask, 1); }),
         unsupported + "luminance 16-bit: unsupported channels mapping) in " + name},
        {header(plain, [&](std::string& h) { word(h, D::kPixelFlags, 0); }), unsupported + "unknown pixel format) in " + name},
        {header({DdsFormat::A8, 8, 8}, [&](std::string& h) { word(h, D::kBitCount, 16); }),
         unsupported + "unsupported alpha bitcount, not 8) in " + name},
        {assetgen::ddsHeader(plain).substr(0, 100), "ERROR: Error reading file '" + name + "'"},
        {assetgen::ddsHeader(plain) + std::string(100, '\0'), "ERROR: Error reading file '" + name + "'"},
    };
    for (const Case& c : cases) {
        m_folder.write("t.dds", c.bytes);
        EXPECT_EQ(fatalLine([&] { readLevel(name); }), c.line);
    }
}

TEST_F(DdsTest, HeaderQuirks) {
    // Mip count 0 reads as one level; 9 of 9 accepted; the 16-bit alpha row takes a4r4g4b4 by red and green.
    auto open = [&](const std::string& bytes) {
        auto file = std::make_unique<corelib::ImageFile>();
        file->Open(write(bytes).c_str());
        return file;
    };
    EXPECT_EQ(open(assetgen::ddsHeader({DdsFormat::BGRA32, 256, 256, 1, false, false, 1, 0}))->GetNumMips(), 1);
    // A side of 256 halves eight times before it reaches 1, which makes 9 levels with the base.
    EXPECT_EQ(open(assetgen::ddsHeader({DdsFormat::BGRA32, 256, 256, 1, false, false, 9}))->GetNumMips(), 9);
    std::string h = assetgen::ddsHeader({DdsFormat::A4R4G4B4, 4, 4});
    h[25 * 4] = 0x55;  // blue and alpha masks garbage
    h[26 * 4 + 1] = 0x11;
    // The masks just overwritten must not influence the choice, so the format still comes out as
    // A4R4G4B4.
    EXPECT_EQ(open(h)->Reader()->GetFormat(), corelib::IMF_A4R4G4B4);
    // A ".tga" that starts "DDS " is read as DDS; a JPEG whose first marker is not JFIF goes to TGA.
    m_folder.write("x.tga", assetgen::ddsHeader({DdsFormat::BGRA32, 4, 4}) + std::string(64, '\x10'));
    corelib::ImageFile f;
    f.Open(m_folder.file("x.tga").c_str());
    EXPECT_STREQ(f.Reader()->GetName(), "DDS");
    m_folder.write("small", "0123456789");
    EXPECT_EQ(fatalLine([&] { f.Open(m_folder.file("small").c_str()); }), "ERROR: Error reading file '" + m_folder.file("small") + "'");
    // The object held a readable DDS before the failed Open. It must not go on answering for that
    // picture, so asking for the width is itself a fatal error.
    EXPECT_EQ(fatalLine([&] { f.GetWd(); }), "INTERNAL ERROR: ImageFile: A call is out of place");
}

}  // namespace
