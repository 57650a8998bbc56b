// The ground of one block: height at a point (with its cliff cells), height ranges, rays and water.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "land/blocks/TBlockManager.h"
#include "land/blocks/THFBlock.h"
#include "land/cliffs/CliffRayHit.h"

namespace {

// Answers ground questions for one block from its height samples, cliff records and water spans. A
// point is turned into a cell and a fraction within it, and the cell's height comes from one of
// two triangle planes unless a cliff record replaces it. Segment tracing clips to a box, walks the
// crossed cells in order and tests each stretch with the plain or the cliff cell test, so both
// must agree with the height lookup. All ray parameters t are fractions of the full segment until
// the hit is written out, where t becomes a distance.
constexpr double kCell = THFBlock::kCellSize;
constexpr int kLastCell = THFBlock::kCells - 1;
constexpr int kLastSample = THFBlock::kSamples - 1;
constexpr int kWaterCells = 4096;
constexpr int kWaterRowTable = 2;
// Byte offset of the first span: a 2-byte orientation word, then 4097 two-byte row starts, which
// makes 8196. The extra row start gives the last row an end.
constexpr int kWaterSpans = 2 + 2 * (kWaterCells + 1);

/// The cell holding v, clamped to the block: the floor of v / kCell, taken by truncation where it is not clamped.
[[gnu::always_inline]] inline int cellOf(double v) {
    const double c = v / kCell;
    // A coordinate exactly on the far edge gives c == kCells and falls in the last cell, where its
    // fraction is then 1.
    return c < 0.0 ? 0 : c >= THFBlock::kCells ? kLastCell : int(c);
}

/// The four corner heights of a cell.
struct Corners {
    // The first digit is the step in x, the second the step in y, so h10 is the corner at (1, 0).
    double h00, h10, h01, h11;
};

// Reads one sample beyond the cell in both directions, so ci and cj may not exceed the last cell.
[[gnu::always_inline]] inline Corners cornersOf(const THFBlock& b, int ci, int cj) {
    return {b.sample(ci, cj), b.sample(ci + 1, cj), b.sample(ci, cj + 1), b.sample(ci + 1, cj + 1)};
}

/// The cell rule's split: along (1, 0)-(0, 1) when the other diagonal's ends differ more.
[[gnu::always_inline]] inline bool splitsAntiDiagonal(const Corners& h) {
    // With h00 = 0, h10 = h01 = 5 and h11 = 20 the differences are 20 and 0, so the split joins
    // the two corners at 5. A tie takes the (0, 0)-(1, 1) diagonal.
    return std::fabs(h.h11 - h.h00) > std::fabs(h.h01 - h.h10);
}

/// The two triangles of a cell: which one holds (fx, fy), and the height of its plane there.
enum Triangle { kAntiLow, kAntiHigh, kDiagUpper, kDiagLower };

// Each plane passes through its triangle's three corners and may be evaluated outside the
// triangle, where it simply extends. With heights h00 = 0, h10 = 10, h01 = 20, h11 = 40, the
// kAntiLow plane at (0.25, 0.25) gives 2.5 + 5 = 7.5.
[[gnu::always_inline]] inline double planeHeight(Triangle t, const Corners& h, double fx, double fy) {
    switch (t) {
        case kAntiLow:
            return h.h00 + fx * (h.h10 - h.h00) + fy * (h.h01 - h.h00);
        case kAntiHigh:
            return h.h01 + fx * (h.h11 - h.h01) + (1.0 - fy) * (h.h10 - h.h11);
        case kDiagUpper:
            return h.h00 + fy * (h.h01 - h.h00) + fx * (h.h11 - h.h01);
        case kDiagLower:
        default:
            return h.h00 + fx * (h.h10 - h.h00) + fy * (h.h11 - h.h10);
    }
}

// A point on the split itself may go to either side, since both planes have the same height there.
[[gnu::always_inline]] inline Triangle triangleAt(bool anti, double fx, double fy) {
    if (anti) {
        return 1.0 - fy > fx ? kAntiLow : kAntiHigh;
    }
    return fy > fx ? kDiagUpper : kDiagLower;
}

/// The cut positions of a record, the smaller edge code first.
struct Cut {
    int edge1, edge2;
    double pos1, pos2;
};

// Each position stays paired with its edge when the two are swapped. The later formulas rely on
// this order: for a bottom-to-top cut pos1 is always the bottom position. Position bytes 0 to 255
// become fractions 0 to 1.
Cut cutOf(const land::CliffRecord& r) {
    if (r.edgeA <= r.edgeB) {
        return {r.edgeA, r.edgeB, r.posA / 255.0, r.posB / 255.0};
    }
    return {r.edgeB, r.edgeA, r.posB / 255.0, r.posA / 255.0};
}

// A triangle corner in cell fractions, with the ground height it carries.
struct CutPoint {
    double x, y, h;
};

/// The cut point on an edge, twice: with the height of each corner of the edge, in edge order.
void edgePoints(int edge, double t, const Corners& h, CutPoint out[2]) {
    switch (edge) {
        case land::kEdgeBottom:
            out[0] = {t, 0, h.h00};
            out[1] = {t, 0, h.h10};
            break;
        case land::kEdgeTop:
            out[0] = {t, 1, h.h01};
            out[1] = {t, 1, h.h11};
            break;
        case land::kEdgeLeft:
            out[0] = {0, t, h.h00};
            out[1] = {0, t, h.h01};
            break;
        default:
            out[0] = {1, t, h.h10};
            out[1] = {1, t, h.h11};
            break;
    }
}

/// Height from the four triangles of a corner cut; false when none holds the point.
bool cornerCutHeight(int code, const Cut& cut, const Corners& h, double fx, double fy, double& out) {
    static const int kTriangles[4][4][3] = {
        {{2, 7, 4}, {1, 3, 5}, {1, 5, 6}, {1, 6, 0}},  // 6: top and left
        {{3, 5, 7}, {0, 1, 6}, {0, 6, 4}, {0, 4, 2}},  // 10: top and right
        {{1, 6, 5}, {2, 0, 4}, {2, 4, 7}, {2, 7, 3}},  // 9: bottom and right
        {{0, 4, 6}, {3, 2, 7}, {3, 7, 5}, {3, 5, 1}},  // 5: bottom and left
    };
    // Only codes 5, 6, 9 and 10 may come here; whatever is not one of the first three uses the
    // last table.
    const int table = code == 6 ? 0 : code == 10 ? 1 : code == 9 ? 2 : 3;
    // Points 0 to 3 are the cell corners, 4 and 5 the first cut point at its two heights, 6 and 7
    // the second. Using different copies on the two sides of the cut makes the ground jump there.
    // The first triangle of each table is the corner cut off, flat at that corner's height: for
    // code 5 with cuts at 0.4 on the bottom and 0.5 on the left, (0.1, 0.1) lies in {0, 4, 6} and
    // gets h00.
    CutPoint p[8] = {{0, 0, h.h00}, {1, 0, h.h10}, {0, 1, h.h01}, {1, 1, h.h11}};
    edgePoints(cut.edge1, cut.pos1, h, p + 4);
    edgePoints(cut.edge2, cut.pos2, h, p + 6);
    for (const auto& tri : kTriangles[table]) {
        const CutPoint& a = p[tri[0]];
        const CutPoint& b = p[tri[1]];
        const CutPoint& c = p[tri[2]];
        const double det = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
        // A cut position of 0 or 1 lies on a cell corner and can collapse a triangle to a line,
        // which has no weights to divide out.
        if (std::fabs(det) < 1e-12) {
            continue;
        }
        const double wa = ((b.y - c.y) * (fx - c.x) + (c.x - b.x) * (fy - c.y)) / det;
        const double wb = ((c.y - a.y) * (fx - c.x) + (a.x - c.x) * (fy - c.y)) / det;
        const double wc = 1.0 - wa - wb;
        // Borders count as inside, so a point on a shared edge goes to the triangle listed first;
        // on the cut line that is the cut-off corner.
        if (wa >= 0 && wa <= 1 && wb >= 0 && wb <= 1 && wc >= 0 && wc <= 1) {
            out = wa * a.h + wb * b.h + wc * c.h;
            return true;
        }
    }
    return false;
}

/// The ground of a cliff cell at (fx, fy), replacing the plain height h.
double cliffHeight(const land::CliffRecord& r, const Corners& h, double fx, double fy, double plain) {
    const Cut cut = cutOf(r);
    const int code = cut.edge1 | cut.edge2;
    // Bottom to top: each side takes the height of its own vertical edge at fy and is level in x
    // up to the cut. With cuts at 0.2 and 0.6, fy = 0.5 puts the cut at 0.4, so fx = 0.5 reads the
    // right edge.
    if (code == 3) {
        const double xc = cut.pos1 + (cut.pos2 - cut.pos1) * fy;
        return xc < fx ? h.h10 + (h.h11 - h.h10) * fy : h.h00 + (h.h01 - h.h00) * fy;
    }
    // Left to right, the same with the axes exchanged: above the cut the top edge gives the
    // height, on or below it the bottom edge.
    if (code == 12) {
        const double yc = cut.pos1 + (cut.pos2 - cut.pos1) * fx;
        return yc < fy ? h.h01 + (h.h11 - h.h01) * fx : h.h00 + (h.h10 - h.h00) * fx;
    }
    if (code == 5 || code == 6 || code == 9 || code == 10) {
        // Keeps the plain height when no triangle holds the point, as for a point outside the
        // cell.
        double out = plain;
        cornerCutHeight(code, cut, h, fx, fy, out);
        return out;
    }
    return plain;
}

[[gnu::always_inline]] inline double plainHeight(const THFBlock& b, int ci, int cj, double fx, double fy) {
    const Corners h = cornersOf(b, ci, cj);
    return planeHeight(triangleAt(splitsAntiDiagonal(h), fx, fy), h, fx, fy);
}

}  // namespace

