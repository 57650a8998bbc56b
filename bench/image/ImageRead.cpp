// Decoding DXT1 and DXT5 blocks against libsquish, and reading whole TGA and BMP files into 32-bit
// pixels against stb_image, on the same 1024 x 1024 data. The decoders round differently from libsquish by
// design, so their checksum is the count of pixels on which both agree within that rounding.

#include "image/BlockDecoders.h"
#include "image/ImageFile.h"
#include "support/TempFolder.h"
#include "writers/ImageWriters.h"

#include <benchmark/benchmark.h>
#include <squish.h>
#include <stb/stb_image.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Must stay a multiple of 4, since a DXT block covers 4 x 4 pixels: 1024 / 4 = 256 blocks a side,
// 65,536 in all.
constexpr int kSide = 1024;

// The fixed seed makes every call with the same block size return the same bytes, so agreement
// judges the very data that the timed loops decode. DXT1 takes 65,536 * 8 = 524,288 bytes, DXT5
// twice that.
std::vector<uint8_t> randomBlocks(unsigned blockBytes) {
    std::mt19937 random(3);
    std::vector<uint8_t> blocks(size_t(kSide / 4) * (kSide / 4) * blockBytes);
    for (uint8_t& b : blocks) {
        b = uint8_t(random());
    }
    return blocks;
}

/// A checksum of red-first pixels.
uint64_t checksum(const std::vector<uint8_t>& pixels) {
    uint64_t sum = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        // Each channel has its own weight, so swapped channels show up: the pixel 1, 2, 3, 4 adds
        // 3 + 10 + 21 + 44 = 78, but 70 with red and blue exchanged.
        sum += pixels[i] * 3u + pixels[i + 1] * 5u + pixels[i + 2] * 7u + pixels[i + 3] * 11u;
    }
    return sum;
}

/// Decodes the blocks both ways and counts the pixels on which the two agree within rounding (1 for colour,
/// 3 for the DXT5 alpha formulas): both rows report this count, the whole image when all agree.
template <bool kDxt5>
double agreement() {
    unsigned blockBytes = kDxt5 ? 16 : 8;
    std::vector<uint8_t> blocks = randomBlocks(blockBytes);
    std::vector<uint8_t> ours(size_t(kSide) * kSide * 4), theirs(ours.size());
    auto decode = kDxt5 ? corelib::DecodeDXT5Row : corelib::DecodeDXT1Row;
    for (int row = 0; row < kSide / 4; ++row) {
        // One call decodes a row of blocks, which is four rows of pixels. For DXT1, row 1 starts
        // 256 * 8 = 2048 bytes into the blocks and 4 * 4096 = 16,384 bytes into the pixels.
        decode(blocks.data() + size_t(row) * (kSide / 4) * blockBytes, kSide / 4, ours.data() + size_t(row) * 4 * kSide * 4,
               kSide * 4, kSide, 4);
    }
    squish::DecompressImage(theirs.data(), kSide, kSide, blocks.data(), kDxt5 ? squish::kDxt5 : squish::kDxt1);
    double agreeing = 0;
    for (size_t i = 0; i < ours.size(); i += 4) {
        // Indices 0 and 2 are crossed because our decoders write blue first and libsquish writes
        // red first. The bytes widen to int before the subtraction, so negative differences reach
        // abs intact. DXT1 alpha has no tolerance.
        bool same = std::abs(ours[i + 2] - theirs[i]) <= 1 && std::abs(ours[i + 1] - theirs[i + 1]) <= 1 &&
                    std::abs(ours[i] - theirs[i + 2]) <= 1 && std::abs(ours[i + 3] - theirs[i + 3]) <= (kDxt5 ? 3 : 0);
        agreeing += same;
    }
    return agreeing;
}

