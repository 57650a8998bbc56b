/*
 * Lays a flat road's triangle ribbon along its spline, cutting it at spans and crossroads and
 * patching the gaps. Build loops over three states: walking adds rows and watches for a record in
 * reach, entering makes the cut, and leaving joins the far side through BuildJunctionPatch; a span
 * goes straight back to walking. The states hand over through the last edge pair, the two corners,
 * m_base and m_fresh, which asks for a new starting row. The walker and the record list belong to
 * the caller and are used up, so Build is meant to run once per object.
 */
#include "roads/road/RoadRibbon.h"

#include "effects3d/ParticleRandom.h"
#include "roads/linear/LinearObjectManager.h"
#include "roads/road/RoadCrossroads.h"
#include "roads/road/RoadManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kStep = 2.0f;
constexpr float kSlopeTolerance = 0.02f;
constexpr float kCrossingTurn = -99.0f;
constexpr float kBreakTurn = -199.0f;
constexpr float kTextureWrap = 16.0f;
constexpr float kBeforeWrap = 15.99976f;
// Longest gap between rows on an even stretch, in road widths: a road 6 wide gets a row at least
// about every 90.
constexpr float kRowSpacingWidths = 15.0f;
constexpr double kFadeApron = 2.4;
constexpr float kFadeRun = 2.0f;
constexpr float kRandomWidthRange = 2.0f;
constexpr float kWidthChange = 0.3f;
constexpr int kRandMax = 32767;
constexpr double kAtStart = 1e-8;
constexpr float kNear = 1e-6f;
constexpr float kSunken = 0.03f;
constexpr float kPatchInset = 0.9f;
constexpr float kFillSide = 0.9f;
constexpr float kFillLeftV = 0.45f;
constexpr float kFillRightV = 0.55f;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kFaded = RoadColour(255, 0, 255, 255);

// These helpers work in the plane and zero the height, because heights are looked up from the
// ground again when a vertex is made.
RoadPoint3 add(const RoadPoint3& a, const RoadPoint3& b) {
    return {a.x + b.x, a.y + b.y, 0.0f};
}
RoadPoint3 sub(const RoadPoint3& a, const RoadPoint3& b) {
    return {a.x - b.x, a.y - b.y, 0.0f};
}
RoadPoint3 mul(const RoadPoint3& a, float s) {
    return {a.x * s, a.y * s, 0.0f};
}
float dot2(const RoadPoint3& a, const RoadPoint3& b) {
    return a.x * b.x + a.y * b.y;
}
float planar(const RoadPoint3& a, const RoadPoint3& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}
RoadPoint3 at(const RoadVert& v) {
    return {v.x, v.y, 0.0f};
}
RoadPoint3 at(const float3& p) {
    return {p.x, p.y, 0.0f};
}

// A zero vector stays zero instead of dividing by its length.
RoadPoint3 unitOf(RoadPoint3 v) {
    const float l = std::hypot(v.x, v.y);
    return l > 0.0f ? mul(v, 1.0f / l) : RoadPoint3{};
}

float spanLength(const cross_road_t& c) {
    float length;
    std::memcpy(&length, &c.nodeB, sizeof length);
    return length;
}

bool isSpan(const cross_road_t& c) {
    return c.turn > kBreakTurn && c.turn <= kCrossingTurn;
}

/// The unit heading of a spline at a node: leaving it, or arriving at the last one.
RoadPoint3 headingAtNode(const corelib::SplineBezier2d& spline, int node) {
    const int segments = spline.count() - 1;
    RoadPoint3 h{};
    if (segments >= 1) {
        // The last node has no segment leaving it, so it is read as the end of the one before.
        // With 5 nodes, node 2 is segment 2 at t 0 and node 4 is segment 3 at t 1.
        const int n = std::clamp(node, 0, segments);
        SplinePosDirAt(spline, n < segments ? n : n - 1, n < segments ? 0.0f : 1.0f, nullptr, &h);
    }
    return unitOf(h);
}

}  // namespace

