#pragma once
/// Two-component vector (T = double, float or int). A plain value: the default constructor leaves it
/// uninitialised.

#include <cmath>

namespace corelib {

template <class T>
struct Vector2 {
    T x, y;

    Vector2() = default;
    constexpr Vector2(T x_, T y_) : x(x_), y(y_) {}

    void set(T x_, T y_) {
        x = x_;
        y = y_;
    }

    /// Normalises with the length computed in single precision from the coordinates rounded to float; a
    /// vector whose single-precision length is not positive becomes zero.
    void normalizeAsFloat() {
        const float fx = static_cast<float>(x);
        const float fy = static_cast<float>(y);
        const float length = std::sqrt(fx * fx + fy * fy);
        if (!(length > 0.0f)) {
            x = y = T(0);
            return;
        }
        x = static_cast<T>(x / length);
        y = static_cast<T>(y / length);
    }
};

}  // namespace corelib
