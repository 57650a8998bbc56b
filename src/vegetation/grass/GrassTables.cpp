/*
 * Supplies the pseudo-random tables and the type parameters of the grass. The noise grid and the
 * offset table take their numbers from one shared generator, so their contents depend on which is
 * filled first and on how often the grid has been filled. Noise() sums samples of the grid, which
 * Fill() must have filled beforehand. The type table does not use the generator: Load() clears it,
 * reads the text and lets Parse() set one entry per valid line.
 */
#include "vegetation/grass/GrassTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include "core/Error.h"
#include "file/File.h"

namespace vegetation {
namespace {

constexpr uint32_t kFirstState = 7;
// Powers of one multiplier let a draw compute three successive states directly from the current
// one, relying on unsigned wrap-around. State and factors are odd, so the state can never become 0
// and get stuck.
constexpr uint32_t kStep1 = 16807u;
constexpr uint32_t kStep2 = 282475249u;   // 16807^2 mod 2^32
constexpr uint32_t kStep3 = 1622647863u;  // 16807^3 mod 2^32
constexpr int kOctaves = 8;
constexpr int kFieldsPerLine = 6;
constexpr float kUnitScale = 1.0f / 1024.0f;
constexpr float kAtlasScale = 1.0f / 2048.0f;
constexpr float kCentimetres = 0.01f;

struct Generator {
    std::mutex lock;
    uint32_t state = kFirstState;
};

Generator& generator() {
    static Generator g;
    return g;
}

// Drops the low 16 bits and the top bit. From state 7 the first draw is a = 1, b = 30171, c =
// 9477.
int high15(uint32_t product) { return int((product >> 16) & 0x7fffu); }

GrassVec3 blend(const GrassVec3& a, const GrassVec3& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

struct OffsetTable {
    std::once_flag once;
    GrassVec3 records[32 * 32];
};

OffsetTable& offsetTable() {
    static OffsetTable table;
    return table;
}

}  // namespace

GrassDraw grassRandomDraw() {
    Generator& g = generator();
    // Reading and advancing the state under one lock keeps two threads from getting the same draw.
    std::lock_guard hold(g.lock);
    const uint32_t s = g.state;
    const GrassDraw draw{high15(s * kStep1), high15(s * kStep2), high15(s * kStep3)};
    g.state = s * kStep3;
    return draw;
}

void resetGrassRandom() {
    Generator& g = generator();
    std::lock_guard hold(g.lock);
    g.state = kFirstState;
}

// ---- noise grid

void GrassNoiseGrid::Fill() {
    for (int row = 0; row < kCells; ++row) {
        for (int record = 0; record < kCells; ++record) {
            const GrassDraw d = grassRandomDraw();
            m_grid[size_t(row * kSide + record)] = {d.c * kGrassRandomScale, d.b * kGrassRandomScale,
                                                    d.a * kGrassRandomScale};
        }
        // The row's closing record is set before row 0 is copied to row 32 below, so that the
        // corner (32, 32) also repeats record (0, 0).
        m_grid[size_t(row * kSide + kCells)] = m_grid[size_t(row * kSide)];
    }
    for (int record = 0; record < kSide; ++record) {
        m_grid[size_t(kCells * kSide + record)] = m_grid[size_t(record)];
    }
}

GrassVec3 GrassNoiseGrid::Sample(float x, float y) const {
    // Subtracting the floor wraps negative input too: x = -0.24 becomes 0.76, which is 24.32
    // cells, so cell 24 with a blend of 0.32. The repeated edges make i + 1 and j + 1 valid in the
    // last cell.
    const float gx = kCells * (x - std::floor(x));
    const float gy = kCells * (y - std::floor(y));
    // A value a hair below 1 can round up to 32 cells: stay on the last one.
    const int i = std::min(int(std::floor(gx)), kCells - 1);
    const int j = std::min(int(std::floor(gy)), kCells - 1);
    const float s = gx - float(i), u = gy - float(j);
    const GrassVec3 low = blend(at(i, j), at(i + 1, j), s);
    const GrassVec3 high = blend(at(i, j + 1), at(i + 1, j + 1), s);
    return blend(low, high, u);
}

GrassVec3 GrassNoiseGrid::Noise(float x, float y) const {
    GrassVec3 sum{0, 0, 0};
    float weight = 0.5f, scale = 1.0f;
    // The weights 1/2 to 1/256 add up to 255/256, so the sum stays below 1. Scales are whole
    // powers of two, which keeps the period of 1.
    for (int k = 0; k < kOctaves; ++k) {
        const GrassVec3 v = Sample(scale * x, scale * y);
        sum.x += weight * v.x;
        sum.y += weight * v.y;
        sum.z += weight * v.z;
        weight *= 0.5f;
        scale *= 2.0f;
    }
    return sum;
}

// ---- offset table

const GrassVec3* grassOffsetTable() {
    OffsetTable& table = offsetTable();
    // Concurrent first callers wait here until the table is full. It is not written again, so the
    // pointer can be read without a lock; resetGrassRandom() does not refill it.
    std::call_once(table.once, [&] {
        // The draws run down the columns while storage goes by rows; swapping the loops would give
        // another table from the same draws.
        for (int x = 0; x < 32; ++x) {
            for (int y = 0; y < 32; ++y) {
                const GrassDraw d = grassRandomDraw();
                table.records[y * 32 + x] = {d.c * kGrassRandomScale - 0.5f, d.b * kGrassRandomScale - 0.5f,
                                             d.a * kGrassRandomScale};
            }
        }
    });
    return table.records;
}

// ---- types file

void GrassTypeTable::setFromLine(const char* line, const char* name) {
    int v[kFieldsPerLine] = {};
    // %i also accepts hexadecimal and octal, so "010" reads as 8. A line that does not start with
    // a number is skipped like a blank one.
    if (std::sscanf(line, "%i %i %i %i %i %i", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) <= 0) {
        return;  // a blank line sets nothing
    }
    const int a = v[0], id = v[1], b = v[2], c = v[3], lo = v[4], hi = v[5];
    if (id < kFirstId || id >= kFirstId + kEntries) {
        corelib::WARNING("Grass2: type id %i in '%s' is outside %i..%i; line skipped", id, name, kFirstId,
                         kFirstId + kEntries - 1);
        return;
    }
    // A later line with the same id overwrites the earlier one. The line "256 51 256 512 10 30"
    // gives 0.5, 0.25024, -0.125, 0.1 and 0.2.
    Entry& e = m_entries[size_t(id - kFirstId)];
    e[0] = float(c) * kUnitScale;
    e[1] = (float(a) + float(b) + 0.5f) * kAtlasScale;
    e[2] = -float(a) * kAtlasScale;
    e[3] = float(lo) * kCentimetres;
    e[4] = float(hi - lo) * kCentimetres;
}

void GrassTypeTable::Parse(const std::string& text, const char* name) {
    size_t at = 0;
    // Blank and rejected lines count towards the limit as well. A last line without a newline is
    // still read.
    for (int line = 0; line < kMaxLines && at < text.size(); ++line) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        setFromLine(text.substr(at, end - at).c_str(), name);
        at = end + 1;
    }
}

void GrassTypeTable::Load(const char* fileName) {
    Clear();
    corelib::File file;
    file.Open(fileName);
    const int length = file.FileLength();
    std::string text(size_t(std::max(length, 0)), '\0');
    if (length > 0) {
        file.Read(text.data(), unsigned(length));
    }
    Parse(text, fileName);
}

}  // namespace vegetation