// Keeps references, not copies, so road, arrays, walker and records must outlive the ribbon. The
// road's info is dereferenced here and must not be null.
RoadRibbon::RoadRibbon(Road& road, RoadMeshArrays& out, v_iterator& walker, bool fade,
                       std::vector<cross_road_t*>& records, int set, int roadIndex)
    : m_road(road),
      m_info(*road.info()),
      m_out(out),
      m_it(walker),
      m_fade(fade),
      m_records(records),
      m_set(set),
      m_roadIndex(roadIndex),
      m_tileLength(road.type().TileLength),
      m_tileWidth(road.type().TileWidth) {}

// Runs the state machine until the road ends. Leaving is tested before m_fresh, since the patch
// has to supply the edge pair from which the next fresh row is made.
void RoadRibbon::Build() {
    setLast(sub(m_it.pos, m_it.side), add(m_it.pos, m_it.side), 0.0f);
    for (;;) {
        if (m_state == kLeaving) {
            if (!leave()) {
                return;
            }
            continue;
        }
        bool atStart = false;
        if (m_fresh) {
            // Passed on to walk, where it forces a section after the first step, so a faded start
            // turns opaque over that one step and not over a long quad.
            atStart = m_it.segment == 0 && double(m_it.t) < kAtStart;
            appendFresh(atStart && m_fade);
            m_fresh = false;
        }
        // After a cut in mid-road the fresh row above has just been added, and the entering code
        // builds on it through m_base.
        const bool goOn = m_state == kEntering ? enter() : walk(atStart);
        if (!goOn) {
            return;
        }
    }
}

int RoadRibbon::rand() {
    return corelib::ParticleRandom::next();
}

// ---- rows

RoadVert RoadRibbon::edge(const RoadPoint3& p, float sign, float u, float v) const {
    RoadVert r{};
    r.x = p.x + sign * m_it.side.x * m_w;
    r.y = p.y + sign * m_it.side.y * m_w;
    r.u = u;
    r.v = v;
    r.colour = kWhite;
    r.nz = 1.0f;
    return r;
}

void RoadRibbon::vertex(const RoadPoint3& p, float z, float u, float v, uint32_t colour) {
    RoadVert r{};
    r.x = p.x;
    r.y = p.y;
    r.z = z;
    r.u = u;
    r.v = v;
    r.colour = colour;
    r.nz = 1.0f;
    m_out.vertices.push_back(r);
}

// Sets the edge pair the next fresh row will repeat. A positive sunk lowers it below the ground
// height, to match a cut that was lowered too.
void RoadRibbon::setLast(const RoadPoint3& left, const RoadPoint3& right, float sunk) {
    m_lastLeft = RoadVert{left.x, left.y, m_info.GetHeight(left.x, left.y) - sunk, 0, 0, kWhite, 0, 0, 1};
    m_lastRight = RoadVert{right.x, right.y, m_info.GetHeight(right.x, right.y) - sunk, 0, 0, kWhite, 0, 0, 1};
}

// Repeats the last edge pair as a row of its own instead of sharing vertices, because the same
// place may need another u once the distance has wrapped. m_base then names its left vertex.
void RoadRibbon::appendFresh(bool faded) {
    m_base = int(m_out.vertices.size());
    const float u = m_it.distance * m_tileLength;
    const uint32_t colour = faded ? kFaded : kWhite;
    vertex(at(m_lastLeft), m_lastLeft.z, u, 0.0f, colour);
    vertex(at(m_lastRight), m_lastRight.z, u, m_tileWidth, colour);
}

// Removes the fresh row if nothing was added after it; otherwise its vertices may already be
// indexed and must stay. Either way m_base becomes -1, meaning no row to join.
void RoadRibbon::takeBackFresh() {
    if (m_base >= 0 && m_out.vertices.size() == size_t(m_base) + 2) {
        m_out.vertices.resize(size_t(m_base));
    }
    m_base = -1;
}

