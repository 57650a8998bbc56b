/*
 * Prepares a road's spline for meshing and walks along it in steps. RoadSplineInfo estimates a
 * length for each segment once, and v_iterator uses those estimates to turn metres into a segment
 * and a t, so its steps are only as even as the estimates. A walk starts with Init and then
 * alternates Advance, which moves the place, with Update, which evaluates it. PrepareBuild must
 * set the height source before Init, because Init already samples the surface.
 */
#include "roads/road/Road.h"

#include "core/Error.h"
#include "land/HFLand.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415925f;
constexpr float kBlockSide = 8192.0f;
constexpr float kCell = 32.0f;
constexpr int kSamples = 257;
constexpr int kLastSample = 256;
constexpr int16_t kNoUserHeight = -10000;
constexpr float kStraight = 0.9f;
constexpr float kBendFactor = 0.3f * 0.5f;
constexpr float kSegmentEnd = 1.00001f;
constexpr int kMaxRounds = 1000;
constexpr float kHit = 0.1f;
constexpr float kCollapsed = 1e-6f;
constexpr float kSearchable = 1e-8f;
constexpr float kTopOfSegment = 0.9999f;

float length2(const RoadPoint3& p) { return std::sqrt(p.x * p.x + p.y * p.y); }

RoadPoint3 scaled(const RoadPoint3& p, float s) { return {p.x * s, p.y * s, p.z * s}; }

// The right-hand side of travel, same length as d: heading (1, 0) gives (0, -1).
RoadPoint3 sideOf(const RoadPoint3& d) { return {d.y, -d.x, 0.0f}; }

}  // namespace

bool SplinePosDirAt(const corelib::SplineBezier2d& spline, int segment, float t, RoadPoint3* pos, RoadPoint3* heading) {
    // A spline of n nodes has segments 0 to n - 2. On failure neither output is written.
    if (segment < 0 || segment >= spline.count() - 1) {
        return false;
    }
    const float at = std::clamp(t, 0.0f, 1.0f);
    corelib::Vector2<double> p, d;
    spline.computePos(segment, at, &p);
    if (pos) {
        *pos = {float(p.x), float(p.y), 0.0f};
    }
    if (heading) {
        spline.computeDir(segment, at, &d);
        *heading = {float(d.x), float(d.y), 0.0f};
    }
    return true;
}

RoadSplineInfo::RoadSplineInfo(const corelib::SplineBezier2d* s, float w, int type, const float* endPoints)
    : spline(s), width(w), typeIndex(type) {
    const int segments = s ? s->count() - 1 : 0;
    if (segments >= 1) {
        RoadPoint3 d;
        SplinePosDirAt(*s, 0, 0.0f, &start, &d);
        // The curve can have no direction at its first node. The line to a point further on then
        // stands in: t = 0.1 of the second segment, or the end of the only one.
        if (d.x == 0.0f && d.y == 0.0f) {
            RoadPoint3 ahead;
            SplinePosDirAt(*s, segments > 1 ? 1 : 0, segments > 1 ? 0.1f : 1.0f, &ahead, nullptr);
            d = {ahead.x - start.x, ahead.y - start.y, 0.0f};
        }
        const float l = length2(d);
        startSide = l > 0.0f ? scaled(sideOf(d), width * 0.5f / l) : RoadPoint3{0.0f, -width * 0.5f, 0.0f};
        float sum = 0.0f;
        RoadPoint3 last;
        segmentLength.resize(size_t(segments));
        for (int i = 0; i < segments; ++i) {
            RoadPoint3 p0, d0, p1, d1;
            SplinePosDirAt(*s, i, 0.0f, &p0, &d0);
            SplinePosDirAt(*s, i, 1.0f, &p1, &d1);
            const float dot = d0.x * d1.x + d0.y * d1.y;
            const float norms = length2(d0) * length2(d1);
            // Cosine of the angle between the end tangents. A tangent of no length counts as a
            // right angle.
            const float c = dot == 0.0f || norms == 0.0f ? 0.0f : dot / norms;
            float L = length2({p1.x - p0.x, p1.y - p0.y, 0.0f});
            // A bend is longer than its chord. With tangents of length 10 at a right angle the
            // estimate grows by 20 x 1 x 0.15 = 3; turns with a cosine of 0.9 or more keep the
            // plain chord.
            if (c < kStraight) {
                L += (length2(d0) + length2(d1)) * (1.0f - c) * kBendFactor;
            }
            segmentLength[size_t(i)] = L;
            sum += L;
            last = p1;
        }
        meanSegmentLength = sum / float(segments);
        // These are the first and last node, not a sorted box, so a minimum may exceed its
        // maximum.
        boundsMin = start;
        boundsMax = last;
    }
    if (endPoints) {
        boundsMin = {endPoints[0], endPoints[1], 0.0f};
        boundsMax = {endPoints[2], endPoints[3], 0.0f};
    }
}

