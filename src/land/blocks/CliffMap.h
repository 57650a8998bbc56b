#pragma once
/// The cliff lines of one block: for every 32-unit cell a cliff line crosses, a record of the two cell
/// edges it passes, where on them, how far along the cliff, and which cliff type draws it; the cell table
/// that finds a cell's record; and the rebuild that carves the step into the block's heights.
///
/// Edge codes of a cell: 1 bottom (fy = 0), 2 top (fy = 1), 4 left (fx = 0), 8 right (fx = 1); 16 marks a
/// line end inside the cell that is not resolved yet. Positions are bytes along the edge (fx for bottom
/// and top, fy for left and right, times 255); 128 is kept for resolved line ends. Render thread only.

#include <cstdint>
#include <vector>

class THFBlock;

namespace land {

struct CliffRecord {
    uint32_t cellX;
    uint32_t cellY;
    uint8_t edgeA;
    uint8_t edgeB;
    uint8_t posA;
    uint8_t posB;
    uint16_t distA;
    uint16_t distB;
    uint32_t type;
};

enum CliffEdge : uint8_t { kEdgeBottom = 1, kEdgeTop = 2, kEdgeLeft = 4, kEdgeRight = 8, kEdgeInside = 16 };

class CliffMap {
public:
    static constexpr int kCells = 256;
    static constexpr uint16_t kNoCliff = 65535;

    CliffMap();

    std::vector<CliffRecord> records;
    /// First and last record of each polyline whose ends met.
    std::vector<std::pair<uint32_t, uint32_t>> loops;
    /// Entry y * 256 + x: the record of the cell, or kNoCliff. Filled by `ApplyCliffs`.
    std::vector<uint16_t> cells;

    const CliffRecord* at(int cx, int cy) const;
};

struct CellPoint {
    double x;
    double y;
};

/// The edge code of a cell-local point, and its position on that edge.
int CellCrossing(double fx, double fy, int* position);
/// Keeps the part of p0 p1 where a x + b y - c > 0; false when nothing remains.
bool ClipSegmentToSide(const CellPoint segment[2], CellPoint out[2], double a, double b, double c);

/// Rasterises a polyline (count points (x, y), world units) into the block's cliff map.
void AddCliffPolyline(THFBlock& block, int count, const float* points, int cliffType);
/// Carves the block's heights along its cliffs and fills the cell table.
void ApplyCliffs(THFBlock& block);
/// Whether the cell under block-local (x, y) has a cliff record.
bool HasCliff(const THFBlock& block, float x, float y);

}  // namespace land