/// The cross-section at the walker, joined to the fresh row; the distance wraps after 16.
void RoadRibbon::appendSection() {
    float distance = m_it.distance;
    const bool wrap = distance > kTextureWrap;
    if (wrap) {
        // A distance of 17 is written as 15.99976 and the walker restarts at 0, so the next fresh
        // row begins with u at 0.
        distance = kBeforeWrap;
    }
    m_road.AddRow(m_out, edge(m_it.pos, -1.0f, 0, 0), edge(m_it.pos, 1.0f, 0, 0), distance, m_tileLength, m_tileWidth,
                  m_base);
    // Read back from the output because AddRow has filled in the heights.
    m_lastLeft = m_out.vertices[m_out.vertices.size() - 2];
    m_lastRight = m_out.vertices.back();
    m_fresh = true;
    if (wrap) {
        m_it.distance = 0.0f;
    }
}

// ---- the walk

bool RoadRibbon::walk(bool atStart) {
    // The width factor drifts on each step towards a new random target but moves by at most 0.3:
    // from 1.0 with a target of 2.5 it becomes 1.3. With rand() between 0 and 32767 the targets
    // lie between 1 and 3.
    if (m_road.typeIndex() == Road::kRandomWidthType) {
        const float target = 1.0f + kRandomWidthRange * float(rand()) / float(kRandMax);
        m_w = std::fabs(target - m_w) <= kWidthChange ? target : m_w + std::copysign(kWidthChange, target - m_w);
    }
    RoadPoint3 ahead;
    // The look-ahead comes before Advance so that a crossing is caught while the walker is still
    // short of it.
    if (!m_it.LookAhead(&ahead, 1.0f)) {
        end();
        return false;
    }
    if (reach(ahead)) {
        return true;
    }
    if (!m_it.Advance()) {
        end();
        return false;
    }
    const int step = m_it.Update();
    if (step == v_iterator::kLeft) {
        end();
        return false;
    }
    // A row is due after the start step, at a new section, when the texture distance is used up,
    // or when the last row is too far back. Other steps move the walker without adding geometry.
    const bool due = atStart || step == v_iterator::kNewSection || m_it.distance >= kTextureWrap ||
                     planar(m_it.pos, at(m_lastLeft)) >= kRowSpacingWidths * m_info.width;
    if (due) {
        appendSection();
    }
    return true;
}

// Closes the ribbon at the walker's position. It joins to the row at m_base, so it relies on Build
// having added a fresh row before the walk.
void RoadRibbon::end() {
    RoadVert left = edge(m_it.pos, -1.0f, 0, 0), right = edge(m_it.pos, 1.0f, 0, 0);
    int base = m_base;
    // The fade should cover just the last 2 units, so an opaque row is put in 2 before the end.
    // This needs more than 2.4 to the last row; at 2.5 the extra row still lands about 0.5 past
    // it.
    if (m_fade && std::hypot(double(left.x) - m_lastLeft.x, double(left.y) - m_lastLeft.y) > kFadeApron) {
        RoadVert backLeft = left, backRight = right;
        for (RoadVert* v : {&backLeft, &backRight}) {
            v->x -= kFadeRun * m_it.heading.x;
            v->y -= kFadeRun * m_it.heading.y;
        }
        m_road.AddRow(m_out, backLeft, backRight, std::max(0.0f, m_it.distance - kFadeRun * m_it.distanceScale),
                      m_tileLength, m_tileWidth, base);
        base = int(m_out.vertices.size()) - 2;
    }
    m_road.AddRow(m_out, left, right, std::min(m_it.distance, kBeforeWrap), m_tileLength, m_tileWidth, base);
    // With four vertices the ribbon is a single quad, and its end stays opaque.
    if (m_out.vertices.size() > 4 && m_fade) {
        m_out.vertices[m_out.vertices.size() - 1].colour = kFaded;
        m_out.vertices[m_out.vertices.size() - 2].colour = kFaded;
    }
}

