#pragma once
/// Small matrix helpers of the hierarchical meshes, in the row-vector convention: `Then(a, b)` is the
/// transform that applies a first and then b (a x b in row-vector notation).
#include "core/Matrix4.h"

#include <cmath>

namespace corelib::hier {

inline Matrix4_<float> Then(const Matrix4_<float>& first, const Matrix4_<float>& second) {
    Matrix4_<float> out;
    out.mulOrthonormalized(second, first);
    return out;
}

/// The same product for matrices that may not be affine.
inline Matrix4_<float> ThenGeneral(const Matrix4_<float>& first, const Matrix4_<float>& second) {
    Matrix4_<float> out;
    out.mul(second, first);
    return out;
}

inline Matrix4_<float> RigidInverse(const Matrix4_<float>& m) {
    Matrix4_<float> out;
    out.invertOrthonormalized(m);
    return out;
}

inline Matrix4_<float> Identity() {
    Matrix4_<float> out;
    out.setIdentity();
    return out;
}

inline float TranslationLength(const Matrix4_<float>& m) {
    return std::sqrt(m.m[12] * m.m[12] + m.m[13] * m.m[13] + m.m[14] * m.m[14]);
}

}  // namespace corelib::hier
