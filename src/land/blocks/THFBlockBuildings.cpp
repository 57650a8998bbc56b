// The building codes of a block (its own buildings and the ones its texture patterns place) and the
// objects of one 256-unit tile for the forest.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/Error.h"
#include "land/blocks/BlockCodecs.h"
#include "land/blocks/BlockDataStorage.h"
#include "land/blocks/StaticObjectTable.h"
#include "land/blocks/TBlockManager.h"
#include "land/blocks/THFBlock.h"

namespace land {

namespace {

PatternLookup g_patterns = nullptr;
constexpr int kPeriod = 2048;
constexpr int kTile = 256;
constexpr int kTilesPerSide = 32;
constexpr int kPatternTiles = 8;
constexpr int kMaskSide = 128;
constexpr double kBigFootprint = 10.0;
constexpr double kDegrees = 3.1415925 / 180.0;
constexpr int kMostTileRecords = 2048;
/// Entries of each of the two tile tables of a block's user objects: a start per tile, and one past the end.
constexpr int kTileTable = kTiles + 1;
/// Texture layers a tile's layer bits can name.
constexpr int kMostTileLayers = 32;
constexpr int kOffsets[4] = {-2048, 0, 2048, 4096};

}  // namespace

void TexturePattern::range(int s, int& first, int& end) const {
    first = end = 0;
    if (s < 0 || s >= 64 || tileStart[s] < 0) {
        return;
    }
    first = tileStart[s];
    end = int(templates.size());
    for (int n = s + 1; n < 64; ++n) {
        if (tileStart[n] >= 0) {
            end = tileStart[n];
            break;
        }
    }
    first = std::clamp(first, 0, int(templates.size()));
    end = std::clamp(end, first, int(templates.size()));
}

void setPatternLookup(PatternLookup lookup) {
    g_patterns = lookup;
}

const TexturePattern* findPattern(int textureType) {
    return g_patterns ? g_patterns(textureType) : nullptr;
}

std::vector<BuildingCode>& buildingBuffer() {
    static std::vector<BuildingCode> buffer;
    return buffer;
}

}  // namespace land

namespace {

/// The occupancy mask of a tile, unpacked once per tile and kept while the tile stays the same.
class TileMaskCache {
public:
    explicit TileMaskCache(const std::vector<uint8_t>& table) : m_table(table), m_mask(land::kTileMaskBytes) {}
    /// The mask of tile (tx, ty), or null when the tile has none.
    const uint8_t* of(int tx, int ty) {
        if (tx != m_tx || ty != m_ty) {
            m_tx = tx;
            m_ty = ty;
            m_present = !m_table.empty() &&
                        land::UnpackTileMask(m_table.data(), m_table.size(), tx, ty, m_mask.data()) ==
                            land::TileMask::Present;
        }
        return m_present ? m_mask.data() : nullptr;
    }

private:
    const std::vector<uint8_t>& m_table;
    std::vector<uint8_t> m_mask;
    int m_tx = -1, m_ty = -1;
    bool m_present = false;
};

bool cellFree(const uint8_t* mask, int mx, int my) {
    return !mask || mask[std::clamp(my, 0, 127) * 128 + std::clamp(mx, 0, 127)] == 0;
}

/// A pattern template placed at offset (dx, dy) of its period: its building code when the ground takes it.
bool placePatternBuilding(const THFBlock& block, const land::PatternTemplate& o, int dx, int dy, int layer,
                          TileMaskCache& masks, land::BuildingCode& code) {
    const float px = o.x + float(dx), py = o.y + float(dy);
    if (!(px >= 0 && px < THFBlock::kBlockSize && py >= 0 && py < THFBlock::kBlockSize)) {
        return false;
    }
    const int cx = int(px) / THFBlock::kCellSize, cy = int(py) / THFBlock::kCellSize;
    if (block.GetData()->layerAt(cx, cy) != layer || land::HasCliff(block, px, py)) {
        return false;
    }
    const int tx = (int(o.x) + dx) / land::kTile, ty = (int(o.y) + dy) / land::kTile;
    const uint8_t* mask = masks.of(tx, ty);
    const int mx = (int(o.x) / 2) % land::kMaskSide, my = (int(o.y) / 2) % land::kMaskSide;
    if (!cellFree(mask, mx, my)) {
        return false;
    }
    const float angle = land::normaliseAngle(o.angle);
    const land::StaticObjectInfo* info = land::findStaticObject(o.fingerprint);
    if (!info) {
        return false;
    }
    if (info->maxX - info->minX > land::kBigFootprint || info->maxY - info->minY > land::kBigFootprint) {
        const double a = angle * land::kDegrees, c = std::cos(a), s = std::sin(a);
        const double corners[4][2] = {{info->minX, info->minY}, {info->maxX, info->minY}, {info->maxX, info->maxY},
                                      {info->minX, info->maxY}};
        for (const auto& k : corners) {
            const double ox = k[0] * c - k[1] * s, oy = k[0] * s + k[1] * c;
            const double qx = px + ox, qy = py + oy;
            if (qx < 0 || qx >= THFBlock::kBlockSize || qy < 0 || qy >= THFBlock::kBlockSize) {
                continue;
            }
            if (land::HasCliff(block, float(qx), float(qy)) || !cellFree(mask, mx + int(ox / 2), my + int(oy / 2))) {
                return false;
            }
        }
    }
    const int ctx = std::clamp(tx, 0, land::kTilesPerSide - 1), cty = std::clamp(ty, 0, land::kTilesPerSide - 1);
    code = land::packBuilding(o.fingerprint, angle, cty * land::kTilesPerSide + ctx, 0.0f,
                              px - float(land::kTile * ctx), py - float(land::kTile * cty));
    return true;
}

/// The records of one tile's objects in the caller's buffer, five floats apart: the object's id bits,
/// tile-local x and y and the angle.
struct TileRecords {
    float* out;
    int max;
    int written = 0;

