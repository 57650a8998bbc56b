#pragma once
/// The placement pattern of static objects on a ground texture (a ".pattern" file): entries inside one
/// 2048-unit pattern tile and, from version 3, two tables of the first entry of each of its 8 x 8 cells.
///
/// File layout (little-endian): signature 0x42504154, version 1 to 3, entry count (above 0), placement count
/// (versions 2 and 3; version 1 takes the entry count), the 20-byte entries, then in version 3 two tables of
/// 65 u32. A cell's entries run from its first to the first entry of the next cell that has one, or to the
/// end; 0xFFFFFFFF marks a cell without entries. Any problem leaves the pattern empty, silently.

#include <cstdint>
#include <memory>

namespace land {

struct PatternEntry {
    int32_t finger;  ///< key of the static-object table
    float x;
    float y;
    float rotation;  ///< degrees
    uint32_t extra;
};
static_assert(sizeof(PatternEntry) == 20);

struct EditorPattern {
    static constexpr uint32_t kSignature = 0x42504154;
    static constexpr int kCellTable = 65;
    static constexpr uint32_t kNoEntry = 0xFFFFFFFF;

    EditorPattern() { Clear(); }
    /// No entries, both counts 0, every cell of both tables without entries.
    void Clear();

    std::unique_ptr<PatternEntry[]> entries;
    int32_t entryCount = 0;
    int32_t placementCount = 0;
    uint32_t firstCells[kCellTable];
    uint32_t secondCells[kCellTable];
};

/// Reads the pattern file at path; false (the pattern left empty) on any problem.
bool LoadPatternFile(EditorPattern& pattern, const char* path);

}  // namespace land
