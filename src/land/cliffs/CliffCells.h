#pragma once
/// The ground of a coarse terrain cell that holds a cliff, rebuilt at sample resolution and stitched to
/// the cliff walls: the cell's samples get their own vertices (the points of a side that borders a plain
/// coarse neighbour snap to that side's corners, so the neighbour's edge has no T-junction), each crossed
/// sample cell is split into the two ground polygons on either side of its cliff, and each polygon is
/// joined to the wall's top or foot by a fan. Cells on the border of the built area get skirts at sample
/// resolution, closed where the cliff leaves the area.
///
/// Works on the terrain arrays of the cell-geometry builder and the walls of `CliffWallBuilder`; all
/// triangles it adds belong to the coarse cell's index run. Triangles wind as the plain cells do.

#include <cstdint>
#include <vector>

#include "land/cliffs/CliffWalls.h"
#include "land/draw/CellGeometryBuilder.h"

class THFBlock;

namespace land {

class CliffCellBuilder {
public:
    /// The job's terrain arrays and how the area is laid out.
    CliffCellBuilder(const THFBlock& block, const CellArea& area, const CellGridShape& shape, CliffWallBuilder& walls,
                     std::vector<TerrainVertex>& vertices, std::vector<uint32_t>& indices);

    /// Coarse cell (column j, row i) of the area; neighbourIsCliff tells which of its neighbours inside the
    /// area are cliff cells too (lower row, upper row, lower column, upper column).
    void AddCliffCell(int i, int j, const bool neighbourIsCliff[4]);

    /// Joins a polygon of k terrain vertices (1 .. 3) to an edge of R + 1 points along a wall.
    void StitchToWall(int k, uint32_t p0, uint32_t p1, uint32_t p2, const std::vector<CliffVec3>& edge);
    /// The same, deciding the edge's direction from the given places of p0 and p1 (their samples, where
    /// snapping moved the vertices).
    void StitchToWall(int k, const uint32_t p[3], const CliffVec3 places[3], const std::vector<CliffVec3>& edge);
    /// A copy of a wall row's first vertex at the apex, and the fan (apex, v, v + 1) over the row's S cells.
    void AddWallFan(int slot, uint32_t rowFirst, int S, const CliffVec3& apex);

private:
    enum Side { kLowerRow, kUpperRow, kLowerColumn, kUpperColumn, kSides };

    uint32_t addVertex(double x, double y, double z);
    uint32_t addSampleVertex(int column, int row, float drop);
    void addTriangle(uint32_t a, uint32_t b, uint32_t c);
    void addQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    CliffVec3 position(uint32_t v) const;
    void buildLocalMap(int i, int j, const bool neighbourIsCliff[4]);
    void buildSkirts(int i, int j);
    void addPlainSampleCell(int lx, int ly);
    void addSkirtQuad(Side side, int lx, int ly);
    void addCrossedSampleCell(int lx, int ly, int recordIndex);
    void closeBorder(Side side, int lx, int ly, int recordIndex, const std::vector<CliffVec3>& listA,
                     const std::vector<CliffVec3>& listB, double z1, double z2);
    uint32_t local(int lx, int ly) const { return m_local[size_t(ly) * size_t(m_step + 1) + size_t(lx)]; }
    bool onSide(Side side, int lx, int ly) const;

    const THFBlock& m_block;
    CellArea m_area;
    CellGridShape m_shape;
    CliffWallBuilder& m_walls;
    std::vector<TerrainVertex>& m_vertices;
    std::vector<uint32_t>& m_indices;
    int m_i = 0, m_j = 0, m_step = 1;
    int m_column0 = 0, m_row0 = 0;  ///< sample of the coarse cell's corner a
    std::vector<uint32_t> m_local;
    std::vector<uint32_t> m_skirts[kSides];
};

}  // namespace land
