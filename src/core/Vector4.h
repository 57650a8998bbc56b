#pragma once
/// Four-component vector (T = float, used as a colour, or double). A plain value: the default constructor
/// leaves it uninitialised.

namespace corelib {

template <class T>
struct Vector4 {
    T x, y, z, w;

    Vector4() = default;
    constexpr Vector4(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}

    void set(T x_, T y_, T z_, T w_) {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
};

}  // namespace corelib
