/*
 * Aims rays and segments and tests them against spheres, axis planes and boxes for the cloud tree.
 * The sphere tests work purely on their arguments, while the plane and box tests and directionTo
 * write to one scratch per thread, so a later call on the same thread replaces what an earlier one
 * left there. Distances along a ray come from dot products with its direction, which therefore has
 * to be of unit length; set makes it so, while the constructor and setCone take it as given.
 */
#include "weather/clouds/CloudRay.h"

#include "weather/WeatherAngles.h"

#include <cmath>

namespace CloudsMan {

namespace {

constexpr float kParallel = 1e-5f;
constexpr float kConeShrink = 0.7f;

struct BoxScratch {
    float direction[3] = {0, 0, 0};
    float intersection[3] = {0, 0, 0};
    bool running = false;
    bool hit = false;
};

/// One for each thread: the rays of a square's parts are tested on the task pool at once.
BoxScratch& scratch() {
    static thread_local BoxScratch s;
    return s;
}

float length3(const float v[3]) {
    return std::sqrt(dot3(v, v));
}

/// Ahead of the origin: the unit vector to p agrees with the direction.
bool ahead(const CRay& ray, const float p[3]) {
    float e[3];
    difference(p, ray.origin, e);
    return dot3(e, ray.direction) > 0;
}

/// Squared distance of c from the ray's line, and the signed parameter of its foot.
float lineDistSq(const CRay& ray, const float c[3], float* t) {
    float e[3];
    difference(c, ray.origin, e);
    float s = dot3(e, ray.direction);
    *t = s;
    // Taking away the part of e along the direction leaves the perpendicular part. This needs a
    // unit direction: with (2, 0, 0) and c 3 ahead on the line, s would be 6 and the result 81
    // instead of 0.
    float q[3] = {e[0] - s * ray.direction[0], e[1] - s * ray.direction[1], e[2] - s * ray.direction[2]};
    return dot3(q, q);
}

bool planeAt(const CRay& ray, int axis, float v, BoxScratch& scratch) {
    float d = ray.direction[axis];
    if (std::fabs(d) < kParallel) {
        return false;
    }
    // Negative when the plane lies behind the origin; the point is still written and the call
    // still succeeds.
    float s = (v - ray.origin[axis]) / d;
    float* out = scratch.intersection;
    for (int i = 0; i < 3; ++i) {
        out[i] = ray.origin[i] + s * ray.direction[i];
    }
    // Set exactly, so that rounding cannot leave the point slightly off its plane.
    out[axis] = v;
    return true;
}

bool within(float v, float lo, float hi) {
    return v >= lo && v <= hi;
}

/// The face on plane axis = v holds the intersection on the two other axes.
bool faceHit(const CBounds& box, const CRay& ray, int axis, float v, BoxScratch& scratch) {
    if (!planeAt(ray, axis, v, scratch)) {
        return false;
    }
    const float* p = scratch.intersection;
    for (int i = 0; i < 3; ++i) {
        // The limits are inclusive, so a ray through an edge shared by two faces counts.
        if (i != axis && !within(p[i], box.min[i], box.max[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

CRay::CRay(const float o[3], const float d[3]) {
    for (int i = 0; i < 3; ++i) {
        origin[i] = o[i];
        direction[i] = d[i];
    }
}

void CRay::setCone(const float o[3], const float d[3], float angle) {
    for (int i = 0; i < 3; ++i) {
        origin[i] = o[i];
        direction[i] = d[i];
    }
    spread = std::tan(angle);
}

float CRay::set(const float from[3], const float to[3]) {
    float d[3];
    difference(to, from, d);
    float len = length3(d);
    for (int i = 0; i < 3; ++i) {
        origin[i] = from[i];
        direction[i] = len > 0 ? d[i] / len : (i == 0 ? 1.0f : 0.0f);
    }
    return len;
}

// Keeps the end as given for segmentSphereTest to clamp to. The inherited setCone changes neither
// end nor length, so a segment has to be aimed here.
float CTerminatedRay::set(const float from[3], const float to[3]) {
    for (int i = 0; i < 3; ++i) {
        end[i] = to[i];
    }
    length = CRay::set(from, to);
    return length;
}

bool segmentSphereTest(const CTerminatedRay& ray, const float c[3], float r, float* distSq) {
    float e[3];
    difference(c, ray.origin, e);
    float t = dot3(e, ray.direction);
    float p[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = t < 0 ? ray.origin[i] : (t > ray.length ? ray.end[i] : ray.origin[i] + t * ray.direction[i]);
    }
    float q[3];
    difference(c, p, q);
    *distSq = dot3(q, q);
    return *distSq <= r * r;
}

bool coneSphereTest(const CRay& ray, const float c[3], float r, float maxT, float* t, float* distSq) {
    float e[3];
    difference(ray.origin, c, e);
    // For a ray from 0 along x with spread 1 and r = 1, the centre (10, 2, 0) gives s = 10, distSq
    // = 4 and reach = 0.7 x 11 = 7.7, a hit. A centre behind at (-10, 0, 0) also gives s = 10, but
    // is measured from (10, 0, 0), 20 away, and misses.
    float s = std::fabs(dot3(e, ray.direction));
    *t = s;
    if (s > maxT) {
        return false;
    }
    float q[3] = {s * ray.direction[0] + e[0], s * ray.direction[1] + e[1], s * ray.direction[2] + e[2]};
    *distSq = dot3(q, q);
    float reach = kConeShrink * (s * ray.spread + r);
    return reach * reach > *distSq;
}

// Here q is a squared radius, compared without a root. t and distSq are written only once c has
// passed the range and ahead checks.
bool raySphereTestSq(const CRay& ray, const float c[3], float q, float maxDist, float* t, float* distSq) {
    float e[3];
    difference(c, ray.origin, e);
    if (length3(e) > maxDist || !(dot3(e, ray.direction) > 0)) {
        return false;
    }
    float s = 0;
    *distSq = lineDistSq(ray, c, &s);
    *t = std::fabs(s);
    return q > *distSq;
}

bool raySphereTest(const CRay& ray, const float p[3], float r, float* t, float* dist) {
    if (!ahead(ray, p)) {
        return false;
    }
    float s = 0;
    *dist = std::sqrt(lineDistSq(ray, p, &s));
    *t = std::fabs(s);
    return r > *dist;
}

bool rayPlaneX(const CRay& ray, float v) {
    return planeAt(ray, 0, v, scratch());
}
bool rayPlaneY(const CRay& ray, float v) {
    return planeAt(ray, 1, v, scratch());
}
bool rayPlaneZ(const CRay& ray, float v) {
    return planeAt(ray, 2, v, scratch());
}

bool rayBoxTest(const CBounds& box, const CRay& ray) {
    BoxScratch& s = scratch();
    s.running = true;
    s.hit = false;
    // A start inside counts at once and leaves the shared intersection point as an earlier call
    // left it.
    if (box.containsStrictly(ray.origin)) {
        s.hit = true;
        return true;
    }
    normalizedDifference(ray.origin, box.centre, s.direction);
    if (dot3(s.direction, ray.direction) <= 0) {
        s.hit = true;
        s.running = false;
        return false;
    }
    float t = 0;
    float dist = 0;
    // Spares the six face tests for a clear miss; box.radius has to reach the corners, or rays
    // through them would be lost here.
    if (!raySphereTest(ray, box.centre, box.radius, &t, &dist)) {
        return false;
    }
    const struct {
        int axis;
        bool upper;
    } faces[] = {{2, true}, {2, false}, {1, false}, {0, false}, {1, true}, {0, true}};
    // Stops at the first face crossed in the order of the list, so the shared point need not be
    // the nearest crossing.
    for (const auto& f : faces) {
        if (faceHit(box, ray, f.axis, f.upper ? box.max[f.axis] : box.min[f.axis], s)) {
            return true;
        }
    }
    s.running = false;
    return false;
}

// rayBoxTest overwrites this direction unless the ray starts strictly inside the box, so read it
// back before such a test on the same thread.
void directionTo(const float a[3], const float b[3]) {
    normalizedDifference(a, b, scratch().direction);
}

const float* sharedDirection() {
    return scratch().direction;
}

void normalizedDifference(const float a[3], const float b[3], float out[3]) {
    difference(b, a, out);
    float len = length3(out);
    for (int i = 0; i < 3; ++i) {
        out[i] = len > 0 ? out[i] / len : 0.0f;
    }
}

void difference(const float a[3], const float b[3], float out[3]) {
    for (int i = 0; i < 3; ++i) {
        out[i] = a[i] - b[i];
    }
}

void rotateByMatrix3(const float m[16], const float v[3], float out[3]) {
    // Gathered apart first, so that out may be the same array as v.
    float r[3];
    for (int i = 0; i < 3; ++i) {
        r[i] = m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2];
    }
    for (int i = 0; i < 3; ++i) {
        out[i] = r[i];
    }
}

float tableSinDeg(int degrees) {
    return WeatherBase::SinWholeDegrees(degrees);
}

}  // namespace CloudsMan