// Gives the distance from the record's point at which the ribbon must be cut: half the length for
// a span, the other road's width over |turn| for a crossing. Width 8 and turn 0.5 give 16. A zero
// result never matches in reach, which covers breaks and roads that are not listed.
float RoadRibbon::reachOf(const cross_road_t& c) const {
    if (isSpan(c)) {
        return spanLength(c) * 0.5f;
    }
    if (c.turn <= kCrossingTurn) {
        return 0.0f;
    }
    const int other = c.roadA == m_roadIndex ? c.roadB : c.roadA;
    const Road* o = m_road.manager() ? m_road.manager()->listedRoad(m_set, other) : nullptr;
    return o && o->info() && std::fabs(c.turn) > 0.0f ? o->info()->width / std::fabs(c.turn) : 0.0f;
}

// Turns the record round to this road's view, so later code need not ask whether it is roadA or
// roadB. Starts and ends say whether the crossing sits on this road's first or last node.
RoadRibbon::Crossing RoadRibbon::describe(cross_road_t* c) const {
    Crossing x;
    x.record = c;
    x.span = isSpan(*c);
    const bool isA = c->roadA == m_roadIndex;
    x.node = isA ? c->nodeA : c->nodeB;
    const int nodes = m_info.spline ? m_info.spline->count() : 0;
    x.starts = x.node == 0;
    x.ends = x.node == nodes - 1;
    // A span stores its length in nodeB, so the other road's fields must not be read from it.
    if (x.span) {
        return x;
    }
    x.otherIndex = isA ? c->roadB : c->roadA;
    x.otherNode = isA ? c->nodeB : c->nodeA;
    x.other = m_road.manager() ? m_road.manager()->listedRoad(m_set, x.otherIndex) : nullptr;
    if (x.other) {
        const int otherNodes = x.other->spline().count();
        x.sameType = x.other->typeIndex() == m_road.typeIndex();
        x.otherStarts = x.otherNode == 0;
        x.otherEnds = x.otherNode == otherNodes - 1;
    }
    return x;
}

// Takes the first record in list order, not the nearest, whose circle holds the look-ahead point.
// It then moves the walker to the cut and switches to entering.
bool RoadRibbon::reach(const RoadPoint3& ahead) {
    const bool veryStart = m_it.segment == 0 && m_it.t == 0.0f;
    for (auto k = m_records.begin(); k != m_records.end(); ++k) {
        cross_road_t* c = *k;
        if (c->turn <= kBreakTurn) {
            continue;  // break markers cut only profile roads
        }
        const float r = reachOf(*c);
        const RoadPoint3 point = at(c->point);
        const float d = planar(point, ahead);
        // At the very start a crossing on the first node may already lie behind the look-ahead
        // point, so the direction test is waived.
        const bool inFront = dot2(m_it.stepVector, sub(point, ahead)) >= 0.0f || veryStart;
        if (!inFront || d < kNear || !(d < r)) {
            continue;
        }
        m_cur = describe(c);
        if (m_cur.span) {
            // For a span, starting means the walker has not left the first point, whatever node
            // the record names.
            m_cur.starts = veryStart;
        } else if (!m_cur.other) {
            continue;
        }
        m_records.erase(k);
        int segment = m_it.segment;
        // A crossing is sought from the current t onward so that the cut cannot fall behind rows
        // already laid; a span is sought in the first half of the segment.
        m_it.t = m_it.find_t(point, r, segment, m_cur.span ? 0.0f : m_it.t, m_cur.span ? 0.5f : 1.0f);
        m_it.segment = segment;
        m_it.Update();
        // When the road starts at the crossing there is nothing to close: the fresh row is
        // withdrawn and m_fresh stays false, so entering runs with m_base at -1. Otherwise the
        // ribbon is drawn up to the cut.
        if (m_cur.starts) {
            takeBackFresh();
            setLast(sub(m_it.pos, m_it.side), add(m_it.pos, m_it.side), 0.0f);
        } else {
            appendSection();
        }
        m_state = kEntering;
        return true;
    }
    return false;
}

