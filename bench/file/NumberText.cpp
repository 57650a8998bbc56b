// Reading numbers from text: the fast parser against the C library's strtod on the short numbers of mesh
// files, and a whole text data section (load, compact, read every float) against splitting the same
// text by hand and converting each token with strtod.

#include "file/FastAtof.h"
#include "file/SectFile.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kTokens = 100000;
constexpr int kRows = 20000;
constexpr int kColumns = 8;

std::vector<std::string> tokens() {
    std::mt19937 random(11);
    std::vector<std::string> out;
    char buffer[32];
    for (int i = 0; i < kTokens; ++i) {
        double v = (static_cast<int>(random() % 2000001) - 1000000) / 1000.0;
        std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(random() % 7), v);
        out.push_back(buffer);
    }
    return out;
}

/// Folds a value into the checksum; -0 counts as 0, since the fast parser reads "-0" as positive zero.
uint64_t bitsSum(float v, uint64_t sum) {
    v += 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return sum * 31 + bits;
}

void BM_ParseOurs(benchmark::State& state) {
    std::vector<std::string> text = tokens();
    uint64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (const std::string& t : text) {
            sum = bitsSum(corelib::FastAtof(t.c_str()), sum);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["checksum"] = static_cast<double>(sum % 1000000007);
}

void BM_ParsePeer(benchmark::State& state) {
    std::vector<std::string> text = tokens();
    uint64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (const std::string& t : text) {
            sum = bitsSum(static_cast<float>(std::strtod(t.c_str(), nullptr)), sum);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["checksum"] = static_cast<double>(sum % 1000000007);
}

/// A text section file of kRows lines of kColumns numbers, written once for both sides.
class DataFile {
public:
    DataFile() {
        std::vector<std::string> t = tokens();
        std::string text = "[Vertices]\r\n";
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                text += (c ? " " : "") + t[(r * kColumns + c) % t.size()];
            }
            text += "\r\n";
        }
        m_folder.write("vertices.sec", text);
    }
    std::string path() const { return m_folder.file("vertices.sec"); }

private:
    dornel::test::TempFolder m_folder;
};

void BM_TextBlockOurs(benchmark::State& state) {
    DataFile data;
    std::vector<float> values(kRows * kColumns);
    uint64_t sum = 0;
    for (auto _ : state) {
        corelib::SectFile file;
        file.Load(data.path().c_str(), ';');
        file.GetDataBlock(0, 0, kColumns, kRows, values.data(), kColumns * 4);
        sum = 0;
        for (float v : values) {
            sum = bitsSum(v, sum);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["checksum"] = static_cast<double>(sum % 1000000007);
}

void BM_TextBlockPeer(benchmark::State& state) {
    DataFile data;
    std::vector<float> values(kRows * kColumns);
    uint64_t sum = 0;
    for (auto _ : state) {
        std::ifstream in(data.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        char* p = text.data();
        p = std::strchr(p, '\n') + 1;  // the header line
        size_t n = 0;
        while (*p && n < values.size()) {
            char* end = nullptr;
            values[n++] = static_cast<float>(std::strtod(p, &end));
            p = end;
            while (*p == ' ' || *p == '\r' || *p == '\n') {
                ++p;
            }
        }
        sum = 0;
        for (float v : values) {
            sum = bitsSum(v, sum);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["checksum"] = static_cast<double>(sum % 1000000007);
}

}  // namespace

BENCHMARK(BM_ParseOurs)->Name("numberParsing/ours");
BENCHMARK(BM_ParsePeer)->Name("numberParsing/peer");
BENCHMARK(BM_TextBlockOurs)->Name("textDataBlock/ours");
BENCHMARK(BM_TextBlockPeer)->Name("textDataBlock/peer");
