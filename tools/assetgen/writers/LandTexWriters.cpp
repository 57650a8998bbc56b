/*
 * Serialises texture lists, pattern files, subtype maps and static object lists into little-endian
 * byte vectors. Each public function builds one whole file from plain values, using the small
 * append helpers for its fields. Fixed-size records are filled out with zeros, and the tiled map
 * is gathered in three separate buffers before its header is known to be complete. Some counts and
 * signatures come from the caller and are stored as given.
 */
#include "writers/LandTexWriters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace assetgen::landtex {

namespace {

void u8(Bytes& out, uint8_t v) { out.push_back(v); }
void u16(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void u32(Bytes& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) {
        out.push_back(uint8_t(v >> (8 * k)));
    }
}
// Copies the bit pattern, as a cast would convert the value to an integer instead.
void f32(Bytes& out, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(out, bits);
}
void f64(Bytes& out, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    u32(out, uint32_t(bits));
    u32(out, uint32_t(bits >> 32));
}

// Six 4-byte fields, the name and one closing word: 24 + 256 + 4.
constexpr int kRecordBytes = 284;
constexpr int kNameBytes = 256;
constexpr float kPatternTile = 2048.0f;

// The fewest bits that number n different values: 1 needs 0, 5 needs 3 and 16 needs 4.
int bitsFor(int n) {
    int b = 0;
    while ((1 << b) < n) {
        ++b;
    }
    return b;
}

/// The stored bytes of one 8 x 8 tile and whether they are packed.
Bytes encodeTile(const std::vector<uint8_t>& values, int width, int tx, int ty, bool& packed) {
    uint8_t texels[64];
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            texels[y * 8 + x] = values[size_t(ty * 8 + y) * size_t(width) + size_t(tx * 8 + x)];
        }
    }
    std::vector<uint8_t> palette;
    for (uint8_t t : texels) {
        if (std::find(palette.begin(), palette.end(), t) == palette.end()) {
            palette.push_back(t);
        }
    }
    Bytes out;
    // Packed size is a count byte, the palette and eight index rows. Sixteen values take 1 + 16 +
    // 32 = 49 bytes; seventeen would still fit in 58 but exceed the palette limit.
    packed = palette.size() <= 16 && 1 + palette.size() + 8 * size_t(bitsFor(int(palette.size()))) < 64;
    if (!packed) {
        out.assign(texels, texels + 64);
        return out;
    }
    u8(out, uint8_t(palette.size()));
    out.insert(out.end(), palette.begin(), palette.end());
    // One value needs no indices, so the tile is just two bytes.
    if (palette.size() == 1) {
        return out;
    }
    const int b = bitsFor(int(palette.size()));
    for (int y = 0; y < 8; ++y) {
        // Eight indices of b bits fill exactly b bytes, so each row starts on a byte. With b = 3,
        // texel 2 takes bits 6 to 8 and spans two bytes.
        Bytes row(size_t(b), 0);
        for (int x = 0; x < 8; ++x) {
            const int index = int(std::find(palette.begin(), palette.end(), texels[y * 8 + x]) - palette.begin());
            for (int k = 0; k < b; ++k) {
                const int bit = x * b + k;
                row[size_t(bit / 8)] |= uint8_t(((index >> k) & 1) << (bit % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace

Bytes textureList(const std::vector<TextureRecord>& records, uint32_t signature, int64_t storedCount) {
    Bytes out;
    u32(out, signature);
    // A negative storedCount stands for the real number of records; any other value is written
    // even if it differs.
    u32(out, uint32_t(storedCount < 0 ? int64_t(records.size()) : storedCount));
    for (const TextureRecord& r : records) {
        const size_t start = out.size();
        u32(out, uint32_t(r.globalType));
        u32(out, uint32_t(r.kind));
        u32(out, 0);
        f32(out, r.tileSize);
        f32(out, r.offsetX);
        f32(out, r.offsetY);
        Bytes name(kNameBytes, 0);
        // Longer names are cut to 255 bytes so that a closing zero remains.
        std::memcpy(name.data(), r.name.data(), std::min(r.name.size(), size_t(kNameBytes - 1)));
        out.insert(out.end(), name.begin(), name.end());
        u32(out, 0);
        out.resize(start + kRecordBytes);
    }
    return out;
}

int patternCell(float x, float y) {
    auto cell = [](float v) {
        // fmod keeps the sign, so -100 must be moved up to 1948, which lies in cell 7.
        float m = std::fmod(v, kPatternTile);
        if (m < 0) {
            m += kPatternTile;
        }
        // A tiny negative value plus the tile size can round to the full 2048 and would give cell
        // 8 without this limit.
        return std::min(7, int(m / (kPatternTile / 8)));
    };
    // Rows of eight: x = 300, y = 600 falls in column 1 of row 2, cell 17.
    return cell(y) * 8 + cell(x);
}

Bytes patternFile(const std::vector<PatternItem>& items, uint32_t version, int32_t placements) {
    Bytes out;
    u32(out, 0x42504154);
    u32(out, version);
    u32(out, uint32_t(items.size()));
    if (version >= 2) {
        u32(out, uint32_t(placements < 0 ? int32_t(items.size()) : placements));
    }
    for (const PatternItem& p : items) {
        u32(out, uint32_t(p.finger));
        f32(out, p.x);
        f32(out, p.y);
        f32(out, p.rotation);
        u32(out, 0);
    }
    if (version >= 3) {
        uint32_t table[65];
        std::fill(table, table + 65, 0xFFFFFFFFu);
        // Walks backwards so that the lowest item index in a cell is written last and stays: items
        // 2 and 5 in one cell leave 2. Cells without items, and entry 64, which no cell reaches,
        // keep 0xFFFFFFFF.
        for (size_t k = items.size(); k-- > 0;) {
            table[patternCell(items[k].x, items[k].y)] = uint32_t(k);
        }
        for (int copy = 0; copy < 2; ++copy) {
            for (uint32_t v : table) {
                u32(out, v);
            }
        }
    }
    return out;
}

Bytes uniformSubTypes(uint8_t value, uint32_t version) {
    Bytes out;
    u32(out, version);
    u32(out, 8);
    u32(out, 8);
    // This byte tells the two forms apart: 1 is followed by a single value, while tiledSubTypes
    // writes 0 and goes on with its tables.
    u8(out, 1);
    u8(out, value);
    return out;
}

Bytes tiledSubTypes(int width, int height, const std::vector<uint8_t>& values, uint32_t version) {
    // Both sides should be multiples of 8, as only whole tiles are stored.
    const int columns = width / 8, rows = height / 8;
    Bytes index, offsets, data;
    for (int ty = 0; ty < rows; ++ty) {
        const size_t rowStart = data.size();
        u32(offsets, uint32_t(rowStart));
        for (int tx = 0; tx < columns; ++tx) {
            bool packed = false;
            const Bytes tile = encodeTile(values, width, tx, ty, packed);
            // The offset counts from the start of the tile row, and bit 15 marks a packed tile:
            // after a raw first tile, a packed second one gets 0x8040. Offsets must stay below
            // 0x8000, so a row of raw tiles can have at most 512.
            u16(index, uint16_t((data.size() - rowStart) | (packed ? 0x8000u : 0u)));
            data.insert(data.end(), tile.begin(), tile.end());
        }
    }
    Bytes out;
    u32(out, version);
    u32(out, uint32_t(width));
    u32(out, uint32_t(height));
    u8(out, 0);
    u32(out, 8);
    out.insert(out.end(), index.begin(), index.end());
    out.insert(out.end(), offsets.begin(), offsets.end());
    u32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes staticObjects(const std::vector<StaticObject>& objects, uint32_t signature) {
    Bytes out;
    u32(out, signature);
    u32(out, uint32_t(objects.size()));
    u32(out, 0);
    u32(out, 0);
    for (const StaticObject& o : objects) {
        const size_t start = out.size();
        u32(out, o.finger);
        u32(out, o.objectType);
        f64(out, o.minX);
        f64(out, o.minY);
        f64(out, o.maxX);
        f64(out, o.maxY);
        // The fields above take 40 bytes; the rest of the 192-byte record is zero.
        out.resize(start + 192, 0);
    }
    return out;
}

}  // namespace assetgen::landtex