    bool room() const { return written < max; }
    /// Whether the list has ended: the caller's count, or one past the most a tile lists.
    bool done() const { return written > land::kMostTileRecords || written >= max; }
    void put(const land::StaticObjectInfo& info, float x, float y, float angle) {
        float* rec = out + written * 5;
        std::memcpy(rec, &info.id, 4);
        rec[1] = x;
        rec[2] = y;
        rec[3] = angle;
        ++written;
    }
};

/// Where a tile sits in its texture patterns: its pattern tile, the offset of the pattern period that
/// holds it and the tile's corner within the period.
struct PatternPlace {
    int tile;
    float ox, oy;
    float tileX, tileY;

    PatternPlace(int tx, int ty)
        : tile((tx % land::kPatternTiles) + land::kPatternTiles * (ty % land::kPatternTiles)),
          ox(float((tx / land::kPatternTiles) * land::kPeriod - land::kPeriod)),
          oy(float((ty / land::kPatternTiles) * land::kPeriod - land::kPeriod)),
          tileX(float(land::kPeriod + land::kTile * (tx % land::kPatternTiles))),
          tileY(float(land::kPeriod + land::kTile * (ty % land::kPatternTiles))) {}
    /// The template's cell in the tile's 2-unit masks, or -1 outside them.
    int maskCell(const land::PatternTemplate& o) const {
        const int cell = int((o.y - tileY) / 2) * land::kMaskSide + int((o.x - tileX) / 2);
        return cell < 0 || cell >= land::kTileMaskBytes ? -1 : cell;
    }
};

/// The tile's mask from a tile-mask table, unpacked into the buffer; null when the tile has none.
const uint8_t* tileMask(const std::vector<uint8_t>& table, int tx, int ty, uint8_t* buffer) {
    const bool present =
        !table.empty() && land::UnpackTileMask(table.data(), table.size(), tx, ty, buffer) == land::TileMask::Present;
    return present ? buffer : nullptr;
}

/// The user's objects of tile t filed after the buildings: from the tile's start in the second tile table
/// to the next tile that has one.
void addUserObjects(const THFBlock& block, int t, TileRecords& records) {
    const std::vector<land::StaticRecord>& statics = block.statics();
    const int32_t* starts = block.tileTables() + land::kTileTable;
    if (starts[t] < 0 || block.buildingCount() >= int(statics.size())) {
        return;
    }
    int end = int(statics.size());
    for (int n = t + 1; n <= land::kTiles; ++n) {
        if (starts[n] >= 0) {
            end = std::min(end, int(starts[n]));
            break;
        }
    }
    for (int k = starts[t]; k < end && records.room(); ++k) {
        const land::StaticRecord& r = statics[size_t(k)];
        if (const land::StaticObjectInfo* info = land::findStaticObject(r.fingerprint)) {
            records.put(*info, std::fmod(r.x, float(land::kTile)), std::fmod(r.y, float(land::kTile)), r.angle);
        }
    }
}

/// Which list a template's object goes to, for the log line of one missing from the object table.
enum class TileList { Patterns, Grass };

/// A template's object into the list, logging one missing from the object table (once for the table);
/// whether the list ended.
bool putTemplate(const land::PatternTemplate& o, const PatternPlace& place, TileList list, TileRecords& records) {
    const land::StaticObjectInfo* info = land::findStaticObject(o.fingerprint);
    if (!info) {
        if (!land::firstReportOfMissing(o.fingerprint)) {
            return false;
        }
        if (list == TileList::Patterns) {
            OutDebugInfoMB("(A) Finger %d not found in StaticObjectData", o.fingerprint);
        } else {
            OutDebugInfoMB("(B) Finger %d not found in StaticObjectData", o.fingerprint);
        }
        return false;
    }
    records.put(*info, o.x - place.tileX, o.y - place.tileY, o.angle);
    return records.done();
}

/// A pattern template stands where its block cell shows the pattern's layer, off cliffs and, with an
/// occupancy mask, on a free cell.
bool patternTemplateFits(const THFBlock& block, const land::PatternTemplate& o, const PatternPlace& place, int layer,
                         const uint8_t* occupancy) {
    const float px = o.x + place.ox, py = o.y + place.oy;
    if (px < 0 || py < 0 || px >= THFBlock::kBlockSize || py >= THFBlock::kBlockSize ||
        block.GetData()->layerAt(int(px) / THFBlock::kCellSize, int(py) / THFBlock::kCellSize) != layer ||
        land::HasCliff(block, px, py)) {
        return false;
    }
    const int cell = place.maskCell(o);
    return !occupancy || (cell >= 0 && occupancy[cell] == 0);
}

/// The objects of the texture patterns of the tile's layers; the last grass pattern among them. Whether
/// the list ended.
bool addPatternObjects(const THFBlock& block, const PatternPlace& place, uint32_t layers, const uint8_t* occupancy,
                       TileRecords& records, const land::TexturePattern*& grass) {
    const land::TPerBlockTextureData& data = *block.GetData();
    for (int layer = 0; layer < land::kMostTileLayers && layer < int(data.textureNumbers.size()); ++layer) {
        if (!(layers >> layer & 1)) {
            continue;
        }
        const land::TexturePattern* pattern = land::findPattern(data.textureNumbers[size_t(layer)]);
        if (!pattern) {
            continue;
        }
        if (std::strstr(pattern->name, "Grass") && !pattern->templates.empty()) {
            grass = pattern;
        }
        int first, end;
        pattern->range(place.tile, first, end);
        for (int k = first; k < end; ++k) {
            const land::PatternTemplate& o = pattern->templates[size_t(k)];
            if (patternTemplateFits(block, o, place, layer, occupancy) &&
                putTemplate(o, place, TileList::Patterns, records)) {
                return true;
            }
        }
    }
    return false;
}

/// The grass pattern's tufts where the tile's grass mask grows them, off cliffs and ground that takes none.
void addGrass(const THFBlock& block, const land::TexturePattern& grass, const PatternPlace& place, const uint8_t* mask,
              TileRecords& records) {
    const land::TPerBlockTextureData& data = *block.GetData();
    int first, end;
    grass.range(place.tile, first, end);
    for (int k = first; k < end; ++k) {
        const land::PatternTemplate& o = grass.templates[size_t(k)];
        const float px = o.x + place.ox, py = o.y + place.oy;
        const int cell = place.maskCell(o);
        if (cell < 0 || mask[cell] == 0 || land::HasCliff(block, px, py) || land::GroundTypeProbe(data, px, py)) {
            continue;
        }
        if (putTemplate(o, place, TileList::Grass, records)) {
            return;
        }
    }
}

}  // namespace

