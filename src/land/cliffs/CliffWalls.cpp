#include "land/cliffs/CliffWalls.h"

#include <algorithm>
#include <cmath>

#include "land/blocks/THFBlock.h"
#include "land/cliffs/CliffType.h"

namespace land {

namespace {

constexpr int kSubdivision[CliffWallBuilder::kLastWallLod + 1] = {20, 5, 5, 4, 3, 2, 1};
constexpr double kCell = THFBlock::kCellSize;
constexpr int kMiddle = 128;
constexpr double kMiddleLower = 128.0 / 255.0;
constexpr double kMiddleUpper = 127.0 / 255.0;
constexpr double kRunRows = 47.0;
constexpr double kWallHeightScale = 188.0;
constexpr double kByteScale = 127.0;
constexpr double kByteCentre = 128.0;
/// The template of a cliff without a kind: a plain flat wall.
constexpr CliffTemplateSample kFlatTemplate{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

double length2(const CliffVec3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

CliffVec3 normalised(CliffVec3 v) {
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (n > 0.0) {
        v.x /= n;
        v.y /= n;
        v.z /= n;
    }
    return v;
}

CliffVec3 scaled(const CliffVec3& v, double s) {
    return {v.x * s, v.y * s, v.z * s};
}

CliffVec3 lerp(const CliffVec3& a, const CliffVec3& b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

double dot2(const CliffVec3& a, const CliffVec3& b) {
    return a.x * b.x + a.y * b.y;
}

uint8_t packed(double v) {
    return uint8_t(int(v * kByteScale + kByteCentre));
}

/// The heights at the lower and upper corner of a cell edge (h00, h10, h01, h11 order of corners).
void edgeCorners(int edge, const double h[4], double& lower, double& upper) {
    switch (edge) {
        case kEdgeBottom:
            lower = h[0];
            upper = h[1];
            break;
        case kEdgeTop:
            lower = h[2];
            upper = h[3];
            break;
        case kEdgeLeft:
            lower = h[0];
            upper = h[2];
            break;
        default:
            lower = h[1];
            upper = h[3];
            break;
    }
}

struct SideTable {
    int mask;
    int s1Start, s1End, s2Start, s2End;  ///< corner numbers 0 h00, 1 h10, 2 h01, 3 h11
    int orientation;
};

constexpr SideTable kSides[] = {
    {12, 0, 1, 2, 3, +1}, {3, 0, 2, 1, 3, -1}, {6, 2, 2, 3, 0, +1},
    {10, 3, 3, 2, 1, -1}, {9, 1, 1, 0, 3, +1}, {5, 0, 0, 1, 2, -1},
};

const SideTable* sidesOf(int mask) {
    for (const SideTable& s : kSides) {
        if (s.mask == mask) {
            return &s;
        }
    }
    return nullptr;
}

bool adjacent(const CliffRecord& a, const CliffRecord& b) {
    const int dx = std::abs(int(a.cellX) - int(b.cellX));
    const int dy = std::abs(int(a.cellY) - int(b.cellY));
    return dx + dy == 1;
}

/// The record's direction from its crossing A to B, in the plane; zero for a record that does not run.
CliffVec3 directionOf(const CliffRecord& r) {
    const CliffVec3 a = CliffWallBuilder::CliffCrossingPoint(r, 0);
    const CliffVec3 b = CliffWallBuilder::CliffCrossingPoint(r, 1);
    return normalised({b.x - a.x, b.y - a.y, 0.0});
}

/// The ground on the two sides of a wall at its ends A and B, and how much of the template's shape the wall
/// keeps there: none where a crossing sits at the middle of its edge, the wall's end fading into the ground.
struct WallSides {
    double side1[2];
    double side2[2];
    double orientation;
    double scale[2] = {1.0, 1.0};
};

WallSides wallSides(const CliffRecord& rec, const SideTable& table, const double h[4]) {
    WallSides w{{h[table.s1Start], h[table.s1End]}, {h[table.s2Start], h[table.s2End]}, double(table.orientation)};
    if (rec.edgeA > rec.edgeB) {
        w.orientation = -w.orientation;
        std::swap(w.side1[0], w.side1[1]);
        std::swap(w.side2[0], w.side2[1]);
    }
    const int edges[2] = {rec.edgeA, rec.edgeB};
    const int positions[2] = {rec.posA, rec.posB};
    for (int end = 0; end < 2; ++end) {
        if (positions[end] != kMiddle) {
            continue;
        }
        double lower = 0, upper = 0;
        edgeCorners(edges[end], h, lower, upper);
        const double m = kMiddleLower * lower + kMiddleUpper * upper;
        w.side1[end] = std::min(w.side1[end], m);
        w.side2[end] = std::min(w.side2[end], m);
        w.scale[end] = 0.0;
    }
    return w;
}

/// The rows of a wall along its run: one per template width of S columns, at most kMaxRows, and where each
/// row reads the template.
struct WallRows {
    int count;
    int columnStep;  ///< template columns a wall column spans
    int first;       ///< run position of row 0
    int step;        ///< run positions a row
    int last;        ///< run position of the last row: the next record's start where the wall bends to it
};

WallRows wallRows(const CliffRecord& rec, int S) {
    const int runLength = int(uint16_t(rec.distB - rec.distA));
    const int u = CliffWallBuilder::kTemplateColumns / S;
    const int quotient = runLength / u;
    const int R = std::min(S != 1 && quotient > 1 ? quotient : 1, CliffWallBuilder::kMaxRows);
    return {R, u, rec.distA, runLength / R, rec.distB};
}

/// The wall's across (N) and along (D) directions at A and at B. N points away from the higher side and
/// at B both turn towards the record the wall bends to.
struct WallFrame {
    CliffVec3 N0, D0, N1, D1;
};

WallFrame wallFrame(const CliffVec3& D, const WallSides& w) {
    const double g = w.side2[0] + w.side2[1] > w.side1[0] + w.side1[1] ? 1.0 : -1.0;
    WallFrame f;
    f.N0 = scaled(normalised({g * D.y, -g * D.x, 0.0}), w.orientation);
    f.D0 = normalised(D);
    f.D1 = f.D0;
    f.N1 = f.N0;
    return f;
}

void bendTowards(const CliffRecord& next, WallFrame& f, WallRows& rows) {
    f.D1 = directionOf(next);
    if (dot2(f.D1, f.D0) < 0.0) {
        f.D1 = scaled(f.D1, -1.0);
    }
    f.N1 = {f.D1.y, -f.D1.x, 0.0};
    if (dot2(f.N1, f.N0) < 0.0) {
        f.N1 = scaled(f.N1, -1.0);
    }
    rows.last = next.distA;
}

/// One row of the wall at t along it: the point on the cliff line, the foot and height of the wall there,
/// the template's share and the row's own across and along directions.
struct WallRow {
    CliffVec3 P;
    double base;
    double H;
    double scale;
    CliffVec3 N;
    CliffVec3 D;
};

WallRow wallRow(const CliffVec3& A, const CliffVec3& B, const WallSides& w, const WallFrame& f, double t) {
    WallRow row;
    row.P = lerp(A, B, t);
    const double s1 = w.side1[0] + (w.side1[1] - w.side1[0]) * t;
    const double s2 = w.side2[0] + (w.side2[1] - w.side2[0]) * t;
    row.base = std::min(s1, s2);
    row.H = std::fabs(s2 - s1);
    row.scale = w.scale[0] + (w.scale[1] - w.scale[0]) * t;
    row.N = scaled(normalised(lerp(f.N0, f.N1, t)), row.scale);
    row.D = scaled(normalised(lerp(f.D0, f.D1, t)), row.scale);
    return row;
}

/// The template sample at column c of S placed on the row: offset across and along the wall and up it,
/// with the normal leaning half up at the foot and the top, where the wall meets the ground.
CliffWallBuilder::Sample placedSample(const WallRow& row, const CliffTemplateSample& ts, int c, int S) {
    const double ox = CliffWallBuilder::kTemplateScale * ts.offset[0];
    const double oy = CliffWallBuilder::kTemplateScale * ts.offset[1];
    const double oz = CliffWallBuilder::kTemplateScale * ts.offset[2];
    const CliffVec3& N = row.N;
    const CliffVec3& Dt = row.D;
    CliffWallBuilder::Sample s;
    s.position = {row.P.x + ox * N.x + oy * Dt.x, row.P.y + ox * N.y + oy * Dt.y,
                  row.base + double(c) / S * row.H + ox * N.z + oy * Dt.z + (c > 0 ? oz * row.scale : 0.0)};
    CliffVec3 normal{N.x * ts.normal[0] + Dt.x * ts.normal[1], N.y * ts.normal[0] + Dt.y * ts.normal[1],
                     N.z * ts.normal[0] + Dt.z * ts.normal[1] + ts.normal[2]};
    if (c == 0 || c == S) {
        normal = normalised({normal.x * 0.5, normal.y * 0.5, normal.z * 0.5 + 0.5});
    }
    s.normal = normal;
    s.tangent = {N.x * ts.tangent[0] + Dt.x * ts.tangent[1], N.y * ts.tangent[0] + Dt.y * ts.tangent[1],
                 N.z * ts.tangent[0] + Dt.z * ts.tangent[1] + ts.tangent[2]};
    return s;
}

}  // namespace

int CliffWallBuilder::Subdivision(int lod) {
    return lod >= 0 && lod <= kLastWallLod ? kSubdivision[lod] : 0;
}

CliffVec3 CliffWallBuilder::CliffCrossingPoint(const CliffRecord& record, int which) {
    const int edge = which == 0 ? record.edgeA : record.edgeB;
    const double p = (which == 0 ? record.posA : record.posB) * kCell / 255.0;
    const double x = double(record.cellX) * kCell;
    const double y = double(record.cellY) * kCell;
    switch (edge) {
        case kEdgeLeft:
            return {x, y + p, 0.0};
        case kEdgeRight:
            return {x + kCell, y + p, 0.0};
        case kEdgeBottom:
            return {x + p, y, 0.0};
        default:
            return {x + p, y + kCell, 0.0};
    }
}

void CliffWallBuilder::clear() {
    for (int t = 0; t < kSlots; ++t) {
        m_walls[t].clear();
        m_indices[t].clear();
    }
    m_records.clear();
    m_S = 0;
}

const CliffWallVertex& CliffWallBuilder::wallVertex(int record, int r, int c) const {
    const RecordWall& w = m_records[size_t(record)];
    return m_walls[w.slot][w.firstVertex + uint32_t(r * (m_S + 1) + c)];
}

void CliffWallBuilder::BuildCliffWalls(const THFBlock& block, CliffTypes& types, int x0, int y0, int size, int lod) {
    clear();
    const CliffMap* map = block.cliffMap();
    m_S = Subdivision(lod);
    if (!map || m_S == 0) {
        return;
    }
    m_records.reserve(map->records.size());
    for (size_t k = 0; k < map->records.size(); ++k) {
        const CliffRecord& record = map->records[k];
        RecordWall entry;
        entry.slot = record.type < uint32_t(std::min(types.count(), kSlots)) ? int(record.type) : 0;
        entry.firstVertex = uint32_t(m_walls[entry.slot].size());
        const int cx = int(record.cellX), cy = int(record.cellY);
        const bool inside = cx >= x0 && cx < x0 + size && cy >= y0 && cy < y0 + size;
        if (inside && sidesOf(record.edgeA | record.edgeB)) {
            entry.rows = ComputeCliffWall(block, types, int(k), m_S);
            if (entry.rows > 0) {
                appendWall(record, entry.slot, entry.rows, m_S);
            }
        }
        m_records.push_back(entry);
    }
}

void CliffWallBuilder::appendWall(const CliffRecord& record, int slot, int R, int S) {
    std::vector<CliffWallVertex>& out = m_walls[slot];
    const uint32_t first = uint32_t(out.size());
    const double runLength = double(uint16_t(record.distB - record.distA));
    for (int r = 0; r <= R; ++r) {
        for (int c = 0; c <= S; ++c) {
            const Sample& s = sample(r, c);
            CliffWallVertex v{};
            v.x = float(s.position.x);
            v.y = float(s.position.y);
            v.z = float(s.position.z);
            v.normal[0] = packed(s.normal.x);
            v.normal[1] = packed(s.normal.y);
            v.v = float((record.distA + runLength * r / R) / kRunRows);
            v.u = float(s.position.z / kWallHeightScale);
            v.nz = float(s.normal.z);
            v.tangent[0] = packed(s.tangent.x);
            v.tangent[1] = packed(s.tangent.y);
            v.tangent[2] = packed(s.tangent.z);
            v.tangent[3] = uint8_t(int(255.0 * c / S));
            out.push_back(v);
        }
    }
    std::vector<uint32_t>& indices = m_indices[slot];
    const uint32_t w = uint32_t(S + 1);
    for (uint32_t r = 0; r < uint32_t(R); ++r) {
        for (uint32_t c = 0; c < uint32_t(S); ++c) {
            const uint32_t v00 = first + r * w + c;
            indices.insert(indices.end(), {v00, v00 + 1, v00 + w + 1, v00, v00 + w + 1, v00 + w});
        }
    }
}

void CliffWallBuilder::AddWallFan(int slot, uint32_t rowFirst, int S, const CliffVec3& apex) {
    std::vector<CliffWallVertex>& out = m_walls[slot];
    if (rowFirst + uint32_t(S) >= out.size()) {
        return;
    }
    CliffWallVertex v = out[rowFirst];
    v.x = float(apex.x);
    v.y = float(apex.y);
    v.z = float(apex.z);
    const uint32_t top = uint32_t(out.size());
    out.push_back(v);
    for (uint32_t c = 0; c < uint32_t(S); ++c) {
        m_indices[slot].insert(m_indices[slot].end(), {top, rowFirst + c, rowFirst + c + 1});
    }
}

/// The record that the wall bends towards: a link naming this record first, else the following record
/// when its cell touches this one; -1 for none.
int CliffWallBuilder::nextRecord(const CliffMap& map, int record) const {
    for (const auto& link : map.loops) {
        if (int(link.second) == record && link.first < map.records.size()) {
            return int(link.first);
        }
    }
    const size_t next = size_t(record) + 1;
    if (next < map.records.size() && adjacent(map.records[size_t(record)], map.records[next])) {
        return int(next);
    }
    return -1;
}

int CliffWallBuilder::ComputeCliffWall(const THFBlock& block, CliffTypes& types, int index, int S) {
    const CliffMap* map = block.cliffMap();
    if (!map || !block.hasHeights() || index < 0 || size_t(index) >= map->records.size() || S < 1) {
        return 0;
    }
    const CliffRecord& rec = map->records[size_t(index)];
    const SideTable* table = sidesOf(rec.edgeA | rec.edgeB);
    if (!table || rec.cellX >= uint32_t(THFBlock::kCells) || rec.cellY >= uint32_t(THFBlock::kCells)) {
        return 0;
    }
    const int x = int(rec.cellX), y = int(rec.cellY);
    const double h[4] = {block.sample(x, y), block.sample(x + 1, y), block.sample(x, y + 1), block.sample(x + 1, y + 1)};
    const CliffVec3 A = CliffCrossingPoint(rec, 0);
    const CliffVec3 B = CliffCrossingPoint(rec, 1);
    const CliffVec3 D{B.x - A.x, B.y - A.y, 0.0};
    const WallSides sides = wallSides(rec, *table, h);
    WallRows rows = wallRows(rec, S);
    WallFrame frame = wallFrame(D, sides);
    const int next = nextRecord(*map, index);
    if (next >= 0) {
        bendTowards(map->records[size_t(next)], frame, rows);
    }
    if (length2(D) <= 0.0) {
        return 0;
    }
    CliffType* type = types.GetCliffType(int(rec.type));
    for (int r = 0; r <= rows.count; ++r) {
        const WallRow row = wallRow(A, B, sides, frame, double(r) / rows.count);
        const int run = r == rows.count ? rows.last : rows.first + r * rows.step;
        for (int c = 0; c <= S; ++c) {
            const CliffTemplateSample ts = type ? type->SampleTemplate(types, run, c * rows.columnStep) : kFlatTemplate;
            m_grid[size_t(r) * kMaxColumns + size_t(c)] = placedSample(row, ts, c, S);
        }
    }
    return rows.count;
}

}  // namespace land
