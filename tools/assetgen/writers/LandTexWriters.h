#pragma once
/// Writers of the map's ground-texture files: the texture list "textures.dat", the placement patterns
/// (".pattern"), the sub-type maps (".sti") and the static-object table "staticobjects.dat". They follow
/// the stored layouts byte for byte and share no code with the readers; a test may ask for odd files
/// (another signature, a cut end) to show how a reader refuses them.

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen::landtex {

using Bytes = std::vector<uint8_t>;

struct TextureRecord {
    int32_t globalType = 0;
    int32_t kind = 0;
    float tileSize = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    std::string name;
};
/// "textures.dat"; signature 0xDAD0BAB0 unless another is given, count of the records unless given.
Bytes textureList(const std::vector<TextureRecord>& records, uint32_t signature = 0xDAD0BAB0,
                  int64_t storedCount = -1);

struct PatternItem {
    int32_t finger;
    float x, y, rotation;
};
/// A ".pattern" of the version (1 to 3). Version 3 gets both cell tables, built from the items' places in
/// an 8 x 8 grid over the 2048-unit tile (items must be sorted by cell); placement count = items.
Bytes patternFile(const std::vector<PatternItem>& items, uint32_t version = 3, int32_t placements = -1);
/// The cell of an item position (coordinates taken modulo 2048), 0 .. 63, row by row.
int patternCell(float x, float y);

/// A uniform ".sti": 14 bytes.
Bytes uniformSubTypes(uint8_t value, uint32_t version = 2);
/// A tiled ".sti" of width x height sub-types (rows first); each tile is stored packed when it holds at
/// most 16 values and packing saves bytes, else plain.
Bytes tiledSubTypes(int width, int height, const std::vector<uint8_t>& values, uint32_t version = 2);

struct StaticObject {
    uint32_t finger;
    uint32_t objectType;
    double minX, minY, maxX, maxY;  ///< footprint, in the first 32 carried bytes
};
/// "staticobjects.dat".
Bytes staticObjects(const std::vector<StaticObject>& objects, uint32_t signature = 0xBE8EC0DE);

}  // namespace assetgen::landtex
