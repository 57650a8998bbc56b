// The road network mesh builder: a flat road's ribbon of cross-sections and a profile road's polyline of
// point pairs, walked along the road's spline.

#include "roads/road/Road.h"

#include "core/Error.h"
#include "render/RenderSettings.h"
#include "roads/linear/LinearObjectManager.h"
#include "roads/road/RoadManager.h"
#include "roads/road/RoadRibbon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kStep = 2.0f;
constexpr float kSlopeTolerance = 0.02f;
// The turn field also tells the record kinds apart: above -99 it is a crossing, from -99 down to
// just above -199 a span marker, and below -199 a break marker. So -150 marks a span and -250 a
// break.
constexpr float kCrossingTurn = -99.0f;
constexpr float kBreakTurn = -199.0f;
constexpr float kNoTurn = 1e-6f;
constexpr double kZeroLength = 0.001;
constexpr float kTextureWrap = 16.0f;
constexpr float kBeforeWrap = 15.99976f;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

bool isProfile(const XMLRoadData& type) { return type.isProfileType(); }

float planar(const RoadPoint3& a, const RoadPoint3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

RoadVert point(const RoadPoint3& p, float distance) {
    RoadVert v{};
    v.x = p.x;
    v.y = p.y;
    v.u = distance;
    v.colour = kWhite;
    v.nz = 1.0f;
    return v;
}

/// The crossroad's second node field read as the span length it holds in a span marker.
float spanLength(const cross_road_t& c) {
    float length;
    std::memcpy(&length, &c.nodeB, sizeof length);
    return length;
}

}  // namespace

// Picks the records this road's builder must react to, from a null-terminated array if one is
// given, otherwise from the landscape's object manager. The returned vector is the builder's own
// work list: entries are erased from it as they are used, while the records themselves stay
// shared.
std::vector<cross_road_t*> Road::gatherCrossroads(int set, int roadIndex, I_CrossRoad* const* crossroads) const {
    std::vector<cross_road_t*> all;
    if (crossroads) {
        for (I_CrossRoad* const* c = crossroads; *c; ++c) {
            all.push_back(static_cast<cross_road_t*>(*c));
        }
    } else if (auto* objects = dynamic_cast<TLinearObjectManager*>(landscapeLinearObjectManager())) {
        for (unsigned i = 0; i < objects->crossroads.size(); ++i) {
            all.push_back(objects->crossroads[i]);
        }
    }
    std::vector<cross_road_t*> kept;
    for (cross_road_t* c : all) {
        if (!c || (c->roadA != roadIndex && c->roadB != roadIndex)) {
            continue;
        }
        if (c->turn > kCrossingTurn) {
            // The ribbon's reach towards a crossing is the other road's width divided by |turn|,
            // so a turn near zero would make it huge.
            if (std::fabs(c->turn) < kNoTurn || c->roadA == c->roadB || isProfile(m_type)) {
                continue;
            }
            const int other = c->roadA == roadIndex ? c->roadB : c->roadA;
            const Road* o = m_manager ? m_manager->listedRoad(set, other) : nullptr;
            // Between flat roads of different types just roadB reacts, and roadA runs through
            // uncut. With roadA 4 of type 1 and roadB 7 of type 2, road 7 keeps the record and
            // road 4 drops it; with equal types both keep it.
            if (!o || isProfile(o->type()) || (c->roadA == roadIndex && o->typeIndex() != m_typeIndex)) {
                continue;
            }
        } else if (c->roadA != roadIndex) {
            continue;
        }
        kept.push_back(c);
    }
    return kept;
}

// Appends one cross-section and the two triangles that join it to the row at base. The indices
// take the new vertices to be base + 2 and base + 3, so base must name the last two vertices
// already in the array: base 10 gives 10, 11, 12 and 11, 13, 12. Heights, texture coordinates,
// colour and normals passed in are overwritten; x and y are what counts.
void Road::AddRow(RoadMeshArrays& out, RoadVert left, RoadVert right, float distance, float tileLength,
                  float tileWidth, int base) const {
    left.z = m_info->GetHeight(left.x, left.y);
    right.z = m_info->GetHeight(right.x, right.y);
    left.u = right.u = distance * tileLength;
    left.v = 0.0f;
    right.v = tileWidth;
    left.colour = right.colour = kWhite;
    left.nx = left.ny = right.nx = right.ny = 0.0f;
    left.nz = right.nz = 1.0f;
    out.vertices.push_back(left);
    out.vertices.push_back(right);
    out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base + 1, base + 3, base + 2});
}

// Gathers the records, drops the old mesh, then hands a fresh walker to the polyline or the ribbon
// builder. The old mesh goes before the checks, so a road refused for its length or width is left
// without one.
void Road::BuildMesh(RoadScratchSet& scratch, int set, const RoadProfileMesh* profile, int roadIndex,
                     I_CrossRoad* const* crossroads) {
    std::vector<cross_road_t*> records = gatherCrossroads(set, roadIndex, crossroads);
    RoadMeshArrays& build = scratch.build;
    build.clear();
    ReleaseMesh();
    if (!m_info || double(m_info->meanSegmentLength) < kZeroLength) {
        corelib::WARNING("Zero length road ID:%d (%.2f, %.2f)", roadIndex, m_info ? double(m_info->start.x) : 0.0,
                         m_info ? double(m_info->start.y) : 0.0);
        return;
    }
    // Written as a negated comparison so that a width that is not a number is refused as well as
    // zero and negative ones.
    if (!(m_info->width > 0.0f)) {
        corelib::WARNING("Road ID:%d has width 0; no mesh", roadIndex);
        return;
    }
    const bool fade = (m_manager && m_typeIndex >= m_manager->types.count()) || m_type.AlphaFade != 0;
    v_iterator it;
    it.Init(m_info.get(), kStep, m_turnCos, kSlopeTolerance);
    if (profile || isProfile(m_type)) {
        buildPolyline(build, it, records);
    } else {
        RoadRibbon(*this, build, it, fade, records, set, roadIndex).Build();
    }
    finish(scratch, build);
}

