/*
 * Works out the geometry that closes the gap where a road is cut back at a crossing, in two steps.
 * FindCrossroadCorners turns the cut's edge points into corners: it reads stored ones from the
 * crossroad record, probes for missing ones with IntersectSegments2D and stores what it finds for
 * the other road. BuildJunctionPatch then appends the vertices and triangles between the cut and
 * those corners. The record is the state the two roads share, so their build order decides which
 * road computes a corner and which reads it. Plane geometry runs at height 0; heights come back
 * when a vertex is emitted.
 */
#include "roads/road/RoadCrossroads.h"

#include "core/Error.h"
#include "roads/linear/LinearObjectManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Both tables are permutations of 0 .. 3, so road B's four corners cover the four slots without
// two sharing one.
constexpr int kSlotsTurnNegative[4] = {2, 0, 3, 1};
constexpr int kSlotsTurnPositive[4] = {1, 3, 0, 2};
constexpr double kParallel = 1e-5;
constexpr float kApart = 0.001f;
constexpr float kSegmentSlack = 1e-6f;
constexpr double kSegmentEnd = 1.000001;
constexpr float kProbeReach = 500.0f;
// Compared with a squared length, so it stands for a heading shorter than 1e-8.
constexpr double kNoHeading = 1e-16;
constexpr float kSunken = 0.03f;
constexpr int kBlockUnits = 8192;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kFaded = RoadColour(255, 0, 255, 255);

