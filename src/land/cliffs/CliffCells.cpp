/*
 * Builds the ground of a coarse grid cell that holds a cliff, sample by sample, so that it meets
 * the cliff wall. AddCliffCell maps the cell's samples to vertex indices and prepares skirts, then
 * visits each sample cell: plain ones give up to two triangles, crossed ones are split into two
 * polygons that StitchToWall ties to the wall. The local map, the skirts and the cell origin hold
 * for one coarse cell and are refilled by the next call. The coarse grid with its skirt vertices
 * must already lead the vertex list, and the walls must be built, since both are read by index.
 */
#include "land/cliffs/CliffCells.h"

#include <cmath>
#include <limits>

#include "land/blocks/THFBlock.h"

namespace land {

namespace {

constexpr uint32_t kNoVertex = std::numeric_limits<uint32_t>::max();
constexpr int kMiddle = 128;
// Weights of a crossing at position 128 of 255, adding up to 1: edge ends at heights 10 and 20
// give about 14.98.
constexpr double kMiddleLower = 128.0 / 255.0;
constexpr double kMiddleUpper = 127.0 / 255.0;
constexpr double kStitchGap = 2.0;
// Bit 0 is the column step and bit 1 the row step; addCrossedSampleCell derives a corner's place
// from them.
constexpr int kCornerA = 0, kCornerB = 1, kCornerC = 2, kCornerD = 3;

/// The two ground polygons of a crossed sample cell, by the record's edge mask (corners a', b', c', d').
struct Split {
    int mask;
    int count1;
    int first[3];
    int count2;
    int second[3];
};
// Mask 12 parts a' and b' from c' and d'; mask 5 leaves a' alone. In a group of three the middle
// corner is the one diagonally opposite the single corner, because StitchToWall fans around it.
// The corner order also matters: it puts the first corner next to the line's first point once the
// line is in winding order.
constexpr Split kSplits[] = {
    {12, 2, {kCornerA, kCornerB}, 2, {kCornerD, kCornerC}},
    {3, 2, {kCornerC, kCornerA}, 2, {kCornerB, kCornerD}},
    {6, 1, {kCornerC}, 3, {kCornerA, kCornerB, kCornerD}},
    {10, 1, {kCornerD}, 3, {kCornerC, kCornerA, kCornerB}},
    {9, 1, {kCornerB}, 3, {kCornerD, kCornerC, kCornerA}},
    {5, 1, {kCornerA}, 3, {kCornerB, kCornerD, kCornerC}},
};

// Null for a mask without an entry; AddCliffCell then draws the cell as plain ground.
const Split* splitOf(int mask) {
    for (const Split& s : kSplits) {
        if (s.mask == mask) {
            return &s;
        }
    }
    return nullptr;
}

/// The edge code of each side, and its first and second corner.
struct SideEdge {
    int code;
    int first, second;
};
// Indexed by Side, so the rows must keep that order.
constexpr SideEdge kSideEdges[4] = {
    {kEdgeBottom, kCornerA, kCornerB},  // lower row
    {kEdgeTop, kCornerC, kCornerD},     // upper row
    {kEdgeLeft, kCornerA, kCornerC},    // lower column
    {kEdgeRight, kCornerB, kCornerD},   // upper column
};

}  // namespace

CliffCellBuilder::CliffCellBuilder(const THFBlock& block, const CellArea& area, const CellGridShape& shape,
                                   CliffWallBuilder& walls, std::vector<TerrainVertex>& vertices,
                                   std::vector<uint32_t>& indices)
    : m_block(block), m_area(area), m_shape(shape), m_walls(walls), m_vertices(vertices), m_indices(indices) {}

// Only appends, so indices given out earlier stay valid. References into the list may not survive
// the call; position() returns a copy that does.
uint32_t CliffCellBuilder::addVertex(double x, double y, double z) {
    TerrainVertex v{};
    v.x = float(x);
    v.y = float(y);
    v.z = float(z);
    v.packed[0] = CellGeometryBuilder::kPackedValue;
    v.packed[1] = CellGeometryBuilder::kPackedValue;
    m_vertices.push_back(v);
    return uint32_t(m_vertices.size() - 1);
}

uint32_t CliffCellBuilder::addSampleVertex(int column, int row, float drop) {
    // A block without heights is flat at hMin(). A positive drop puts the vertex below the ground,
    // as the skirts need.
    const double z = m_block.hasHeights() ? m_block.sample(column, row) : double(m_block.hMin());
    return addVertex(double(column) * THFBlock::kCellSize, double(row) * THFBlock::kCellSize, z - drop);
}

void CliffCellBuilder::addTriangle(uint32_t a, uint32_t b, uint32_t c) {
    m_indices.insert(m_indices.end(), {a, b, c});
}

// Split along a-c, so the corners must be passed in order around the quad.
void CliffCellBuilder::addQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    addTriangle(a, b, c);
    addTriangle(a, c, d);
}