// Leaves cliffs out even where the cell has a record; GetHeight adds them.
double THFBlock::PlainHeight(int ci, int cj, double fx, double fy) const {
    return plainHeight(*this, ci, cj, fx, fy);
}

double THFBlock::GetHeight(double x, double y) const {
    if (!hasHeights()) {
        return kNoHeight;
    }
    const int ci = cellOf(x);
    const int cj = cellOf(y);
    // The cell is clamped but the fraction is not, so a point outside the block continues the
    // plane of the nearest border cell: half a cell left of the block gives ci = 0 and fx = -0.5.
    const double fx = x / kCell - ci;
    const double fy = y / kCell - cj;
    const double plain = plainHeight(*this, ci, cj, fx, fy);
    if (m_cliffs) {
        const land::CliffRecord* r = m_cliffs->at(ci, cj);
        if (r) {
            return cliffHeight(*r, cornersOf(*this, ci, cj), fx, fy, plain);
        }
    }
    return plain;
}

// The x and y of min and max are the input box; only their third elements are written.
void THFBlock::GetHeightRange(float min[3], float max[3]) const {
    if (!hasHeights()) {
        min[2] = max[2] = kNoHeight;
        return;
    }
    const int i0 = std::clamp(int(min[0] / kCell), 0, kLastSample);
    const int j0 = std::clamp(int(min[1] / kCell), 0, kLastSample);
    const int i1 = std::clamp(int(max[0] / kCell), 0, kLastSample);
    const int j1 = std::clamp(int(max[1] / kCell), 0, kLastSample);
    // These starting values are what the caller gets when max lies below min and no sample is
    // visited.
    float lowest = FLT_MAX;
    float highest = -FLT_MAX;
    for (int r = j0; r <= j1; ++r) {
        for (int c = i0; c <= i1; ++c) {
            const float h = float(sample(c, r));
            lowest = std::min(lowest, h);
            highest = std::max(highest, h);
        }
    }
    min[2] = lowest;
    max[2] = highest;
}

