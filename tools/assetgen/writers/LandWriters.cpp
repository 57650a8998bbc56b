/*
 * Turns map data held in memory into the stored byte layouts of the landscape files and writes
 * them to disk. The put functions append little-endian values to a byte vector, and the encoders
 * build on them, packing repeated values into runs. Container writers such as landCache, waterFile
 * and splinesFile then set sizes, offsets and tables beside the packed parts. They take those
 * sizes from finished buffers, so a caller encodes the parts first, wraps them next and hands the
 * result to writeFile. No state is kept between calls.
 */
#include "writers/LandWriters.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace assetgen::land {

// Shifts put the low byte first whatever the byte order of the host: 0x1234 gives 34 12.
void putU16(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void putU32(Bytes& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) {
        out.push_back(uint8_t(v >> (8 * k)));
    }
}

// Copies the bit pattern instead of converting the number, so 1.0f is stored as 00 00 80 3F.
void putF32(Bytes& out, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putU32(out, bits);
}

void putF64(Bytes& out, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    putU32(out, uint32_t(bits));
    putU32(out, uint32_t(bits >> 32));
}

namespace {

// Counts the equal values from at on, with v[at] itself, which must exist. The result is at least
// 1, so a loop that advances by it cannot stall.
size_t runLength(const std::vector<uint16_t>& v, size_t at, size_t limit) {
    size_t n = 1;
    while (at + n < v.size() && n < limit && v[at + n] == v[at]) {
        ++n;
    }
    return n;
}

// The word form: two zero header words, then plain values or runs, a run being the word -10000 - n
// followed by the value. Five times 7 becomes -10005, 7.
Bytes words(const std::vector<uint16_t>& v) {
    Bytes out;
    putU16(out, 0);
    putU16(out, 0);
    for (size_t at = 0; at < v.size();) {
        // The limit of 20000 keeps the run word at -30000 or above, inside a signed 16-bit range.
        const size_t n = runLength(v, at, 20000);
        // A plain value below -10000 would look like a run word, so it goes out as a run even when
        // it stands alone: a single -12000 becomes -10001, -12000.
        if (n >= 3 || int16_t(v[at]) < -10000) {
            putU16(out, uint16_t(int16_t(-10000 - int(n))));
            putU16(out, v[at]);
            at += n;
        } else {
            putU16(out, v[at]);
            ++at;
        }
    }
    return out;
}

/// Deltas, with runs of -128, d, n for even climbs; empty when a step does not fit a signed byte.
Bytes deltas(const std::vector<uint16_t>& v) {
    Bytes out;
    putU16(out, 1);
    putU16(out, 1);
    // With no values only the four header bytes are returned. They are not an empty result, so
    // encodeHeights does not fall back to words here.
    if (v.empty()) {
        return out;
    }
    putU16(out, v[0]);
    // The difference wraps at 16 bits, so going from 65535 to 0 is a step of 1.
    auto step = [&](size_t at) { return int(int16_t(uint16_t(v[at] - v[at - 1]))); };
    for (size_t at = 1; at < v.size();) {
        const int d = step(at);
        // A step of -128 would fit a signed byte but is refused too, because its byte 0x80 marks a
        // run.
        if (d < -127 || d > 127) {
            return {};
        }
        size_t n = 1;
        while (at + n < v.size() && n < 255 && step(at + n) == d) {
            ++n;
        }
        // The values 100, 105, 110, 115 hold three steps of 5 and are stored as the word 100, then
        // the bytes 80 05 03.
        if (n >= 3) {
            out.push_back(uint8_t(0x80));
            out.push_back(uint8_t(int8_t(d)));
            out.push_back(uint8_t(n));
            at += n;
        } else {
            out.push_back(uint8_t(int8_t(d)));
            ++at;
        }
    }
    return out;
}

Bytes bytes(const std::vector<uint16_t>& v) {
    Bytes out;
    putU16(out, 0);
    putU16(out, 1);
    for (size_t at = 0; at < v.size();) {
        const size_t n = runLength(v, at, 255);
        // The byte 255 opens a run, so a lone 255 must itself be written as a run: 255, 255, 1.
        if (n >= 3 || v[at] == 255) {
            out.push_back(255);
            out.push_back(uint8_t(v[at]));
            out.push_back(uint8_t(n));
            at += n;
        } else {
            out.push_back(uint8_t(v[at]));
            ++at;
        }
    }
    return out;
}

}  // namespace