int THFBlock::getBuildingCountInBlock() {
    std::vector<land::BuildingCode>& out = land::buildingBuffer();
    out.clear();
    if (!hasHeights() || !m_textureData || loadState() == kRequested) {
        return 0;  // a block being read has its texture data in the reader's hands
    }
    auto add = [&](const land::BuildingCode& code) {
        if (int(out.size()) < land::kMostBuildingCodes) {
            out.push_back(code);
        }
    };
    for (int k = 0; k < m_buildingCount && k < int(m_statics.size()); ++k) {
        land::StaticRecord& r = m_statics[size_t(k)];
        r.angle = land::normaliseAngle(r.angle);
        r.heightOffset = std::clamp(r.heightOffset, -50.0f, 50.0f);
        const int tx = std::clamp(int(r.x) / land::kTile, 0, 31), ty = std::clamp(int(r.y) / land::kTile, 0, 31);
        add(land::packBuilding(r.fingerprint, r.angle, ty * 32 + tx, r.heightOffset,
                               std::fmod(r.x, float(land::kTile)), std::fmod(r.y, float(land::kTile))));
    }
    const land::TPerBlockTextureData& data = *m_textureData;
    TileMaskCache masks(data.occupancyMask);
    for (int layer = 0; layer < int(data.textureNumbers.size()); ++layer) {
        const land::TexturePattern* pattern = land::findPattern(data.textureNumbers[size_t(layer)]);
        if (!pattern) {
            continue;
        }
        for (const land::PatternTemplate& o : pattern->templates) {
            for (int dy : land::kOffsets) {
                for (int dx : land::kOffsets) {
                    land::BuildingCode code;
                    if (placePatternBuilding(*this, o, dx, dy, layer, masks, code)) {
                        add(code);
                    }
                }
            }
        }
    }
    return int(out.size());
}