RoadPoint3 add(const RoadPoint3& a, const RoadPoint3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
RoadPoint3 sub(const RoadPoint3& a, const RoadPoint3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
RoadPoint3 mul(const RoadPoint3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
float dot2(const RoadPoint3& a, const RoadPoint3& b) {
    return a.x * b.x + a.y * b.y;
}
float cross2(const RoadPoint3& a, const RoadPoint3& b) {
    return a.x * b.y - a.y * b.x;
}
float len2(const RoadPoint3& a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}
float len3(const RoadPoint3& a) {
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
RoadPoint3 flat(RoadPoint3 p) {
    return {p.x, p.y, 0.0f};
}
RoadPoint3 of(const float3& p) {
    return {p.x, p.y, p.z};
}
/// a (1 - f) + b f.
RoadPoint3 lerp(const RoadPoint3& a, const RoadPoint3& b, float f) {
    return add(mul(a, 1.0f - f), mul(b, f));
}

RoadPoint3 unitOnGround(RoadPoint3 v) {
    v.z = 0.0f;
    // A vector without ground length is returned as zero rather than divided by 0.
    const float l = len2(v);
    return l > 0.0f ? mul(v, 1.0f / l) : v;
}

bool isRoadA(const cross_road_t& c, int roadIndex) {
    return roadIndex == c.roadA;
}

/// The heading of a spline at one of its nodes: leaving it, or arriving at the last one.
RoadPoint3 headingAtNode(const corelib::SplineBezier2d& spline, int node) {
    const int segments = spline.count() - 1;
    RoadPoint3 o{};
    if (segments < 1 || node < 0 || node > segments) {
        return o;
    }
    if (node < segments) {
        SplinePosDirAt(spline, node, 0.0f, nullptr, &o);
    } else {
        SplinePosDirAt(spline, node - 1, 1.0f, nullptr, &o);
    }
    if (double(o.x) * o.x + double(o.y) * o.y < kNoHeading && node > 0) {
        const auto& a = spline.nodes[node - 1].pos;
        const auto& b = spline.nodes[node].pos;
        o = {float(a.x - b.x), float(a.y - b.y), 0.0f};
    }
    return o;
}

/// The bisector of the other road's heading at the crossing and this road's heading.
RoadPoint3 bisector(const RoadSplineInfo& other, int otherNode, const RoadPoint3& heading) {
    // When the two headings cancel out, the sum is zero and stays zero; the four probes then
    // shrink to the crossing point itself, which an edge line meets just when it passes within
    // 0.001 of it.
    const RoadPoint3 o = unitOnGround(headingAtNode(*other.spline, otherNode));
    return unitOnGround(mul(add(o, flat(heading)), 0.5f));
}

/// The first of the four probe lines from C (along -b, +b, then the turned b both ways) that the edge
/// line from edge to far meets; false when none does.
bool probeCorner(const RoadPoint3& edge, const RoadPoint3& far, const RoadPoint3& C, const RoadPoint3& b,
                 RoadPoint3* hit) {
    // b turned by a quarter, so the probes form a cross around C. Their order matters where an
    // edge line meets two of them: the bisector is tried before its perpendicular.
    const RoadPoint3 turned{b.y, -b.x, 0.0f};
    const RoadPoint3 probes[4] = {sub(C, mul(b, kProbeReach)), add(C, mul(b, kProbeReach)),
                                  sub(C, mul(turned, kProbeReach)), add(C, mul(turned, kProbeReach))};
    for (const RoadPoint3& q : probes) {
        // Collinear probes report an overlap without a point: the edge point itself is then the hit.
        RoadPoint3 x = edge;
        if (IntersectSegments2D(edge, far, C, q, &x)) {
            *hit = x;
            return true;
        }
    }
    return false;
}

void warnMissingCorner(int k, int roadIndex, int otherRoadIndex, const RoadPoint3& C) {
    // The last two numbers are the block, the whole units divided by 8192: x = 20000 is reported
    // as block 2.
    const int cx = int(C.x), cy = int(C.y);
    corelib::WARNING("can't find crossroad corner %d for road %d, %d (%d, %d) [%d %d]", k, roadIndex, otherRoadIndex,
                     cx, cy, cx / kBlockUnits, cy / kBlockUnits);
}

void fillFarCorners(const RoadSplineInfo* other, float width, int roadIndex, cross_road_t& c, int base,
                    const RoadPoint3& heading, const RoadPoint3 edges[2]) {
    const RoadPoint3 C = flat(of(c.point));
    // The opposite corners lie across the other road, so its half width is the reach; this road's
    // own width stands in when the other is unknown.
    const float reach = (other ? other->width : width) * 0.5f;
    const bool a = isRoadA(c, roadIndex);
    RoadPoint3 unused;
    if (!GetCrossroadCorner(c, roadIndex, 2 - base, &unused)) {
        const bool behind = (a && c.turn < 0.0f) || (!a && c.turn > 0.0f);
        // The second choice mirrors a near corner through the crossing, 2C - edge: with C = (100,
        // 0) and an edge at (90, 4) the far corner is (110, -4). The near corners swap sides:
        // edges[1] serves 2 - base and edges[0] serves 3 - base.
        SetCrossroadCorner(c, roadIndex, 2 - base,
                           behind ? sub(C, mul(flat(heading), reach)) : sub(mul(C, 2.0f), flat(edges[1])));
    }
    if (!GetCrossroadCorner(c, roadIndex, 3 - base, &unused)) {
        SetCrossroadCorner(c, roadIndex, 3 - base,
                           c.turn > 0.0f ? add(C, mul(flat(heading), reach)) : sub(mul(C, 2.0f), flat(edges[0])));
    }
}

// Carries the values shared by one patch: the cut's position P, heading h and side s, the crossing
// C, the distance scale k, the texture distance U0 at the cut, and how far vertices are sunk.
// vertex() appends to the output, and the other methods give texture coordinates or indices.
struct PatchBuilder {
    const RoadSplineInfo& self;
    RoadMeshArrays& out;
    const JunctionPatchInput& in;
    RoadPoint3 P, h, s, C;
    float k, U0;
    float sunk;

    void vertex(const RoadPoint3& q, float u, float v, uint32_t colour) const {
        RoadVert r{};
        r.x = q.x;
        r.y = q.y;
        // The height is sampled from the road at the point, so q.z is ignored and flattened points
        // can be passed in.
        r.z = self.GetHeight(q.x, q.y) - sunk;
        r.u = u;
        r.v = v;
        r.colour = colour;
        r.nz = 1.0f;
        out.vertices.push_back(r);
    }
    /// u of a point by its place along the heading from a cut point.
    float projected(const RoadPoint3& from, const RoadPoint3& q) const {
        // Signed along the heading: with U0 = 10, k = 1 and tileLength = 0.5, a point 4 units
        // ahead of the cut point gets (10 + 4) * 0.5 = 7.
        return (U0 - k * dot2(h, sub(from, q))) * in.tileLength;
    }
    float across(const RoadPoint3& q, const RoadPoint3& m) const {
        // Dividing by the squared side length turns the offset from m into half widths: m - s
        // gives 0, m gives half of tileWidth and m + s all of it. A zero side gives the middle.
        const float ss = dot2(s, s);
        return (0.5f + 0.5f * (ss > 0.0f ? dot2(s, sub(q, m)) / ss : 0.0f)) * in.tileWidth;
    }
    float behind(const RoadPoint3& from, const RoadPoint3& q) const {
        // Uses plain distance, so u falls below the cut's value whichever way the point lies,
        // unlike projected().
        return (U0 - k * len2(sub(from, q))) * in.tileLength;
    }
    void triangles(int base, std::initializer_list<int> corners, bool reversed) const {
        const int* c = corners.begin();
        for (size_t i = 0; i + 2 < corners.size(); i += 3) {
            const int a = base + c[i], b = base + c[i + 1], d = base + c[i + 2];
            if (reversed) {
                // Swapping the last two corners flips the winding and leaves the triangle's shape
                // alone.
                out.indices.insert(out.indices.end(), {a, d, b});
            } else {
                out.indices.insert(out.indices.end(), {a, b, d});
            }
        }
    }
};

}  // namespace

int CrossroadCornerSlot(const cross_road_t& c, int roadIndex, int k) {
    // Wraps k into 0 .. 3, so 5 means corner 1.
    k &= 3;
    if (isRoadA(c, roadIndex)) {
        return k;
    }
    // A road that is not road A is treated as road B without a check of its number; a turn of
    // exactly 0 takes the positive table.
    return c.turn < 0.0f ? kSlotsTurnNegative[k] : kSlotsTurnPositive[k];
}

RoadPoint3* GetCrossroadCorner(const cross_road_t& c, int roadIndex, int k, RoadPoint3* out) {
    const int slot = CrossroadCornerSlot(c, roadIndex, k);
    if (!c.cornerSet[slot]) {
        return nullptr;
    }
    *out = of(c.corners[slot]);
    return out;
}

void SetCrossroadCorner(cross_road_t& c, int roadIndex, int k, const RoadPoint3& corner) {
    const int slot = CrossroadCornerSlot(c, roadIndex, k);
    c.corners[slot] = {corner.x, corner.y, corner.z};
    c.cornerSet[slot] = 1;
}

bool IntersectSegments2D(RoadPoint3 a, RoadPoint3 b, RoadPoint3 c, RoadPoint3 d, RoadPoint3* x) {
    a.z = b.z = c.z = d.z = 0.0f;
    const RoadPoint3 AB = sub(b, a), CD = sub(d, c), AC = sub(c, a);
    const float den = cross2(AB, CD);
    // den grows with both segment lengths, as neither vector is normalised, so this is a limit on
    // the cross product and not on the angle.
    if (std::fabs(double(den)) < kParallel) {
        const float length = len2(AB);
        const RoadPoint3 n = length > 0.0f ? RoadPoint3{-AB.y / length, AB.x / length, 0.0f} : RoadPoint3{};
        if (std::fabs(dot2(n, AC)) > kApart) {
            return false;
        }
        const RoadPoint3 unit = length > 0.0f ? mul(AB, 1.0f / length) : RoadPoint3{};
        // Places c and d along ab and tests the overlap of the two ranges. With ab 10 long, c at
        // 12 and d at 8, the swap gives 8 .. 12, which meets 0 .. 10.
        float tc = dot2(AC, unit), td = dot2(sub(d, a), unit);
        if (tc > td) {
            std::swap(tc, td);
        }
        return tc <= length && td >= 0.0f;
    }
    // s and u are the fractions along ab and cd. For (0, 0)-(10, 0) and (4, -5)-(4, 5), den is
    // 100, s = 40 / 100 = 0.4 and u = 50 / 100 = 0.5, so x = (4, 0).
    const float s = cross2(AC, CD) / den;
    const float u = cross2(AC, AB) / den;
    // The slack of about 1e-6 at both ends lets segments that just touch still count as crossing
    // despite rounding.
    if (s >= -kSegmentSlack && double(s) <= kSegmentEnd && u >= -kSegmentSlack && double(u) <= kSegmentEnd) {
        *x = add(a, mul(AB, s));
        return true;
    }
    *x = {};
    return false;
}

void FindCrossroadCorners(const RoadSplineInfo& self, const RoadSplineInfo* other, int roadIndex, int otherRoadIndex,
                          cross_road_t& c, const RoadPoint3& heading, const RoadPoint3& side, RoadPoint3 edges[2]) {
    const bool a = isRoadA(c, roadIndex);
    const bool allSet = c.cornerSet[0] && c.cornerSet[1] && c.cornerSet[2] && c.cornerSet[3];
    const bool haveOther = other && other->spline && other->spline->count() >= 2;
    RoadPoint3 b{};
    // The bisector serves the search for empty slots alone, so a full record needs no look at the
    // other road's spline.
    if (haveOther && !allSet) {
        b = bisector(*other, a ? c.nodeB : c.nodeA, heading);
    }
    const int thisNode = a ? c.nodeA : c.nodeB;
    const int base = thisNode == 0 ? 2 : 0;
    const RoadPoint3 C = flat(of(c.point));
    const float halfWidth = self.width * 0.5f;
    for (int k = 0; k < 2; ++k) {
        const float sigma = k == 0 ? -1.0f : 1.0f;
        RoadPoint3 stored;
        // A stored corner wins over a new search, which makes both roads end on the same point.
        if (GetCrossroadCorner(c, roadIndex, base + k, &stored)) {
            edges[k] = stored;
            continue;
        }
        // side is half a width long, so this scale extends the edge 500 units outward, left for k
        // = 0 and right for k = 1. A half width of 0 makes the division meaningless, and the check
        // below stops before far is used.
        const RoadPoint3 far = add(edges[k], mul(flat(side), sigma * (kProbeReach / halfWidth)));
        RoadPoint3 X;
        if (!haveOther || halfWidth <= 0.0f || !probeCorner(edges[k], far, C, b, &X)) {
            warnMissingCorner(k, roadIndex, otherRoadIndex, C);
            continue;
        }
        edges[k].z = 0.0f;
        const float toCrossing = len3(sub(X, C));
        // The corner lies as far from X, towards the crossing, as the edge point does on its own
        // line: with the edge 3 from X and C 10 from X, f = 0.3. If X is the crossing itself, f =
        // 0 and the corner is X.
        const float f = toCrossing > 0.0f ? len3(sub(edges[k], X)) / toCrossing : 0.0f;
        edges[k] = lerp(X, C, f);
        SetCrossroadCorner(c, roadIndex, base + k, edges[k]);
    }
    const int lastNode = self.spline ? self.spline->count() - 1 : -1;
    // Runs after the loop because the mirrored corners are taken from edges, which by now hold the
    // near corners that were found.
    if (thisNode == 0 || thisNode == lastNode) {
        fillFarCorners(other, self.width, roadIndex, c, base, heading, edges);
    }
}

void BuildJunctionPatch(const RoadSplineInfo& self, RoadMeshArrays& out, const JunctionPatchInput& in,
                        v_iterator& walker, RoadPoint3* outLeft, RoadPoint3* outRight, RoadPoint3& cornerA,
                        RoadPoint3& cornerB, const cross_road_t& c, int base) {
    PatchBuilder p{self,
                   out,
                   in,
                   flat(walker.pos),
                   flat(walker.heading),
                   flat(walker.side),
                   flat(of(c.point)),
                   walker.distanceScale,
                   0.0f,
                   in.sameType ? 0.0f : kSunken};
    // Moves the texture distance on by the stretch between cut and crossing; U0 starts at 0 above
    // since it needs P, C and k in place first.
    p.U0 = walker.distance + p.k * len2(sub(p.P, p.C));
    const float f = in.f, TL = in.tileLength, TW = in.tileWidth;
    // Copies, because cornerA and cornerB are overwritten with the cut's edge points at the end.
    const RoadPoint3 A = flat(cornerA), B = flat(cornerB);
    const RoadPoint3 v0 = sub(p.P, p.s), v1 = add(p.P, p.s);
    // Inner cut points: with f = 0.9 they sit 90% of the way from edge to middle, at 0.45 and 0.55
    // of the tile width. The vertex calls fix the numbers 0 .. 3 that the index lists below rely
    // on.
    const RoadPoint3 v2 = add(v0, mul(p.s, f)), v3 = sub(v1, mul(p.s, f));
    p.vertex(v0, p.U0 * TL, 0.0f, kWhite);
    p.vertex(v1, p.U0 * TL, TW, kWhite);
    p.vertex(v2, p.U0 * TL, f * 0.5f * TW, kWhite);
    p.vertex(v3, p.U0 * TL, (1.0f - f * 0.5f) * TW, kWhite);
    if (in.sameType) {
        const RoadPoint3 v5 = lerp(A, p.C, f), v7 = lerp(B, p.C, f);
        p.vertex(A, p.projected(v0, A), 0.0f, kWhite);
        p.vertex(v5, p.projected(v0, v5), p.across(v5, p.C), kWhite);
        p.vertex(B, p.projected(v1, B), TW, kWhite);
        p.vertex(v7, p.projected(v3, v7), p.across(v7, p.C), kWhite);
        // Subtracting the same stretch again gives the crossing point the distance the walker came
        // in with.
        p.vertex(p.C, (p.U0 - p.k * len2(sub(p.P, p.C))) * TL, 0.5f * TW, kWhite);
        p.triangles(base, {0, 4, 2, 4, 5, 2, 2, 5, 3, 3, 5, 7, 3, 6, 1, 3, 7, 6, 7, 5, 8}, in.reversed);
    } else {
        // The far side is the straight line between the corners, with M its middle, and the
        // crossing point gets no vertex. Numbers differ from the branch above: here 5 is the right
        // corner and 6 and 7 are the inner points.
        const RoadPoint3 M = mul(add(A, B), 0.5f);
        const RoadPoint3 v6 = lerp(A, M, f), v7 = lerp(B, M, f);
        const float v6v = p.across(v6, M), v7v = p.across(v7, M);
        p.vertex(A, p.behind(v0, A), 0.0f, kWhite);
        p.vertex(B, p.behind(v1, B), TW, kWhite);
        p.vertex(v6, p.projected(v0, v6), v6v, kWhite);
        p.vertex(v7, p.projected(v3, v7), v7v, kWhite);
        p.triangles(base, {0, 4, 6, 0, 6, 2, 2, 6, 3, 3, 6, 7, 3, 7, 1, 1, 7, 5}, false);
        if (base != 0) {
            // The apron repeats the far row half the other road's width back against the heading,
            // 4 units for a width of 8, and keeps each point's v so the texture runs straight on.
            // Its vertices are 8 .. 11.
            const RoadPoint3 back = mul(p.h, in.otherWidth * 0.5f);
            const RoadPoint3 a8 = sub(A, back), b9 = sub(B, back), c10 = sub(v6, back), d11 = sub(v7, back);
            p.vertex(a8, p.behind(a8, v0), 0.0f, kFaded);
            p.vertex(b9, p.behind(b9, v1), TW, kFaded);
            p.vertex(c10, p.behind(c10, v0), v6v, kFaded);
            p.vertex(d11, p.behind(d11, v1), v7v, kFaded);
            p.triangles(base, {4, 8, 6, 6, 8, 10, 6, 10, 7, 7, 10, 11, 7, 11, 9, 7, 9, 5}, false);
        }
    }
    *outLeft = v0;
    *outRight = v1;
    cornerA = v0;
    cornerB = v1;
    // The cut's vertices used U0, so a strip continued from this distance matches the patch's
    // texture at the seam.
    walker.distance = p.U0;
}