// Returns false when the ribbon is complete and no patch is to follow. A same-type crossing at the
// road's end still returns true, and leave stops the build after the patch.
bool RoadRibbon::enter() {
    if (m_cur.span) {
        enterSpan();
        return true;
    }
    return m_cur.sameType ? enterSameType() : enterOtherType();
}

// Looks for the exit at the same distance from the point as the entry. It moves the walker, so
// whatever needs the heading or side at the entry has to be computed first.
void RoadRibbon::jumpOver(const RoadPoint3& point) {
    int segment = m_cur.node + 1;
    m_it.t = m_it.find_t(point, planar(m_it.pos, point), segment, 0.0f, 1.0f);
    m_it.segment = segment;
    m_it.Update();
}

// ---- a span: the ribbon stops at the entry and starts again past the span

void RoadRibbon::enterSpan() {
    // The section added in reach already closed the ribbon, so the row after it is not wanted
    // before the gap.
    takeBackFresh();
    // Saved now because Update moves the walker to the exit.
    const RoadPoint3 entry = m_it.pos;
    const RoadPoint3 point = at(m_cur.record->point);
    int segment = m_cur.record->nodeA;
    m_it.t = m_it.find_t(point, planar(m_it.pos, point), segment, 0.5f, 1.0f);
    m_it.segment = segment;
    m_it.Update();
    setLast(sub(m_it.pos, m_it.side), add(m_it.pos, m_it.side), 0.0f);
    // The entry and exit are written to the shared record, with height 0, for use outside this
    // ribbon.
    m_cur.record->span = 1;
    m_cur.record->spanEnds[0] = {entry.x, entry.y, 0.0f};
    m_cur.record->spanEnds[1] = {m_it.pos.x, m_it.pos.y, 0.0f};
    m_fresh = true;
    m_state = kWalking;
}

// ---- a crossing of two roads of one type

bool RoadRibbon::enterSameType() {
    cross_road_t& c = *m_cur.record;
    RoadPoint3 edges[2] = {at(m_lastLeft), at(m_lastRight)};
    if (m_cur.starts) {
        edges[0] = sub(m_it.pos, m_it.side);
        edges[1] = add(m_it.pos, m_it.side);
    }
    // The edge pair goes in as the cut and is used afterwards as the two near corners.
    FindCrossroadCorners(m_info, m_cur.other->info(), m_roadIndex, m_cur.otherIndex, c, m_it.heading, m_it.side, edges);
    // The fill applies to a road that passes through. One that starts or ends here is covered by
    // the patch from leave.
    if (!m_cur.starts && !m_cur.ends && m_base >= 0) {
        fillEntry(edges[0], edges[1]);
    }
    farCorners(edges);
    // Must come after the fill and the corners, which both use the walker's side and heading at
    // the entry.
    jumpOver(at(c.point));
    m_fresh = true;
    m_state = kLeaving;
    return true;
}

