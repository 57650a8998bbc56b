/*
 * Turns one block's cell textures, heights, rivers and water into the lists and GPU textures that
 * drawing reads. The Load and Pass methods first put raw data into vectors; the Create and Update
 * methods then upload it through the texture manager, taking heights straight from the block's
 * samples. The texture map has to be loaded before the height textures are made, since
 * mostlySpecial picks the fallback river map. LocalIndices keeps layerCount, textureNumbers and
 * indexMap in agreement for both ways of building the map.
 */
#include "land/blocks/TPerBlockTextureData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "HAL/d3d11/TextureManager.h"
#include "land/blocks/BlockDataStorage.h"
#include "land/blocks/THFBlock.h"

namespace land {

namespace {

constexpr int kPasses = 2;
// Local index 31, the largest, becomes 124, so the product fits a byte. The LayerRecord default of
// 128 / 255 is one step past that and equals no mask value.
constexpr uint8_t kMaskStep = 4;
constexpr int kRiverSide = TPerBlockTextureData::kSamples;
constexpr int kFallbackRiverSide = 4;
constexpr uint32_t kStaticTexture = 0x200000;
constexpr int kWaterTableSide = 256;
constexpr int kWaterTableLevels = 9;

std::mutex& classesLock() {
    static std::mutex lock;
    return lock;
}
LandTextureClasses& sharedClasses() {
    static LandTextureClasses classes;
    return classes;
}

// Clears the caller's pointer on each path, so a second call does nothing. The lock is recursive,
// so a thread that already holds it may come here.
void deleteTexture(corelib::I_Texture*& texture) {
    if (texture && corelib::TexMan) {
        std::lock_guard<std::recursive_mutex> lock(corelib::TextureManagerLock());
        corelib::TexMan->DeleteTexture(&texture);
    }
    texture = nullptr;
}

corelib::HALTexSamplerState pointClamp() {
    corelib::HALTexSamplerState s;
    s.address = corelib::HALTADDRESS_CLAMP;
    s.magFilter = corelib::HALTFILTER_NEAREST;
    s.minFilter = corelib::HALTFILTER_NEAREST;
    s.mipFilter = corelib::HALTMIPFILTER_NONE;
    return s;
}

corelib::HALTexSamplerState linearClamp() {
    corelib::HALTexSamplerState s;
    s.address = corelib::HALTADDRESS_CLAMP;
    s.mipFilter = corelib::HALTMIPFILTER_NONE;
    return s;
}

/// Local index of a global type, made on first sight; a 33rd and later texture share local index 0.
class LocalIndices {
public:
    explicit LocalIndices(TPerBlockTextureData& data) : m_data(data) {}
    // textureNumbers and layerCount grow together, so position k in the list is local index k:
    // types 7, 3, 7 give 0, 1, 0. The cap also keeps 1u << index within 32 bits in buildFromMaps.
    int of(int id) {
        for (int k = 0; k < m_data.layerCount; ++k) {
            if (m_data.textureNumbers[size_t(k)] == id) {
                return k;
            }
        }
        if (m_data.layerCount >= TPerBlockTextureData::kMostTextures) {
            return 0;
        }
        m_data.textureNumbers.push_back(id);
        return m_data.layerCount++;
    }

private:
    TPerBlockTextureData& m_data;
};

/// A cell's texture: the user value when set, else the generated one, limited to the table; -1 for none.
int cellTexture(int16_t generated, int16_t user, int textureCount) {
    // User value 0 is a real texture and wins; only negative values mean unset. With 10 textures,
    // id 12 becomes 9. With an empty table the limit is -1, so each cell counts as unset and the
    // kinds lookup is not reached.
    const int id = user >= 0 ? user : generated;
    if (id < 0) {
        return -1;
    }
    return std::min(id, textureCount - 1);
}

}  // namespace

LandTextureClasses landTextureClasses() {
    std::lock_guard<std::mutex> lock(classesLock());
    return sharedClasses();
}

void setLandTextureClasses(const LandTextureClasses& classes) {
    std::lock_guard<std::mutex> lock(classesLock());
    sharedClasses() = classes;
}

TPerBlockTextureData::TPerBlockTextureData(int i, int j) : i(i), j(j) {}

TPerBlockTextureData::~TPerBlockTextureData() {
    ReleaseTextures();
}

void TPerBlockTextureData::UnpackMaps(BlockDataStorage& storage) {
    storage.ReadTreeMaskFile(*this);
}

// Coordinates from -8 to 263 are valid, so neighbours just across the block's edge can be asked
// for. Cell (0, 0) reads byte 8 x 272 + 8 = 2184.
int TPerBlockTextureData::layerAt(int cx, int cy) const {
    if (indexMap.size() != size_t(kIndexCells)) {
        return -1;
    }
    const int row = cy + kIndexBorder;
    const int column = cx + kIndexBorder;
    if (row < 0 || row >= kIndexSide || column < 0 || column >= kIndexSide) {
        return -1;
    }
    return indexMap[size_t(row * kIndexSide + column)];
}

// ---- texture-index map

void TPerBlockTextureData::LoadTextureMap(BlockDataStorage& storage, const LandTextureClasses& classes) {
    std::vector<int16_t> generated(kIndexCells, -1), user(kIndexCells, -1);
    // The size is in bytes, two for each value. Whatever a failed read left in the buffer is reset
    // to unset; if both files fail, the block ends with no layers.
    if (!storage.ReadBlockFile(kGenTex, i, j, generated.data(), generated.size() * 2)) {
        std::fill(generated.begin(), generated.end(), int16_t(-1));
    }
    if (!storage.ReadBlockFile(kUserTex, i, j, user.data(), user.size() * 2)) {
        std::fill(user.begin(), user.end(), int16_t(-1));
    }
    buildFromMaps(generated.data(), user.data(), classes);
}

void TPerBlockTextureData::buildFromMaps(const int16_t* generated, const int16_t* user,
                                         const LandTextureClasses& classes) {
    layerCount = 0;
    textureNumbers.clear();
    // Cells without a texture keep 0, the same value as cells of the first local texture, but they
    // set no bit in tileLayers.
    indexMap.assign(kIndexCells, 0);
    tileLayers.assign(size_t(kTileSide) * kTileSide, 0);
    const int count = int(classes.kinds.size());
    LocalIndices local(*this);
    int special = 0;
    // Two passes give textures of class 0 the lower local indices. If type 5 (class 2) comes
    // before type 3 (class 0) in the map, type 3 still becomes 0 and type 5 becomes 1.
    for (int pass = 0; pass < kPasses; ++pass) {
        for (int y = 0; y < kIndexSide; ++y) {
            for (int x = 0; x < kIndexSide; ++x) {
                const int at = y * kIndexSide + x;
                const int id = cellTexture(generated[at], user[at], count);
                if (id < 0) {
                    continue;
                }
                // Counted ahead of the class filter, so a special cell adds 2 in all; the
                // threshold is scaled for that: 272 x 272 / 4 x 2 = 36,992.
                special += id == classes.special ? 1 : 0;
                const bool plain = classes.kinds[size_t(id)] == 0;
                if (plain != (pass == 0)) {
                    continue;
                }
                const int index = local.of(id);
                indexMap[size_t(at)] = uint8_t(index);
                // Border cells 1 to 7 therefore fall into tile 0 with cells 8 to 15: y = 1 gives
                // -7 / 8 = 0, while y = 0 gives -1 and is left out. At the far side y = 264 gives
                // 32 and is left out too.
                const int ty = (y - kIndexBorder) / 8, tx = (x - kIndexBorder) / 8;  // toward zero
                if (tx >= 0 && tx < kTileSide && ty >= 0 && ty < kTileSide) {
                    tileLayers[size_t(ty * kTileSide + tx)] |= 1u << index;
                }
            }
        }
    }
    mostlySpecial = special > kMostlySpecialCount;
    ClearLayerRecords();
}

bool TPerBlockTextureData::PassTextureMap(const int16_t* generated, const int16_t* user,
                                          const LandTextureClasses& classes) {
    // Emptied before the null check, so a failed call leaves a block without layers, for which
    // UpdateTextureMapMask does nothing. Unlike buildFromMaps, this numbers textures in order of
    // appearance and leaves mostlySpecial as it was.
    layerCount = 0;
    textureNumbers.clear();
    ClearLayerRecords();
    if (!generated || !user) {
        return false;
    }
    const int count = int(classes.kinds.size());
    std::vector<uint8_t> map(kIndexCells, 0);
    LocalIndices local(*this);
    for (int at = 0; at < kIndexCells; ++at) {
        const int id = cellTexture(generated[at], user[at], count);
        if (id >= 0) {
            map[size_t(at)] = uint8_t(local.of(id));
        }
    }
    // If all cells are unset, the earlier indexMap stays, with layerCount at 0.
    if (layerCount > 0) {
        indexMap = std::move(map);
    }
    return true;
}

void TPerBlockTextureData::ClearLayerRecords() {
    // The pointers are reset without being released, as the records do not count them. layersBuilt
    // falls with them, so empty records are not taken for built ones.
    layers.fill(LayerRecord{});
    layersBuilt = false;
}

void TPerBlockTextureData::UpdateTextureMapMask() {
    if (layerCount <= 0 || indexMap.size() != size_t(kIndexCells) || !corelib::TexMan) {
        return;
    }
    std::vector<uint8_t> texels(indexMap.size());
    std::transform(indexMap.begin(), indexMap.end(), texels.begin(), [](uint8_t v) { return uint8_t(v * kMaskStep); });
    // An existing mask is rewritten in place, so its pointer stays the same until ReleaseTextures.
    if (typeMask) {
        typeMask->SetLevelData(0, texels.data(), kIndexSide, kIndexSide, 1, 0, corelib::HALFMT_UNKNOWN);
        return;
    }
    char name[64];
    std::snprintf(name, sizeof name, "$$THFBlock TMap Mask(%i,%i)", i, j);
    typeMask = corelib::TexMan->CreateTextureWithData(texels.data(), corelib::HALFMT_A8, kStaticTexture, pointClamp(),
                                                      kIndexSide, kIndexSide, 1, name, 1);
}

// ---- heights and rivers

void TPerBlockTextureData::CreateHeightTextures(const THFBlock& block) {
    if (!block.hasHeights() || !corelib::TexMan) {
        return;
    }
    deleteTexture(heightMap);
    deleteTexture(riverMap);
    constexpr int kCount = kSamples * kSamples;
    if (block.is8bit()) {
        std::vector<uint8_t> raw(kCount);
        for (int r = 0; r < kSamples; ++r) {
            for (int c = 0; c < kSamples; ++c) {
                // Stored as the offset from sMin(): with sMin 1000, a sample of 1200 becomes 200.
                // The byte holds it only while the offsets stay within 255, which is8bit() has to
                // ensure.
                raw[size_t(r * kSamples + c)] = uint8_t(block.sample16(c, r) - block.sMin());
            }
        }
        heightMap = corelib::TexMan->CreateTexture2(corelib::HALTEXTURE_2D, 1, kSamples, kSamples, 1,
                                                    corelib::HALFMT_A8, 0, linearClamp(),
                                                    "TPerBlockTextureData::heightMap");
        if (heightMap) {
            heightMap->SetLevelData(0, raw.data(), kSamples, kSamples, 1, 0, corelib::HALFMT_UNKNOWN);
        }
    } else {
        std::vector<float> values(kCount);
        for (int r = 0; r < kSamples; ++r) {
            for (int c = 0; c < kSamples; ++c) {
                // Raw samples here, without subtracting sMin() as the 8-bit path does; a float
                // holds each 16-bit value exactly.
                values[size_t(r * kSamples + c)] = float(block.sample16(c, r));
            }
        }
        heightMap = corelib::TexMan->CreateTexture2(corelib::HALTEXTURE_2D, 1, kSamples, kSamples, 1,
                                                    corelib::HALFMT_R32F, 0, pointClamp(),
                                                    "TPerBlockTextureData::heightMap");
        if (heightMap) {
            heightMap->SetLevelData(0, values.data(), kSamples, kSamples, 1, 0, corelib::HALFMT_UNKNOWN);
        }
    }
    if (riverData.size() == size_t(kRiverSide) * kRiverSide) {
        riverMap = corelib::TexMan->CreateTexture2(corelib::HALTEXTURE_2D, 1, kRiverSide, kRiverSide, 1,
                                                   corelib::HALFMT_A8, 0, linearClamp(),
                                                   "TPerBlockTextureData::RiverMap");
        if (riverMap) {
            riverMap->SetLevelData(0, riverData.data(), kRiverSide, kRiverSide, 1, 0, corelib::HALFMT_UNKNOWN);
        }
        return;
    }
    // Without river data a flat 4 x 4 texture serves: all ones when the special texture dominates
    // the block, else zero. The four channels are equal, so alpha reads the same as any other.
    const uint32_t fill = mostlySpecial ? 0xFFFFFFFFu : 0u;
    const std::vector<uint32_t> texels(kFallbackRiverSide * kFallbackRiverSide, fill);
    riverMap = corelib::TexMan->CreateTexture2(corelib::HALTEXTURE_2D, 1, kFallbackRiverSide, kFallbackRiverSide, 1,
                                               corelib::HALFMT_R8G8B8A8, 0, linearClamp(),
                                               "TPerBlockTextureData::RiverMap");
    if (riverMap) {
        riverMap->SetLevelData(0, texels.data(), kFallbackRiverSide, kFallbackRiverSide, 1, 0,
                               corelib::HALFMT_UNKNOWN);
    }
}

void TPerBlockTextureData::LoadRiverMap(BlockDataStorage& storage) {
    riverData.clear();
    std::unique_ptr<uint8_t[]> map = storage.ReadSeaRiverMask(i, j);
    if (map) {
        // The buffer must hold 257 x 257 = 66,049 bytes, as no size comes with it. Without a map
        // riverData stays empty, which sends CreateHeightTextures to its flat fallback.
        riverData.assign(map.get(), map.get() + size_t(kRiverSide) * kRiverSide);
    }
}

// ---- water

void TPerBlockTextureData::LoadWaterMap(BlockDataStorage& storage) {
    pendingWaterMask.clear();
    pendingWaterTable.clear();
    waterMaskWidth = kWaterPageBytes;
    if (i < 0 || i >= BlockDataStorage::kGridSide || j < 0 || j >= BlockDataStorage::kGridSide) {
        return;
    }
    int tiles = 0;
    if (!storage.ReadWaterFile(i, j, pendingWaterTable, pendingWaterMask, tiles)) {
        pendingWaterMask.clear();
        pendingWaterTable.clear();
        waterMaskPages = kDefaultWaterPages;
        return;
    }
    waterMaskPages = uint32_t(tiles);
    // A table without pages still gets its own texture, while the mask falls back to the shared
    // default.
    if (tiles == 0) {
        pendingWaterMask.clear();
    }
}

void TPerBlockTextureData::PassWaterMap(const uint16_t* table, const uint8_t* pages, int pageCount) {
    pendingWaterTable.clear();
    pendingWaterMask.clear();
    if (table) {
        pendingWaterTable.assign(table, table + kWaterTableValues);
    }
    // Null pages and a count of zero or less both mean no mask, so the size below is never formed
    // from a negative count. Three pages copy 12,288 bytes.
    const int count = pages && pageCount > 0 ? pageCount : 0;
    if (count > 0) {
        pendingWaterMask.assign(pages, pages + size_t(count) * kWaterPageBytes);
    }
    waterMaskPages = uint32_t(count);
}

void TPerBlockTextureData::CreateWaterTextures(corelib::I_Texture* sharedDefault) {
    deleteTexture(waterMap);
    deleteTexture(waterTable);
    if (!corelib::TexMan) {
        return;
    }
    // The block later passes this pointer to deleteTexture like one of its own, so each use takes
    // a reference: two when both mask and table fall back.
    auto shared = [&]() -> corelib::I_Texture* {
        if (sharedDefault) {
            std::lock_guard<std::recursive_mutex> lock(corelib::TextureManagerLock());
            ++sharedDefault->refCount;
        }
        return sharedDefault;
    };
    // Both tests count: after a failed load the page count is 20 though no bytes are staged. Each
    // page becomes one texture row.
    if (!pendingWaterMask.empty() && waterMaskPages > 0) {
        waterMap = corelib::TexMan->CreateTexture2(corelib::HALTEXTURE_2D, 1, waterMaskWidth, waterMaskPages, 1,
                                                   corelib::HALFMT_A8, 0, pointClamp(), "$$blockWaterMap");
        if (waterMap) {
            waterMap->SetLevelData(0, pendingWaterMask.data(), waterMaskWidth, waterMaskPages, 1, 0,
                                   corelib::HALFMT_UNKNOWN);
        }
        pendingWaterMask.clear();
    } else {
        waterMap = shared();
    }
    if (pendingWaterTable.size() == size_t(kWaterTableValues)) {
        // Each 16-bit value becomes one four-byte texel: on a little-endian machine the low byte
        // lands in the first channel, the high byte in the second, and the others are zero.
        const std::vector<uint32_t> wide(pendingWaterTable.begin(), pendingWaterTable.end());
        waterTable = corelib::TexMan->CreateTexture2(corelib::HALTEXTURE_2D, kWaterTableLevels, kWaterTableSide,
                                                     kWaterTableSide, 1, corelib::HALFMT_R8G8B8A8, 0, pointClamp(),
                                                     "$$blockWaterTable");
        // The staged table is a full mip chain, largest level first: 256 x 256 + 128 x 128 and so
        // on down to 1 make 87,381 values. Level 1 starts at 65,536, level 2 at 81,920.
        size_t at = 0;
        for (int level = 0; waterTable && level < kWaterTableLevels; ++level) {
            const uint32_t side = uint32_t(kWaterTableSide) >> level;
            waterTable->SetLevelData(uint32_t(level), wide.data() + at, side, side, 1, 0, corelib::HALFMT_UNKNOWN);
            at += size_t(side) * side;
        }
        pendingWaterTable.clear();
    } else {
        waterTable = shared();
    }
}

// The pointers end up null, so calling this before the destructor runs it again is harmless. The
// index map and river data stay in memory, so their textures can be made again without a load.
void TPerBlockTextureData::ReleaseTextures() {
    deleteTexture(typeMask);
    deleteTexture(heightMap);
    deleteTexture(riverMap);
    deleteTexture(waterMap);
    deleteTexture(waterTable);
    ClearLayerRecords();
}

}  // namespace land