float RoadSplineInfo::GetHeight(float x, float y) const {
    if (!userHeights || !generatedHeights) {
        const HFLand* land = land::globalHeightField();
        return (land ? land->HQ(x, y) : 0.0f) + zOffset;
    }
    // Here the block starts at blockX x 8192. Points outside it take the height of the nearest
    // edge.
    const float lx = std::clamp(x - float(blockX) * kBlockSide, 0.0f, kBlockSide);
    const float ly = std::clamp(y - float(blockY) * kBlockSide, 0.0f, kBlockSide);
    // The 257 samples span 256 cells of 32. An offset of 100 falls in cell 3 at fraction 0.125;
    // the far edge gives 256, whose neighbour is clamped to itself.
    const int ix = std::min(int(lx / kCell), kLastSample), iy = std::min(int(ly / kCell), kLastSample);
    const float fx = float(double(lx) / kCell - ix), fy = float(double(ly) / kCell - iy);
    const int ix1 = std::min(ix + 1, kLastSample), iy1 = std::min(iy + 1, kLastSample);
    auto sample = [&](int c, int r) {
        const int at = r * kSamples + c;
        return float(userHeights[at] != kNoUserHeight ? userHeights[at] : generatedHeights[at]);
    };
    const float h00 = sample(ix, iy), h10 = sample(ix1, iy), h01 = sample(ix, iy1), h11 = sample(ix1, iy1);
    float h;
    // Each cell is two flat triangles, split along the diagonal whose ends differ less in height.
    // Corners 0, 10, 10 and 20 (h00, h10, h01, h11) split from h10 to h01, and the middle is 10.
    // The inner test picks the triangle that holds the point.
    if (std::fabs(h11 - h00) > std::fabs(h01 - h10)) {
        h = 1.0f - fy > fx ? h00 + (h10 - h00) * fx + (h01 - h00) * fy : h01 + (h11 - h01) * fx + (h10 - h11) * (1.0f - fy);
    } else {
        h = fy > fx ? h00 + (h11 - h01) * fx + (h01 - h00) * fy : h00 + (h10 - h00) * fx + (h11 - h10) * fy;
    }
    return h + zOffset;
}

Road::Road(RoadManager* manager, const XMLRoadData& type, int typeIndex, const corelib::SplineBezier2d& spline,
           const float* endPoints, int flip)
    : m_spline(spline),
      m_turnCos(std::cos(type.SplineSegAngle * kPi / 180.0f)),
      m_type(type),
      m_manager(manager),
      m_typeIndex(typeIndex),
      m_flip(flip) {
    // The info points at this road's own spline copy, not at the caller's. Road cannot be copied,
    // so that pointer stays good for the road's life.
    m_info = std::make_unique<RoadSplineInfo>(&m_spline, type.Width, typeIndex, endPoints);
}

void Road::PrepareBuild(int index, const int16_t* generatedHeights, const int16_t* userHeights, int blockX, int blockY,
                        bool editorFlag) {
    if (!m_info) {
        return;
    }
    // Only the pointers are kept, so the height maps must outlive the build.
    m_info->generatedHeights = generatedHeights;
    m_info->userHeights = userHeights;
    m_info->blockX = blockX;
    m_info->blockY = blockY;
    m_info->zOffset = m_type.ZOffset + (editorFlag ? float(index % 10) * 0.01f : 0.0f);
}

