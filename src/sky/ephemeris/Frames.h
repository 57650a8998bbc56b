#pragma once
/// The rotations of the ephemeris and the two fixed frame changes between the J2000 equator and the VSOP87
/// frame (ecliptic and equinox J2000). Matrices act on column vectors; Rz, Rx and Ry are the usual
/// right-handed rotations by an angle in radians.

#include "core/Matrix4.h"
#include "core/Vector3.h"

namespace ephemeris {

using Mat4 = corelib::Matrix4_<double>;
using Vec3 = corelib::Vector3<double>;

Mat4 rotationZ(double angle);
Mat4 rotationX(double angle);
Mat4 rotationY(double angle);
Mat4 translation(const Vec3& v);
Mat4 transposed(const Mat4& m);
Mat4 product(const Mat4& a, const Mat4& b);
/// m applied to the point p (rotation and translation).
Vec3 applyPoint(const Mat4& m, const Vec3& p);
/// m applied to the direction v (rotation only).
Vec3 applyDirection(const Mat4& m, const Vec3& v);

/// J2000 equatorial to VSOP87: Rz(0.0000275 degrees) x Rx(-23.4392803055555556 degrees), and its transpose.
const Mat4& j2000ToVsop87();
const Mat4& vsop87ToJ2000();

/// (cos lon cos lat, sin lon cos lat, sin lat).
Vec3 sphericalToRectangular(double longitude, double latitude);
/// (atan2(y, x), asin(z / |v|)) with |v| computed in single precision.
void rectangularToSpherical(const Vec3& v, double& longitude, double& latitude);

}  // namespace ephemeris
