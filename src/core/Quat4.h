#pragma once
/// Quaternion x, y, z, w (the vector part first, w the scalar part) and its conversions to and from the
/// rotation part of a 4 x 4 matrix. A plain value: the default constructor leaves it uninitialised.

#include <cmath>

#include "core/Matrix4.h"

namespace corelib {

template <class T>
struct Quat4_ {
    T x, y, z, w;

    Quat4_() = default;
    constexpr Quat4_(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}

    void set(T x_, T y_, T z_, T w_) {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }

    /// Writes the rotation into a complete matrix (translation 0). A quaternion of any length gives a pure
    /// rotation; the zero quaternion gives the identity.
    void get(Matrix4_<T>& out) const;

    /// The unit quaternion of the rotation part of m, by the trace method.
    void setFromMatrix(const Matrix4_<T>& m);
};

template <class T>
void Quat4_<T>::get(Matrix4_<T>& out) const {
    const T n = x * x + y * y + z * z + w * w;
    const T s = n > T(0) ? T(2) / n : T(0);
    const T xs = x * s, ys = y * s, zs = z * s;
    out.setIdentity();
    out(0, 0) = T(1) - (y * ys + z * zs);
    out(1, 1) = T(1) - (x * xs + z * zs);
    out(2, 2) = T(1) - (x * xs + y * ys);
    out(0, 1) = x * ys - w * zs;
    out(1, 0) = x * ys + w * zs;
    out(0, 2) = x * zs + w * ys;
    out(2, 0) = x * zs - w * ys;
    out(1, 2) = y * zs - w * xs;
    out(2, 1) = y * zs + w * xs;
}

template <class T>
void Quat4_<T>::setFromMatrix(const Matrix4_<T>& m) {
    const T d0 = m(0, 0), d1 = m(1, 1), d2 = m(2, 2);
    const T trace = d0 + d1 + d2;
    if (trace >= T(0)) {
        const T root = std::sqrt(trace + T(1));
        const T k = T(0.5) / root;
        set((m(2, 1) - m(1, 2)) * k, (m(0, 2) - m(2, 0)) * k, (m(1, 0) - m(0, 1)) * k, root / T(2));
    } else if (d0 >= d1 && d0 >= d2) {
        const T root = std::sqrt(d0 - (d2 + d1) + T(1));
        const T k = T(0.5) / root;
        set(root / T(2), (m(0, 1) + m(1, 0)) * k, (m(0, 2) + m(2, 0)) * k, (m(2, 1) - m(1, 2)) * k);
    } else if (d1 >= d2) {
        const T root = std::sqrt(d1 - (d2 + d0) + T(1));
        const T k = T(0.5) / root;
        set((m(0, 1) + m(1, 0)) * k, root / T(2), (m(1, 2) + m(2, 1)) * k, (m(0, 2) - m(2, 0)) * k);
    } else {
        const T root = std::sqrt(d2 - (d0 + d1) + T(1));
        const T k = T(0.5) / root;
        set((m(0, 2) + m(2, 0)) * k, (m(1, 2) + m(2, 1)) * k, root / T(2), (m(1, 0) - m(0, 1)) * k);
    }
}

}  // namespace corelib