void Road::ReleaseMesh() {
    mesh.vertices.clear();
    // Clearing alone would keep the capacity; this asks for the memory back.
    mesh.vertices.shrink_to_fit();
    mesh.indices.clear();
    mesh.indices.shrink_to_fit();
}

// ---- the walker

int v_iterator::nodeCount() const { return info && info->spline ? info->spline->count() : 0; }

float v_iterator::segmentLength(int s) const {
    return info && s >= 0 && s < int(info->segmentLength.size()) ? info->segmentLength[size_t(s)] : 0.0f;
}

void v_iterator::Init(RoadSplineInfo* i, float s, float turn, float slope) {
    info = i;
    step = s;
    turnCos = turn;
    slopeTolerance = slope;
    // The place and height are set before Update, which measures movement and height change from
    // them; the first evaluation therefore sees no movement and reports no section.
    pos = info->start;
    t = 0.0f;
    heightChange = 0.0f;
    segment = 0;
    distance = 0.0f;
    height = info->GetHeight(pos.x, pos.y);
    side = info->startSide;
    // Texture distance grows by 1 for every four road widths: at width 8, 32 m of travel adds 1.
    distanceScale = info->width > 0.0f ? 0.25f / info->width : 0.0f;
    if (info->spline) {
        Update();
    }
    const float l = length2(side);
    // Stored at unit length, because Update reads a dot product with it as the cosine of the turn.
    lastRowSide = l > 0.0f ? scaled(side, 1.0f / l) : RoadPoint3{};
}

int v_iterator::Update() {
    const RoadPoint3 previous = pos;
    const float previousHeight = height, previousChange = heightChange;
    // A place beyond the spline leaves the walker's values as they were.
    if (!info || !info->spline || !SplinePosDirAt(*info->spline, segment, t, &pos, &heading)) {
        return kLeft;
    }
    const float l = length2(heading);
    heading = l > 0.0f ? scaled(heading, 1.0f / l) : RoadPoint3{};
    stepVector = scaled(heading, step);
    side = sideOf(heading);
    height = info->GetHeight(pos.x, pos.y);
    heightChange = height - previousHeight;
    const float moved = length2({pos.x - previous.x, pos.y - previous.y, 0.0f}) * distanceScale;
    // The turn is measured from the last section, so small turns add up: with a 10 degree limit
    // and 4 degrees a step, the third step asks for a section. The slope test compares only this
    // step's height change with the one before.
    const bool straight = side.x * lastRowSide.x + side.y * lastRowSide.y > turnCos &&
                          std::fabs(heightChange - previousChange) < slopeTolerance;
    if (straight || distance < 1e-10f) {
        distance += moved;
        side = scaled(side, info->width * 0.5f);
        return kNoSection;
    }
    // Must be taken before side is scaled to half the width, or the next turn test would no longer
    // compare unit vectors.
    lastRowSide = side;
    side = scaled(side, info->width * 0.5f);
    distance += moved;
    return kNewSection;
}

RoadPoint3* v_iterator::LookAhead(RoadPoint3* out, float k) const {
    int s = segment;
    const int segments = nodeCount() - 1;
    if (s < 0 || s >= segments) {
        return nullptr;
    }
    // Metres from the start of segment s. With segments of 50 and 40, t = 0.5, step 10 and k = 4,
    // this is 65, which carries over to 15 on the next segment, t = 0.375.
    float metres = t * segmentLength(s) + step * k;
    if (k > 0.0f) {
        // The slight tolerance keeps a rounding overshoot on this segment, where the clamp below
        // turns it into t = 1.
        while (segmentLength(s) <= 0.0f || metres > segmentLength(s) * kSegmentEnd) {
            metres -= segmentLength(s);
            if (++s >= segments) {
                return nullptr;
            }
        }
    } else if (k < 0.0f) {
        while (metres < 0.0f) {
            if (s == 0) {
                return nullptr;
            }
            metres += segmentLength(--s);
        }
    }
    const float L = segmentLength(s);
    SplinePosDirAt(*info->spline, s, L > 0.0f ? std::clamp(metres / L, 0.0f, 1.0f) : 0.0f, out, nullptr);
    out->z = 0.0f;
    return out;
}

