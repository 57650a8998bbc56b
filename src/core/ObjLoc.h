#pragma once
/// Placement of an object in the world: a double-precision position, yaw, pitch and roll in degrees, and the
/// rotation matrix those angles give, rebuilt lazily.
///
/// The queries that use the rotation rebuild it first when the angles changed, so one location must not be
/// queried from two threads at once. Only the 3 x 3 rotation part of the matrix is meaningful.

#include <cstdint>

#include "core/Matrix4.h"
#include "core/Vector3.h"

namespace corelib {

struct ObjLoc {
    Vector3<double> pos;
    Vector3<float> ypr;
    mutable uint32_t rotationValid;
    mutable Matrix4_<float> rotation;

    void setPos(const Vector3<double>& p) { pos = p; }

    /// Stores the angles and marks the rotation out of date, unless it is up to date for these very angles.
    void setRotYPR(const float angles[3]) {
        if (rotationValid && angles[0] == ypr.x && angles[1] == ypr.y && angles[2] == ypr.z) {
            return;
        }
        ypr.set(angles[0], angles[1], angles[2]);
        rotationValid = 0;
    }

    /// out = R^T x (world - pos): object coordinates of a world point.
    void transformWorldToObj(const double world[3], float out[3]) const {
        const Matrix4_<float>& r = currentRotation();
        const float dx = static_cast<float>(world[0] - pos.x);
        const float dy = static_cast<float>(world[1] - pos.y);
        const float dz = static_cast<float>(world[2] - pos.z);
        out[0] = dx * r(0, 0) + dy * r(1, 0) + dz * r(2, 0);
        out[1] = dx * r(0, 1) + dy * r(1, 1) + dz * r(2, 1);
        out[2] = dx * r(0, 2) + dy * r(1, 2) + dz * r(2, 2);
    }

    /// The horizontal part of transformWorldToObj; out[2] is the position's height.
    void transformWorldToObj_2D(double x, double y, float out[3]) const {
        const Matrix4_<float>& r = currentRotation();
        const float dx = static_cast<float>(x - pos.x);
        const float dy = static_cast<float>(y - pos.y);
        out[0] = dx * r(0, 0) + dy * r(1, 0);
        out[1] = dx * r(0, 1) + dy * r(1, 1);
        out[2] = static_cast<float>(pos.z);
    }

    /// Turns an object-space horizontal vector into world space (rotation only, the stored rotation as is).
    void _transformObjToWorld_2D(float v[2]) const {
        const float x = v[0], y = v[1];
        v[0] = rotation(0, 0) * x + rotation(0, 1) * y;
        v[1] = rotation(1, 0) * x + rotation(1, 1) * y;
    }

    /// Moves the plane (a, b, c, d) from object to world space: a and b turned horizontally, d lowered by the
    /// turned normal's product with the position.
    void _transformObjToWorld_2D(double plane[4]) const {
        const double a = plane[0], b = plane[1];
        plane[0] = rotation(0, 0) * a + rotation(0, 1) * b;
        plane[1] = rotation(1, 0) * a + rotation(1, 1) * b;
        plane[3] -= plane[0] * pos.x + plane[1] * pos.y + plane[2] * pos.z;
    }

private:
    const Matrix4_<float>& currentRotation() const {
        if (!rotationValid) {
            rotationValid = 1;
            rotation.setRotation(&ypr.x);
        }
        return rotation;
    }
};

}  // namespace corelib
