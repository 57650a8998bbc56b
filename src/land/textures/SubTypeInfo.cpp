/*
 * Loads a tiled map of ground kinds and answers which kind lies at a world point. Load reads the
 * tables and the data block, then has every tile's extent checked, so that texel can follow
 * offsets later without bounds tests of its own. Lookup turns a world point into a wrapped texel
 * coordinate and texel decodes that one value straight from the stored form; nothing is unpacked
 * ahead. A uniform map keeps no tiles and is answered by SubTypeAt before any lookup.
 */
#include "land/textures/SubTypeInfo.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/Error.h"
#include "file/File.h"
#include "sfs/ByteReader.h"

namespace land {

namespace {

constexpr size_t kMostName = 260;
constexpr uint32_t kLargestSide = 1u << 14;
constexpr size_t kPlainTileBytes = 64;

bool isPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

/// Truncation toward zero that keeps NaN and huge values inside int64 (a texel coordinate then wraps).
int64_t truncWide(double v) {
    // The limit lies just under the int64 maximum of about 9.22e18, because converting a double
    // outside the integer's range is undefined.
    constexpr double kLimit = 9.0e18;
    if (!(v == v)) {
        return 0;
    }
    return int64_t(std::trunc(std::fmax(-kLimit, std::fmin(kLimit, v))));
}

uint32_t readU32(corelib::File& file) {
    uint8_t bytes[4];
    file.Read(bytes, sizeof bytes);
    sfslib::ByteReader in(bytes, sizeof bytes);
    return in.u32();
}

uint8_t readU8(corelib::File& file) {
    uint8_t b = 0;
    file.Read(&b, 1);
    return b;
}

}  // namespace

// Smallest b with 2^b >= n: 1 gives 0, 2 gives 1, 5 gives 3 and 8 gives 3.
int SubTypeInfo::BitsFor(int n) {
    int b = 0;
    while ((1 << b) < n) {
        ++b;
    }
    return b;
}

std::string SubTypeInfo::FileNameFor(const char* textureName) {
    std::string name = textureName ? textureName : "";
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.find_last_of('.');
    // A dot counts as an extension only after the last separator, so "maps.v2/grass" becomes
    // "maps.v2/grass.sti" and keeps its folder name.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        name.resize(dot);
    }
    if (name.size() + 4 > kMostName) {
        corelib::CoreERROR("Str_AddSafe: Too large '%s'+'%s'", name.c_str(), ".sti");
    }
    return name + ".sti";
}

void SubTypeInfo::Clear() {
    width = height = 0;
    uniform = uniformValue = 0;
    tileIndex.clear();
    rowOffsets.clear();
    data.clear();
}

void SubTypeInfo::Load(SubTypeInfo& info, const char* textureName) {
    info.Clear();
    const std::string name = FileNameFor(textureName);
    if (!corelib::File::Exists(name.c_str())) {
        corelib::CoreERROR(
            "SubTypeInfo file '%s' not found. Use 'GenSubType' tool to generate SubTypeInfo file from a tiled "
            "texture(s).",
            name.c_str());
    }
    corelib::File file;
    file.Open(name.c_str());
    const int64_t length = file.FileLength();
    const uint32_t version = readU32(file);
    if (version != kVersion) {
        corelib::CoreERROR("SubTypeInfo : INCORRECT VERSION[%04X], required [%04X] : '%s'.", version, kVersion,
                           name.c_str());
    }
    info.width = readU32(file);
    info.height = readU32(file);
    info.uniform = readU8(file);
    info.uniformValue = readU8(file);
    // A uniform map returns with no tile index, and its width and height have not been checked.
    if (info.uniform) {
        file.Close();
        return;
    }
    file.LSeek(-1, 1);  // a tiled file has the tile size where a uniform one has its value
    info.uniformValue = 0;
    if (readU32(file) != kTileSize) {
        corelib::CoreERROR("SubType Load : CompressTileSize desync '%s'", name.c_str());
    }
    // Lookup wraps coordinates with a mask of side - 1, which works only for powers of two, and
    // whole tiles need a side of at least 8.
    if (!isPowerOfTwo(info.width) || !isPowerOfTwo(info.height) || info.width < kTileSize ||
        info.height < kTileSize || info.width > kLargestSide || info.height > kLargestSide) {
        corelib::CoreERROR("SubTypeInfo : bad size %ux%u : '%s'.", info.width, info.height, name.c_str());
    }
    const size_t columns = info.width / kTileSize, rows = info.height / kTileSize;
    // Two bytes a tile, four a row of tiles and four for the data size. A 64 x 32 map has 8 x 4
    // tiles, so 64 + 16 + 4 = 84 bytes.
    const int64_t tableBytes = int64_t(columns * rows * 2 + rows * 4 + 4);
    // 17 bytes are already read: version, width, height and tile size at four each, and the
    // one-byte flag.
    if (tableBytes > length - 17) {
        corelib::CoreERROR("Error reading file '%s'", name.c_str());
    }
    std::vector<uint8_t> bytes(columns * rows * 2 + rows * 4);
    file.Read(bytes.data(), unsigned(bytes.size()));
    sfslib::ByteReader in(bytes.data(), bytes.size());
    info.tileIndex.resize(columns * rows);
    for (uint16_t& t : info.tileIndex) {
        t = in.u16();
    }
    info.rowOffsets.resize(rows);
    for (int32_t& r : info.rowOffsets) {
        r = in.i32();
    }
    const uint32_t dataSize = readU32(file);
    // Tested before the resize, so the allocation never exceeds what the file can supply.
    if (int64_t(dataSize) > length - 17 - tableBytes) {
        corelib::CoreERROR("Error reading file '%s'", name.c_str());
    }
    info.data.resize(dataSize);
    file.Read(info.data.data(), dataSize);
    file.Close();
    info.checkTiles(name.c_str());
}

