// The window of forest cells around the camera, the placement of a cell's trees from the landscape's tree
// records, and the per-block tree density textures.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "HAL/d3d11/TextureManager.h"
#include "core/Error.h"
#include "render/TRenderManager.h"
#include "vegetation/forest/ForestLand.h"
#include "vegetation/forest/SpeedTree_Wrapper.h"

namespace {

/// The most trees placed in one cell, by level of detail; levels of 11 and more count as 10.
constexpr uint32_t kDensity[] = {99999, 256, 128, 64, 32, 16, 8, 4, 2, 1, 0};
constexpr uint32_t kLastDensityLevel = 10;
constexpr uint32_t kFillSeed = 1234;
constexpr double kScaleLow = 0.8;
constexpr double kScaleHigh = 1.2;
constexpr double kTwoToMinus32 = 1.0 / 4294967296.0;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr int kDensityCellTexels = 16;
constexpr float kDensityTexelSize = 16.0f;
constexpr uint8_t kDensitySaturated = 255;
constexpr const char* kDensityTextureName = "BlockTreeData";
constexpr int kBlocksPerSide = 48;

const ForestCell& emptyCell() {
    static const ForestCell cell;
    return cell;
}

/// One task's copy of a tile's tree records: no scratch memory is shared between tasks.
float* tileRecordBuffer() {
    // Each thread allocates its buffer once and reuses it, so the records last only until the next
    // tile is read on that thread.
    thread_local std::vector<float> buffer(static_cast<size_t>(ForestLand::kMaxTileRecords * ForestLand::kRecordValues));
    return buffer.data();
}

struct TreeRecord {
    int32_t species;
    float x;
    float y;
    float heading;
};

TreeRecord recordAt(const float* records, int i) {
    const float* r = records + static_cast<size_t>(i) * ForestLand::kRecordValues;
    TreeRecord out;
    // The species is an integer whose bits lie in a float's place; they are copied, as a float
    // conversion would change the value.
    std::memcpy(&out.species, r, sizeof out.species);
    out.x = r[1];
    out.y = r[2];
    out.heading = r[3];
    return out;
}

int tileTrees(const ForestLand& land, int tx, int ty, float* out) {
    const int n = land.TileTrees(tx, ty, out, ForestLand::kMaxTileRecords);
    return std::clamp(n, 0, ForestLand::kMaxTileRecords);
}

// The upper edge is excluded: x = 256 would give texel 16, the first of the next cell.
bool insideTile(const TreeRecord& r) {
    return r.x >= 0.0f && r.x < ForestCell::kSize && r.y >= 0.0f && r.y < ForestCell::kSize;
}

float drawScale(std::mt19937& generator) {
    const double u = static_cast<double>(generator());
    // The half step keeps the fraction strictly between 0 and 1; a draw of 2147483648 gives very
    // nearly 0.5 and so a scale of about 1.0.
    return static_cast<float>(kScaleLow + (u + 0.5) * kTwoToMinus32 * (kScaleHigh - kScaleLow));
}

bool blockIndexValid(int i, int j) {
    return i >= 0 && j >= 0 && i < SpeedTree_Wrapper::kBlockTable && j < SpeedTree_Wrapper::kBlockTable;
}

}  // namespace

// ---- cell records

ForestCell* SpeedTree_Wrapper::cellAt(int x, int y) {
    const int c = x - m_originX;
    const int r = y - m_originY;
    if (c < 0 || r < 0 || c >= kWindow || r >= kWindow || m_cells.empty()) {
        return nullptr;
    }
    return &windowCell(c, r);
}

const ForestCell& SpeedTree_Wrapper::Cell(int x, int y) const {
    const ForestCell* cell = const_cast<SpeedTree_Wrapper*>(this)->cellAt(x, y);
    return cell ? *cell : emptyCell();
}

