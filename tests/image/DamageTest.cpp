// Damaged files of every format: truncated, bit-flipped or claiming absurd sizes. Each must end in one of
// the engine's fatal errors (or read), never in a crash, a hang, a huge allocation or a sanitizer report.

#include "ImageTestSupport.h"
#include "core/Memory.h"
#include "file/FatalError.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using dornel::test::shellQuote;

namespace {

// Largest RGBA buffer that tryRead hands out for one level: 64 MiB, exactly a 4096 x 4096 picture.
// The comparison is a plain greater-than, so that size is still read and a larger one is skipped.
constexpr size_t kLargestBuffer = 64u << 20;
constexpr uint64_t kLargestAllocation = 16u << 20;
constexpr int kFlipsPerFormat = 250;

/// Opens and reads every level and a few surfaces of a file; answers "read", or the fatal line.
std::string tryRead(const std::string& path) {
    // Taken before the ImageFile exists, so that what opening it allocates counts too. The later
    // subtraction is unsigned and needs a counter that does not fall below this start.
    uint64_t before = corelib::mem_counters().allocatedBytes;
    std::string result = "read";
    try {
        corelib::ImageFile file;
        file.Open(path.c_str());
        corelib::Image_File_Base* reader = file.Reader();
        int mips = file.GetNumMips();
        int surfaces = reader->GetNumSurfaces();
        for (int mip = 0; mip < mips; ++mip) {
            // The product is formed in size_t because a damaged header can claim sides whose
            // product overflows an int. A side that shifts down to zero counts as one: 16 x 8 at
            // mip 4 is 1 x 1.
            size_t w = size_t(std::max(1, file.GetWd() >> mip)), h = size_t(std::max(1, file.GetHg() >> mip));
            if (w * h * 4 > kLargestBuffer) {
                continue;  // the caller's buffer, not the reader's allocation
            }
            std::vector<uint8_t> buffer(w * h * 4);
            // Texture type 2 loses slices from level to level like a volume, so 4 surfaces become
            // 4, 2, 1, 1. The other types keep the full count at each level.
            int here = reader->GetTexType() == 2 ? std::max(1, surfaces >> mip) : surfaces;
            // First, second and last surface; the set drops repeats. Six surfaces give 0, 1 and 5,
            // a single one gives just 0.
            for (int s : std::set<int>{0, std::min(1, here - 1), here - 1}) {
                file.ReadStrip(buffer.data(), int(buffer.size()), mip, s);
            }
        }
    } catch (const char*) {
        // Fatal errors arrive as a thrown const char*, but the text is taken from lastFatalLine.
        // An exception of another type is not caught here and fails the test.
        result = corelib::lastFatalLine();
    }
    uint64_t allocated = corelib::mem_counters().allocatedBytes - before;
    EXPECT_LT(allocated, kLargestAllocation) << path << ": " << result;
    return result;
}

// samples() builds intact files in memory, each test damages copies of their bytes, and check()
// stores a copy under one fixed name and passes it to tryRead. That name is the same for all
// formats, so it gives the reader no hint of the format.
class DamageTest : public ::testing::Test {
protected:
    struct Sample {
        const char* what;
        std::string bytes;
    };

    std::vector<Sample> samples() {
        using namespace assetgen;
        // The width of 19 is deliberate ground for row padding: a 24-bit BMP row holds 57 bytes
        // and is stored as 60.
        RgbaImage image = patternImage(19, 11, 8);
        std::vector<Sample> list;
        list.push_back({"bmp24", writeBmp(image)});
        BmpOptions p8;
        p8.bits = 8;
        for (int i = 0; i < 64; ++i) {
            p8.palette.insert(p8.palette.end(), {uint8_t(i), uint8_t(i * 3), uint8_t(i * 5), 0});
        }
        list.push_back({"bmp8", writeBmp(image, p8)});
        BmpOptions b32;
        b32.bits = 32;
        list.push_back({"bmp32", writeBmp(image, b32)});
        list.push_back({"tga24", writeTga(image)});
        TgaOptions rle;
        rle.runLength = true;
        rle.depth = 32;
        rle.alphaBits = 8;
        rle.packetLimit = 5;
        list.push_back({"tga32 rle", writeTga(image, rle)});
        TgaOptions mapped;
        mapped.depth = 8;
        mapped.runLength = true;
        mapped.palette.assign(256 * 3, 7);
        list.push_back({"tga mapped rle", writeTga(image, mapped)});
        for (DdsFormat f : {DdsFormat::BGR24, DdsFormat::DXT1, DdsFormat::DXT5}) {
            for (int kind = 0; kind < 3; ++kind) {
                // Kind 0 is a flat picture, 1 a cube and 2 a volume of four slices. Five levels
                // take the longest side down to one pixel: 16, 8, 4, 2, 1.
                DdsLayout l{f, 16, 8, kind == 2 ? 4 : 1, kind == 2, kind == 1, 5};
                if (kind == 1) {
                    // Cube faces are square, so the height has to match the width of 16.
                    l.height = 16;
                }
                auto data = [&](int mip, int surface) {
                    RgbaImage level = patternImage(std::max(1, l.width >> mip), std::max(1, l.height >> mip), uint32_t(mip + surface));
                    return l.format == DdsFormat::BGR24 ? packDdsPixels(level, f) : encodeDxt(level, f);
                };
                list.push_back({"dds", writeDds(l, data)});
            }
        }
        std::string png = m_folder.file("j.png"), jpg = m_folder.file("j.jpg");
        EXPECT_TRUE(dornel::test::writePng(patternImage(40, 24, 3), png));
        EXPECT_TRUE(dornel::test::run("convert " + shellQuote(png) + " -alpha off jpg:" + shellQuote(jpg)));
        // Both JPEGs are written to the same path, so the first must be in memory before the next
        // convert replaces it.
        list.push_back({"jpeg", m_folder.read("j.jpg")});
        EXPECT_TRUE(dornel::test::run("convert " + shellQuote(png) + " -alpha off -interlace Plane jpg:" + shellQuote(jpg)));
        list.push_back({"progressive jpeg", m_folder.read("j.jpg")});
        return list;
    }

