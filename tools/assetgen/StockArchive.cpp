/*
 * Packs a short text and a generated 120000-byte table into one archive, offering the writer four
 * block packings; the contents depend only on constants, so they are the same on every run.
 */
#include "StockArchive.h"

#include "writers/ArchiveWriter.h"

#include <cstdint>
#include <string>

namespace assetgen {
namespace {

constexpr uint32_t kSeed = 20261228;

std::string welcomeText() {
    return "Welcome aboard. This text was read from a packed archive through the virtual file system.\n";
}

/// A table of 16-bit sines, with enough repetition to pack and enough variety to span several blocks.
std::string sineTable(uint32_t seed) {
    std::string out;
    uint32_t state = seed;
    for (int i = 0; i < 60000; ++i) {
        state = state * 1103515245u + 12345u;
        // A ramp in steps of 37 that wraps at 4096, plus 0 to 3 from the generator's upper bits: i
        // = 111 gives 4107 - 4096 = 11 before that addition. Stored low byte first.
        uint16_t value = uint16_t((i * 37) % 4096 + ((state >> 16) & 3));
        out.push_back(char(value & 0xFF));
        out.push_back(char(value >> 8));
    }
    return out;
}

}  // namespace

void makeStockArchive(const std::filesystem::path& output) {
    ArchiveWriter writer;
    writer.setPackings({BlockPacking::Lz4, BlockPacking::Deflate, BlockPacking::Lzss, BlockPacking::Raw});
    writer.add("sample/welcome.txt", welcomeText());
    writer.add("sample/table.bin", sineTable(kSeed));
    writer.save(output / "core" / "sample.sfs");
}

}  // namespace assetgen