// Halves the interval of t until the centre point's distance from p is within 0.1 of |r|. The
// walker's own place is neither used nor changed; seg may move to a neighbour, so callers must
// read it together with the result.
float v_iterator::find_t(const RoadPoint3& p, float r, int& seg, float t0, float t1) {
    const int last = nodeCount() - 2;
    if (last < 0) {
        return 0.0f;
    }
    seg = std::clamp(seg, 0, last);
    const float R = std::fabs(r);
    float lo = t0, hi = t1, tt = (t0 + t1) / 2.0f;
    float D = 0.0f, s = 0.0f;
    auto evaluate = [&] {
        RoadPoint3 at, dir;
        SplinePosDirAt(*info->spline, seg, std::clamp(tt, 0.0f, 1.0f), &at, &dir);
        const RoadPoint3 v{at.x - p.x, at.y - p.y, -p.z};
        D = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        s = (dir.x * v.x + dir.y * v.y) * r;
    };
    evaluate();
    for (int round = 0; std::fabs(D - R) > kHit; ++round) {
        if (round >= kMaxRounds) {
            corelib::WARNING("v_iterator::find_t : can't find [%d,%d] r=%.2f node=%d t0=%.2f t1=%.2f", int(p.x), int(p.y),
                             double(r), seg, double(lo), double(hi));
            return tt;
        }
        // An interval given with t0 equal to t1 has nothing to halve and goes straight to the
        // widening below.
        if (hi - lo > kSearchable) {
            // For positive r, the upper end comes down when the point is too far and receding, or
            // too near and approaching. On a straight, evenly paced segment of 100 with p at its
            // start and r = 30, t goes 0.5, 0.25, 0.375 and ends near 0.3008.
            if ((D > R) == (s > 0.0f)) {
                hi = tt;
            } else {
                lo = tt;
            }
            tt = (lo + hi) / 2.0f;
            evaluate();
        }
        if (hi - lo >= kCollapsed || std::fabs(D - R) <= kHit) {
            continue;
        }
        // The interval closed without a hit: first the rest of this segment, then the neighbour.
        if (tt >= t1 - kCollapsed && t1 < kTopOfSegment) {
            lo = t1;
            hi = 1.0f;
            t1 = 1.0f;
        } else if (tt <= t0 + kCollapsed && t0 > 1.0f - kTopOfSegment) {
            hi = t0;
            lo = 0.0f;
            t0 = 0.0f;
        } else if (lo > kTopOfSegment) {
            // No segment follows, so the spline's end is the answer even though the distance was
            // not met; the first segment likewise gives 0.
            if (seg >= last) {
                return 1.0f;
            }
            ++seg;
            lo = t0 = 0.0f;
            hi = t1 = 1.0f;
        } else {
            if (seg == 0) {
                return 0.0f;
            }
            --seg;
            lo = t0 = 0.0f;
            hi = t1 = 1.0f;
        }
        tt = (lo + hi) / 2.0f;
        evaluate();
    }
    return tt;
}

bool v_iterator::Advance() {
    const int segments = nodeCount() - 1;
    int s = segment;
    if (s < 0 || s >= segments) {
        return false;
    }
    float metres = t * segmentLength(s) + step;
    // Passing over segments of no length also guarantees a non-zero divisor for t below. From t =
    // 0.9 on a segment of 50, a step of 10 reaches 55, so 5 carries over; on a following segment
    // of 40 that is t = 0.125.
    while (segmentLength(s) <= 0.0f || metres > segmentLength(s)) {
        metres -= segmentLength(s);
        if (++s >= segments) {
            return false;
        }
    }
    segment = s;
    t = metres / segmentLength(s);
    return true;
}