// Moves a cell between its states. False means that the cell lies outside the window, already has
// this state and level, or was asked to become Active without being Ready.
bool SpeedTree_Wrapper::SetCellState(int x, int y, ForestCellState state, uint32_t level) {
    ForestCell* cell = cellAt(x, y);
    if (!cell || (cell->state == state && cell->level == level)) {
        return false;
    }
    cell->level = level;
    const int32_t key = ForestCell::Key(x, y);
    switch (state) {
    case Empty:
        if (cell->state != Empty) {
            ClearCell(key, true);
        }
        cell->state = Empty;
        return true;
    case Ready:
        if (cell->state == Active) {
            ClearCell(key, false);
        }
        cell->state = Ready;
        return true;
    case Active:
        // Trees are placed only into a Ready cell; an Active one has to go back to Ready before it
        // is filled at another level.
        if (cell->state != Ready) {
            return false;
        }
        FillCell(key, level);
        cell->state = Active;
        return true;
    }
    return false;
}

void SpeedTree_Wrapper::ClearCell(int32_t key, bool dropArrays) {
    ForestCell* cell = cellAt(key & ForestCell::kKeyMask, key >> ForestCell::kKeyShift);
    if (!cell) {
        return;
    }
    GiveBackSlot(*cell);
    for (auto& species : cell->instances) {
        species.clear();
    }
    cell->positions.Reset();
    cell->visible = false;
    if (dropArrays) {
        cell->instances.clear();
        cell->instances.shrink_to_fit();
    }
}

// Places the cell's trees from its tile records, thinned to the level's cap, and rebuilds both
// boxes. SetCellState marks the cell Active afterwards even when no tree was placed.
void SpeedTree_Wrapper::FillCell(int32_t key, uint32_t level) {
    const int x = key & ForestCell::kKeyMask;
    const int y = key >> ForestCell::kKeyShift;
    ForestCell* cell = cellAt(x, y);
    if (!cell) {
        return;
    }
    float* records = tileRecordBuffer();
    int n = tileTrees(*m_land, x, y, records);
    const int speciesCount = m_forest.SpeciesCount();
    if (n < 1 || speciesCount < 1) {
        return;
    }
    // The same seed for every fill makes the scales repeatable: a cell filled again at the same
    // level from the same land data gets the same ones.
    std::mt19937 generator(kFillSeed);
    cell->instances.resize(static_cast<size_t>(speciesCount));
    for (auto& species : cell->instances) {
        species.clear();
    }
    cell->box.Reset();
    cell->positions.Reset();
    cell->visible = false;
    const uint32_t most = kDensity[std::min(level, kLastDensityLevel)];
    const int available = n;
    float step = 1.0f;
    if (static_cast<uint32_t>(n) > most) {
        // Spreads the picks over the whole list instead of taking its start: 600 records at level
        // 2 are capped at 128, the step is 4.6875 and records 0, 4, 9, 14 and so on up to 595 are
        // used. At level 10 the cap is 0 and the loop below does not run.
        step = static_cast<float>(n) / static_cast<float>(most);
        n = static_cast<int>(most);
    }
    const float cornerX = ForestCell::kSize * static_cast<float>(x);
    const float cornerY = ForestCell::kSize * static_cast<float>(y);
    for (float k = 0.0f; k < static_cast<float>(n); k += 1.0f) {
        const int i = static_cast<int>(k * step);
        if (i >= available) {
            break;
        }
        const TreeRecord r = recordAt(records, i);
        const float wx = r.x + cornerX;
        const float wy = r.y + cornerY;
        if (!std::isfinite(wx) || !std::isfinite(wy)) {
            continue;
        }
        const float h = m_land->GroundHeight(wx, wy);
        // No tree is placed where the ground height is negative. Skipped records are not replaced,
        // so a cell can hold fewer trees than its cap.
        if (h < 0.0f) {
            continue;
        }
        SpeedTree::CInstance tree;
        tree.SetPos(SpeedTree::CCoordSys::ConvertFromStd(wx, wy, h));
        tree.SetScale(drawScale(generator));
        tree.SetHeading(r.heading * kDegreesToRadians);
        // An unknown species number falls back on the last species, so the index below is always
        // valid.
        const int s = r.species >= 0 && r.species < speciesCount ? r.species : speciesCount - 1;
        // The cell's box holds the tree as drawn (scaled) and as collisions test it (unscaled).
        const SpeedTree::CExtents& extents = m_forest.GetSpecies(s)->GetExtents();
        cell->box.ExpandAround(extents.ScaledAndMoved(tree.GetScale(), tree.GetPos()));
        cell->box.ExpandAround(extents.ScaledAndMoved(1.0f, tree.GetPos()));
        cell->positions.ExpandAround(tree.GetPos());
        cell->instances[static_cast<size_t>(s)].push_back(tree);
    }
}

