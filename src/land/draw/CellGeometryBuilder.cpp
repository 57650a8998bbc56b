/*
 * Turns one block area into vertices, one index run per cell and, from those, a contiguous output
 * run per texture group. The order inside build matters: cells index grid and skirt vertices by
 * position, and groups copy finished cell runs. m_cellMap serves two stages, first flagging cliff
 * cells and then holding group marks, so addCells must be done with it before addGroups overwrites
 * it.
 */
#include "land/draw/CellGeometryBuilder.h"

#include <algorithm>
#include <cmath>

#include "land/blocks/TBlockManager.h"
#include "land/blocks/THFBlock.h"
#include "land/cliffs/CliffCells.h"

namespace land {

namespace {

constexpr int kSubBlockSize = 64;
constexpr int kTextureMapSide = TPerBlockTextureData::kIndexSide;
constexpr int kTextureMapBorder = TPerBlockTextureData::kIndexBorder;
/// Samples outside the area whose texture still pulls the cells around them into a group.
constexpr int kGroupSampleMargin = 2;
constexpr int kMarked = 1;
constexpr int kClear = -1;

}  // namespace

// Levels 0 to 2 share a step of one sample. Level 5 on a size of 256 gives shift 3, 32 cells, 33
// vertices per side and skirts; level 6 gives shift 4, 16 cells and no skirts.
CellGridShape CellGridShape::of(int lod, int size) {
    CellGridShape shape{};
    shape.shift = std::max(std::clamp(lod, 0, kMaxLod) - 2, 0);
    shape.cells = size >> shape.shift;
    shape.side = shape.cells + 1;
    shape.skirts = shape.shift < kSkirtShiftLimit;
    return shape;
}

bool CellGeometryBuilder::build(const THFBlock& block, const CellArea& area, int layersPerPass, bool useTextureMap) {
    return build(block, area, layersPerPass, useTextureMap, block.owner() ? &block.owner()->cliffTypes() : nullptr);
}

bool CellGeometryBuilder::build(const THFBlock& block, const CellArea& area, int layersPerPass, bool useTextureMap,
                                CliffTypes* types) {
    // Emptied before the data test, so a failed build leaves no vertices, indices or groups of an
    // earlier block behind.
    m_walls.clear();
    m_vertices.clear();
    m_indices.clear();
    m_output.clear();
    m_groups.clear();
    const TPerBlockTextureData* data = block.GetData();
    if (!data) {
        return false;
    }
    m_block = &block;
    m_area = area;
    m_area.size = area.size == kSubBlockSize ? kSubBlockSize : THFBlock::kCells;
    m_shape = CellGridShape::of(area.lod, m_area.size);
    m_types = types;
    const CliffMap* cliffs = block.cliffMap();
    if (cliffs && !cliffs->records.empty() && area.lod <= CliffWallBuilder::kLastWallLod) {
        CliffTypes none;
        m_walls.BuildCliffWalls(block, types ? *types : none, m_area.x0, m_area.y0, m_area.size, area.lod);
    }
    m_vertices.reserve(size_t(m_shape.side) * m_shape.side + (m_shape.skirts ? 4 * m_shape.side : 0));
    addGridVertices();
    if (m_shape.skirts) {
        addSkirtVertices();
    }
    markCliffCells();
    addCells();
    // The texture map is used only when it holds the full square, because markGroupCells reads it
    // without bounds checks; otherwise every group gets every cell. The minimum of one layer per
    // pass keeps the divisions by it valid.
    addGroups(data, std::max(layersPerPass, 1), useTextureMap && data->indexMap.size() >= size_t(kTextureMapSide) * kTextureMapSide);
    m_block = nullptr;
    m_types = nullptr;
    return true;
}

double CellGeometryBuilder::heightAt(int column, int row) const {
    return m_block->hasHeights() ? m_block->sample(column, row) : double(m_block->hMin());
}

void CellGeometryBuilder::addVertex(int column, int row, float drop) {
    TerrainVertex v{};
    v.x = float(column * THFBlock::kCellSize);
    v.y = float(row * THFBlock::kCellSize);
    v.z = float(heightAt(column, row)) - drop;
    v.packed[0] = kPackedValue;
    v.packed[1] = kPackedValue;
    m_vertices.push_back(v);
}

// Row by row, so the corner in row i and column j is vertex i * side + j. addPlainCell and
// addSkirts compute their indices from this and from the grid coming first in the array.
void CellGeometryBuilder::addGridVertices() {
    const int step = m_shape.step();
    for (int r = 0; r < m_shape.side; ++r) {
        for (int c = 0; c < m_shape.side; ++c) {
            addVertex(m_area.x0 + c * step, m_area.y0 + r * step, 0.0f);
        }
    }
}

/// Four rows of W vertices after the grid: left, right, bottom edge (row y0) and top edge (row y0 + size).
void CellGeometryBuilder::addSkirtVertices() {
    // Each row repeats the grid heights of its edge, lowered by kSkirtDepth. addSkirts finds the
    // rows by their order and length, so the two must change together.
    const int step = m_shape.step();
    const int x1 = m_area.x0 + m_area.size;
    const int y1 = m_area.y0 + m_area.size;
    for (int k = 0; k < m_shape.side; ++k) {
        addVertex(m_area.x0, m_area.y0 + k * step, kSkirtDepth);
    }
    for (int k = 0; k < m_shape.side; ++k) {
        addVertex(x1, m_area.y0 + k * step, kSkirtDepth);
    }
    for (int k = 0; k < m_shape.side; ++k) {
        addVertex(m_area.x0 + k * step, m_area.y0, kSkirtDepth);
    }
    for (int k = 0; k < m_shape.side; ++k) {
        addVertex(m_area.x0 + k * step, y1, kSkirtDepth);
    }
}

/// Cells holding a cliff record, in the block's grid of this level (cliff cells are split only below 6).
void CellGeometryBuilder::markCliffCells() {
    constexpr int kLastCliffCellLod = 5;
    std::fill(m_cellMap.begin(), m_cellMap.end(), kClear);
    const CliffMap* cliffs = m_block->cliffMap();
    if (!cliffs || m_area.lod > kLastCliffCellLod) {
        return;
    }
    for (size_t k = 0; k < cliffs->records.size(); ++k) {
        const CliffRecord& record = cliffs->records[k];
        // Coordinates past the last cell fall into it. With shift 3, cellX 100 lands in column 12;
        // when several records share a coarse cell, the last index stays.
        const int column = int(std::min<uint32_t>(record.cellX, THFBlock::kCells - 1)) >> m_shape.shift;
        const int row = int(std::min<uint32_t>(record.cellY, THFBlock::kCells - 1)) >> m_shape.shift;
        mapAt(column, row) = int(k);
    }
}

// Takes cells of the area, not of the block: with x0 = 64, shift 3 and j = 2 it reads map column 8
// + 2 + 4 = 14.
bool CellGeometryBuilder::jobCellMarked(int j, int i) const {
    const int column = (m_area.x0 >> m_shape.shift) + j + kMapOffset;
    const int row = (m_area.y0 >> m_shape.shift) + i + kMapOffset;
    return m_cellMap[size_t(row) * kMapSide + size_t(column)] != kClear;
}

void CellGeometryBuilder::addCells() {
    const int n = m_shape.cells;
    m_cellFirst.assign(size_t(n) * n, 0);
    m_cellCount.assign(size_t(n) * n, 0);
    CliffCellBuilder cliffs(*m_block, m_area, m_shape, m_walls, m_vertices, m_indices);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const size_t key = size_t(i) * n + size_t(j);
            m_cellFirst[key] = uint32_t(m_indices.size());
            if (jobCellMarked(j, i)) {
                addCliffCell(cliffs, i, j);
            } else {
                addPlainCell(i, j);
            }
            m_cellCount[key] = uint32_t(m_indices.size()) - m_cellFirst[key];
        }
    }
}