Bytes encodeHeights(const std::vector<uint16_t>& values, HeightEncoding encoding) {
    switch (encoding) {
        case HeightEncoding::Deltas: {
            Bytes out = deltas(values);
            // An empty buffer means that a step was too wide. The words that replace it carry
            // their own header, 0 and 0 instead of 1 and 1, so the result still tells its form.
            return out.empty() ? words(values) : out;
        }
        case HeightEncoding::Bytes:
            return bytes(values);
        default:
            return words(values);
    }
}

// Uses the same runs as the byte form of the heights but writes no header: 4, 4, 4, 9 becomes 255,
// 4, 3, 9.
Bytes encodeByteRuns(const std::vector<uint8_t>& v) {
    Bytes out;
    for (size_t at = 0; at < v.size();) {
        size_t n = 1;
        while (at + n < v.size() && n < 255 && v[at + n] == v[at]) {
            ++n;
        }
        if (n >= 3 || v[at] == 255) {
            out.insert(out.end(), {255, v[at], uint8_t(n)});
            at += n;
        } else {
            out.push_back(v[at++]);
        }
    }
    return out;
}

Bytes encodeWaterMask(const std::vector<uint8_t>& v) {
    Bytes out;
    for (size_t at = 0; at < v.size();) {
        size_t n = 1;
        while (at + n < v.size() && n < 255 && v[at + n] == v[at]) {
            ++n;
        }
        // A run costs two bytes, so it pays or breaks even from two equal values on. Index 5 three
        // times gives 133, 3. The top bit alone tells a run from a single index, hence the index
        // limit of 127.
        if (n >= 2) {
            out.insert(out.end(), {uint8_t(128 | v[at]), uint8_t(n)});
            at += n;
        } else {
            out.push_back(v[at++]);
        }
    }
    return out;
}

Bytes encodeMaskMap16(const std::vector<uint16_t>& v) {
    Bytes out;
    for (size_t at = 0; at < v.size();) {
        // A 0 or 1 is followed by its count even when it stands alone, so that the word after it
        // can be read without doubt: 0, 0, 0, 7, 1 becomes 0, 3, 7, 1, 1.
        if (v[at] == 0 || v[at] == 1) {
            size_t n = 1;
            while (at + n < v.size() && n < 32767 && v[at + n] == v[at]) {
                ++n;
            }
            putU16(out, v[at]);
            putU16(out, uint16_t(n));
            at += n;
        } else {
            putU16(out, v[at++]);
        }
    }
    return out;
}

Bytes encodeTileMasks(const std::vector<std::vector<uint8_t>>& tiles) {
    Bytes runs;
    std::vector<uint32_t> offsets;
    for (size_t t = 0; t < 1024; ++t) {
        // Offsets count from the first run byte, not from the start of the table. A tile's runs
        // end where the next offset begins, so a tile without a mask shows as two equal offsets.
        offsets.push_back(uint32_t(runs.size()));
        if (t >= tiles.size() || tiles[t].empty()) {
            continue;
        }
        const std::vector<uint8_t>& m = tiles[t];
        // Only lengths are stored, alternating between 0 and 1 and starting with 0. A mask that
        // begins with 1 therefore opens with a length of 0. The loop advances only past bytes
        // equal to the expected value, so a mask may hold nothing but 0 and 1.
        uint8_t value = 0;
        for (size_t at = 0; at < m.size();) {
            size_t n = 0;
            while (at + n < m.size() && m[at + n] == value && n < 32767) {
                ++n;
            }
            // Lengths up to 127 take one byte, longer ones FF and a word: 300 is stored as FF 2C
            // 01.
            if (n < 128) {
                runs.push_back(uint8_t(n));
            } else {
                runs.push_back(uint8_t(0xFF));
                putU16(runs, uint16_t(n));
            }
            at += n;
            value ^= 1;
        }
    }
    // The 1,025th offset closes the last tile.
    offsets.push_back(uint32_t(runs.size()));
    Bytes out;
    for (uint32_t o : offsets) {
        putU32(out, o);
    }
    out.insert(out.end(), runs.begin(), runs.end());
    return out;
}

