#pragma once
/// Rays and the geometric tests of the cloud tree: rays from an origin along a unit direction (with the spread
/// of a cone, 1 unless set), segments that also keep their end and length, and their tests against spheres,
/// axis planes and bounds boxes.
///
/// - `segmentSphereTest`: the point of the segment closest to the centre (clamped to the ends).
/// - `coneSphereTest`: a sphere against a cone widening by its spread along the ray.
/// - `raySphereTestSq` / `raySphereTest`: a sphere ahead of the origin against the ray's line.
/// - `rayBoxTest`: a box the ray starts in, or whose faces it crosses ahead of its origin.
///
/// The box test keeps its intersection point and flags in scratch of the calling thread's own.

#include "weather/clouds/CloudBounds.h"

namespace CloudsMan {

class CSimpleVOp {
public:
    virtual ~CSimpleVOp() = default;
};

class CRay : public CSimpleVOp {
public:
    float origin[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
    float spread = 1.0f;

    CRay() = default;
    CRay(const float o[3], const float d[3]);
    /// Origin and direction, spread tan(angle) (radians).
    void setCone(const float o[3], const float d[3], float angle);
    /// origin = from, direction = unit (to - from), or (1, 0, 0) when from = to; answers the length.
    virtual float set(const float from[3], const float to[3]);
};

class CTerminatedRay : public CRay {
public:
    float end[3] = {0, 0, 0};
    float length = 0;

    float set(const float from[3], const float to[3]) override;
};

/// The squared distance from c to the closest point of the segment; true when within r.
bool segmentSphereTest(const CTerminatedRay& ray, const float c[3], float r, float* distSq);
/// t = |(origin - c) . direction|; false past maxT; true when (0.7 (t spread + r))^2 > the squared distance
/// of c from the point at t.
bool coneSphereTest(const CRay& ray, const float c[3], float r, float maxT, float* t, float* distSq);
/// False when c is farther than maxDist or not ahead; true when q > the squared distance of c from the line.
bool raySphereTestSq(const CRay& ray, const float c[3], float q, float maxDist, float* t, float* distSq);
/// False when p is not ahead; true when r > the distance of p from the line.
bool raySphereTest(const CRay& ray, const float p[3], float r, float* t, float* dist);
/// The line's point on the plane axis = v into the shared intersection point; false for a direction nearly
/// parallel to the plane.
bool rayPlaneX(const CRay& ray, float v);
bool rayPlaneY(const CRay& ray, float v);
bool rayPlaneZ(const CRay& ray, float v);
bool rayBoxTest(const CBounds& box, const CRay& ray);

/// The shared unit direction from a to b (read back with `sharedDirection`).
void directionTo(const float a[3], const float b[3]);
const float* sharedDirection();
/// out = unit (b - a); (0, 0, 0) when a = b.
void normalizedDifference(const float a[3], const float b[3], float out[3]);
/// out = a - b.
void difference(const float a[3], const float b[3], float out[3]);
/// out = the upper-left 3 x 3 block of a column-major 4 x 4 matrix times v.
void rotateByMatrix3(const float m[16], const float v[3], float out[3]);
/// The 360-entry whole-degree sine at d mod 360 (negative d wrapped).
float tableSinDeg(int degrees);

inline float dot3(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace CloudsMan