int THFBlock::GetTileStaticObjects(int tx, int ty, float* out, int maxRecords) const {
    if (!hasHeights() || !m_textureData || loadState() == kRequested || tx < 0 || ty < 0 || tx >= land::kTilesPerSide ||
        ty >= land::kTilesPerSide) {
        return 0;
    }
    TileRecords records{out, maxRecords};
    const int t = ty * land::kTilesPerSide + tx;
    addUserObjects(*this, t, records);
    if (!records.room()) {
        return records.written;
    }
    const land::TPerBlockTextureData& data = *m_textureData;
    const PatternPlace place(tx, ty);
    std::array<uint8_t, land::kTileMaskBytes> mask;  // the occupancy mask, then the grass mask
    const uint8_t* occupancy = tileMask(data.occupancyMask, tx, ty, mask.data());
    const uint32_t layers = t < int(data.tileLayers.size()) ? data.tileLayers[size_t(t)] : 0;
    const land::TexturePattern* grass = nullptr;
    if (addPatternObjects(*this, place, layers, occupancy, records, grass) || !grass) {
        return records.written;
    }
    if (const uint8_t* grows = tileMask(data.grassMask, tx, ty, mask.data())) {
        addGrass(*this, *grass, place, grows, records);
    }
    return records.written;
}

int THFBlock::getBuildingBlocks(int32_t tileOffsets[1024], land::BuildingCode* codes) {
    std::vector<land::BuildingCode>& buffer = land::buildingBuffer();
    auto tileOf = [](const land::BuildingCode& c) { return int(c.bits >> 11 & 0x3FF); };
    std::stable_sort(buffer.begin(), buffer.end(), TBlockManager::CompareBuildingTile);
    std::fill(tileOffsets, tileOffsets + 1024, -1);
    int tiles = 0;
    for (size_t k = 0; k < buffer.size(); ++k) {
        const int t = tileOf(buffer[k]);
        if (tileOffsets[t] < 0) {
            tileOffsets[t] = int(3 * k);
            ++tiles;
        }
        land::BuildingCode code = buffer[k];
        code.bits &= ~(0x3FFu << 11);
        codes[k] = code;
    }
    return tiles;
}