CliffVec3 CliffCellBuilder::position(uint32_t v) const {
    const TerrainVertex& t = m_vertices[v];
    return {t.x, t.y, t.z};
}

void CliffCellBuilder::AddCliffCell(int i, int j, const bool neighbourIsCliff[4]) {
    m_i = i;
    m_j = j;
    // Here i is the coarse row and j the column: with x0 = 64, a step of 8 and j = 3, the first
    // sample column is 88. The local map and skirts are built before the loop because the sample
    // cells look both up.
    m_step = m_shape.step();
    m_column0 = m_area.x0 + j * m_step;
    m_row0 = m_area.y0 + i * m_step;
    buildLocalMap(i, j, neighbourIsCliff);
    buildSkirts(i, j);
    const CliffMap* map = m_block.cliffMap();
    for (int ly = 0; ly < m_step; ++ly) {
        for (int lx = 0; lx < m_step; ++lx) {
            const int x = m_column0 + lx, y = m_row0 + ly;
            const uint16_t record = map ? map->cells[size_t(y) * CliffMap::kCells + size_t(x)] : CliffMap::kNoCliff;
            // One record number indexes both the map's records and the wall builder's. A cell
            // counts as crossed only if its wall has rows and its mask has a split;
            // addCrossedSampleCell relies on this and dereferences the map and the split
            // unchecked.
            const bool crossed = record != CliffMap::kNoCliff && record < m_walls.records().size() &&
                                 m_walls.records()[record].rows > 0 &&
                                 splitOf(map->records[record].edgeA | map->records[record].edgeB);
            if (crossed) {
                addCrossedSampleCell(lx, ly, record);
            } else {
                addPlainSampleCell(lx, ly);
            }
        }
    }
}

/// Corners from the coarse grid; points of a side facing a plain neighbour snap to its corners; the rest
/// get vertices of their own.
void CliffCellBuilder::buildLocalMap(int i, int j, const bool neighbourIsCliff[4]) {
    const int side = m_step + 1;
    m_local.assign(size_t(side) * size_t(side), kNoVertex);
    const uint32_t w = uint32_t(m_shape.side);
    const uint32_t a = uint32_t(i) * w + uint32_t(j);
    const uint32_t corner[4] = {a, a + 1, a + w, a + w + 1};
    auto at = [&](int lx, int ly) -> uint32_t& { return m_local[size_t(ly) * size_t(side) + size_t(lx)]; };
    at(0, 0) = corner[kCornerA];
    at(m_step, 0) = corner[kCornerB];
    at(0, m_step) = corner[kCornerC];
    at(m_step, m_step) = corner[kCornerD];
    const int n = m_shape.cells;
    // In the order of Side. Sides on the area's border have no neighbour here to match, so they
    // keep full detail, and buildSkirts covers them when skirts are on.
    const bool inArea[4] = {i > 0, i < n - 1, j > 0, j < n - 1};
    for (int s = 0; s < kSides; ++s) {
        if (!inArea[s] || neighbourIsCliff[s]) {
            continue;
        }
        for (int k = 1; k < m_step; ++k) {
            // A plain neighbour has no vertices between the two corners, so extra points on this
            // side could open cracks. With a step of 8, points 1 to 3 go to the first corner and 4
            // to 7 to the second.
            const uint32_t snapped = 2 * k < m_step ? corner[kSideEdges[s].first] : corner[kSideEdges[s].second];
            switch (s) {
                case kLowerRow:
                    at(k, 0) = snapped;
                    break;
                case kUpperRow:
                    at(k, m_step) = snapped;
                    break;
                case kLowerColumn:
                    at(0, k) = snapped;
                    break;
                default:
                    at(m_step, k) = snapped;
                    break;
            }
        }
    }
    for (int ly = 0; ly <= m_step; ++ly) {
        for (int lx = 0; lx <= m_step; ++lx) {
            // Only slots still empty get a vertex, so the corners and snapped points keep their
            // indices.
            if (at(lx, ly) == kNoVertex) {
                at(lx, ly) = addSampleVertex(m_column0 + lx, m_row0 + ly, 0.0f);
            }
        }
    }
}

