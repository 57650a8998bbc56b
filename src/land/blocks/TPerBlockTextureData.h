#pragma once
/// The render data of one block that streams with the camera: the texture-index map with its list of
/// textures and tile masks, the GPU textures the land shaders sample for the block (height map, sea and
/// river mask, water mask and table, texture-map mask), its tree masks and its 32 layer records. The road
/// and river-bank meshes are the block's own; the road manager fills them.
///
/// The block creates it when its render data loads (on the block reader thread) or when the editor hands in
/// maps, and destroys it when the render data unloads. The loads below run on the reader thread inside the
/// block's load step, without the block's write lock (the load state keeps the render thread away); the
/// editor's hand-ins run on the render thread under the write lock. The cell-geometry job reads the count
/// and the map under the read lock. Textures are made through the texture manager (any thread); without
/// one nothing is made.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class THFBlock;

namespace corelib {
class I_Texture;
class MatTexture_t;
}  // namespace corelib

namespace land {

class BlockDataStorage;

/// What the drawing side keeps per block; owned by the texture data.
class DrawingData {
public:
    virtual ~DrawingData() = default;
};

/// What the block's texture-map build needs of the land texture table: each global type's class word and
/// the special texture (class word 9), -1 when none.
struct LandTextureClasses {
    std::vector<int32_t> kinds;
    int32_t special = -1;
};

/// The land texture table's classes as the land texture object last read them (a copy, safe from any
/// thread); empty before any texture list.
LandTextureClasses landTextureClasses();
void setLandTextureClasses(const LandTextureClasses& classes);

struct TPerBlockTextureData {
    static constexpr int kIndexSide = 272;
    static constexpr int kIndexBorder = 8;
    static constexpr int kIndexCells = kIndexSide * kIndexSide;
    static constexpr int kMostTextures = 32;
    static constexpr int kTileSide = 32;
    static constexpr int kSamples = 257;
    static constexpr int kWaterTableValues = 87381;
    static constexpr uint32_t kWaterPageBytes = 4096;
    static constexpr uint32_t kDefaultWaterPages = 20;
    /// The special texture covers more than a quarter of the map (counted once in each of the two passes).
    static constexpr int kMostlySpecialCount = 36992;

    /// One texture layer of the block as the land shaders take it.
    struct LayerRecord {
        float typeSel = 128.0f / 255.0f;
        corelib::MatTexture_t* diffuse = nullptr;  ///< the texture entry's reference (not counted here)
        corelib::MatTexture_t* normal = nullptr;
        float tileScaleShift[4] = {};
    };

    TPerBlockTextureData(int i, int j);
    ~TPerBlockTextureData();
    TPerBlockTextureData(const TPerBlockTextureData&) = delete;
    TPerBlockTextureData& operator=(const TPerBlockTextureData&) = delete;

    /// Reads the tree masks of the block from the storage.
    void UnpackMaps(BlockDataStorage& storage);
    /// The texture layer of block cell (cx, cy) (32-unit cells), or -1 without an index map.
    int layerAt(int cx, int cy) const;

    /// Texture-index map, list and tile masks from the block's gen_tex and user_tex files.
    void LoadTextureMap(BlockDataStorage& storage, const LandTextureClasses& classes);
    /// The same from the generated and user maps (272 x 272 int16) the editor hands in; false when either is
    /// missing. Tile masks are kept; the layer records are cleared.
    bool PassTextureMap(const int16_t* generated, const int16_t* user, const LandTextureClasses& classes);
    /// Creates or rewrites the texture-map mask (4 x local index a texel); nothing without textures.
    void UpdateTextureMapMask();
    /// Height map and river map from the block's samples and river data.
    void CreateHeightTextures(const THFBlock& block);
    /// Stages the block's gen_water data; on failure clears it and leaves the shared defaults for later.
    void LoadWaterMap(BlockDataStorage& storage);
    /// Stages the editor's water table (87,381 values, may be null) and pages.
    void PassWaterMap(const uint16_t* table, const uint8_t* pages, int pageCount);
    /// Water mask and table textures from what is staged, else the shared default texture.
    void CreateWaterTextures(corelib::I_Texture* sharedDefault);
    void LoadRiverMap(BlockDataStorage& storage);
    /// Drops the five device textures (under the texture-manager lock) and the layer records' references.
    void ReleaseTextures();
    void ClearLayerRecords();

    int i;
    int j;
    /// Distinct textures of the block (local indices 0 .. count - 1).
    int layerCount = 0;
    /// 272 x 272 bytes: the local texture index of each 32-unit cell, with a border of 8 cells.
    std::vector<uint8_t> indexMap;
    /// The global texture type of each local index.
    std::vector<int> textureNumbers;
    /// Per 8 x 8-cell tile (ty x 32 + tx), the set of local textures present.
    std::vector<uint32_t> tileLayers;
    bool mostlySpecial = false;
    /// The two tile-mask tables of the tree-mask file: occupancy (no generated objects) and grass.
    std::vector<uint8_t> occupancyMask;
    std::vector<uint8_t> grassMask;
    /// 257 x 257 sea and river mask, or empty.
    std::vector<uint8_t> riverData;
    /// Water staged for its textures: mask pages and the table, each only when present.
    std::vector<uint8_t> pendingWaterMask;
    std::vector<uint16_t> pendingWaterTable;
    uint32_t waterMaskWidth = kWaterPageBytes;
    uint32_t waterMaskPages = 0;
    /// The editor's water mask pages (64 x 64 bytes) and the water's height, as handed in.
    int waterTiles = 0;
    std::vector<uint8_t> waterMask;
    float waterHeight = 0.0f;

    corelib::I_Texture* typeMask = nullptr;
    corelib::I_Texture* heightMap = nullptr;
    corelib::I_Texture* riverMap = nullptr;
    corelib::I_Texture* waterMap = nullptr;
    corelib::I_Texture* waterTable = nullptr;
    std::unique_ptr<DrawingData> drawing;
    std::array<LayerRecord, kMostTextures> layers{};
    /// Set once the layer records are built for this load.
    bool layersBuilt = false;

private:
    void buildFromMaps(const int16_t* generated, const int16_t* user, const LandTextureClasses& classes);
};

}  // namespace land