/// A coarse cell holding a cliff: its neighbours inside the area that hold one too keep their points.
void CellGeometryBuilder::addCliffCell(CliffCellBuilder& cliffs, int i, int j) {
    const int n = m_shape.cells;
    // The order is previous row, next row, previous column, next column. The bounds tests are
    // needed because the map also holds cliffs beyond a sub-block's edge, which must not count as
    // neighbours.
    const bool neighbours[4] = {i > 0 && jobCellMarked(j, i - 1), i < n - 1 && jobCellMarked(j, i + 1),
                                j > 0 && jobCellMarked(j - 1, i), j < n - 1 && jobCellMarked(j + 1, i)};
    cliffs.AddCliffCell(i, j, neighbours);
}

void CellGeometryBuilder::addTriangle(uint32_t a, uint32_t b, uint32_t c) {
    m_indices.push_back(a);
    m_indices.push_back(b);
    m_indices.push_back(c);
}

void CellGeometryBuilder::addQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    addTriangle(a, b, c);
    addTriangle(a, c, d);
}

// Corners a and b lie on row i, c and d on row i + 1. With heights a 0, b 10, c 0 and d 2, the b-c
// difference of 10 exceeds the a-d difference of 2, so the cell is cut from a to d.
void CellGeometryBuilder::addPlainCell(int i, int j) {
    const uint32_t w = uint32_t(m_shape.side);
    const uint32_t a = uint32_t(i) * w + uint32_t(j);
    const uint32_t b = a + 1;
    const uint32_t c = a + w;
    const uint32_t d = c + 1;
    const double hA = m_vertices[a].z, hB = m_vertices[b].z, hC = m_vertices[c].z, hD = m_vertices[d].z;
    if (std::fabs(hC - hB) >= std::fabs(hD - hA)) {
        addTriangle(a, c, d);
        addTriangle(a, d, b);
    } else {
        addTriangle(a, c, b);
        addTriangle(d, b, c);
    }
    if (m_shape.skirts) {
        addSkirts(i, j);
    }
}

