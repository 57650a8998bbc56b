#pragma once
/// The sub-type map of a tiled ground texture (the ".sti" file beside the texture): one byte per texel that
/// tells which kind of ground the texel shows, stored in 8 x 8 tiles, plain or packed with a small palette.
///
/// File layout (little-endian): version 2; width and height (powers of two, multiples of 8); a uniform flag
/// and value (a uniform file ends there); tile size 8; a u16 per tile (offset in its row of tiles, bit 15 =
/// packed); an i32 per row of tiles (offset of the row in the data); the data size and the data. A packed
/// tile is its palette size n, then n = 1 one value, else n palette bytes and 8 rows of ceil(log2 n) bits a
/// texel, least significant bit first.
/// Every problem in the file (missing, wrong version, wrong tile size, a short read, a size or offset that
/// points outside the data) is a fatal error naming the file. Lookups never read outside the data.

#include <cstdint>
#include <string>
#include <vector>

#include "land/textures/GroundTypeInfo.h"

namespace land {

class SubTypeInfo {
public:
    static constexpr uint32_t kVersion = 2;
    static constexpr uint32_t kTileSize = 8;
    static constexpr uint16_t kPackedBit = 0x8000;
    static constexpr uint16_t kOffsetMask = 0x7FFF;

    /// Frees what it held and reads the ".sti" that belongs to textureName (its extension replaced).
    static void Load(SubTypeInfo& info, const char* textureName);
    /// Writes the sub-type at world point (x, y) into out.subType when flags has bit 4; -1 without a tile
    /// index (a uniform or empty map).
    static void Lookup(const SubTypeInfo& info, double x, double y, const TextureTiling& tiling, double f, int flags,
                       GroundTypeInfo& out);
    /// The uniform value, or the looked-up sub-type; -1 for an empty map.
    int SubTypeAt(double x, double y, const TextureTiling& tiling, double f) const;

    /// The ".sti" name of a texture: its last component's extension replaced (fatal past 260 characters).
    static std::string FileNameFor(const char* textureName);
    /// Bits a texel of a packed tile with a palette of n values.
    static int BitsFor(int n);

    void Clear();
    bool empty() const { return !uniform && tileIndex.empty(); }

    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t uniform = 0;
    uint8_t uniformValue = 0;
    std::vector<uint16_t> tileIndex;
    std::vector<int32_t> rowOffsets;
    std::vector<uint8_t> data;

private:
    int texel(uint32_t column, uint32_t row) const;
    void checkTiles(const char* name) const;
};

}  // namespace land