template <bool kDxt5>
void BM_DecodeOurs(benchmark::State& state) {
    unsigned blockBytes = kDxt5 ? 16 : 8;
    std::vector<uint8_t> blocks = randomBlocks(blockBytes);
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    auto decode = kDxt5 ? corelib::DecodeDXT5Row : corelib::DecodeDXT1Row;
    for (auto _ : state) {
        for (int row = 0; row < kSide / 4; ++row) {
            decode(blocks.data() + size_t(row) * (kSide / 4) * blockBytes, kSide / 4,
                   pixels.data() + size_t(row) * 4 * kSide * 4, kSide * 4, kSide, 4);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    // Decodes everything again after the timed loop, so the comparison costs the measurement
    // nothing. The count comes from that second decoding and not from the pixels above.
    state.counters["checksum"] = agreement<kDxt5>();
}

template <bool kDxt5>
void BM_DecodePeer(benchmark::State& state) {
    std::vector<uint8_t> blocks = randomBlocks(kDxt5 ? 16 : 8);
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        squish::DecompressImage(pixels.data(), kSide, kSide, blocks.data(), kDxt5 ? squish::kDxt5 : squish::kDxt1);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["checksum"] = agreement<kDxt5>();
}

/// A file of the picture in a temporary folder, made once for each kind.
const std::string& pictureFile(bool tga) {
    // Static, so the folder and its files outlast the benchmark that first asks for them.
    static dornel::test::TempFolder folder;
    static std::string paths[2];
    // The flag is the index: 0 for BMP, 1 for TGA. An empty path means that the file has not been
    // written yet, so the path is set only after the write.
    std::string& path = paths[tga];
    if (path.empty()) {
        assetgen::RgbaImage image = assetgen::patternImage(kSide, kSide, 5);
        folder.write(tga ? "p.tga" : "p.bmp", tga ? assetgen::writeTga(image) : assetgen::writeBmp(image));
        path = folder.file(tga ? "p.tga" : "p.bmp");
    }
    return path;
}

template <bool kTga>
void BM_ReadOurs(benchmark::State& state) {
    const std::string& path = pictureFile(kTga);
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    // Both buffers are made once and lent by pointer to the ImageFile of every pass, so they must
    // outlive it and their construction is not timed.
    corelib::ImageBuffer small("bench small"), big("bench big");
    for (auto _ : state) {
        corelib::ImageFile file(&small, &big);
        file.Open(path.c_str());
        // Asks for the whole picture in one strip: 1024 * 1024 * 4 = 4,194,304 bytes, which fits
        // the int parameter.
        file.ReadStrip(pixels.data(), int(pixels.size()), 0, 0);
        benchmark::DoNotOptimize(pixels.data());
    }
    // Taken from the pixels of the last pass. The sum can reach 255 * 26 * 1,048,576, about 6.95
    // billion, so the remainder does shorten it here; both rows must use the same modulus to stay
    // comparable.
    state.counters["checksum"] = double(checksum(pixels) % 1000000007);
}

template <bool kTga>
void BM_ReadPeer(benchmark::State& state) {
    const std::string& path = pictureFile(kTga);
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        int w = 0, h = 0, n = 0;
        // The final 4 makes stb_image deliver four channels, red first, whatever the file holds; n
        // only reports the file's own channel count, so the size below uses 4.
        stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
        // The copy keeps the pixels for the checksum after stb_image's buffer is freed, and it is
        // part of the time measured.
        pixels.assign(data, data + size_t(w) * h * 4);
        stbi_image_free(data);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["checksum"] = double(checksum(pixels) % 1000000007);
}

BENCHMARK(BM_DecodeOurs<false>)->Name("DecodeDXT1/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePeer<false>)->Name("DecodeDXT1/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOurs<true>)->Name("DecodeDXT5/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePeer<true>)->Name("DecodeDXT5/peer")->Unit(benchmark::kMillisecond);
// For the read benchmarks true selects TGA and false BMP, while for the decoders above true
// selects DXT5.
BENCHMARK(BM_ReadOurs<true>)->Name("ReadTGA/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPeer<true>)->Name("ReadTGA/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOurs<false>)->Name("ReadBMP/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPeer<false>)->Name("ReadBMP/peer")->Unit(benchmark::kMillisecond);

}  // namespace
