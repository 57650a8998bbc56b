/*
 * Builds the sprites of a cloud as a tree of spheres and answers the questions asked of them:
 * which are visible, how dense the cloud is at a point, how much of a ray it hides. Base parts put
 * a query to their own sphere and pass it on to their children, while plain parts answer for
 * themselves alone. The collecting walks also advance the smoothed light of the parts whose frame
 * tag matches the frame's phase. Point lights add to colours that the sun shading has written
 * before, and density queries leave a near-camera fade in the part's alpha.
 */
#include "weather/clouds/CloudPart.h"

#include "weather/WeatherAngles.h"
#include "weather/clouds/CloudFrame.h"
#include "weather/clouds/CloudLight.h"

#include <algorithm>
#include <cmath>

namespace CloudsMan {

namespace {

constexpr int kFrameTags = 5;
constexpr float kFacingCos = 0.999f;
constexpr float kGrey = 0.5f;

// Squared, so that callers compare it with squared radii and need no root.
float distSq3(const float a[3], const float b[3]) {
    float d[3];
    difference(a, b, d);
    return dot3(d, d);
}

}  // namespace

CCloudPart::CCloudPart(const float position[3], const float offset[3], float radius, float angleDegrees,
                       int atlasCell, AngleMode mode)
    : CSkyInstance(position) {
    m_angle = kUnsetAngle;
    // Has to come before the assignments below, since it zeroes the radii, the angle and the atlas
    // cell.
    reset();
    m_angle = mode == AngleMode::Fixed ? WeatherBase::BinaryAngle(angleDegrees) : 0u;
    m_radius = radius;
    m_radiusSq = radius * radius;
    float inner = kInnerRadius * radius;
    // Kept squared for the density tests: a radius of 100 gives an inner radius of 80 and stores
    // 6400.
    m_innerRadiusSq = inner * inner;
    m_atlasCell = atlasCell;
    m_refresh = 1.0f;
    m_facesCamera = false;
    for (int i = 0; i < 3; ++i) {
        m_centre[i] = position[i] + offset[i];
    }
}

void CCloudPart::reset() {
    for (int k = 0; k < 5; ++k) {
        m_baseColours[k][0] = m_baseColours[k][1] = m_baseColours[k][2] = kGrey;
        m_baseColours[k][3] = 1.0f;
        m_shades[k] = 1.0f;
    }
    // Negative means no base light: `SetLightAttenuation` then starts from full light, and a
    // cloud's child takes part in the shadow rays only while its value is below 0.
    m_baseLight = -1.0f;
    m_alpha = 1.0f;
    m_transmittance = 1.0f;
    m_smoothedLight = 1.0f;
    m_fadeIn = kFadeInDone;
    m_radius = m_radiusSq = m_innerRadiusSq = 0;
    m_angle = 0;
    m_atlasCell = 0;
    m_facesCamera = false;
    m_flagByte = 0;
}

void CCloudPart::SetId(int id) {
    m_id = id;
    // The tag stays within 0 to 4 even for a negative id, because the remainder is taken unsigned;
    // id 13 gets tag 3.
    m_frameTag = static_cast<uint8_t>(static_cast<unsigned>(id) % kFrameTags);
}

void CCloudPart::SetUnitAxis(const float axis[3]) {
    for (int i = 0; i < 3; ++i) {
        m_unitAxis[i] = axis[i];
    }
}

void CCloudPart::AddAlpha(float delta) {
    m_alpha += delta;
    for (auto& child : m_children) {
        child->AddAlpha(delta);
    }
}

void CCloudPart::CollectAll(InstanceList& list) {
    const SCloudFrame& frame = CloudFrame();
    for (size_t i = 0; i < m_children.size(); ++i) {
        PrefetchAheadOf(m_children, i);
        CSkyInstance* child = m_children[i].get();
        if (child->HasFrameTag(frame.framePhase)) {
            child->UpdateLightSample();
        }
        // Drops the fade that an earlier density query may have left in the child's alpha.
        child->SetAlpha(1.0f);
        child->CollectAll(list);
    }
    if (HasFrameTag(frame.framePhase)) {
        UpdateLightSample();
    }
    SetShiftIndex(frame.shifts.current());
    // The part follows its children in the list.
    AppendCollected(list, this);
}

int CCloudPart::CountParts() const {
    int n = 1;
    for (const auto& child : m_children) {
        n += child->CountParts();
    }
    return n;
}

void CCloudPart::UpdateCameraDistance(const float camera[3], const float offset[3]) {
    const float* c = GetCenter();
    float d[3] = {c[0] + offset[0] - camera[0], c[1] + offset[1] - camera[1], c[2] + offset[2] - camera[2]};
    float len = std::sqrt(dot3(d, d));
    // Serves as the sort key, larger when nearer; a part exactly at the camera gets 0 instead of a
    // division by zero.
    m_inverseDistance = len > 0 ? 1.0f / len : 0.0f;
    // The vector runs from the camera to the part, so this holds when the part is seen along its
    // unit axis within about 2.6 degrees. The axis must have unit length for the quotient to be a
    // cosine; `LightPart` sets it to the light direction.
    m_facesCamera = len > 0 && dot3(d, m_unitAxis) / len > kFacingCos;
    m_refresh = 1.0f;
    for (auto& child : m_children) {
        child->UpdateCameraDistance(camera, offset);
    }
}

float CCloudPart::GetCameraDistSq() const {
    return distSq3(GetCenter(), CloudFrame().camera);
}

float CCloudPart::GetCameraDistSqShifted(float dx, float dy) const {
    const float* c = GetCenter();
    float p[3] = {c[0] + dx, c[1] + dy, c[2]};
    return distSq3(p, CloudFrame().camera);
}

bool CCloudPart::TraceRay(const CTerminatedRay& ray, int excludeId, InstDistList& list) {
    if (m_id == excludeId) {
        return false;
    }
    float distSq = 0;
    const float* c = GetCenter();
    if (!segmentSphereTest(ray, c, m_radius, &distSq)) {
        return false;
    }
    float e[3];
    difference(c, ray.origin, e);
    // Records how far along the ray the centre lies, not where the ray enters the sphere; it is a
    // true distance only for a direction of unit length.
    list.push_back({dot3(e, ray.direction), this});
    return true;
}

// Adds itself without looking at the point or the range: the caller has tested the reach already,
// as `CBaseCloudPart::CollectInRange` does for each child.
bool CCloudPart::CollectInRange(const float point[3], float range, InstanceList& out) {
    out.push_back(this);
    return true;
}

bool CCloudPart::CollectTouching(const CRay& cone, float limit, InstanceList& out) {
    out.push_back(this);
    return true;
}

bool CCloudPart::GetRandomPoint(float out[3]) {
    const float* c = GetCenter();
    for (int i = 0; i < 3; ++i) {
        out[i] = c[i];
    }
    return true;
}

void CCloudPart::CollectVisible(InstanceList& list, bool mirror) {
    const SCloudFrame& frame = CloudFrame();
    // Done before any visibility test, so the light of a part out of view keeps following the sun
    // and does not jump when the part appears.
    if (HasFrameTag(frame.framePhase)) {
        UpdateLightSample();
    }
    bool lastVisible = collectVisibleChildren(list, mirror, true);
    const float* c = GetCenter();
    // The test uses the place where the sprite is drawn: moved by the current shift and, for the
    // mirrored pass, with its height negated.
    float centre[3] = {c[0] + frame.shifts.currentDx(), c[1] + frame.shifts.currentDy(), mirror ? -c[2] : c[2]};
    SetShiftIndex(frame.shifts.current());
    // A part with children goes by the result of their walk and never tests its own sphere.
    if (!m_children.empty()) {
        if (lastVisible) {
            AppendCollected(list, this);
        }
        return;
    }
    if (FrameSeesSphere(centre, GetRadius())) {
        AppendCollected(list, this);
    }
}

float CCloudPart::sphereDensity(const float point[3], float& light) {
    const float* c = GetCenter();
    float s = distSq3(c, point);
    // Also turns away a part of radius 0, so the division by the squared inner radius below is
    // never by zero.
    if (!(s < m_innerRadiusSq)) {
        return 0;
    }
    // Only ever lowers the caller's value, so after a walk over several parts it holds the darkest
    // one the point lies in; the caller must set it beforehand.
    light = std::min(light, m_smoothedLight);
    // How far the part lies ahead of the point along the view: parts the camera is about to reach fade.
    float forward[3];
    FrameForward(forward);
    float k = (c[0] - point[0]) * forward[0] + (c[1] - point[1]) * forward[1] + (c[2] - point[2]) * forward[2];
    // A query with a side effect: with radius 100, a centre 35 ahead of the point gives 35 / 70 =
    // 0.5, and one level with it or behind gives 1.
    m_alpha = k > 0 ? k / (kOcclusionRadius * m_radius) : 1.0f;
    // Linear in the distance: with radius 100, a point 40 from the centre is halfway to the inner
    // radius of 80 and gets 0.5 x 0.75 = 0.375.
    return (1.0f - std::sqrt(s / m_innerRadiusSq)) * kCentreDensity;
}

float CCloudPart::GetDensityAt(const float point[3], float& light) {
    return sphereDensity(point, light);
}

float CCloudPart::sphereOcclusion(const CTerminatedRay& ray) const {
    float r = kOcclusionRadius * m_radius;
    float q = 0;
    if (!segmentSphereTest(ray, GetCenter(), r, &q)) {
        return 0;
    }
    // Falls with the square of the distance: a ray passing at half of r keeps three quarters of
    // the full value.
    return (1.0f - q / (r * r)) * kOpaque;
}

float CCloudPart::GetRayOcclusion(const CTerminatedRay& ray) {
    return sphereOcclusion(ray);
}

float CCloudPart::GetAlpha() {
    if (m_fadeIn <= kFadeInDone) {
        float a = static_cast<float>(m_fadeIn) * m_alpha * 0.1f;
        ++m_fadeIn;
        return a;
    }
    return m_alpha;
}

// Adds to the colours in place, so it must run after `ComputeColors`, which overwrites them. The
// falloff is quadratic: at half the reach, 1 - 0.25 = 0.75 of the colour is added.
void CCloudPart::ApplyPointLight(const float lightPos[3], float reach, float reachSq, const float colour[3]) {
    if (!(reachSq > 0)) {
        return;
    }
    float falloff = 1.0f - distSq3(lightPos, GetCenter()) / reachSq;
    if (!(falloff > 0)) {
        return;
    }
    for (auto& c : m_drawColours) {
        for (int i = 0; i < 3; ++i) {
            c[i] = std::min(1.0f, c[i] + colour[i] * falloff);
        }
    }
    // Otherwise `shadeCorners` could find its key unchanged and return early, and the added light
    // would stay and pile up from frame to frame.
    m_shading.generation = kNotShaded;  // the colours are no longer the shading's alone
}

// The flat layer's part.

CFixedCloudPart::CFixedCloudPart(const float position[3], const float offset[3], float radius, float base,
                                 float thickness, float angleDegrees, int atlasCell)
    : CCloudPart(position, offset, radius, angleDegrees, atlasCell, AngleMode::Fixed) {
    m_base = base;
    m_top = base + thickness;
    m_band = kBandShare * thickness;
    // The 0 for a flat layer without thickness is never used in a density, since no height then
    // lies between the slab and the end of its band.
    m_inverseBand = m_band != 0 ? 1.0f / m_band : 0.0f;
}

float CFixedCloudPart::GetDensityAt(const float point[3], float& light) {
    float z = point[2];
    if (!(z > m_base - m_band && z < m_top + m_band)) {
        return 0;
    }
    const float* c = GetCenter();
    float dx = c[0] - point[0];
    float dy = c[1] - point[1];
    // The reach is measured level, against the inner radius, so the part acts as an upright
    // cylinder here rather than a sphere.
    if (!(dx * dx + dy * dy < m_innerRadiusSq)) {
        return 0;
    }
    light = std::min(light, m_smoothedLight);
    if (z > m_top) {
        // With a thickness of 200 the band is 10; a point 4 above the top gets 6 x 0.1 x 0.3 =
        // 0.18.
        return (m_band - (z - m_top)) * m_inverseBand * kSlabDensity;
    }
    if (z < m_base) {
        return (m_band - (m_base - z)) * m_inverseBand * kSlabDensity;
    }
    return kSlabDensity;
}

// The base part.

CBaseCloudPart::CBaseCloudPart(const float position[3], const float offset[3], float radius, float angleDegrees,
                               int atlasCell, AngleMode mode)
    : CCloudPart(position, offset, radius, angleDegrees, atlasCell, mode) {
    m_bounds.makeEmpty();
    // Covers the part's own sphere only. A child reaching beyond it has to be included in the
    // bounds, or the queries that test them first will miss it.
    m_bounds.extendBySphere(m_centre, radius);
}

void CBaseCloudPart::ResetLighting() {
    // Lets `LightSquare` take the part again, as it skips lit ones; the cloud's lighting cursor is
    // separate and does not move here.
    m_lit = false;
    for (auto& child : m_children) {
        child->ResetLighting();
    }
}

bool CBaseCloudPart::TraceRay(const CTerminatedRay& ray, int excludeId, InstDistList& list) {
    bool any = CCloudPart::TraceRay(ray, excludeId, list);
    for (auto& child : m_children) {
        // The child's call stands first so that it runs even after a hit; the other way round, the
        // walk would stop adding to the list.
        any = child->TraceRay(ray, excludeId, list) || any;
    }
    return any;
}

bool CBaseCloudPart::CollectInRange(const float point[3], float range, InstanceList& out) {
    out.push_back(this);
    for (auto& child : m_children) {
        // Two spheres overlap when their centres are closer than the sum of the radii: range 50
        // and a child bound of 30 are compared as 80 squared, 6400.
        float reach = range + child->GetBoundRadius();
        if (distSq3(child->GetBoundCenter(), point) < reach * reach) {
            child->CollectInRange(point, range, out);
        }
    }
    return true;
}

bool CBaseCloudPart::CollectTouching(const CRay& cone, float limit, InstanceList& out) {
    out.push_back(this);
    for (auto& child : m_children) {
        float t = 0;
        float d = 0;
        if (coneSphereTest(cone, child->GetBoundCenter(), child->GetBoundRadius(), limit, &t, &d)) {
            child->CollectTouching(cone, limit, out);
        }
    }
    return true;
}

float CBaseCloudPart::GetDensityAt(const float point[3], float& light) {
    float d = 0;
    if (m_bounds.containsStrictly(point)) {
        d = childDensity(point, light, 0);
    }
    // Asked even outside the bounds' test, and with the same light value, so the result holds the
    // darker of the part and its children.
    float own = sphereDensity(point, light);
    d = combineDensity(own, d);
    // Anything above the opaque limit counts as fully dense.
    return d > kOpaque ? 1.0f : d;
}

float CBaseCloudPart::GetRayOcclusion(const CTerminatedRay& ray) {
    float total = 0;
    float distSq = 0;
    if (segmentSphereTest(ray, GetBoundCenter(), GetBoundRadius(), &distSq)) {
        total = childOcclusion(ray, 0);
    }
    float own = sphereOcclusion(ray);
    if (own > 0) {
        total = combineDensity(own, total);
    }
    return total;
}

void CBaseCloudPart::ApplyPointLight(const float lightPos[3], float reach, float reachSq, const float colour[3]) {
    CCloudPart::ApplyPointLight(lightPos, reach, reachSq, colour);
    for (auto& child : m_children) {
        child->ApplyPointLight(lightPos, reach, reachSq, colour);
    }
}

// Leaves out the part's own sphere, so this part neither lowers the light nor changes its own
// alpha; both come from the children alone.
float CFixedBaseCloudPart::GetDensityAt(const float point[3], float& light) {
    float d = childDensity(point, light, 0);
    return d >= kOpaque ? 1.0f : d;
}

}  // namespace CloudsMan