/// The seven-vertex fill from the entry cut (the fresh row at m_base) to the corners and the crossing.
void RoadRibbon::fillEntry(const RoadPoint3& cornerA, const RoadPoint3& cornerB) {
    const cross_road_t& c = *m_cur.record;
    const RoadPoint3 C = at(c.point), side = m_it.side, h = m_it.heading, pos = m_it.pos;
    const RoadPoint3 L = at(m_lastLeft), R = at(m_lastRight);
    const float k = m_it.distanceScale, d = m_it.distance, TL = m_tileLength, TW = m_tileWidth;
    // A side is open when the other road starts or ends here and has no arm on that side. Its
    // corner is then simply this road's own edge beside the crossing point.
    const bool leftOpen = (m_cur.otherStarts && c.turn < 0.0f) || (m_cur.otherEnds && c.turn > 0.0f);
    const bool rightOpen = (m_cur.otherStarts && c.turn > 0.0f) || (m_cur.otherEnds && c.turn < 0.0f);
    const RoadPoint3 A = leftOpen ? sub(C, side) : cornerA;
    const RoadPoint3 B = rightOpen ? add(C, side) : cornerB;
    const float ss = dot2(side, side);
    // Projects a point onto the road's side vector to get v: one side vector left of C gives 0, C
    // gives half the tile width, and one side vector right gives all of it.
    auto across = [&](const RoadPoint3& q) { return (0.5f + 0.5f * (ss > 0 ? dot2(side, sub(q, C)) / ss : 0)) * TW; };
    // The u of a point is the entry distance plus its progress along the heading, measured from
    // the edge it belongs to, so the texture runs on from the ribbon without a jump.
    auto fromLeft = [&](const RoadPoint3& q) { return (d + k * dot2(h, sub(q, L))) * TL; };
    auto fromRight = [&](const RoadPoint3& q) { return (d + k * dot2(h, sub(q, R))) * TL; };
    auto put = [&](const RoadPoint3& q, float u, float v) { vertex(q, m_info.GetHeight(q.x, q.y), u, v, kWhite); };
    const int b = m_base;
    // These points lie a tenth of the way from C to the corners. For an open left side this gives
    // v 0.5 - 0.05 = 0.45, the same as the inner left vertex at the cut.
    const RoadPoint3 nearA = add(mul(C, 0.9f), mul(A, 0.1f)), nearB = add(mul(C, 0.9f), mul(B, 0.1f));
    // The inner vertices sit 0.9 of a half width in from each edge. From the left edge that is 0.9
    // / 2 = 0.45 of the full width, and from the right 1 - 0.45 = 0.55.
    put(add(L, mul(side, kFillSide)), d * TL, kFillLeftV * TW);
    put(sub(R, mul(side, kFillSide)), d * TL, kFillRightV * TW);
    put(A, fromLeft(A), 0.0f);
    put(nearA, fromLeft(nearA), across(nearA));
    put(B, fromRight(B), TW);
    put(nearB, fromRight(nearB), across(nearB));
    put(C, (d + k * planar(C, pos)) * TL, 0.5f * TW);
    // Seven triangles over the fresh row, b and b + 1, and the vertices put above as b + 2 to b +
    // 8. The order of the put calls fixes these numbers, and the row must have been the last two
    // vertices.
    m_out.indices.insert(m_out.indices.end(),
                         {b,     b + 2, b + 4, b + 4, b + 2, b + 5, b + 2, b + 7, b + 5, b + 2, b + 3,
                          b + 7, b + 3, b + 1, b + 6, b + 3, b + 6, b + 7, b + 7, b + 8, b + 5});
}

/// The next cut's corners: the far pair, or the road's own pair when it ends here. Missing ones are made
/// and stored.
void RoadRibbon::farCorners(const RoadPoint3 edges[2]) {
    cross_road_t& c = *m_cur.record;
    const RoadPoint3 C = at(c.point), side = m_it.side;
    // Corner slots 2 and 3 are the far pair; a road that ends here shifts by 2 to slots 0 and 1.
    const int s = m_cur.ends ? 2 : 0;
    const bool leftOpen = (m_cur.otherStarts && c.turn < 0.0f) || (m_cur.otherEnds && c.turn > 0.0f) || m_cur.starts;
    const bool rightOpen = (m_cur.otherStarts && c.turn > 0.0f) || (m_cur.otherEnds && c.turn < 0.0f) || m_cur.starts;
    if (!GetCrossroadCorner(c, m_roadIndex, 2 - s, &m_cornerA)) {
        // A missing corner is the opposite near corner mirrored through the crossing point, which
        // is why A comes from edges[1] and B from edges[0]. With C at (10, 10) and that corner at
        // (13, 8) the result is (7, 12).
        m_cornerA = leftOpen ? sub(C, side) : sub(mul(C, 2.0f), edges[1]);
        SetCrossroadCorner(c, m_roadIndex, 2 - s, m_cornerA);
    }
    if (!GetCrossroadCorner(c, m_roadIndex, 3 - s, &m_cornerB)) {
        m_cornerB = rightOpen ? add(C, side) : sub(mul(C, 2.0f), edges[0]);
        SetCrossroadCorner(c, m_roadIndex, 3 - s, m_cornerB);
    }
}

