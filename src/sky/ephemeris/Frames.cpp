/*
 * Builds and applies the 4 x 4 double matrices with which the ephemeris changes frames. The axis
 * rotations are combined by product, whose right-hand factor acts first on a column vector. The
 * two fixed frame changes are made from them on the first call and then handed out by reference
 * for the rest of the run. Conversion between spherical and rectangular coordinates sits here too,
 * with angles in radians.
 */
#include "sky/ephemeris/Frames.h"

#include <cmath>

namespace ephemeris {

namespace {

constexpr double kEquinoxOffset = 4.799655442984406e-7;
constexpr double kObliquityJ2000 = -0.409092615629807;

Mat4 rotation(double m00, double m01, double m02, double m10, double m11, double m12, double m20, double m21,
              double m22) {
    Mat4 m;
    m.set(m00, m01, m02, 0, m10, m11, m12, 0, m20, m21, m22, 0, 0, 0, 0, 1);
    return m;
}

}  // namespace

Mat4 rotationZ(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return rotation(c, -s, 0, s, c, 0, 0, 0, 1);
}

Mat4 rotationX(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return rotation(1, 0, 0, 0, c, -s, 0, s, c);
}

Mat4 rotationY(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return rotation(c, 0, s, 0, 1, 0, -s, 0, c);
}

Mat4 translation(const Vec3& v) {
    Mat4 m;
    m.setIdentity();
    m.replaceTranslation(v);
    return m;
}

Mat4 transposed(const Mat4& m) {
    Mat4 t;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            t(r, c) = m(c, r);
        }
    }
    return t;
}

Mat4 product(const Mat4& a, const Mat4& b) {
    Mat4 m;
    m.mul(a, b);
    return m;
}

Vec3 applyPoint(const Mat4& m, const Vec3& p) {
    Vec3 out;
    m.transformPoint(p, out);
    return out;
}

Vec3 applyDirection(const Mat4& m, const Vec3& v) {
    Vec3 out;
    m.transform(v, out);
    return out;
}

const Mat4& j2000ToVsop87() {
    // The tilt acts first and the small equinox turn second; exchanging the factors would lead to
    // a different frame.
    static const Mat4 m = product(rotationZ(kEquinoxOffset), rotationX(kObliquityJ2000));
    return m;
}

const Mat4& vsop87ToJ2000() {
    // The transpose is the inverse because the matrix is a pure rotation; one that carried a
    // translation could not be undone this way.
    static const Mat4 m = transposed(j2000ToVsop87());
    return m;
}

Vec3 sphericalToRectangular(double lon, double lat) {
    return {std::cos(lon) * std::cos(lat), std::sin(lon) * std::cos(lat), std::sin(lat)};
}

void rectangularToSpherical(const Vec3& v, double& lon, double& lat) {
    const float fx = float(v.x), fy = float(v.y), fz = float(v.z);
    const double length = std::sqrt(fx * fx + fy * fy + fz * fz);
    lon = std::atan2(v.y, v.x);
    lat = std::asin(v.z / length);
}

}  // namespace ephemeris
