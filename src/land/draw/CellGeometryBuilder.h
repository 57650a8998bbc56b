#pragma once
/// Builds the terrain mesh of a block area at one level of detail: the grid of height samples, the skirts
/// that hide cracks between areas of different detail, and the index runs of each texture group.
///
/// An area is the whole block (origin 0, 0, size 256 samples) or one of its 4 x 4 sub-blocks (origin
/// 64 c, 64 r, size 64). Level of detail 0 .. 8: a step of 2^max(lod - 2, 0) samples; skirts (128 units
/// deep) for steps below 16. Vertices are block-local; triangles wind clockwise seen from above, each cell
/// split along the diagonal whose ends differ less in height (a tie takes the a-d diagonal).
/// Texture group 0 holds every cell; group g > 0 the cells within a margin of a sample whose local texture
/// index v has v / layersPerPass == g. Up to level 6 the cliff records of the area get their walls; up to
/// level 5 a coarse cell holding a cliff is rebuilt at sample resolution and stitched to them.
///
/// The builder keeps its arrays between builds (they grow, never shrink), so one builder serves one thread.
/// The caller holds the block's read lock while it builds.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "land/cliffs/CliffWalls.h"

class THFBlock;

namespace land {

struct TPerBlockTextureData;

/// 16 bytes: block-local position and two bytes of 128.
struct TerrainVertex {
    float x;
    float y;
    float z;
    uint8_t packed[2];
    uint8_t unused[2];
};
static_assert(sizeof(TerrainVertex) == 16);

/// The grid that a level of detail gives an area.
struct CellGridShape {
    static constexpr int kMaxLod = 8;
    static constexpr int kSkirtShiftLimit = 4;

    int shift;  ///< samples per cell = 1 << shift
    int cells;  ///< cells per side
    int side;   ///< vertices per side
    bool skirts;

    static CellGridShape of(int lod, int size);
    int step() const { return 1 << shift; }
};

/// An area of a block and the level of detail it is built at.
struct CellArea {
    int lod = 0;
    int x0 = 0;
    int y0 = 0;
    int size = 256;
};

/// The index runs of one texture group in the output indices.
struct CellGroupRange {
    uint32_t first = 0;
    uint32_t count = 0;
};

class CellGeometryBuilder {
public:
    static constexpr int kMapSide = 264;
    static constexpr int kMapOffset = 4;
    static constexpr float kSkirtDepth = 128.0f;
    static constexpr uint8_t kPackedValue = 128;

    /// Builds the area of the block; false (and nothing built) without texture data.
    /// layersPerPass is the land texture object's layers per pass (1 without one); useTextureMap false
    /// puts every cell in every group (editor mode).
    bool build(const THFBlock& block, const CellArea& area, int layersPerPass, bool useTextureMap);
    /// The same with the map's cliff kinds for the walls (null: flat walls).
    bool build(const THFBlock& block, const CellArea& area, int layersPerPass, bool useTextureMap, CliffTypes* types);

    const std::vector<TerrainVertex>& vertices() const { return m_vertices; }
    /// Every group's indices, one after the other.
    const std::vector<uint32_t>& indices() const { return m_output; }
    const std::vector<CellGroupRange>& groups() const { return m_groups; }
    /// The cliff walls of the last build, one array pair per cliff kind.
    const CliffWallBuilder& walls() const { return m_walls; }
    /// The indices of one cell of the area (cell column j, row i), for tests and tools.
    std::vector<uint32_t> cellIndices(int j, int i) const;

private:
    double heightAt(int column, int row) const;
    void addGridVertices();
    void addSkirtVertices();
    void addVertex(int column, int row, float drop);
    void markCliffCells();
    void addCells();
    void addPlainCell(int i, int j);
    void addCliffCell(class CliffCellBuilder& cliffs, int i, int j);
    void addSkirts(int i, int j);
    void addTriangle(uint32_t a, uint32_t b, uint32_t c);
    void addQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    void addGroups(const TPerBlockTextureData* data, int layersPerPass, bool useTextureMap);
    void markGroupCells(const TPerBlockTextureData& data, int group, int layersPerPass);
    void appendMarkedCells();
    int& mapAt(int column, int row) { return m_cellMap[size_t(row + kMapOffset) * kMapSide + size_t(column + kMapOffset)]; }
    bool jobCellMarked(int j, int i) const;

    const THFBlock* m_block = nullptr;
    CellArea m_area;
    CellGridShape m_shape{};
    std::vector<TerrainVertex> m_vertices;
    std::vector<uint32_t> m_indices;
    std::vector<uint32_t> m_output;
    std::vector<CellGroupRange> m_groups;
    std::vector<int> m_cellMap = std::vector<int>(size_t(kMapSide) * kMapSide, -1);
    std::vector<uint32_t> m_cellFirst;
    std::vector<uint32_t> m_cellCount;
    CliffWallBuilder m_walls;
    CliffTypes* m_types = nullptr;
};

}  // namespace land