Bytes waterSpans(const std::function<bool(int, int)>& isWater) {
    std::vector<uint16_t> table;
    Bytes spans;
    int entries = 0;
    for (int cy = 0; cy < 4096; ++cy) {
        // Notes how many spans came before this row. Row cy owns the spans from its entry up to
        // the next one, and a row without water has two equal entries.
        table.push_back(uint16_t(entries));
        for (int cx = 0; cx < 4096;) {
            if (!isWater(cx, cy)) {
                ++cx;
                continue;
            }
            int last = cx;
            while (last + 1 < 4096 && isWater(last + 1, cy)) {
                ++last;
            }
            // Both ends are inclusive and take 12 bits each, packed into three bytes: cells 5 to 9
            // give 0x9005, stored as 05 90 00.
            const uint32_t span = uint32_t(cx) | uint32_t(last) << 12;
            spans.insert(spans.end(), {uint8_t(span), uint8_t(span >> 8), uint8_t(span >> 16)});
            ++entries;
            cx = last + 1;
        }
    }
    table.push_back(uint16_t(entries));
    Bytes out;
    putU16(out, 0);
    for (uint16_t t : table) {
        putU16(out, t);
    }
    out.insert(out.end(), spans.begin(), spans.end());
    return out;
}

Bytes roadHash(const std::vector<std::vector<RoadItem>>& cells) {
    Bytes out;
    int empty = 0;
    // Empty cells are gathered and written as one negative count, which cannot be confused with
    // the positive record count of a filled cell. Three empty cells and then one with two records
    // give -3, 2 and two records of 12 bytes.
    auto flushEmpty = [&] {
        while (empty > 0) {
            const int n = std::min(empty, 32767);
            putU16(out, uint16_t(int16_t(-n)));
            empty -= n;
        }
    };
    for (size_t c = 0; c < 16384; ++c) {
        if (c >= cells.size() || cells[c].empty()) {
            ++empty;
            continue;
        }
        flushEmpty();
        putU16(out, uint16_t(cells[c].size()));
        for (const RoadItem& r : cells[c]) {
            putU16(out, uint16_t(r.iso));
            putU16(out, uint16_t(r.seg));
            putF32(out, r.t);
            putU16(out, uint16_t(r.width));
            putU16(out, uint16_t(r.type));
        }
    }
    // Empty cells at the end have no filled cell after them to trigger the write.
    flushEmpty();
    return out;
}

Bytes landCache(const std::vector<CacheBlock>& blocks) {
    std::vector<const CacheBlock*> grid(2304, nullptr);
    for (const CacheBlock& b : blocks) {
        // Blocks are placed by row j and column i, both 0 to 47, so their order in the input does
        // not matter. A second block for the same place replaces the first.
        grid[size_t(b.j * 48 + b.i)] = &b;
    }
    Bytes index(2304 * 32, 0);
    Bytes data;
    auto setU32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) {
            index[at + size_t(k)] = uint8_t(v >> (8 * k));
        }
    };
    for (int j = 0; j < 48; ++j) {
        for (int i = 0; i < 48; ++i) {
            const CacheBlock* b = grid[size_t(j * 48 + i)];
            if (!b) {
                continue;
            }
            const size_t rec = size_t(j * 48 + i) * 32;
            // The offset counts from the start of the file, so the first stored block begins at
            // 2304 * 32 = 73,728. It must be taken before the block's parts are appended. An
            // absent block keeps a record of zeros.
            setU32(rec, uint32_t(2304 * 32 + data.size()));
            setU32(rec + 4, uint32_t(b->heights.size()));
            setU32(rec + 8, uint32_t(b->userHeights.size()));
            setU32(rec + 12, uint32_t(b->water.size()));
            setU32(rec + 16, uint32_t(b->types.size()));
            setU32(rec + 20, uint32_t(b->hash.size()));
            // Only the block has an offset; each part is found by adding up the sizes before it,
            // so this order must match that of the sizes above.
            for (const Bytes* part : {&b->heights, &b->userHeights, &b->water, &b->types, &b->hash}) {
                data.insert(data.end(), part->begin(), part->end());
            }
        }
    }
    index.insert(index.end(), data.begin(), data.end());
    return index;
}