void SubTypeInfo::checkTiles(const char* name) const {
    const size_t columns = width / kTileSize, rows = height / kTileSize;
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < columns; ++c) {
            const uint16_t t = tileIndex[r * columns + c];
            const int64_t at = int64_t(rowOffsets[r]) + (t & kOffsetMask);
            int64_t need = kPlainTileBytes;
            // The palette size is read only when its own byte lies inside the data; otherwise need
            // stays at 64 and the test below reports the tile.
            if (at >= 0 && (t & kPackedBit) && size_t(at) < data.size()) {
                const int n = data[size_t(at)];
                // A palette of 5 takes 1 + 5 + 8 * 3 = 30 bytes; a single value takes 2.
                need = n <= 1 ? 2 : 1 + n + int64_t(kTileSize) * BitsFor(n);
                if (n == 0) {
                    // An empty palette has no value to return, so it is given a need that no data
                    // can meet.
                    need = int64_t(data.size()) + 1;
                }
            }
            if (rowOffsets[r] < 0 || at < 0 || at + need > int64_t(data.size())) {
                corelib::CoreERROR("SubTypeInfo : tile (%zu, %zu) lies outside the data : '%s'.", c, r, name);
            }
        }
    }
}

// Expects column and row already wrapped into the map, and a map that passed checkTiles.
int SubTypeInfo::texel(uint32_t column, uint32_t row) const {
    const size_t columns = width / kTileSize;
    const uint16_t t = tileIndex[(row / kTileSize) * columns + column / kTileSize];
    const uint8_t* p = data.data() + rowOffsets[row / kTileSize] + (t & kOffsetMask);
    const uint32_t x = column % kTileSize, y = row % kTileSize;
    if (!(t & kPackedBit)) {
        return p[y * kTileSize + x];
    }
    const int n = p[0];
    if (n == 1) {
        return p[1];
    }
    const int b = BitsFor(n);
    // Eight texels of b bits fill exactly b bytes, so each row of the tile starts on a byte.
    const uint8_t* bits = p + 1 + n + y * uint32_t(b);
    uint32_t index = 0;
    for (int k = 0; k < b; ++k) {
        // With b = 3, texel 5 uses bits 15 to 17: the top bit of byte 1 and the two lowest of byte
        // 2.
        const uint32_t bit = x * uint32_t(b) + uint32_t(k);
        index |= uint32_t((bits[bit / 8] >> (bit % 8)) & 1u) << k;
    }
    // Three bits can hold 5 to 7 although a palette of 5 ends at 4; such an index yields -1.
    return index < uint32_t(n) ? p[1 + index] : -1;
}

void SubTypeInfo::Lookup(const SubTypeInfo& info, double x, double y, const TextureTiling& tiling, double f,
                         int flags, GroundTypeInfo& out) {
    if (info.tileIndex.empty()) {
        out.subType = -1;
        return;
    }
    // The texture repeats over the world: with scale 0.25, f = 1, no offset and width 512, x = 10
    // gives texel 1280, which wraps to 256.
    const double u = (x + tiling.offsetX) * tiling.scaleX * f * info.width;
    const double v = (y + tiling.offsetY) * tiling.scaleY * f * info.height;
    // The mask also wraps negative texels: -3.7 truncates to -3, which becomes 509 in a width of
    // 512.
    const uint32_t column = uint32_t(uint64_t(truncWide(u)) & (info.width - 1));
    const uint32_t row = uint32_t(uint64_t(truncWide(v)) & (info.height - 1));
    if (!(flags & GroundTypeInfo::kWantSubType)) {
        return;
    }
    out.subType = info.texel(column, row);
}

int SubTypeInfo::SubTypeAt(double x, double y, const TextureTiling& tiling, double f) const {
    if (uniform) {
        return uniformValue;
    }
    GroundTypeInfo out;
    Lookup(*this, x, y, tiling, f, GroundTypeInfo::kWantSubType, out);
    return out.subType;
}

}  // namespace land
