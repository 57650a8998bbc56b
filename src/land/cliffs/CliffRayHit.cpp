/*
 * Finds where a segment first meets one terrain cell, testing at most six triangles over eight
 * points: corners 0 to 3, and the two cliff crossings at two heights each, 4 to 7. The record's
 * edge pair selects a fixed triangle list; without a match the two plain triangles are used.
 * Crossing points are pushed out along the wall's normal before the test, and a wall hit is then
 * corrected by the template's depth there, which may load that template. The half-space clip at
 * the end stands alone.
 */
#include "land/cliffs/CliffRayHit.h"

#include <cmath>

#include "land/blocks/THFBlock.h"
#include "land/cliffs/CliffType.h"

namespace land {

namespace {

constexpr double kCell = THFBlock::kCellSize;
constexpr int kWallFirst = 4;  ///< the last two triangles of a crossed cell are the wall quad
// Template row at the wall's top edge, 20 for 21 heights; row 0 is the foot.
constexpr int kTopHeightIndex = CliffType::kHeights - 1;

struct P3 {
    double x, y, z;
};

P3 sub(const P3& a, const P3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
P3 cross(const P3& a, const P3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const P3& a, const P3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

/// Segment o + u (e - o), u in [0, 1], against triangle abc (both faces): u and the weights of b and c.
bool segmentTriangle(const P3& o, const P3& e, const P3& a, const P3& b, const P3& c, double& u, double& wb, double& wc) {
    const P3 dir = sub(e, o);
    const P3 ab = sub(b, a), ac = sub(c, a);
    const P3 p = cross(dir, ac);
    const double det = dot(ab, p);
    // Near zero the segment runs parallel to the triangle, or one of them has collapsed, as a wall
    // triangle does when its crossed edge has equal corner heights. The sign is not tested, so
    // winding does not matter.
    if (std::fabs(det) < 1e-12) {
        return false;
    }
    const P3 s = sub(o, a);
    wb = dot(s, p) / det;
    if (wb < 0.0 || wb > 1.0) {
        return false;
    }
    const P3 q = cross(s, ab);
    wc = dot(dir, q) / det;
    // Keeps the weight of a, 1 - wb - wc, from going negative; the wall refinement rebuilds that
    // weight to interpolate.
    if (wc < 0.0 || wb + wc > 1.0) {
        return false;
    }
    u = dot(ac, q) / det;
    return u >= 0.0 && u <= 1.0;
}

// The triangles for one pair of crossed edges, the mask being both edge codes combined. t[0]
// starts at a corner of one ground piece and t[2] at a point of the other; the normal's
// orientation relies on this, so the rows cannot be reordered freely. Mask 9 cuts off corner 1
// with {1, 6, 5}, and its t[2] starts at corner 2, across the cliff.
struct CellTriangles {
    int mask;
    int t[6][3];
};

// Ground pieces first, then the wall quad between the crossings' points (4, 5 at the first crossing, 6, 7
// at the second, each at its edge's lower then upper corner height).
constexpr CellTriangles kTriangles[] = {
    {12, {{0, 1, 6}, {0, 6, 4}, {5, 3, 2}, {5, 7, 3}, {4, 5, 7}, {4, 7, 6}}},
    {3, {{0, 6, 2}, {0, 4, 6}, {5, 1, 3}, {5, 3, 7}, {4, 5, 7}, {4, 7, 6}}},
    {6, {{2, 7, 4}, {1, 3, 5}, {1, 5, 6}, {1, 6, 0}, {4, 5, 7}, {5, 6, 7}}},
    {10, {{3, 5, 7}, {0, 1, 6}, {0, 6, 4}, {0, 4, 2}, {4, 5, 7}, {4, 7, 6}}},
    {9, {{1, 6, 5}, {2, 0, 4}, {2, 4, 7}, {2, 7, 3}, {4, 5, 7}, {5, 6, 7}}},
    {5, {{0, 4, 6}, {3, 2, 7}, {3, 7, 5}, {3, 5, 1}, {4, 5, 7}, {4, 7, 6}}},
};

// Null for a mask outside the six pairs, such as the single bit left when both codes are equal;
// the caller then treats the cell as uncut.
const CellTriangles* trianglesOf(int mask) {
    for (const CellTriangles& c : kTriangles) {
        if (c.mask == mask) {
            return &c;
        }
    }
    return nullptr;
}

/// The corner numbers (0 a, 1 b, 2 c, 3 d) at the lower and upper end of an edge.
void edgeCornerIndices(int edge, int& lower, int& upper) {
    // Lower and upper mean position along the edge, not ground height: corner 0 may stand above
    // corner 1.
    switch (edge) {
        case kEdgeBottom:
            lower = 0, upper = 1;
            break;
        case kEdgeTop:
            lower = 2, upper = 3;
            break;
        case kEdgeLeft:
            lower = 0, upper = 2;
            break;
        default:
            lower = 1, upper = 3;
            break;
    }
}

/// The cell rule's two triangles: split along the diagonal whose ends differ less (a tie takes a-d).
bool plainCellHit(const P3 c[4], const P3& o, const P3& e, CliffVec3& hit, double& along) {
    // With a, b and c at 0 and d at 5, the b-c ends differ by 0 and the a-d ends by 5, so the cell
    // splits along b-c.
    const bool ad = std::fabs(c[2].z - c[1].z) >= std::fabs(c[3].z - c[0].z);
    const int tris[2][3] = {{0, 2, 3}, {0, 3, 1}};
    const int other[2][3] = {{0, 2, 1}, {3, 1, 2}};
    // Larger than any accepted u, so a value still above 1 after the loop means no hit.
    double best = 2.0;
    for (const auto& t : ad ? tris : other) {
        double u = 0, wb = 0, wc = 0;
        if (segmentTriangle(o, e, c[t[0]], c[t[1]], c[t[2]], u, wb, wc) && u < best) {
            best = u;
        }
    }
    if (best > 1.0) {
        return false;
    }
    along = best;
    hit = {o.x + best * (e.x - o.x), o.y + best * (e.y - o.y), o.z + best * (e.z - o.z)};
    return true;
}

}  // namespace

bool CliffCellRayHit(const THFBlock& block, int cx, int cy, const double origin[3], const double end[3], CliffVec3& hit,
                     double& along, CliffTypes* types) {
    // The corner reads below reach one sample further than the cell, up to index kCells for the
    // last one.
    if (cx < 0 || cy < 0 || cx >= THFBlock::kCells || cy >= THFBlock::kCells || !block.hasHeights()) {
        return false;
    }
    const P3 o{origin[0], origin[1], origin[2]};
    const P3 e{end[0], end[1], end[2]};
    P3 p[8] = {{cx * kCell, cy * kCell, block.sample(cx, cy)},
               {(cx + 1) * kCell, cy * kCell, block.sample(cx + 1, cy)},
               {cx * kCell, (cy + 1) * kCell, block.sample(cx, cy + 1)},
               {(cx + 1) * kCell, (cy + 1) * kCell, block.sample(cx + 1, cy + 1)}};
    const CliffMap* map = block.cliffMap();
    const CliffRecord* rec = map ? map->at(cx, cy) : nullptr;
    const CellTriangles* table = rec ? trianglesOf(rec->edgeA | rec->edgeB) : nullptr;
    if (!table) {
        return plainCellHit(p, o, e, hit, along);
    }
    // The crossings, the smaller edge code first, each twice: at its edge's lower and upper corner height.
    const bool aFirst = rec->edgeA < rec->edgeB;
    // The triangle table assumes this order. For mask 9 the edge with code 1 must own points 4 and
    // 5 and the edge with code 8 points 6 and 7, whichever of them the record calls A.
    const int which[2] = {aFirst ? 0 : 1, aFirst ? 1 : 0};
    int heightIndex[8] = {};
    double runOf[8] = {};
    for (int k = 0; k < 2; ++k) {
        const CliffVec3 at = CliffWallBuilder::CliffCrossingPoint(*rec, which[k]);
        const int edge = which[k] == 0 ? rec->edgeA : rec->edgeB;
        int lower = 0, upper = 0;
        edgeCornerIndices(edge, lower, upper);
        // Both points share one x and y, so the wall stands upright, and each ground piece stays
        // level from its corner to the wall along this edge.
        p[4 + 2 * k] = {at.x, at.y, p[lower].z};
        p[5 + 2 * k] = {at.x, at.y, p[upper].z};
        // Corner heights 10 and 4 give point 4 the top row, 20, and point 5 the foot row, 0.
        const bool lowerIsLow = p[lower].z <= p[upper].z;
        heightIndex[4 + 2 * k] = lowerIsLow ? 0 : kTopHeightIndex;
        heightIndex[5 + 2 * k] = lowerIsLow ? kTopHeightIndex : 0;
        runOf[4 + 2 * k] = runOf[5 + 2 * k] = which[k] == 0 ? rec->distA : rec->distB;
    }
    // The wall's horizontal normal, facing the lower ground, and the templates' mean depth along it.
    P3 n = cross(sub(p[5], p[4]), sub(p[6], p[4]));
    n.z = 0.0;
    const double len = std::hypot(n.x, n.y);
    if (len > 0.0) {
        n = {n.x / len, n.y / len, 0.0};
    }
    // Orient n from the higher piece towards the lower one: the first ground triangle's corner tells.
    const int firstCorner = table->t[0][0];
    const bool firstPieceHigh = p[firstCorner].z > (p[table->t[2][0]].z);
    const P3 towardsFirst{p[firstCorner].x - p[4].x, p[firstCorner].y - p[4].y, 0.0};
    const bool nTowardsFirst = dot(n, towardsFirst) > 0.0;
    // If the first piece stands at 8 and the other at 2, an n pointing towards the first piece is
    // reversed.
    if (nTowardsFirst == firstPieceHigh) {
        n = {-n.x, -n.y, 0.0};
    }
    // Read once, because the sampling below may load a template and change the shared value, while
    // the shift and the later correction must use the same number.
    const double mean = types ? types->meanDepth() : 0.0;
    for (int k = 4; k < 8; ++k) {
        // The ground triangles share these points, so the ground follows the wall and no gap
        // opens.
        p[k] = {p[k].x + n.x * mean, p[k].y + n.y * mean, p[k].z};
    }

    double best = 2.0, bestB = 0.0, bestC = 0.0;
    int bestTriangle = -1;
    for (int t = 0; t < 6; ++t) {
        double u = 0, wb = 0, wc = 0;
        const int* v = table->t[t];
        // The strict comparison lets the earlier triangle win a tie, so an equal hit on the seam
        // counts as ground and gets no template depth.
        if (segmentTriangle(o, e, p[v[0]], p[v[1]], p[v[2]], u, wb, wc) && u < best) {
            best = u;
            bestB = wb;
            bestC = wc;
            bestTriangle = t;
        }
    }
    if (bestTriangle < 0) {
        return false;
    }
    along = best;
    hit = {o.x + best * (e.x - o.x), o.y + best * (e.y - o.y), o.z + best * (e.z - o.z)};
    if (bestTriangle < kWallFirst || !types) {
        return true;
    }
    const int* v = table->t[bestTriangle];
    const double wa = 1.0 - bestB - bestC;
    // The weights blend the vertices' runs and rows, and the casts drop the fraction: weights 0.5,
    // 0.25 and 0.25 over rows 0, 20 and 20 give row 10. Runs past 40 are wrapped by
    // SampleTemplate.
    const int run = int(wa * runOf[v[0]] + bestB * runOf[v[1]] + bestC * runOf[v[2]]);
    const int height = int(wa * heightIndex[v[0]] + bestB * heightIndex[v[1]] + bestC * heightIndex[v[2]]);
    CliffType* type = types->GetCliffType(int(rec->type));
    if (type) {
        const double depth = type->SampleTemplate(*types, run, height).offset[0];
        // The quad already stands out by mean, so only the difference is added: mean 0.5 and depth
        // 0.8 move the point by 0.3. The value in along stays that of the flat quad.
        hit.x += n.x * (depth - mean);
        hit.y += n.y * (depth - mean);
    }
    return true;
}

bool ClipSegmentToHalfSpace(const double in[2][3], double out[2][3], const double n[3], double d) {
    // Distances from the plane scaled by the length of n, which need not be 1 because only their
    // signs and ratio are used.
    const double s0 = n[0] * in[0][0] + n[1] * in[0][1] + n[2] * in[0][2] - d;
    const double s1 = n[0] * in[1][0] + n[1] * in[1][1] + n[2] * in[1][2] - d;
    const bool keep0 = s0 >= 0.0, keep1 = s1 >= 0.0;
    if (!keep0 && !keep1) {
        return false;
    }
    if (keep0 && keep1) {
        for (int k = 0; k < 3; ++k) {
            out[0][k] = in[0][k];
            out[1][k] = in[1][k];
        }
        return true;
    }
    // Exactly one of the two is negative here, so the divisor cannot be zero. s0 = 3 and s1 = -1
    // give t = 0.75.
    const double t = s0 / (s0 - s1);
    double cut[3];
    for (int k = 0; k < 3; ++k) {
        cut[k] = in[0][k] + t * (in[1][k] - in[0][k]);
    }
    const double(&kept)[3] = keep0 ? in[0] : in[1];
    for (int k = 0; k < 3; ++k) {
        // The kept end stays in its own slot, so the segment keeps its direction.
        out[0][k] = keep0 ? kept[k] : cut[k];
        out[1][k] = keep0 ? cut[k] : kept[k];
    }
    return true;
}

}  // namespace land