bool THFBlock::rayInCell(int ci, int cj, const double p[3], const double d[3], double t0, double t1,
                         double& tHit) const {
    const Corners h = cornersOf(*this, ci, cj);
    const bool anti = splitsAntiDiagonal(h);
    auto fxAt = [&](double t) { return (p[0] + t * d[0]) / kCell - ci; };
    auto fyAt = [&](double t) { return (p[1] + t * d[1]) / kCell - cj; };
    // The diagonal as a linear function of t: zero where the ray crosses it.
    auto split = [&](double t) { return anti ? fxAt(t) + fyAt(t) - 1.0 : fyAt(t) - fxAt(t); };
    // One piece by default; a crossing of the diagonal puts its t in the middle and makes two,
    // each over a single plane.
    double pieces[3] = {t0, t1, t1};
    int count = 1;
    const double s0 = split(t0);
    const double s1 = split(t1);
    if ((s0 < 0 && s1 > 0) || (s0 > 0 && s1 < 0)) {
        // Root of the linear split function: s0 = -0.2 and s1 = 0.6 cross a quarter of the way
        // from t0 to t1.
        pieces[1] = t0 + (t1 - t0) * s0 / (s0 - s1);
        count = 2;
    }
    for (int k = 0; k < count; ++k) {
        const double a = pieces[k];
        const double b = pieces[k + 1];
        const double mid = 0.5 * (a + b);
        // The middle of the piece picks the triangle, because the ends may lie right on the
        // diagonal, where rounding could pick the wrong one.
        const Triangle tri = triangleAt(anti, fxAt(mid), fyAt(mid));
        // Height of the ray above the plane; at or below zero at the start, the hit is the start
        // itself.
        const double fa = p[2] + a * d[2] - planeHeight(tri, h, fxAt(a), fyAt(a));
        if (fa <= 0.0) {
            tHit = a;
            return true;
        }
        const double fb = p[2] + b * d[2] - planeHeight(tri, h, fxAt(b), fyAt(b));
        if (fb <= 0.0) {
            // Here fa > 0 >= fb, so the divisor is positive. With fa = 3 and fb = -1 the hit is
            // three quarters along the piece.
            tHit = a + (b - a) * fa / (fa - fb);
            return true;
        }
    }
    return false;
}

