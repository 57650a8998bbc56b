#pragma once
/// Small row-vector helpers of the mesh code: points and normals through 4x4 matrices (p' = p x M, the
/// translation in elements 12 to 14), dot and cross products of float triples.

#include "core/Matrix4.h"

#include <cmath>

namespace corelib::meshmath {

inline void transformPoint(const Matrix4_<float>& m, const float p[3], float out[3]) {
    const float x = p[0], y = p[1], z = p[2];
    out[0] = x * m.m[0] + y * m.m[4] + z * m.m[8] + m.m[12];
    out[1] = x * m.m[1] + y * m.m[5] + z * m.m[9] + m.m[13];
    out[2] = x * m.m[2] + y * m.m[6] + z * m.m[10] + m.m[14];
}

inline void transformNormal(const Matrix4_<float>& m, const float n[3], float out[3]) {
    const float x = n[0], y = n[1], z = n[2];
    out[0] = x * m.m[0] + y * m.m[4] + z * m.m[8];
    out[1] = x * m.m[1] + y * m.m[5] + z * m.m[9];
    out[2] = x * m.m[2] + y * m.m[6] + z * m.m[10];
}

inline float dot(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void cross(const float a[3], const float b[3], float out[3]) {
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

inline void sub(const float a[3], const float b[3], float out[3]) {
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

/// Scales v to unit length; false, v unchanged, when its length is not above 0.
inline bool normalise(float v[3]) {
    const float length = std::sqrt(dot(v, v));
    if (!(length > 0.0f)) {
        return false;
    }
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
    return true;
}

}  // namespace corelib::meshmath