/// The sides of the area that the coarse cell lies on get step + 1 skirt vertices: the coarse skirt
/// vertices at the ends, new ones below the inner samples.
void CliffCellBuilder::buildSkirts(int i, int j) {
    // An empty list tells onSide that the side has no skirt, so the lists are cleared even when
    // skirts are off.
    for (auto& s : m_skirts) {
        s.clear();
    }
    if (!m_shape.skirts) {
        return;
    }
    const uint32_t w = uint32_t(m_shape.side);
    // The coarse vertex list holds the w x w grid, then four runs of w skirt vertices: with w = 17
    // they start at 289, 306, 323 and 340. The code that fills the coarse grid must keep this
    // order.
    const uint32_t left = w * w, right = left + w, lowerRow = right + w, upperRow = lowerRow + w;
    const int n = m_shape.cells;
    const float drop = CellGeometryBuilder::kSkirtDepth;
    auto build = [&](Side side, uint32_t base, int coarse, bool column, int fixed) {
        std::vector<uint32_t>& list = m_skirts[side];
        // Using the coarse skirt vertices at both ends joins this skirt to those of the cells
        // beside it. A step of 4 gives 5 entries, entry k lying below sample k of the side.
        list.push_back(base + uint32_t(coarse));
        for (int k = 1; k < m_step; ++k) {
            list.push_back(column ? addSampleVertex(fixed, m_row0 + k, drop) : addSampleVertex(m_column0 + k, fixed, drop));
        }
        list.push_back(base + uint32_t(coarse) + 1);
    };
    if (j == 0) {
        build(kLowerColumn, left, i, true, m_area.x0);
    }
    if (j == n - 1) {
        build(kUpperColumn, right, i, true, m_area.x0 + m_area.size);
    }
    if (i == 0) {
        build(kLowerRow, lowerRow, j, false, m_area.y0);
    }
    if (i == n - 1) {
        build(kUpperRow, upperRow, j, false, m_area.y0 + m_area.size);
    }
}

bool CliffCellBuilder::onSide(Side side, int lx, int ly) const {
    if (m_skirts[side].empty()) {
        return false;
    }
    switch (side) {
        case kLowerRow:
            return ly == 0;
        case kUpperRow:
            return ly == m_step - 1;
        case kLowerColumn:
            return lx == 0;
        default:
            return lx == m_step - 1;
    }
}

void CliffCellBuilder::addSkirtQuad(Side side, int lx, int ly) {
    const uint32_t a = local(lx, ly), b = local(lx + 1, ly), c = local(lx, ly + 1), d = local(lx + 1, ly + 1);
    const std::vector<uint32_t>& s = m_skirts[side];
    // Each side has its own corner order, so that the quads face outward under the same winding as
    // the ground.
    switch (side) {
        case kLowerColumn:
            addQuad(s[size_t(ly)], s[size_t(ly) + 1], c, a);
            break;
        case kUpperColumn:
            addQuad(b, d, s[size_t(ly) + 1], s[size_t(ly)]);
            break;
        case kLowerRow:
            addQuad(a, b, s[size_t(lx) + 1], s[size_t(lx)]);
            break;
        default:
            addQuad(s[size_t(lx)], s[size_t(lx) + 1], d, c);
            break;
    }
}