// ---- blocks

void SpeedTree_Wrapper::AnnounceBlock(int i, int j, bool hasForest) {
    if (!hasForest) {
        RemoveBlock(i, j);
        return;
    }
    for (int r = 0; r < ForestCell::kCellsPerBlock; ++r) {
        for (int c = 0; c < ForestCell::kCellsPerBlock; ++c) {
            SetCellState(i * ForestCell::kCellsPerBlock + c, j * ForestCell::kCellsPerBlock + r, Ready, 0);
        }
    }
    // m_density is scratch space shared by all blocks, so the texture has to be made before
    // another block is counted.
    buildDensity(i, j);
    makeBlockTexture(i, j);
}

void SpeedTree_Wrapper::RemoveBlock(int i, int j) {
    for (int r = 0; r < ForestCell::kCellsPerBlock; ++r) {
        for (int c = 0; c < ForestCell::kCellsPerBlock; ++c) {
            SetCellState(i * ForestCell::kCellsPerBlock + c, j * ForestCell::kCellsPerBlock + r, Empty, 0);
        }
    }
    releaseBlockTexture(i, j);
}

void SpeedTree_Wrapper::buildDensity(int i, int j) {
    std::fill(m_density.begin(), m_density.end(), 0);
    constexpr int kCells = ForestCell::kCellsPerBlock * ForestCell::kCellsPerBlock;
    // Each task owns the 16 x 16 texels of its own cell, so the tasks write to m_density without a
    // lock.
    dornel::platform::tasks::parallelFor(0, kCells, [&](int index) {
        const int column = index % ForestCell::kCellsPerBlock;
        const int row = index / ForestCell::kCellsPerBlock;
        float* records = tileRecordBuffer();
        const int n = tileTrees(*m_land, i * ForestCell::kCellsPerBlock + column,
                                j * ForestCell::kCellsPerBlock + row, records);
        for (int k = 0; k < n; ++k) {
            const TreeRecord r = recordAt(records, k);
            if (!insideTile(r)) {
                continue;  // a record outside its tile would count in another cell's texels
            }
            // In column 2 a tree at x = 100 falls in texel 100 / 16 = 6, offset by 32, so u = 38.
            const int u = static_cast<int>(r.x / kDensityTexelSize) + kDensityCellTexels * column;
            const int v = static_cast<int>(r.y / kDensityTexelSize) + kDensityCellTexels * row;
            uint8_t& texel = m_density[static_cast<size_t>(v * kDensityTexels + u)];
            // Stops at 255, where one more would wrap the byte to 0.
            if (texel != kDensitySaturated) {
                ++texel;
            }
        }
    });
}

void SpeedTree_Wrapper::makeBlockTexture(int i, int j) {
    if (!m_blockTextures || !blockIndexValid(i, j) || !corelib::TexMan) {
        return;
    }
    releaseBlockTexture(i, j);
    corelib::HALTexSamplerState sampler;
    sampler.mipFilter = corelib::HALTMIPFILTER_NONE;
    m_blockTextures[static_cast<size_t>(j * kBlockTable + i)] = corelib::TexMan->CreateTextureWithData(
        m_density.data(), corelib::HALFMT_L8, 0, sampler, kDensityTexels, kDensityTexels, 1, kDensityTextureName, 1);
}

