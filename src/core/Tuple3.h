#pragma once
/// Three values of one type (float: colours and scales). A plain value: the default constructor leaves it
/// uninitialised.

namespace corelib {

template <class T>
struct Tuple3_ {
    T x, y, z;

    Tuple3_() = default;
    constexpr Tuple3_(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

    void set(T x_, T y_, T z_) {
        x = x_;
        y = y_;
        z = z_;
    }
};

}  // namespace corelib