void CliffCellBuilder::addPlainSampleCell(int lx, int ly) {
    const uint32_t a = local(lx, ly), b = local(lx + 1, ly), c = local(lx, ly + 1), d = local(lx + 1, ly + 1);
    // Snapping can make two corners the same vertex, and such a triangle has no area. Where a and
    // b both went to one coarse corner, a-c-d stays and a-d-b is dropped.
    if (a != c && c != d && a != d) {
        addTriangle(a, c, d);
    }
    if (a != d && d != b && a != b) {
        addTriangle(a, d, b);
    }
    for (int s = 0; s < kSides; ++s) {
        if (onSide(Side(s), lx, ly)) {
            addSkirtQuad(Side(s), lx, ly);
        }
    }
}

void CliffCellBuilder::addCrossedSampleCell(int lx, int ly, int recordIndex) {
    const CliffRecord& rec = m_block.cliffMap()->records[size_t(recordIndex)];
    const Split& split = *splitOf(rec.edgeA | rec.edgeB);
    const uint32_t corners[4] = {local(lx, ly), local(lx + 1, ly), local(lx, ly + 1), local(lx + 1, ly + 1)};
    CliffVec3 samples[4];
    for (int k = 0; k < 4; ++k) {
        // x and y come from the sample grid, as a snapped corner's vertex sits elsewhere;
        // StitchToWall needs the true places to find the winding. The height is still the
        // vertex's.
        samples[k] = {double(m_column0 + lx + (k & 1)) * THFBlock::kCellSize,
                      double(m_row0 + ly + (k >> 1)) * THFBlock::kCellSize, position(corners[k]).z};
    }
    uint32_t p1[3] = {}, p2[3] = {};
    CliffVec3 at1[3], at2[3];
    // Mean height of each polygon, which decides the one that meets the wall's top.
    double z1 = 0.0, z2 = 0.0;
    for (int k = 0; k < split.count1; ++k) {
        p1[k] = corners[split.first[k]];
        at1[k] = samples[split.first[k]];
        z1 += position(p1[k]).z / split.count1;
    }
    for (int k = 0; k < split.count2; ++k) {
        p2[k] = corners[split.second[k]];
        at2[k] = samples[split.second[k]];
        z2 += position(p2[k]).z / split.count2;
    }
    const int R = m_walls.records()[size_t(recordIndex)].rows;
    const int S = m_walls.subdivision();
    std::vector<CliffVec3> foot, top;
    for (int r = 0; r <= R; ++r) {
        // Column 0 of a wall row is its foot and column S its top. Row 0 lies at the record's edge
        // A and row R at edge B, which closeBorder also counts on.
        const CliffWallVertex& f = m_walls.wallVertex(recordIndex, r, 0);
        const CliffWallVertex& t = m_walls.wallVertex(recordIndex, r, S);
        foot.push_back({f.x, f.y, f.z});
        top.push_back({t.x, t.y, t.z});
    }
    const bool topIsB = z2 > z1;
    const std::vector<CliffVec3>& listA = topIsB ? foot : top;
    const std::vector<CliffVec3>& listB = topIsB ? top : foot;
    // Means of 10 and 11 tie both polygons to the wall's lines. Means of 10 and 30 tie just the
    // higher one to the top; the lower one ends on a straight two-point line between the
    // crossings.
    if (std::fabs(z1 - z2) < kStitchGap) {
        StitchToWall(split.count1, p1, at1, listA);
        StitchToWall(split.count2, p2, at2, listB);
    } else {
        const double h[4] = {position(corners[0]).z, position(corners[1]).z, position(corners[2]).z,
                             position(corners[3]).z};
        std::vector<CliffVec3> segment;
        for (int which = 0; which < 2; ++which) {
            const int edge = which == 0 ? rec.edgeA : rec.edgeB;
            const int pos = which == 0 ? rec.posA : rec.posB;
            const SideEdge* e = nullptr;
            for (const SideEdge& candidate : kSideEdges) {
                e = candidate.code == edge ? &candidate : e;
            }
            const double lower = e ? h[e->first] : 0.0, upper = e ? h[e->second] : 0.0;
            CliffVec3 p = CliffWallBuilder::CliffCrossingPoint(rec, which);
            // Away from the edge's middle the lower end counts, so the low ground does not climb
            // towards the cliff: ends at 10 and 30 give 10.
            p.z = pos == kMiddle ? kMiddleLower * lower + kMiddleUpper * upper : std::min(lower, upper);
            segment.push_back(p);
        }
        if (z2 - kStitchGap > z1) {
            StitchToWall(split.count2, p2, at2, listB);
            StitchToWall(split.count1, p1, at1, segment);
        } else {
            StitchToWall(split.count1, p1, at1, listA);
            StitchToWall(split.count2, p2, at2, segment);
        }
    }
    for (int s = 0; s < kSides; ++s) {
        if (onSide(Side(s), lx, ly)) {
            closeBorder(Side(s), lx, ly, recordIndex, listA, listB, z1, z2);
        }
    }
}

