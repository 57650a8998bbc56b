/*
 * Simulates a hanging or stretched cord and turns its state into the values its draw calls need.
 * Move steps each cord: shapeByKind finds its axis and refreshes its points, then stepCord
 * integrates the sag as a damped spring under wind, drag and gravity. SetForce adds a sideways
 * push, which fades with each Move and may break the cord. drawPlan reads the resulting sag, side
 * force and rotation without changing them. The cord's kind decides in every step which frame its
 * ends are in: the effect's for fixed cords, the world for trailing ones.
 */
#include "effects3d/cord/TCordEff3D.h"

#include "context/Context.h"
#include "core/Error.h"
#include "effects3d/PS_Node.h"
#include "effects3d/ParticleRandom.h"
#include "effects3d/TEffect3DInit.h"
#include "effects3d/cord/CordResources.h"
#include "effects3d/cord/TCordEff3DParams.h"
#include "render/MeshMaterial.h"
#include "render/Camera.h"
#include "render/RenderSettings.h"
#include "sky/Sun.h"

#include <algorithm>
#include <cmath>

namespace corelib {

namespace {

CppClass g_cordClass{"TCordEff3D"};
WrapClass g_cordWrap{"dornel.core.EffCord"};

constexpr float kMinCreationSize = 0.001f;
constexpr float kHalf = 0.5f;
constexpr float kRandomBase = 0.7f;
constexpr float kRandomSpan = 0.3f;
constexpr float kRandMax = 32767.0f;
constexpr int kDevicePriority = 60;

Vector3<float> asFloat(const Vector3<double>& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

/// The part of f perpendicular to the unit axis: axis x (f x axis).
Vector3<float> perpendicular(const Vector3<float>& axis, const Vector3<float>& f) { return cross(axis, cross(f, axis)); }

Vector3<float> column(const Matrix4_<float>& m, int c) { return {m(0, c), m(1, c), m(2, c)}; }

/// The direction to the main light in virtual space, as the shaders' "dirToSun_virt".
Vector3<float> sunInVirtualSpace() { return Sun::toMain; }

}  // namespace

// Without a slider the setting counts as 1, so cords are drawn.
int CordEffectSetting() {
    TSliderStatesUpd* s = renderManagerSettings().CordEffect;
    return s ? s->getState() : 1;
}

// Returns the level to draw, or -1 for too far. The facet count caps the level (3, 6, 9 give 0, 1,
// 2), and a distance of 0 switches its limit off. With 9 facets and distances 10, 20, 40, a cord
// at 50 gives -1, at 30 gives 0, at 15 gives 1 and at 5 gives 2. With 6 facets the first distance
// is not looked at, and with 3 only the last one is.
int CordLodLevel(const unsigned distances[3], int facets, float distanceSquared) {
    const int top = std::clamp(facets / 3 - 1, 0, 2);
    for (int i = 2; i >= 2 - top; --i) {
        const double d = distances[i];
        if (distances[i] != 0 && static_cast<double>(distanceSquared) > d * d) {
            return 1 - i;  // stopped at the third: too far; at the second: level 0; at the first: level 1
        }
    }
    return top;
}

// ---- one cord ------------------------------------------------------------------------------------------------

void TCordEff3D::Cord::Set(const Vector3<double>& s, const Vector3<double>& e, float seg_len) {
    start = s;
    end = e;
    const Vector3<float> d = asFloat(Vector3<double>(e.x - s.x, e.y - s.y, e.z - s.z));
    length = d.length();
    // Zero, negative or NaN: only the ends and the length change, while rotation and segments stay
    // as they were.
    if (!(seg_len > 0.0f)) {
        return;
    }
    Vector3<float> dir = d;
    dir.normalize();
    // A cord of no length has no direction, so it keeps its former rotation.
    if (length > 0.0f) {
        rotation.setIdentity();
        rotation.buildRotation(Vector3<float>(1, 0, 0), dir);
    }
    segmentLength = seg_len < kMinSegmentLength ? kShortSegment : seg_len;
    calcNumSegs();
}

// Rounds to a whole number of segments, at least 1, then stretches them to fill the length. Length
// 10 with segments of 3 gives 3.33, so 3 segments of 3.333; a remainder above 0.5 adds one more.
// The minimum of 1 also keeps the last division from dividing by zero.
void TCordEff3D::Cord::calcNumSegs() {
    float n = segmentLength > 0.0f ? length / segmentLength : 0.0f;
    if (n > static_cast<float>(maxSegments)) {
        n = static_cast<float>(maxSegments);
    }
    int k = static_cast<int>(n);
    if (n - static_cast<float>(k) > 0.5f || k == 0) {
        ++k;
    }
    segments = k;
    segmentLength = length / static_cast<float>(k);
}

// Damaged when the sag and the side force together are longer than kDamageK times the cord's
// length. Squares are compared in doubles, so no root is needed.
int TCordEff3D::Cord::CheckDamage() const {
    const double x = double(sag.x) + sideForce.x, y = double(sag.y) + sideForce.y, z = double(sag.z) + sideForce.z;
    const double l2 = double(length) * length;
    return x * x + y * y + z * z > kDamageK * kDamageK * l2 ? 1 : 0;
}

void TCordEff3D::Cord::Break(float t, Cord* second) {
    t = std::clamp(t, 0.0f, 1.0f);
    const int n = std::min(segments + 1, static_cast<int>(points.size()));
    Vector3<double> p;
    if (n >= 2) {
        const float f = static_cast<float>(n - 1) * t;
        // The index stops at n - 2 so that t = 1 falls on the end of the last span instead of past
        // the array. With 5 points, t = 0.6 gives f = 2.4, so span 2 at 0.4; t = 1 gives span 3 at
        // 1.
        const int i = std::min(static_cast<int>(f), n - 2);
        const Vector3<float>& a = points[static_cast<size_t>(i)];
        const Vector3<float>& b = points[static_cast<size_t>(i) + 1];
        const float u = f - static_cast<float>(i);
        p.set(a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u);
    } else {
        // Without collision points the break lies on the straight line between the ends.
        p.set(start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t, start.z + (end.z - start.z) * t);
    }
    const float oldLength = length;
    if (second) {
        // The second piece hangs from the old end and runs back to the break. It must be set
        // first, because the next Set overwrites `end`.
        second->Set(end, p, segmentLength * (1.0f - t));
        second->kind = kBroken;
    }
    Set(start, p, segmentLength * t);
    // Set measured the straight distance to the break, which is not the cord's length when it
    // sags. The piece gets its share of the old length instead, and the segments are counted again
    // for it.
    length = oldLength * t;
    calcNumSegs();
}

void TCordEff3D::Cord::calcPoints(const Vector3<float>& P0, const Vector3<float>& P1, float a, float b, float t) {
    axis.sub(P1, P0);
    // The segment count can change after InitCollision sized the points, so the smaller of the two
    // bounds the loop.
    const int n = std::min(segments + 1, static_cast<int>(points.size()));
    if (n < 1 || segments < 1) {
        return;
    }
    const bool bends = sideForce.lengthSquared() > 0.00001f && t > 0.0f && t < 1.0f && length > 0.0f;
    const double step = static_cast<double>(length) / segments;
    for (int i = 0; i < n; ++i) {
        const float s = static_cast<float>(i) / static_cast<float>(segments);
        Vector3<float> q;
        q.interpolate(P0, P1, s);
        const float d = static_cast<float>(i * step);
        const float profile = a * d * d + b * d;
        q.set(q.x + profile * sag.x, q.y + profile * sag.y, q.z + profile * sag.z);
        if (bends) {
            // The push forms a tent: 0 at both ends and 1 at t. The test above leaves out t = 0
            // and t = 1, where one of the slopes would divide by zero.
            const float k = t > s ? d / (length * t) : (length - d) / (length - length * t);
            q.set(q.x + k * sideForce.x, q.y + k * sideForce.y, q.z + k * sideForce.z);
        }
        points[static_cast<size_t>(i)] = q;
    }
}

// ---- the effect ----------------------------------------------------------------------------------------------

TCordEff3D::TCordEff3D() : m_device(kDevicePriority) {
    // The node is filled before Register, so a device callback finds its target and functions in
    // place.
    m_device.node().target = this;
    m_device.node().release = [](void* self) { static_cast<TCordEff3D*>(self)->Release(); };
    m_device.node().restore = [](void* self) { static_cast<TCordEff3D*>(self)->Restore(); };
    m_device.Register();
    static constexpr CordMakeErrors kErrors{"TCordEff3D::TCordEff3D - Can't get parameters from %s",
                                            "TCordEff3D::TCordEff3D - %s contains No Material"};
    m_params = TakeCordParams(kErrors, m_device, m_attached);
    Cord& c = m_cords[0];
    c.kind = m_subType;
    // Must come before Set, which caps the segment count with it.
    c.maxSegments = m_params->m_nMaxSegments;
    // The creation size means the whole length for a free cord, but the wanted segment length for
    // the other kinds. Below 0.001 the parameter file's total length stands in.
    const float size = m_size >= kMinCreationSize ? m_size : m_params->m_fTotalLen;
    Vector3<double> boxMin, boxMax;
    TEffect3DInit::GetBoundBox(boxMin, boxMax);
    switch (c.kind) {
    case kFree:
        c.length = size;
        c.segments = m_params->m_nSegments;
        c.segmentLength = c.segments > 0 ? c.length / static_cast<float>(c.segments) : c.length;
        break;
    case kFixed:
    case kTrailingBetween:
        c.Set(boxMin, boxMax, size);
        break;
    case kTrailing:
        c.Set(m_pos, boxMax, size);
        // Puts back the requested length, which Set had adjusted to whole segments, so the first
        // step divides by the request.
        c.segmentLength = size;
        break;
    default:
        break;  // no length: such a cord neither moves visibly nor draws
    }
}

TCordEff3D::~TCordEff3D() noexcept(false) {
    if (m_params) {
        // The count still includes this cord's own reference, so below 2 means no one else holds
        // the parameters. The test must therefore come before UnlinkB.
        if (m_params->LinkCount() < 2) {
            Release();
        }
        GObj::UnlinkB(std::exchange(m_params, nullptr));
    }
    m_device.Unregister();
}

CppClass* TCordEff3D::GetCppClass() const { return &g_cordClass; }
WrapClass* TCordEff3D::GetWrapClass() const { return &g_cordWrap; }

void TCordEff3D::setData(double x, double y, double z) { m_cords[0].end.set(x, y, z); }

// With position index -1 this moves the effect and runs a simulation step at once, so each call
// advances the cord. With another index the position is taken as the cord's end, and the effect
// stays where it is.
void TCordEff3D::setPos(const Vector3<double>& p) {
    if (m_positionIndex == -1) {
        m_pos = p;
        Move();
        return;
    }
    m_cords[0].end = p;
}

void TCordEff3D::setOrient(const Vector3<float>& ypr) {
    if (m_positionIndex == -1) {
        TEffect3D::setOrient(ypr);
    }
}

void TCordEff3D::InitCollision(bool collide) {
    if (!collide) {
        return;
    }
    // One point more than segments, all zero until a step fills them. While the points are empty,
    // calcPoints writes none.
    Cord& c = m_cords[0];
    c.points.assign(static_cast<size_t>(std::max(c.segments, 0)) + 1, Vector3<float>(0, 0, 0));
}

Vector3<double> TCordEff3D::localToWorld(const Vector3<double>& p) const {
    Vector3<float> out;
    m_orientMatrix.transform(asFloat(p), out);
    return {out.x + m_pos.x, out.y + m_pos.y, out.z + m_pos.z};
}

// Moves a fixed cord's ends from the effect's frame to the world. The kind must change afterwards,
// or the ends would be transformed a second time.
void TCordEff3D::toWorld(Cord& c) const {
    if (c.kind == kFixed) {
        c.start = localToWorld(c.start);
        c.end = localToWorld(c.end);
    }
}

void TCordEff3D::worldEnds(Vector3<double>& a, Vector3<double>& b) const {
    const Cord& c = m_cords[0];
    switch (c.kind) {
    // A free cord has no stored end: it is taken as running straight along the effect's x axis for
    // its length, with sag left out.
    case kFree: {
        const Vector3<float> x = column(m_orientMatrix, 0);
        a = m_pos;
        b.set(m_pos.x + double(x.x) * c.length, m_pos.y + double(x.y) * c.length, m_pos.z + double(x.z) * c.length);
        break;
    }
    case kFixed:
        a = localToWorld(c.start);
        b = localToWorld(c.end);
        break;
    default:
        a = c.start;
        b = c.end;
        break;
    }
}

int TCordEff3D::SetForce(float cord_t, float x, float y, float z) {
    // The finite test is needed because std::clamp lets NaN through.
    const float t = std::isfinite(cord_t) ? std::clamp(cord_t, 0.0f, 1.0f) : 0.0f;
    m_forcePosition = t;
    m_force.set(x, y, z);
    Cord& c = m_cords[0];
    // Uses the axis left by the last step; only the part of the push across the cord counts.
    c.sideForce = perpendicular(c.axis, m_force);
    const int damaged = c.CheckDamage();
    if (damaged) {
        // The points are in world space, so the ends must be too before Break mixes them. The
        // piece beyond t is dropped, and the rest becomes a free cord. Force position 1 then
        // switches the bend off, as calcPoints and drawPlan need t below 1.
        toWorld(c);
        c.Break(t, nullptr);
        c.kind = kFree;
        m_forcePosition = 1.0f;
    }
    return damaged;
}

// Gives the cord's direction, not yet normalized, and whether it is taut, meaning gravity pulls at
// its sag. Cords held at both ends are taut, a free one only when its toughness is strong enough,
// and a broken one is not.
void TCordEff3D::shapeByKind(Cord& c, Vector3<float>& axis, int& taut) {
    const float a = c.length > 0.0f ? -4.0f / (c.length * c.length) : 0.0f;
    const float b = c.length > 0.0f ? 4.0f / c.length : 0.0f;
    switch (c.kind) {
    case kFree:
        axis = column(m_orientMatrix, 0);
        taut = -m_params->m_fToughness > kTautToughness ? 1 : 0;
        break;
    case kFixed: {
        taut = 1;
        const Vector3<float> P0 = asFloat(localToWorld(c.start)), P1 = asFloat(localToWorld(c.end));
        if (!c.points.empty()) {
            c.calcPoints(P0, P1, a, b, m_forcePosition);
        }
        axis.sub(P1, P0);  // the ends are in the effect's frame: its direction turns with the effect
        break;
    }
    case kTrailing:
    case kTrailingBetween: {
        taut = 1;
        // The start follows the effect, so length, rotation and segments are worked out again in
        // each step. The profile factors must come after this, from the new length.
        c.Set(m_pos, c.end, c.segmentLength);
        const float la = c.length > 0.0f ? -4.0f / (c.length * c.length) : 0.0f;
        const float lb = c.length > 0.0f ? 4.0f / c.length : 0.0f;
        c.calcPoints(asFloat(m_pos), asFloat(c.end), la, lb, m_forcePosition);
        axis = c.axis;
        break;
    }
    case kBroken:
        axis = column(c.rotation, 0);
        break;
    default:
        break;
    }
}

void TCordEff3D::stepCord(Cord& c, const Vector3<float>& speed, float dt) {
    Vector3<float> axis(1, 0, 0);
    int taut = 0;
    // Runs before the integration, so the points show the sag and side force left by the previous
    // step.
    shapeByKind(c, axis, taut);
    // Cords shorter than 1 count as 1, which keeps the spring factors below from growing without
    // bound.
    const float len = std::max(c.length, 1.0f);
    const float r = (kRandomBase + kRandomSpan * static_cast<float>(ParticleRandom::next()) / kRandMax) / len;
    const float q = 1.0f / len;
    const float stiffness = m_params->m_fToughness;  // negated: pulls the sag back
    // A loose free or broken cord that points upwards gets no spring along z.
    const bool zSpring = taut || !(axis.z > 0.0f && (c.kind == kFree || c.kind == kBroken));
    // The explicit spring step is stable while (spring frequency x step) < 2: split the step to stay below 1.
    const float omega = std::sqrt(std::max(-stiffness * std::max(r, q), 0.0f));
    const int steps = std::clamp(static_cast<int>(std::ceil(omega * dt / kMaxSpringPhase)), 1, kMaxSubSteps);
    const float h = dt / static_cast<float>(steps);
    // The root makes the substeps together damp as much as one whole step: with 3 substeps each
    // uses the cube root of kSagDamping.
    const float damping = steps == 1 ? kSagDamping : std::pow(kSagDamping, 1.0f / static_cast<float>(steps));
    const Vector3<float> air(speed.x - m_wind.x, speed.y - m_wind.y, speed.z - m_wind.z);
    for (int s = 0; s < steps; ++s) {
        const Vector3<float> acc(-kAirDrag * (air.x + c.sagVelocity.x) + stiffness * r * c.sag.x,
                                 -kAirDrag * (air.y + c.sagVelocity.y) + stiffness * r * c.sag.y,
                                 -kGravity * static_cast<float>(taut) - kAirDrag * (air.z + c.sagVelocity.z) +
                                     (zSpring ? stiffness * q * c.sag.z : 0.0f));
        // The velocity is updated first and the new value moves the sag.
        c.sagVelocity.set((c.sagVelocity.x + acc.x * h) * damping, (c.sagVelocity.y + acc.y * h) * damping,
                          (c.sagVelocity.z + acc.z * h) * damping);
        c.sag.set(c.sag.x + c.sagVelocity.x * h, c.sag.y + c.sagVelocity.y * h, c.sag.z + c.sagVelocity.z * h);
    }
    if (!taut) {
        // For a loose cord z is not left to the integration but follows from the sideways sag:
        // length 10 with x = 3 and y = 0 gives 10 - sqrt(109), about -0.44.
        c.sag.z = c.length - std::sqrt(c.length * c.length + c.sag.x * c.sag.x + c.sag.y * c.sag.y);
    }
    // The axis must have unit length before perpendicular uses it. The side force is taken anew
    // from m_force here, so it fades along with it.
    axis.normalize();
    c.axis = axis;
    c.sideForce = perpendicular(axis, m_force);
}

void TCordEff3D::Move() {
    m_radius = m_cords[0].length;
    if (m_cords[0].kind == kFixed) {
        // The sphere about the effect must reach both ends, which may lie away from the effect.
        const Vector3<float> a = asFloat(m_cords[0].start), b = asFloat(m_cords[0].end);
        m_radius = std::max({m_radius, a.length(), b.length()});
    }
    // The wind is sampled on every kWindFrames-th frame and kept in between.
    if (g_frameCounter % kWindFrames == 0) {
        m_wind = PS_Node::emitterWind(asFloat(m_pos));
    }
    // A long frame is cut to kMaxStep, so the cord slows down rather than jumps.
    const float dt = std::min(m_timeStep, kMaxStep);
    const Vector3<float> speed = asFloat(m_speed);
    for (int i = 0; i < m_cordCount; ++i) {
        stepCord(m_cords[i], speed, dt);
    }
    // Scaled after the cords have stepped, so a new push acts once at full strength. The decay is
    // per call, not per unit of time.
    m_force.scale(kForceDecay);
}

// ---- what the vertex program is given ------------------------------------------------------------------------

CordDrawPlan TCordEff3D::drawPlan(int index) const {
    CordDrawPlan plan{};
    drawPlan(index, plan);
    return plan;
}

void TCordEff3D::drawPlan(int index, CordDrawPlan& plan) const {
    const Cord& c = m_cords[index];
    // The vector is moved out and back around the reset, so a plan used again keeps its allocated
    // memory.
    std::vector<CordSegmentDraw> draws = std::move(plan.draws);
    draws.clear();
    plan = CordDrawPlan{};
    plan.draws = std::move(draws);
    const float L = c.length;
    const Vector3<float> origin = Cam.virtOrigin;
    auto translateTo = [&](const Vector3<double>& p) {
        plan.translate[0] = static_cast<float>(p.x - origin.x);
        plan.translate[1] = static_cast<float>(p.y - origin.y);
        plan.translate[2] = static_cast<float>(p.z - origin.z);
        plan.translate[3] = 0.0f;
    };
    translateTo(m_pos);
    const float inverse2 = L > 0.0f ? 4.0f / (L * L) : 0.0f;
    const float inverse1 = L > 0.0f ? 4.0f / L : 0.0f;
    bool lit = true;
    switch (c.kind) {
    case kTrailing:
    case kTrailingBetween:
        plan.ori = c.rotation;
        // The same factors as a and b in calcPoints, so the drawn curve and the collision points
        // agree.
        plan.abc[0] = -inverse2;
        plan.abc[1] = inverse1;
        break;
    case kBroken:
        translateTo(c.start);
        plan.ori = c.rotation;
        // Held at one end only, such a cord gets the square term alone: as a * d * d it is 0 at
        // the start, 1 at half the length and 4 at the end.
        plan.abc[0] = inverse2;
        lit = false;
        break;
    case kFixed:
        translateTo(localToWorld(c.start));
        // The rotation is relative to the effect's frame, so it applies first and the effect's
        // orientation after it.
        plan.ori.mul(m_orientMatrix, c.rotation);
        plan.abc[0] = -inverse2;
        plan.abc[1] = inverse1;
        break;
    default:
        plan.ori = m_orientMatrix;
        plan.abc[0] = inverse2;
        break;
    }
    plan.light[0] = 1.0f;
    if (lit) {
        const Vector3<float> s = sunInVirtualSpace();
        for (int k = 0; k < 3; ++k) {
            // Projects the sun's direction on the cord's own axes. A broken cord skips this and
            // keeps the light (1, 0, 0).
            plan.light[k] = s.dot(column(plan.ori, k));
        }
    }
    const int segments = std::max(c.segments, 1);
    const float segLen = L / static_cast<float>(segments);
    plan.thickness[0] = m_params->m_fTickness;
    plan.thickness[1] = segLen > 0.0f ? m_params->m_fTotalLen * m_params->m_fTotalLen / segLen : 0.0f;
    plan.thickness[2] = segLen;
    plan.thickness[3] = L;
    const int level = std::clamp(m_lodLevel, 0, 2);
    const float t = m_forcePosition;
    // Two segments are the minimum because u below divides by segments - 1.
    const bool bends = c.sideForce.length() > kMinBend && segments >= 2 && t > 0.0f && t < 1.0f && L > 0.0f;
    CordSegmentDraw draw{};
    draw.maxOfs[0] = c.sag.x;
    draw.maxOfs[1] = c.sag.y;
    draw.maxOfs[2] = c.sag.z;
    draw.chunk = 2 * level;
    for (int i = 0; i < segments; ++i) {
        if (bends) {
            const float Lt = L * t;
            // The first segment has u = 0 and the last u = 1, so they fall on opposite sides of
            // the push whatever t is.
            const float u = static_cast<float>(i) / static_cast<float>(segments - 1);
            const Vector3<float>& f = c.sideForce;
            if (t > u) {
                const float k = 1.0f / Lt;
                draw.force[0] = f.x * k, draw.force[1] = f.y * k, draw.force[2] = f.z * k;
                draw.force1[0] = draw.force1[1] = draw.force1[2] = 0.0f;
            } else {
                // With force as slope and force1 as offset, this is the falling side of the tent
                // in calcPoints. For L = 10 and t = 0.4 the slope is -f / 6 and the offset 10 f /
                // 6, which gives f at distance 4 and 0 at 10.
                const float k = 1.0f / (L - Lt);
                draw.force[0] = -f.x * k, draw.force[1] = -f.y * k, draw.force[2] = -f.z * k;
                draw.force1[0] = f.x * L * k, draw.force1[1] = f.y * L * k, draw.force1[2] = f.z * L * k;
            }
        }
        plan.draws.push_back(draw);
        // The fourth component is the segment's distance from the cord's start.
        draw.maxOfs[3] += segLen;
    }
    // The end cap is the last draw, so a plan holds segments + 1 of them. Its distance is set to L
    // itself, free of the rounding that the running sum gathers, and it keeps the last segment's
    // force.
    draw.maxOfs[3] = L;
    draw.chunk = 2 * level + 1;
    plan.draws.push_back(draw);
}

}  // namespace corelib
