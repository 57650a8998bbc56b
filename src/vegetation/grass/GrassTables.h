#pragma once
/// The grass's number tables: the process-wide random generator, the periodic noise grid and its octave
/// noise, the blade offset table, and the grass type table read from the types file.
///
/// The generator is a multiplicative one (state times 16807 modulo 2^32) whose draw yields three 15-bit
/// values at once: A from s * 16807, B from s * 16807^2, C from s * 16807^3 (high halves, 15 bits), after
/// which the state moves three steps on. Its state starts at 7 and is shared by the noise grid (refilled
/// by every device restore) and the offset table (filled once, by the first grass job); draws are
/// serialised, so the job thread and the render thread may both draw.
///
/// The types file is text, one type a line: six integers (a, id, b, c, lo, hi); at most 57 lines count.
/// Line fields that are missing read as zero. A type id outside 51..144 is skipped with a warning.

#include <array>
#include <cstdint>
#include <string>

namespace vegetation {

/// One draw of the generator: three values of 0..32767.
struct GrassDraw {
    int a, b, c;
};

/// The process-wide generator.
GrassDraw grassRandomDraw();
/// Puts the generator back to its first state (a process that never drew).
void resetGrassRandom();

struct GrassVec3 {
    float x, y, z;
};

/// 1 / 32767 as the tables scale their draws.
inline constexpr float kGrassRandomScale = 3.051851e-5f;

/// 33 x 33 records, periodic: record 32 of a row repeats record 0, row 32 repeats row 0.
class GrassNoiseGrid {
public:
    static constexpr int kCells = 32;
    static constexpr int kSide = kCells + 1;

    /// Rows 0..31, records 0..31 each, one draw a record: (C k, B k, A k); then the repeated edges.
    void Fill();
    const GrassVec3& at(int record, int row) const { return m_grid[size_t(row * kSide + record)]; }

    /// The bilinear sample at (x, y), periodic with period 1 on both axes.
    GrassVec3 Sample(float x, float y) const;
    /// Eight octaves: the sum over k of 0.5^(k+1) Sample(2^k x, 2^k y).
    GrassVec3 Noise(float x, float y) const;

private:
    std::array<GrassVec3, size_t(kSide * kSide)> m_grid{};
};

/// The blade offset table: 32 x 32 records, record (x, y) at y * 32 + x, filled column by column with
/// (C k - 0.5, B k - 0.5, A k). Process-wide; filled on its first use.
const GrassVec3* grassOffsetTable();

/// The type table: entry i for type id i + 51, five floats each.
class GrassTypeTable {
public:
    static constexpr int kFirstId = 51;
    static constexpr int kEntries = 94;
    static constexpr int kMaxLines = 57;
    static constexpr int kValues = 5;

    using Entry = std::array<float, kValues>;

    void Clear() { m_entries.fill(Entry{}); }
    /// Reads the lines of a types file's text; name is only for the warnings.
    void Parse(const std::string& text, const char* name);
    /// Clears the table and reads the file through the file system (the file layer's fatal errors for an
    /// empty, overlong or missing name).
    void Load(const char* fileName);
    const Entry& entry(int i) const { return m_entries[size_t(i)]; }

private:
    void setFromLine(const char* line, const char* name);

    std::array<Entry, kEntries> m_entries{};
};

}  // namespace vegetation
