// Packed numeric blocks of binary section files: reading a section of 24-bit fixed-point values into a
// float array, against a plain loop that decodes the same bytes.

#include "file/SectFile.h"
#include "support/TempFolder.h"
#include "writers/SectFileWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Both benchmarks build their own PackedFile from the same fixed seed, so they decode identical
// bytes, and writing and loading stay outside the timed loops. Each leaves its floats in a flat
// row-by-row array whose checksum is reported, so equal counters mean the two decoders agree bit
// for bit.
constexpr int kRows = 30000;
constexpr int kColumns = 3;

class PackedFile {
public:
    PackedFile() {
        std::mt19937 random(5);
        assetgen::SectFileWriter writer;
        writer.packed("[Positions]", assetgen::PackedKind::Fixed24);
        for (int r = 0; r < kRows; ++r) {
            std::vector<double> row;
            for (int c = 0; c < kColumns; ++c) {
                // Stays within about ±122.07, inside the ±128 that 24 bits with 16 fractional bits
                // can hold; a step of 1/8192 is exactly 8/65536, so no value needs rounding.
                row.push_back((static_cast<int>(random() % 2000001) - 1000000) / 8192.0);
            }
            writer.row(row);
        }
        m_bytes = writer.binary();
        m_folder.write("positions.bin", m_bytes);
        m_file.Load(m_folder.file("positions.bin").c_str(), ';');
    }
    corelib::SectFile& file() { return m_file; }
    /// The packed values: the last kRows * kColumns * 3 bytes of the file.
    const uint8_t* values() const {
        // Counts back from the end, which holds only while this section is the last thing written.
        return reinterpret_cast<const uint8_t*>(m_bytes.data()) + m_bytes.size() - kRows * kColumns * 3;
    }

private:
    dornel::test::TempFolder m_folder;
    std::string m_bytes;
    corelib::SectFile m_file;
};

// Hashes bit patterns in order, so swapped values or a differing last bit change the result.
uint64_t checksum(const std::vector<float>& values) {
    uint64_t sum = 0;
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        sum = sum * 31 + bits;
    }
    // The remainder is small enough for the counter's double to hold exactly.
    return sum % 1000000007;
}

void BM_PackedOurs(benchmark::State& state) {
    PackedFile packed;
    std::vector<float> out(kRows * kColumns);
    for (auto _ : state) {
        packed.file().GetDataBlock(0, 0, kColumns, kRows, out.data(), kColumns * 4);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["checksum"] = static_cast<double>(checksum(out));
}

void BM_PackedPeer(benchmark::State& state) {
    PackedFile packed;
    std::vector<float> out(kRows * kColumns);
    const uint8_t* p = packed.values();
    for (auto _ : state) {
        for (size_t i = 0; i < out.size(); ++i) {
            int32_t v = static_cast<int32_t>(p[3 * i] | p[3 * i + 1] << 8 | p[3 * i + 2] << 16);
            // Copies bit 23 into the top byte: bytes 00 00 FF give 0x00FF0000, then -65536, which
            // scales to -1.0.
            v = (v << 8) >> 8;
            out[i] = static_cast<float>(v) * (1.0f / 65536.0f);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["checksum"] = static_cast<double>(checksum(out));
}

}  // namespace

BENCHMARK(BM_PackedOurs)->Name("packedBlock/ours");
BENCHMARK(BM_PackedPeer)->Name("packedBlock/peer");
