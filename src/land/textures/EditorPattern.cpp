/*
 * Reads a pattern file in order: header, entries, then the cell tables if the version has them.
 * `LoadPatternFile` empties the pattern, opens the file and hands over to `loadInto`, which
 * changes the pattern only after every read has succeeded. Numbers are decoded from raw bytes
 * through `ByteReader`, not by copying structures from the file.
 */
#include "land/textures/EditorPattern.h"

#include <cstring>
#include <new>
#include <vector>

#include "sfs/ByteReader.h"
#include "sfs/SFSFile.h"

namespace land {

namespace {

constexpr uint32_t kHighestVersion = 3;
constexpr uint32_t kTableVersion = 3;
constexpr uint32_t kPlacementVersion = 2;
constexpr size_t kTableBytes = EditorPattern::kCellTable * sizeof(uint32_t);

bool readU32(sfslib::SFSFile& file, uint32_t& value) {
    uint8_t bytes[4];
    if (!file.readExactly(bytes, sizeof bytes)) {
        return false;
    }
    sfslib::ByteReader in(bytes, sizeof bytes);
    value = in.u32();
    return true;
}

void readTable(const uint8_t* bytes, uint32_t* table) {
    sfslib::ByteReader in(bytes, kTableBytes);
    for (int k = 0; k < EditorPattern::kCellTable; ++k) {
        table[k] = in.u32();
    }
}

std::unique_ptr<PatternEntry[]> readEntries(const std::vector<uint8_t>& bytes, int32_t count) {
    auto entries = std::make_unique<PatternEntry[]>(size_t(count));
    sfslib::ByteReader in(bytes.data(), bytes.size());
    for (int32_t k = 0; k < count; ++k) {
        PatternEntry& e = entries[size_t(k)];
        e.finger = in.i32();
        const uint32_t x = in.u32(), y = in.u32(), r = in.u32();
        // The floats are stored as their 32-bit patterns; copying the bits avoids a numeric
        // conversion.
        std::memcpy(&e.x, &x, 4);
        std::memcpy(&e.y, &y, 4);
        std::memcpy(&e.rotation, &r, 4);
        e.extra = in.u32();
    }
    return entries;
}

bool loadInto(EditorPattern& pattern, sfslib::SFSFile& file) {
    uint32_t signature = 0, version = 0, count = 0;
    if (!readU32(file, signature) || !readU32(file, version) || !readU32(file, count)) {
        return false;
    }
    const int32_t entryCount = int32_t(count);
    // As a signed number, a count of 0x80000000 or more is negative and is refused together with
    // zero.
    if (signature != EditorPattern::kSignature || version < 1 || version > kHighestVersion || entryCount <= 0) {
        return false;
    }
    uint32_t placements = count;
    if (version >= kPlacementVersion && !readU32(file, placements)) {
        return false;
    }
    const size_t entryBytes = size_t(entryCount) * sizeof(PatternEntry);
    // Checked before the allocation, so a damaged count cannot demand a huge buffer: 3 entries
    // need 60 bytes left in the file.
    if (int64_t(entryBytes) > file.remaining()) {
        return false;
    }
    std::vector<uint8_t> bytes(entryBytes);
    if (!file.readExactly(bytes.data(), bytes.size())) {
        return false;
    }
    uint8_t tables[2 * kTableBytes];
    if (version >= kTableVersion && !file.readExactly(tables, sizeof tables)) {
        return false;
    }
    pattern.entries = readEntries(bytes, entryCount);
    pattern.entryCount = entryCount;
    pattern.placementCount = int32_t(placements);
    // Older versions keep the `kNoEntry` marks that `Clear` put in both tables.
    if (version >= kTableVersion) {
        readTable(tables, pattern.firstCells);
        readTable(tables + kTableBytes, pattern.secondCells);
    }
    return true;
}

}  // namespace

void EditorPattern::Clear() {
    entries.reset();
    entryCount = 0;
    placementCount = 0;
    for (int k = 0; k < kCellTable; ++k) {
        firstCells[k] = kNoEntry;
        secondCells[k] = kNoEntry;
    }
}

bool LoadPatternFile(EditorPattern& pattern, const char* path) {
    // Cleared before the file is opened, so a path that does not open leaves no entries from an
    // earlier load.
    pattern.Clear();
    sfslib::SFSFile file(path);
    if (!file.isOpen()) {
        return false;
    }
    if (!loadInto(pattern, file)) {
        pattern.Clear();
        return false;
    }
    return true;
}

}  // namespace land