// Writes a line list: a paired append joins the new point to the one before it, an unpaired one
// starts a new piece. Heights stay 0 here, as point() sets none. Markers are erased once used, so
// the loop does not meet the same one again.
void Road::buildPolyline(RoadMeshArrays& out, v_iterator& it, std::vector<cross_road_t*>& markers) {
    const float tileLength = m_type.TileLength > 0.0f ? m_type.TileLength : 1.0f;
    // The distance goes into u unscaled, so the tile length is applied through the walker's scale;
    // zero or less counts as 1.
    it.distanceScale /= tileLength;
    auto append = [&](bool paired) {
        out.vertices.push_back(point(it.pos, it.distance));
        const int n = int(out.vertices.size());
        if (paired && n >= 2) {
            // With three vertices n is 3 and the new line is 1 to 2.
            out.indices.insert(out.indices.end(), {n - 2, n - 1});
        }
        return paired;
    };
    bool lastPaired = append(false);
    for (;;) {
        RoadPoint3 ahead;
        if (!it.LookAhead(&ahead, 1.0f)) {
            break;
        }
        auto brk = std::find_if(markers.begin(), markers.end(), [&](const cross_road_t* c) {
            return c->turn < kBreakTurn && c->nodeA == it.segment;
        });
        // A break drops one whole spline segment: the line is closed at the segment's start and
        // reopened at the start of the next with distance 0. With 5 nodes, a break on segment 2
        // resumes on segment 3, while one on segment 3, the last, ends the polyline.
        if (brk != markers.end()) {
            it.t = 0.0f;
            it.Update();
            lastPaired = append(true);
            markers.erase(brk);
            if (it.segment + 1 >= it.info->spline->count() - 1) {
                return;
            }
            ++it.segment;
            it.t = 0.0f;
            it.Update();
            it.distance = 0.0f;
            lastPaired = append(false);
            continue;
        }
        auto span = std::find_if(markers.begin(), markers.end(), [&](const cross_road_t* c) {
            if (!(c->turn > kBreakTurn && c->turn <= kCrossingTurn)) {
                return false;
            }
            const RoadPoint3 p{c->point.x, c->point.y, 0.0f};
            // A span counts when its point is not behind the walker and the look-ahead point is
            // within half the span's length of it.
            const float along = it.stepVector.x * (p.x - ahead.x) + it.stepVector.y * (p.y - ahead.y);
            const float d = planar(p, ahead);
            return along >= 0.0f && d < spanLength(*c) * 0.5f && d >= 1e-6f;
        });
        if (span != markers.end()) {
            const cross_road_t* c = *span;
            const RoadPoint3 p{c->point.x, c->point.y, 0.0f};
            int seg = it.segment;
            // The entry is sought in the first half of the segment and the exit, below, in the
            // second half. The exit uses the radius measured at the entry actually found, so the
            // gap is centred on the marker's point.
            it.t = it.find_t(p, spanLength(*c) * 0.5f, seg, 0.0f, 0.5f);
            it.segment = seg;
            it.Update();
            lastPaired = append(true);
            const float r = planar(it.pos, p);
            seg = std::clamp(c->nodeA, 0, it.info->spline->count() - 2);
            markers.erase(span);
            it.t = it.find_t(p, r, seg, 0.5f, 1.0f);
            it.segment = seg;
            it.Update();
            it.distance = 0.0f;
            lastPaired = append(false);
            continue;
        }
        if (!it.Advance()) {
            break;
        }
        const int step = it.Update();
        if (step == v_iterator::kLeft) {
            break;
        }
        if (step == v_iterator::kNewSection || it.distance >= kTextureWrap) {
            // Past 16 the point is written twice, closing one line and opening the next, so u
            // restarts without a line running backwards through the texture. A distance of 17.2 is
            // stored as 15.99976, then as 0.
            const bool wrap = it.distance > kTextureWrap;
            if (wrap) {
                it.distance = kBeforeWrap;
            }
            lastPaired = append(true);
            if (wrap) {
                it.distance = 0.0f;
                lastPaired = append(false);
            }
        }
    }
    // The final point, unless it is the last one already.
    const RoadVert& last = out.vertices.back();
    // An unpaired last vertex has no line to it yet, so it gets a closing point even if the walker
    // has not moved since.
    if (!lastPaired || last.x != it.pos.x || last.y != it.pos.y) {
        append(true);
    }
}

// Copies the build arrays into the mesh, turns it over if asked and sets the road's bounds. It
// uses m_info unchecked, which BuildMesh has tested before calling.
void Road::finish(RoadScratchSet& scratch, const RoadMeshArrays& built) {
    scratch.compact = built;
    mesh = scratch.compact;
    const bool flip = m_flip != 0 && (corelib::g_cachedTexFlags & corelib::kTexFlag3) == 0;
    if (flip) {
        // Reversing the whole list reverses each triangle's winding: 0, 1, 2, 1, 3, 2 becomes 2,
        // 3, 1, 2, 1, 0.
        std::reverse(mesh.indices.begin(), mesh.indices.end());
    }
    // An empty mesh leaves the previous bounds as they were.
    if (mesh.vertices.empty()) {
        return;
    }
    RoadPoint3 lo{mesh.vertices[0].x, mesh.vertices[0].y, mesh.vertices[0].z}, hi = lo;
    for (const RoadVert& v : mesh.vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    m_info->boundsMin = lo;
    m_info->boundsMax = hi;
}