// ---- a crossing under a road of another type

bool RoadRibbon::enterOtherType() {
    const cross_road_t& c = *m_cur.record;
    const RoadSplineInfo& other = *m_cur.other->info();
    const RoadPoint3 C = at(c.point), h = m_it.heading, pos = m_it.pos;
    const float w = m_info.width, wo = other.width;
    const RoadPoint3 ho = headingAtNode(*other.spline, m_cur.otherNode);
    const RoadPoint3 uo{ho.y, -ho.x, 0.0f};
    const float facing = dot2(uo, h);
    // Shift of the cut's ends along the other road for a slanted crossing. At a right angle it is
    // 0; at 45 degrees with an other width of 8 its size is 4. For nearly parallel roads it is set
    // to 0 instead of dividing by almost nothing.
    const float o = std::fabs(facing) > kNear ? wo * dot2(ho, h) / (2.0f * facing) : 0.0f;

    v_iterator second;
    second.Init(const_cast<RoadSplineInfo*>(&other), kStep, m_cur.other->turnCos(), kSlopeTolerance);
    const float startSign = m_cur.starts ? -1.0f : 1.0f;
    int segment = m_cur.otherNode - 1;
    second.t = second.find_t(C, std::max(0.0f, w + o), segment, 0.0f, 1.0f);
    second.segment = segment;
    second.Update();
    const float sideAtA = dot2(second.side, h);
    // Picks the edge that faces the arriving road: a side vector pointing against this heading is
    // added, otherwise subtracted. A road that starts here leaves on the far side, so startSign
    // turns the choice round.
    const RoadPoint3 Pa = sub(second.pos, mul(second.side, startSign * (sideAtA <= 0.0f ? -1.0f : 1.0f)));
    // With the other road ending here no segment follows the node, so the second edge point cannot
    // be taken.
    if (m_cur.otherEnds) {
        otherTypeFallback();
        return true;
    }
    segment = m_cur.otherNode;
    second.t = second.find_t(C, std::max(0.0f, w - o), segment, 0.0f, 1.0f);
    second.segment = segment;
    second.Update();
    const RoadPoint3 Pb = sub(second.pos, mul(second.side, startSign * (dot2(second.side, h) < 0.0f ? -1.0f : 1.0f)));
    RoadPoint3 X;
    const RoadPoint3 reachEnd = add(pos, mul(h, startSign * wo));
    if (!IntersectSegments2D(Pa, Pb, pos, reachEnd, &X)) {
        otherTypeFallback();
        return true;
    }
    const RoadPoint3 along = unitOf(second.heading);
    const float s = sideAtA > 0.0f ? 1.0f : -1.0f;
    // The corners lie w + o and w - o from X in opposite directions along the other road, so the
    // cut is 2w long and the slant just shifts it. With w 4 and o 1 they are 5 and 3 away.
    const RoadPoint3 left = add(X, mul(along, s * (w + o)));
    const RoadPoint3 right = sub(X, mul(along, s * (w - o)));
    // No ribbon has arrived, so there is no cut to close and the corners go straight to the patch.
    if (m_cur.starts) {
        m_cornerA = left;
        m_cornerB = right;
        m_fresh = true;
        m_state = kLeaving;
        return true;
    }
    cutAndApron(left, right);
    // The ribbon finishes on the cut itself, without apron or patch.
    if (m_cur.ends) {
        return false;
    }
    // The far corners are the near ones mirrored through C, which swaps left and right.
    m_cornerA = sub(mul(C, 2.0f), right);
    m_cornerB = sub(mul(C, 2.0f), left);
    jumpOver(C);
    m_fresh = true;
    m_state = kLeaving;
    return true;
}

