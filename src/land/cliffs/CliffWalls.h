#pragma once
/// The rock walls of a block's cliffs at one level of detail. Every cliff record (one 32-unit cell that a
/// cliff line crosses) becomes a strip of wall: rows along the line from its crossing on edge A to its
/// crossing on edge B, columns from the foot (the lower side's height) to the top (the higher side's),
/// shaped by the cliff kind's template and bent towards the next record so that neighbouring strips meet.
///
/// Walls go into one vertex and index array per cliff kind (vertex stride 32, `CliffWallVertex`). Each
/// record gets an entry, built or not, with its kind's slot and its first wall vertex, so that the ground
/// cells can be stitched to its foot and top. Rows: R = run length / (20 / S) (at least 1; 1 for S = 1,
/// at most 47), columns S + 1 with S = 20, 5, 5, 4, 3, 2, 1 for levels 0 .. 6. Positions are block-local.
/// One builder serves one thread; the caller holds the block's read lock.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "land/blocks/CliffMap.h"

class THFBlock;

namespace land {

class CliffTypes;

/// 32 bytes: position; normal x, y as bytes; v along the cliff, u = z / 188 and normal z; tangent bytes and
/// the height along the wall as a byte.
struct CliffWallVertex {
    float x, y, z;
    uint8_t normal[2];
    uint8_t unused[2];
    float v;
    float u;
    float nz;
    uint8_t tangent[4];
};
static_assert(sizeof(CliffWallVertex) == 32);

struct CliffVec3 {
    double x = 0, y = 0, z = 0;
};

class CliffWallBuilder {
public:
    static constexpr int kSlots = 4;
    static constexpr int kMaxRows = 47;
    static constexpr int kMaxColumns = 21;
    static constexpr int kLastWallLod = 6;
    static constexpr int kTemplateColumns = 20;
    static constexpr double kTemplateScale = 4.0;

    /// One entry per record of the block.
    struct RecordWall {
        int slot = 0;
        uint32_t firstVertex = 0;
        int rows = 0;  ///< R; 0 when not built
    };

    /// S of a level: 0 when walls are not built at that level.
    static int Subdivision(int lod);
    /// The crossing point of the record's edge A (which 0) or B (which 1), z = 0.
    static CliffVec3 CliffCrossingPoint(const CliffRecord& record, int which);

    void clear();
    /// Walls of the records whose cell lies in the area (x0, y0, size in samples) at level lod (0 .. 6).
    void BuildCliffWalls(const THFBlock& block, CliffTypes& types, int x0, int y0, int size, int lod);
    /// Fills the sample grid for one record; the row count R (0 for a block without samples).
    int ComputeCliffWall(const THFBlock& block, CliffTypes& types, int record, int S);

    /// A copy of the wall vertex rowFirst at the apex, and the fan (apex, v, v + 1) over the row's S cells.
    void AddWallFan(int slot, uint32_t rowFirst, int S, const CliffVec3& apex);

    const std::vector<CliffWallVertex>& walls(int slot) const { return m_walls[slot]; }
    const std::vector<uint32_t>& wallIndices(int slot) const { return m_indices[slot]; }
    const std::vector<RecordWall>& records() const { return m_records; }
    int subdivision() const { return m_S; }
    /// The record's wall vertex at row r, column c.
    const CliffWallVertex& wallVertex(int record, int r, int c) const;

    /// The sample grid of the last `ComputeCliffWall` (row r, column c).
    struct Sample {
        CliffVec3 position, normal, tangent;
    };
    const Sample& sample(int r, int c) const { return m_grid[size_t(r) * kMaxColumns + size_t(c)]; }

private:
    int nextRecord(const CliffMap& map, int record) const;
    void appendWall(const CliffRecord& record, int slot, int R, int S);

    int m_S = 0;
    std::vector<CliffWallVertex> m_walls[kSlots];
    std::vector<uint32_t> m_indices[kSlots];
    std::vector<RecordWall> m_records;
    std::vector<Sample> m_grid = std::vector<Sample>(size_t(kMaxRows + 1) * kMaxColumns);
};

}  // namespace land
