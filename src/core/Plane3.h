#pragma once
/// The plane a*x + b*y + c*z + d = 0 (T = float or double). A plain value: the default constructor leaves it
/// uninitialised.

namespace corelib {

template <class T>
struct Plane3_ {
    T a, b, c, d;

    void set(T a_, T b_, T c_, T d_) {
        a = a_;
        b = b_;
        c = c_;
        d = d_;
    }
};

}  // namespace corelib