// A border cell hangs one quad from each of its outer edges, so a corner cell gets at least two.
// The skirt rows follow the grid: with 65 vertices per side they start at 4225, 4290, 4355 and
// 4420. The corner order keeps the quads clockwise when seen from outside the area.
void CellGeometryBuilder::addSkirts(int i, int j) {
    const uint32_t w = uint32_t(m_shape.side);
    const uint32_t n = uint32_t(m_shape.cells);
    const uint32_t a = uint32_t(i) * w + uint32_t(j);
    const uint32_t b = a + 1;
    const uint32_t c = a + w;
    const uint32_t d = c + 1;
    const uint32_t left = w * w, right = left + w, bottom = right + w, top = bottom + w;
    const uint32_t ui = uint32_t(i), uj = uint32_t(j);
    if (uj == 0) {
        addQuad(left + ui, left + ui + 1, c, a);
    }
    if (uj == n - 1) {
        addQuad(b, d, right + ui + 1, right + ui);
    }
    if (ui == 0) {
        addQuad(a, b, bottom + uj + 1, bottom + uj);
    }
    if (ui == n - 1) {
        addQuad(top + uj, top + uj + 1, d, c);
    }
}

void CellGeometryBuilder::addGroups(const TPerBlockTextureData* data, int layersPerPass, bool useTextureMap) {
    const int textures = std::max(data->layerCount, 1);
    // Rounds up: 5 textures at 2 per pass give 3 groups, the last with a single texture. A block
    // without layers still gets one group.
    const int groupCount = (textures + layersPerPass - 1) / layersPerPass;
    m_groups.assign(size_t(groupCount), CellGroupRange{});
    for (int g = 0; g < groupCount; ++g) {
        const bool everyCell = g == 0 || groupCount == 1 || !useTextureMap;
        for (int i = 0; i < m_shape.cells; ++i) {
            for (int j = 0; j < m_shape.cells; ++j) {
                // Only the area's own cells are reset. Marks that an earlier group left outside it
                // stay, but appendMarkedCells does not read them.
                mapAt((m_area.x0 >> m_shape.shift) + j, (m_area.y0 >> m_shape.shift) + i) = everyCell ? kMarked : kClear;
            }
        }
        if (!everyCell) {
            markGroupCells(*data, g, layersPerPass);
        }
        m_groups[size_t(g)].first = uint32_t(m_output.size());
        appendMarkedCells();
        m_groups[size_t(g)].count = uint32_t(m_output.size()) - m_groups[size_t(g)].first;
    }
}

/// Marks the cells around every sample near the area whose texture belongs to the group.
void CellGeometryBuilder::markGroupCells(const TPerBlockTextureData& data, int group, int layersPerPass) {
    const int s = m_shape.shift;
    const int margin = s == 0 ? 2 : 1;
    const int from = -kGroupSampleMargin;
    const int to = m_area.size + kGroupSampleMargin;
    // Samples are read at full resolution whatever the level, so a single sample of a matching
    // texture is enough to bring a coarse cell into the group. A cell near a texture border can
    // therefore be in several groups.
    for (int y = m_area.y0 + from; y < m_area.y0 + to; ++y) {
        for (int x = m_area.x0 + from; x < m_area.x0 + to; ++x) {
            const int v = data.indexMap[size_t(y + kTextureMapBorder) * kTextureMapSide + size_t(x + kTextureMapBorder)];
            if (v / layersPerPass != group) {
                continue;
            }
            // The shift rounds down for negative samples too: sample -2 at shift 3 is cell -1 and
            // still reaches cell 0. At shift 0 the marks of a whole block run from -4 to 259,
            // which the map's offset of 4 and side of 264 just contain.
            for (int r = (y >> s) - margin; r <= (y >> s) + margin; ++r) {
                for (int c = (x >> s) - margin; c <= (x >> s) + margin; ++c) {
                    mapAt(c, r) = kMarked;
                }
            }
        }
    }
}

void CellGeometryBuilder::appendMarkedCells() {
    const int n = m_shape.cells;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const size_t key = size_t(i) * n + size_t(j);
            if (jobCellMarked(j, i) && m_cellCount[key] > 0) {
                const auto first = m_indices.begin() + m_cellFirst[key];
                m_output.insert(m_output.end(), first, first + m_cellCount[key]);
            }
        }
    }
}

// Reads the runs made before grouping, so a cell's triangles appear once however many groups hold
// it. A cell outside the area gives an empty list.
std::vector<uint32_t> CellGeometryBuilder::cellIndices(int j, int i) const {
    const size_t key = size_t(i) * size_t(m_shape.cells) + size_t(j);
    if (j < 0 || i < 0 || j >= m_shape.cells || i >= m_shape.cells) {
        return {};
    }
    const auto first = m_indices.begin() + m_cellFirst[key];
    return std::vector<uint32_t>(first, first + m_cellCount[key]);
}

}  // namespace land
