#pragma once
/// The render data of one block that streams with the camera: the maps its drawing reads.
///
/// The block creates it when the block comes into range and destroys it when it goes far. The block
/// loader fills the maps held here from the block files; the drawing code keeps its textures and meshes in
/// the same object (`DrawingData`), created and released by the drawing side.

#include <cstdint>
#include <memory>
#include <vector>

namespace land {

class BlockDataStorage;

/// What the drawing side keeps per block (textures, road meshes); owned by the texture data.
class DrawingData {
public:
    virtual ~DrawingData() = default;
};

struct TPerBlockTextureData {
    static constexpr int kIndexSide = 272;
    static constexpr int kIndexBorder = 8;

    TPerBlockTextureData(int i, int j) : i(i), j(j) {}

    /// Reads the maps of the block from the storage (tree masks; the rest belongs to the drawing side).
    void UnpackMaps(BlockDataStorage& storage);
    /// The texture layer of block cell (cx, cy) (32-unit cells), or -1 without an index map.
    int layerAt(int cx, int cy) const;

    int i;
    int j;
    /// Layers used by the block: at least 1 once the data exists.
    int layerCount = 1;
    /// 272 x 272 bytes: the texture-layer index of each 32-unit cell, with a border of 8 cells.
    std::vector<uint8_t> indexMap;
    /// The map texture of each local layer index.
    std::vector<int> textureNumbers;
    /// Per tile of 256 units, the set of layers present.
    std::vector<uint32_t> tileLayers;
    /// The two tile-mask tables of the tree-mask file: occupancy (no generated objects) and grass.
    std::vector<uint8_t> occupancyMask;
    std::vector<uint8_t> grassMask;
    /// The texture maps the editor handed in (272 x 272 each), until the drawing side rebuilds from them.
    std::vector<uint16_t> generatedTexMap;
    std::vector<uint16_t> userTexMap;
    /// The water mask the editor handed in: tiles pages of 64 x 64 bytes, and the water's height.
    int waterTiles = 0;
    std::vector<uint8_t> waterMask;
    float waterHeight = 0.0f;
    std::unique_ptr<DrawingData> drawing;
};

}  // namespace land