/// The cut along the other road's edge, 0.03 m under the surface, and the faded apron beyond it.
void RoadRibbon::cutAndApron(const RoadPoint3& left, const RoadPoint3& right) {
    const int b = m_base;
    const RoadPoint3 h = m_it.heading, L = at(m_lastLeft);
    const float k = m_it.distanceScale, d = m_it.distance, TL = m_tileLength, TW = m_tileWidth;
    // Without a fresh row there is nothing for the cut to join.
    if (b < 0) {
        return;
    }
    // The indices are written before their vertices: the cut becomes b + 2 and b + 3 and the apron
    // b + 4 and b + 5, provided the fresh row was the last thing added.
    m_out.indices.insert(m_out.indices.end(), {b, b + 1, b + 2, b + 1, b + 3, b + 2});
    if (!m_cur.ends) {
        m_out.indices.insert(m_out.indices.end(), {b + 2, b + 3, b + 4});
    }
    vertex(left, m_info.GetHeight(left.x, left.y) - kSunken, (d + k * dot2(h, sub(left, L))) * TL, 0.0f, kWhite);
    vertex(right, m_info.GetHeight(right.x, right.y) - kSunken, (d + k * dot2(h, sub(right, L))) * TL, TW, kWhite);
    if (m_cur.ends) {
        return;
    }
    // The apron reaches half the other road's width past the cut, 4 for a width of 8, going from
    // opaque at the cut to faded at its far edge.
    const RoadPoint3 forward = mul(h, m_cur.other->info()->width * 0.5f);
    const RoadPoint3 farLeft = add(left, forward), farRight = add(right, forward);
    vertex(farLeft, m_info.GetHeight(farLeft.x, farLeft.y), planar(farLeft, L) / kStep * TL, 0.0f, kFaded);
    vertex(farRight, m_info.GetHeight(farRight.x, farRight.y), planar(farRight, L) / kStep * TL, TW, kFaded);
    m_out.indices.insert(m_out.indices.end(), {b + 4, b + 3, b + 5});
}

/// Where this road's centre line misses the other road's edge: a lone cross-section along the other road's
/// start side, which the junction patch then joins.
void RoadRibbon::otherTypeFallback() {
    // No indices are added and the walker is not moved over the crossing here; the two points also
    // become the corners handed to the patch.
    const RoadPoint3 side = m_cur.other->info()->startSide;
    const RoadPoint3 left = add(m_it.pos, side), right = sub(m_it.pos, side);
    vertex(left, m_info.GetHeight(left.x, left.y), m_tileLength, 0.0f, kWhite);
    vertex(right, m_info.GetHeight(right.x, right.y), m_tileLength, m_tileWidth, kWhite);
    m_cornerA = left;
    m_cornerB = right;
    m_fresh = true;
    m_state = kLeaving;
}

// ---- leaving a crossing: the junction patch

bool RoadRibbon::leave() {
    JunctionPatchInput in;
    in.sameType = m_cur.sameType;
    in.reversed = m_cur.sameType && m_cur.ends;
    in.f = kPatchInset;
    in.tileLength = m_tileLength;
    in.tileWidth = m_tileWidth;
    in.otherWidth = m_cur.other && m_cur.other->info() ? m_cur.other->info()->width : 0.0f;
    RoadPoint3 left, right;
    BuildJunctionPatch(m_info, m_out, in, m_it, &left, &right, m_cornerA, m_cornerB, *m_cur.record,
                       int(m_out.vertices.size()));
    // After a crossing with another type the ribbon resumes 0.03 lower, level with the cut on the
    // entry side.
    setLast(left, right, m_cur.sameType ? 0.0f : kSunken);
    m_state = kWalking;
    return !m_cur.ends;
}