bool THFBlock::rayInCliffCell(int ci, int cj, const double p[3], const double d[3], double t0, double t1,
                              double& tHit) const {
    const double from[3] = {p[0] + t0 * d[0], p[1] + t0 * d[1], p[2] + t0 * d[2]};
    const double to[3] = {p[0] + t1 * d[0], p[1] + t1 * d[1], p[2] + t1 * d[2]};
    land::CliffVec3 point;
    double along = 0.0;
    land::CliffTypes* types = m_owner ? &m_owner->cliffTypes() : nullptr;
    if (!land::CliffCellRayHit(*this, ci, cj, from, to, point, along, types)) {
        return false;
    }
    // The cell test reports a fraction of the stretch handed to it; this maps it back to the whole
    // segment. A stretch from 0.2 to 0.6 with along = 0.5 gives 0.4.
    tHit = t0 + along * (t1 - t0);
    return true;
}

namespace {

/// Clips t in [t0, t1] to lo <= p + t d <= hi; false when nothing remains.
bool clipAxis(double p, double d, double lo, double hi, double& t0, double& t1) {
    // A segment parallel to this axis is inside for its whole length or not at all, and must not
    // reach the division.
    if (d == 0.0) {
        return p >= lo && p <= hi;
    }
    double a = (lo - p) / d;
    double b = (hi - p) / d;
    if (a > b) {
        std::swap(a, b);
    }
    // Narrowing in place lets calls for several axes combine. For p = 10, d = 20 and limits 0 to
    // 20 the range 0 to 1 becomes 0 to 0.5.
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
}

}  // namespace

