#pragma once
/// The single-precision frame in which a collision query about a placed object runs: a local origin made of
/// the integer parts (truncated toward zero) of the object's x and y, and of z when asked, so that positions
/// far from the world origin keep their precision. The managed mesh wrappers build every matrix and probe of
/// a query through it. A plain value.

#include "core/Matrix4.h"
#include "core/Vector3.h"

namespace corelib {

struct CollisionFrame {
    double ox = 0.0;
    double oy = 0.0;
    double oz = 0.0;

    /// The frame around an object at position; shiftZ also moves z (the quad and sphere queries).
    static CollisionFrame Around(const double position[3], bool shiftZ);

    /// The object's world matrix: translation position - origin (as floats), then yaw, pitch, roll (degrees).
    Matrix4_<float> Place(const double position[3], const float ypr[3]) const;
    /// A probe point relative to the origin, as floats.
    Vector3<float> Point(const double p[3]) const;
    /// The plane n . p + D = 0 relative to the origin: (n, D + n . origin) as floats.
    void Plane(const double n[3], double D, float out[4]) const;
};

}  // namespace corelib
