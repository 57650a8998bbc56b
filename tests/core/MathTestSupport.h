#pragma once
/// Closed forms the math tests compare against, written independently of the code under test: rotations by
/// Rodrigues' formula and plain row-by-row matrix products in double precision.

#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "core/Matrix4.h"

namespace mathtest {

constexpr double kPi = 3.14159265358979323846;

using Mat = std::array<std::array<double, 4>, 4>;  // [row][column]
using Vec = std::array<double, 3>;

inline Mat identity() {
    Mat m{};
    for (int i = 0; i < 4; ++i) {
        m[i][i] = 1.0;
    }
    return m;
}

inline Mat product(const Mat& a, const Mat& b) {
    Mat p{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            for (int k = 0; k < 4; ++k) {
                p[r][c] += a[r][k] * b[k][c];
            }
        }
    }
    return p;
}

/// Rodrigues' formula: v cos t + (k x v) sin t + k (k . v)(1 - cos t), k the unit axis.
inline Vec rodrigues(Vec axis, double radians, Vec v) {
    const double n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (double& e : axis) {
        e /= n;
    }
    const double c = std::cos(radians), s = std::sin(radians);
    const double kv = axis[0] * v[0] + axis[1] * v[1] + axis[2] * v[2];
    const Vec kxv = {axis[1] * v[2] - axis[2] * v[1], axis[2] * v[0] - axis[0] * v[2],
                     axis[0] * v[1] - axis[1] * v[0]};
    Vec out;
    for (int i = 0; i < 3; ++i) {
        out[i] = v[i] * c + kxv[i] * s + axis[i] * kv * (1.0 - c);
    }
    return out;
}

/// The rotation matrix whose columns are Rodrigues' images of the unit axes.
inline Mat rotation(Vec axis, double radians) {
    Mat m = identity();
    for (int c = 0; c < 3; ++c) {
        Vec e{};
        e[c] = 1.0;
        const Vec image = rodrigues(axis, radians, e);
        for (int r = 0; r < 3; ++r) {
            m[r][c] = image[r];
        }
    }
    return m;
}

template <class T>
Mat toMat(const corelib::Matrix4_<T>& m) {
    Mat out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out[r][c] = static_cast<double>(m.m[4 * c + r]);
        }
    }
    return out;
}

template <class T>
corelib::Matrix4_<T> fromMat(const Mat& m) {
    corelib::Matrix4_<T> out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.m[4 * c + r] = static_cast<T>(m[r][c]);
        }
    }
    return out;
}

inline ::testing::AssertionResult near(const Mat& actual, const Mat& expected, double tolerance) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (!(std::fabs(actual[r][c] - expected[r][c]) <= tolerance)) {
                return ::testing::AssertionFailure() << "element (" << r << ", " << c << ") is " << actual[r][c]
                                                     << ", expected " << expected[r][c];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace mathtest