/// Where the cliff leaves the area through this side (away from the edge's middle), the skirt is closed
/// under the wall's end; otherwise the side gets its plain skirt quad.
void CliffCellBuilder::closeBorder(Side side, int lx, int ly, int recordIndex, const std::vector<CliffVec3>& listA,
                                   const std::vector<CliffVec3>& listB, double z1, double z2) {
    const CliffRecord& rec = m_block.cliffMap()->records[size_t(recordIndex)];
    const SideEdge& e = kSideEdges[side];
    const bool isA = rec.edgeA == e.code && rec.posA != kMiddle;
    const bool isB = !isA && rec.edgeB == e.code && rec.posB != kMiddle;
    if (!isA && !isB) {
        addSkirtQuad(side, lx, ly);
        return;
    }
    const uint32_t corners[4] = {local(lx, ly), local(lx + 1, ly), local(lx, ly + 1), local(lx + 1, ly + 1)};
    const uint32_t first = corners[e.first], second = corners[e.second];
    const CliffVec3 pf = position(first), ps = position(second);
    const double low = std::min(pf.z, ps.z);
    // Both new vertices take the lower corner's height, so the skirt quad gets a level upper edge:
    // corners at 10 and 30 put both at 10. The triangle and wall fan further down fill what is
    // left above it.
    const uint32_t v0 = addVertex(pf.x, pf.y, low);
    const uint32_t v1 = addVertex(ps.x, ps.y, low);
    // The same test as in the stitching, so with a gap above kStitchGap this is the line the
    // higher ground was tied to. Its front is the edge A end, its back the edge B end.
    const std::vector<CliffVec3>& list = z2 - kStitchGap > z1 ? listB : listA;
    const CliffVec3& end = isA ? list.front() : list.back();
    const uint32_t v2 = addVertex(end.x, end.y, end.z);
    const bool column = side == kLowerColumn || side == kUpperColumn;
    const size_t k = size_t(column ? ly : lx);
    const uint32_t sk = m_skirts[side][k], sk1 = m_skirts[side][k + 1];
    switch (side) {
        case kLowerColumn:
            addQuad(sk, sk1, v1, v0);
            break;
        case kUpperColumn:
        case kLowerRow:
            addQuad(v0, v1, sk1, sk);
            break;
        default:
            addQuad(v1, v0, sk, sk1);
            break;
    }
    // Level corners leave nothing above the skirt quad to close.
    if (pf.z == ps.z) {
        return;
    }
    const bool firstHigher = pf.z > ps.z;
    // Triangle from the higher corner to the wall's end, with the winding of the side's row.
    const bool mirrored = side == kLowerColumn || side == kUpperRow;
    if (firstHigher) {
        mirrored ? addTriangle(first, v0, v2) : addTriangle(first, v2, v0);
    } else {
        mirrored ? addTriangle(second, v2, v1) : addTriangle(second, v1, v2);
    }
    const CliffWallBuilder::RecordWall& wall = m_walls.records()[size_t(recordIndex)];
    const int S = m_walls.subdivision();
    // Wall rows hold S + 1 vertices: with firstVertex 100, S = 4 and 6 rows, the edge A row starts
    // at 100 and the edge B row at 130. The fan's apex is the lowered copy of the higher corner.
    const uint32_t row = wall.firstVertex + uint32_t((isA ? 0 : wall.rows) * (S + 1));
    AddWallFan(wall.slot, row, S, firstHigher ? position(v0) : position(v1));
}