void SpeedTree_Wrapper::releaseBlockTexture(int i, int j) {
    if (!m_blockTextures || !blockIndexValid(i, j)) {
        return;
    }
    corelib::I_Texture*& texture = m_blockTextures[static_cast<size_t>(j * kBlockTable + i)];
    if (texture && corelib::TexMan) {
        corelib::TexMan->DeleteTexture(&texture);
    }
    texture = nullptr;
}

corelib::I_Texture* SpeedTree_Wrapper::GetBlockTreeTexture(int i, int j) {
    corelib::I_Texture* texture =
        m_blockTextures && blockIndexValid(i, j) ? m_blockTextures[static_cast<size_t>(j * kBlockTable + i)] : nullptr;
    if (texture) {
        return texture;
    }
    return corelib::GetRenderManager().GetBlackTexture();
}

// ---- the window

void SpeedTree_Wrapper::initFreshCell(ForestCell& cell, int x, int y) {
    const int i = x / ForestCell::kCellsPerBlock;
    const int j = y / ForestCell::kCellsPerBlock;
    // The index checks come first so that the land is not asked about blocks beyond the 48 per
    // side; cells from 1536 on start Empty.
    const bool trees = i < kBlocksPerSide && j < kBlocksPerSide && m_land->BlockHasTrees(i, j);
    // Reset overwrites the slot number, so the slot must already be given back or handed to
    // another cell.
    cell.Reset(trees ? Ready : Empty);
}

// Centres the window on the given cell, except where the origin is clamped. Cells in both the old
// and the new window keep their trees and slots; the rest are released and started afresh.
void SpeedTree_Wrapper::MoveWindow(int cx, int cy) {
    const int ox = std::clamp(cx - kWindowRadius, 0, kMaxOrigin);
    const int oy = std::clamp(cy - kWindowRadius, 0, kMaxOrigin);
    if (ox == m_originX && oy == m_originY) {
        return;
    }
    const int dx = ox - m_originX;
    const int dy = oy - m_originY;
    if (std::abs(dx) < kWindow && std::abs(dy) < kWindow) {
        for (int step = 0; step < kWindow; ++step) {
            const int r = dy < 0 ? kWindow - 1 - step : step;
            for (int cstep = 0; cstep < kWindow; ++cstep) {
                // Rows and columns run so that a cell is overwritten only after its contents have
                // moved on. With dx = 1, column 0 takes column 1, then 1 takes 2; run the other
                // way, column 1 would be overwritten before column 0 had read it.
                const int c = dx < 0 ? kWindow - 1 - cstep : cstep;
                const bool leaving = c < dx || c >= dx + kWindow || r < dy || r >= dy + kWindow;
                if (leaving && windowCell(c, r).state == Active) {
                    // Goes through the old origin, which is why m_originX and m_originY change
                    // only at the end; it clears the trees and gives back the slot.
                    SetCellState(m_originX + c, m_originY + r, Ready, windowCell(c, r).level);
                }
                const int oc = c + dx;
                const int orow = r + dy;
                ForestCell& target = windowCell(c, r);
                if (oc >= 0 && oc < kWindow && orow >= 0 && orow < kWindow) {
                    target = std::move(windowCell(oc, orow));
                    // A moved-from vector may hold anything, so it is emptied. The source keeps
                    // its slot number until the sweep overwrites that cell.
                    windowCell(oc, orow).instances.clear();
                } else {
                    initFreshCell(target, ox + c, oy + r);
                }
                if (target.billboardSlot >= 0) {
                    // The slot still points at the cell's former place in the window.
                    m_slots[target.billboardSlot].cell = &target;
                }
            }
        }
    } else {
        for (int r = 0; r < kWindow; ++r) {
            for (int c = 0; c < kWindow; ++c) {
                if (windowCell(c, r).state == Active) {
                    SetCellState(m_originX + c, m_originY + r, Ready, windowCell(c, r).level);
                }
            }
        }
        for (int r = 0; r < kWindow; ++r) {
            for (int c = 0; c < kWindow; ++c) {
                GiveBackSlot(windowCell(c, r));
                initFreshCell(windowCell(c, r), ox + c, oy + r);
            }
        }
    }
    m_originX = ox;
    m_originY = oy;
}