    std::string check(const std::string& bytes) {
        m_folder.write("damaged", bytes);
        return tryRead(m_folder.file("damaged"));
    }

    dornel::test::TempFolder m_folder;
};

// The baseline for the other tests: a sample that could not be read even when intact would pass
// the truncation test without proving anything.
TEST_F(DamageTest, EverySampleReadsWhole) {
    for (const Sample& s : samples()) {
        EXPECT_EQ(check(s.bytes), "read") << s.what;
    }
}

TEST_F(DamageTest, TruncatedFilesGiveAnError) {
    for (const Sample& s : samples()) {
        // The fixed cuts fall around header ends: 17 is one byte short of a TGA header, 53 of the
        // two BMP headers, and 127 and 129 lie on either side of the 128 bytes of a DDS header.
        // The last two cut into the body.
        for (size_t cut : {size_t(0), size_t(5), size_t(11), size_t(17), size_t(53), size_t(127), size_t(129), s.bytes.size() / 2,
                           s.bytes.size() - 1}) {
            if (cut >= s.bytes.size()) {
                continue;
            }
            std::string line = check(s.bytes.substr(0, cut));
            EXPECT_NE(line, "read") << s.what << " cut at " << cut;
            EXPECT_NE(line.find("ERROR"), std::string::npos) << s.what << " cut at " << cut << ": " << line;
        }
    }
}

TEST_F(DamageTest, AbsurdSizesAreRefused) {
    auto tga = assetgen::writeTga(assetgen::patternImage(4, 4));
    tga[12] = tga[13] = tga[14] = tga[15] = char(0xFF);
    // A search with rfind from position 0 matches only a prefix, so the rest of the line stays
    // free.
    EXPECT_EQ(check(tga).rfind("ERROR: TGA: Wrong image sizes (65535x65535)", 0), 0u);
    // 65536 x 65536 x 4 wraps to 0 in 32 bits.
    auto dds = assetgen::ddsHeader({assetgen::DdsFormat::BGRA32, 65536, 65536});
    EXPECT_EQ(check(dds + std::string(64, '\0')).rfind("ERROR: DDS: Wrong image sizes (65536x65536)", 0), 0u);
    auto bmp = assetgen::writeBmp(assetgen::patternImage(4, 4));
    bmp[20] = 1;  // width 65540
    EXPECT_EQ(check(bmp).rfind("ERROR: BMP: Wrong image sizes", 0), 0u);
    bmp[20] = 0, bmp[18] = 0, bmp[19] = 0, bmp[20] = 1, bmp[22] = 0, bmp[23] = 0, bmp[24] = 1;  // 65536 x 65536
    EXPECT_EQ(check(bmp).rfind("ERROR: BMP: Wrong image sizes (65536x65536)", 0), 0u);
}

TEST_F(DamageTest, RandomBitFlipsGiveAnErrorOrAPicture) {
    // The fixed seed repeats the same damage for the same samples, so the label and n in a failure
    // message lead back to the bytes.
    std::mt19937 random(20261228);
    for (const Sample& s : samples()) {
        for (int n = 0; n < kFlipsPerFormat; ++n) {
            std::string bytes = s.bytes;
            int changes = 1 + int(random() % 4);
            for (int c = 0; c < changes; ++c) {
                // Half the changes land in the first 160 bytes, where the headers are.
                size_t at = random() % 2 ? random() % std::min<size_t>(160, bytes.size()) : random() % bytes.size();
                // One flipped bit, one random byte, or an extreme value that pushes size and count
                // fields to their limits. A change can leave a byte as it was, one reason why
                // "read" is an accepted outcome.
                switch (random() % 3) {
                    case 0: bytes[at] = char(bytes[at] ^ (1 << (random() % 8))); break;
                    case 1: bytes[at] = char(random()); break;
                    default: bytes[at] = char(random() % 2 ? 0xFF : 0x00); break;
                }
            }
            std::string line = check(bytes);
            ASSERT_TRUE(line == "read" || line.find("ERROR") != std::string::npos) << s.what << " " << n << ": " << line;
        }
    }
}

}  // namespace