void CliffCellBuilder::StitchToWall(int k, uint32_t p0, uint32_t p1, uint32_t p2, const std::vector<CliffVec3>& edge) {
    const uint32_t p[3] = {p0, p1, p2};
    // The vertices' own positions serve as places here. Only the first k corners are looked up, so
    // the other indices may hold anything.
    const CliffVec3 places[3] = {position(p0), k > 1 ? position(p1) : CliffVec3{}, k > 2 ? position(p2) : CliffVec3{}};
    StitchToWall(k, p, places, edge);
}

void CliffCellBuilder::StitchToWall(int k, const uint32_t p[3], const CliffVec3 places[3],
                                    const std::vector<CliffVec3>& edge) {
    if (edge.size() < 2 || k < 1 || k > 3) {
        return;
    }
    const uint32_t p0 = p[0], p1 = p[1], p2 = p[2];
    const size_t R = edge.size() - 1;
    const CliffVec3& e0 = edge.front();
    const CliffVec3& eR = edge.back();
    auto same = [](const CliffVec3& a, const CliffVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    // A first corner that lies on an end of the line would make w zero and hide the turn
    // direction, so the second corner's place is used when there is one.
    const CliffVec3 P = (same(position(p0), e0) || same(position(p0), eR)) && k > 1 ? places[1] : places[0];
    // A positive w means the line runs counterclockwise as seen from P and has to be walked
    // backwards. With P at (0, 0), e0 at (0, 1) and eR at (1, 1), w is -1 and the order stays,
    // matching the winding of a-c-d in addPlainSampleCell.
    const double w = (e0.x - P.x) * (eR.y - P.y) - (e0.y - P.y) * (eR.x - P.x);
    std::vector<uint32_t> q(R + 1);
    for (size_t n = 0; n <= R; ++n) {
        const CliffVec3& e = edge[w > 0.0 ? R - n : n];
        q[n] = addVertex(e.x, e.y, e.z);
    }
    if (k == 1) {
        for (size_t n = 0; n < R; ++n) {
            addTriangle(p0, q[n], q[n + 1]);
        }
    } else if (k == 2) {
        // The first corner fans over the first half of the line and the second over the rest, with
        // one triangle bridging them: R = 4 gives 2 + 1 + 2. With R = 1, h is 0 and the first fan
        // is empty.
        const size_t h = R / 2;
        for (size_t n = 0; n < h; ++n) {
            addTriangle(p0, q[n], q[n + 1]);
        }
        addTriangle(p0, q[h], p1);
        for (size_t n = h; n < R; ++n) {
            addTriangle(p1, q[n], q[n + 1]);
        }
    } else {
        // The middle corner is the centre of the fan over the whole line, and one triangle on
        // either side closes it to the outer corners.
        addTriangle(p1, p0, q[0]);
        for (size_t n = 0; n < R; ++n) {
            addTriangle(p1, q[n], q[n + 1]);
        }
        addTriangle(p1, q[R], p2);
    }
}

// rowFirst counts in the wall builder's vertices, not in m_vertices, so the fan is added there and
// the apex goes as a place instead of an index.
void CliffCellBuilder::AddWallFan(int slot, uint32_t rowFirst, int S, const CliffVec3& apex) {
    m_walls.AddWallFan(slot, rowFirst, S, apex);
}

}  // namespace land