Bytes waterFile(const std::vector<uint16_t>& map, const std::vector<uint8_t>& pages, uint32_t tiles) {
    const Bytes stream = encodeMaskMap16(map);
    Bytes out;
    // The packed size tells where the page bytes begin: 20 header bytes plus this number.
    putU32(out, uint32_t(stream.size()));
    putU32(out, 0);
    putU32(out, tiles);
    putU32(out, 0);
    putU32(out, 0);
    out.insert(out.end(), stream.begin(), stream.end());
    const Bytes mask = encodeWaterMask(pages);
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

Bytes userStatics(const std::vector<UserStatic>& buildings, const std::vector<UserStatic>& others) {
    // Tiles are 256 units wide, 32 to a row: x = 300, y = 600 lies in tile 2 * 32 + 1 = 65.
    // Positions must fall in 0 to below 8192 for the index to fit the table.
    auto tileOf = [](const UserStatic& s) { return int(s.y / 256) * 32 + int(s.x / 256); };
    std::vector<UserStatic> sortedB = buildings, sortedO = others;
    auto byTile = [&](const UserStatic& a, const UserStatic& b) { return tileOf(a) < tileOf(b); };
    // The tables hold just the first entry of a tile, so entries of one tile must lie side by
    // side. The stable sort keeps their given order.
    std::stable_sort(sortedB.begin(), sortedB.end(), byTile);
    std::stable_sort(sortedO.begin(), sortedO.end(), byTile);
    Bytes out;
    putU32(out, uint32_t(sortedB.size() + sortedO.size()));
    putU32(out, uint32_t(sortedB.size()));
    for (const auto* list : {&sortedB, &sortedO}) {
        for (const UserStatic& s : *list) {
            putU32(out, uint32_t(s.fingerprint));
            for (float f : {s.x, s.y, s.angle, s.unused, s.heightOffset}) {
                putF32(out, f);
            }
        }
    }
    auto table = [&](const std::vector<UserStatic>& list, int base) {
        std::vector<int32_t> t(1025, -1);
        // Walking backwards lets the lowest index of each tile be written last and stay. Tiles
        // without entries, and the extra slot 1024, keep -1.
        for (size_t k = list.size(); k-- > 0;) {
            t[size_t(tileOf(list[k]))] = base + int(k);
        }
        for (int32_t v : t) {
            putU32(out, uint32_t(v));
        }
    };
    table(sortedB, 0);
    // The second list follows the buildings in the file, so its indices start after them.
    table(sortedO, int(sortedB.size()));
    return out;
}

Bytes splinesFile(const std::vector<Chunk>& chunks, uint32_t version) {
    Bytes out;
    putU32(out, 0x5441494C);
    putU32(out, 12);
    putU32(out, version);
    for (const Chunk& c : chunks) {
        putU32(out, c.tag);
        // The stored size includes the 8 bytes of tag and size; the leading 12 above follows the
        // same rule with its 4-byte version.
        putU32(out, uint32_t(c.content.size() + 8));
        out.insert(out.end(), c.content.begin(), c.content.end());
    }
    return out;
}

Bytes roadTypeNames(const std::vector<std::vector<std::string>>& groups) {
    constexpr size_t kHeader = 98, kGroupHeader = 13, kCountAt = 9;
    Bytes out;
    putU32(out, uint32_t(groups.size()));
    // The 98 bytes include the group count just written; resize keeps it and fills the rest with
    // zeros.
    out.resize(kHeader, 0);
    putU32(out, 0);  // pairs
    putU32(out, 0);  // named records
    for (const std::vector<std::string>& group : groups) {
        out.resize(out.size() + kCountAt, 0);
        putU32(out, uint32_t(group.size()));
        static_assert(kCountAt + 4 == kGroupHeader);
        for (const std::string& name : group) {
            out.insert(out.end(), name.begin(), name.end());
            out.push_back(0);
            putU32(out, 0);
        }
    }
    return out;
}

Bytes labelBlob(const std::vector<LabelGroup>& groups) {
    Bytes out;
    putU32(out, uint32_t(groups.size()));
    auto putString = [&](const std::string& s) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    };
    for (const LabelGroup& g : groups) {
        putString(g.name);
        // An empty string still adds its zero byte, so two zero bytes follow the name.
        putString("");
        // The terminator above, then the colour, three unread bytes and the count.
        putU32(out, g.colour);
        out.insert(out.end(), {0, 0, 0});
        putU32(out, uint32_t(g.labels.size()));
        for (const Label& l : g.labels) {
            putString(l.name);
            putString("");
            putF64(out, l.x);
            putF64(out, l.y);
            putU32(out, l.size);
        }
    }
    return out;
}

std::filesystem::path blockFile(const std::filesystem::path& map, const std::string& kind, int i, int j) {
    char name[32];
    // The row comes first, against the order of the parameters: i = 3, j = 12 gives "12-03.block".
    std::snprintf(name, sizeof name, "%02d-%02d.block", j, i);
    return map / "blocks" / kind / name;
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps line ends as they are in the text on every platform.
    std::ofstream f(path, std::ios::binary);
    f << text;
}

}  // namespace assetgen::land