bool THFBlock::TraceSegment(const double start[3], const double end[3], land::RayHit& hit, const float boxMin[3],
                            const float boxMax[3]) const {
    const double d[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    double t0 = 0.0;
    double t1 = 1.0;
    // Only x and y are clipped here; the heights of the box play no part.
    if (!clipAxis(start[0], d[0], boxMin[0], boxMax[0], t0, t1) ||
        !clipAxis(start[1], d[1], boxMin[1], boxMax[1], t0, t1)) {
        return false;
    }
    const double px = start[0] + t0 * d[0];
    const double py = start[1] + t0 * d[1];
    if (GetHeight(px, py) > start[2] + t0 * d[2]) {
        return false;  // the segment starts under the ground
    }
    // Walk the cells the segment crosses, in order.
    int ci = cellOf(px);
    int cj = cellOf(py);
    // A zero component gets step -1, but its next boundary is at infinity, so that step is never
    // taken.
    const int stepX = d[0] > 0 ? 1 : -1;
    const int stepY = d[1] > 0 ? 1 : -1;
    auto nextBoundary = [&](int cell, int step, double p, double dv) -> double {
        if (dv == 0.0) {
            return INFINITY;
        }
        const double boundary = (cell + (step > 0 ? 1 : 0)) * kCell;
        // Not before t0, so that the first stretch cannot run backwards when the entry point lies
        // on a boundary.
        return std::max(t0, (boundary - p) / dv);
    };
    double tMaxX = nextBoundary(ci, stepX, start[0], d[0]);
    double tMaxY = nextBoundary(cj, stepY, start[1], d[1]);
    const double tDeltaX = d[0] != 0.0 ? kCell / std::fabs(d[0]) : INFINITY;
    const double tDeltaY = d[1] != 0.0 ? kCell / std::fabs(d[1]) : INFINITY;
    double t = t0;
    for (;;) {
        // End of the stretch inside this cell: the nearer boundary or the end of the clipped
        // segment.
        const double tb = std::min({tMaxX, tMaxY, t1});
        double tHit = 0.0;
        const bool cliff = m_cliffs && m_cliffs->at(ci, cj);
        if (cliff ? rayInCliffCell(ci, cj, start, d, t, tb, tHit) : rayInCell(ci, cj, start, d, t, tb, tHit)) {
            const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            hit.x = start[0] + tHit * d[0];
            hit.y = start[1] + tHit * d[1];
            hit.z = start[2] + tHit * d[2];
            // Turns the fraction into a distance from start: 0.3 of a segment 500 long gives 150.
            hit.t = tHit * length;
            return true;
        }
        if (tb >= t1) {
            return false;
        }
        t = tb;
        // Through a cell corner the x step goes first, and the next pass tests the neighbour over
        // a stretch of zero length before stepping in y.
        if (tMaxX <= tMaxY) {
            ci += stepX;
            tMaxX += tDeltaX;
        } else {
            cj += stepY;
            tMaxY += tDeltaY;
        }
        if (ci < 0 || ci > kLastCell || cj < 0 || cj > kLastCell) {
            return false;
        }
    }
}

int THFBlock::Trace(const double start[3], const double dir[3], double length, land::RayHit& hit) const {
    // Works on a unit copy, so length is a true distance; a zero direction stays zero instead of
    // being divided.
    double unit[3] = {dir[0], dir[1], dir[2]};
    const double n = std::sqrt(unit[0] * unit[0] + unit[1] * unit[1] + unit[2] * unit[2]);
    if (n > 0.0) {
        for (double& c : unit) {
            c /= n;
        }
    }
    // In editor mode the height samples are walked directly and a hit returns 255; otherwise the
    // result is whatever the static tree's ray test returns.
    if (land::editorMode()) {
        const double end[3] = {start[0] + unit[0] * length, start[1] + unit[1] * length,
                               start[2] + unit[2] * length};
        const float lo[3] = {0.0f, 0.0f, m_hMin};
        const float hi[3] = {kBlockSize, kBlockSize, m_hMax};
        return TraceSegment(start, end, hit, lo, hi) ? 255 : 0;
    }
    return m_staticTree.RayTest(start, unit, length, hit);
}

bool THFBlock::IsWater(double x, double y) const {
    if (!hasHeights()) {
        return true;
    }
    if (m_waterSpans.size() < size_t(kWaterSpans)) {
        return false;
    }
    auto limit = [](double v) {
        // Water cells are 2 units wide: 7.9 falls in cell 3.
        const double c = std::trunc(v / 2.0);
        return c < 0.0 || c > kWaterCells - 1 ? int(kWaterCells - 1) : int(c);
    };
    const int cx = limit(x);
    const int cy = limit(y);
    const uint8_t* b = m_waterSpans.data();
    auto word = [&](size_t at) { return unsigned(b[at] | (b[at + 1] << 8)); };
    // The first word tells whether rows run along y or along x.
    const bool rowsAreY = word(0) == 0;
    const int r = rowsAreY ? cy : cx;
    const int c = rowsAreY ? cx : cy;
    const unsigned first = word(size_t(kWaterRowTable + 2 * r));
    const unsigned last = word(size_t(kWaterRowTable + 2 * (r + 1)));
    // Whole spans actually present, which bounds the loop whatever the row table says.
    const size_t entries = (m_waterSpans.size() - size_t(kWaterSpans)) / 3;
    for (unsigned e = first; e < last && e < entries; ++e) {
        const size_t at = size_t(kWaterSpans) + size_t(e) * 3;
        // Three little-endian bytes hold the first column in the low 12 bits and the last,
        // inclusive, in the high 12. Bytes 0x10, 0x40, 0x01 give 0x014010, columns 16 to 20.
        const unsigned span = unsigned(b[at]) | unsigned(b[at + 1]) << 8 | unsigned(b[at + 2]) << 16;
        const int spanFirst = int(span & 0xFFF);
        const int spanLast = int(span >> 12);
        // Spans of a row must be sorted by column: once one starts past c, no later one is looked
        // at.
        if (spanFirst > c) {
            return false;
        }
        if (spanLast >= c) {
            return true;
        }
    }
    return false;
}
