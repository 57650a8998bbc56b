#pragma once
/// Four floats worked side by side, one particle in each lane, with the rounding of the same scalar code:
/// every operation is the IEEE operation of one float, and `min`, `max` and `clamp` answer what std::min,
/// std::max and std::clamp answer for the same arguments, NaN included. A comparison gives a mask of all ones
/// in the lanes where it holds.

#include <xmmintrin.h>

namespace corelib {

struct Lanes {
    __m128 v;

    static Lanes all(float f) { return {_mm_set1_ps(f)}; }
    static Lanes load(const float* at) { return {_mm_load_ps(at)}; }
    void store(float* at) const { _mm_store_ps(at, v); }
    float lane(int i) const {
        alignas(16) float out[4];
        _mm_store_ps(out, v);
        return out[i];
    }

    friend Lanes operator+(Lanes a, Lanes b) { return {_mm_add_ps(a.v, b.v)}; }
    friend Lanes operator-(Lanes a, Lanes b) { return {_mm_sub_ps(a.v, b.v)}; }
    friend Lanes operator*(Lanes a, Lanes b) { return {_mm_mul_ps(a.v, b.v)}; }
    friend Lanes operator/(Lanes a, Lanes b) { return {_mm_div_ps(a.v, b.v)}; }
    friend Lanes operator<(Lanes a, Lanes b) { return {_mm_cmplt_ps(a.v, b.v)}; }
    friend Lanes operator>(Lanes a, Lanes b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
    friend Lanes operator>=(Lanes a, Lanes b) { return {_mm_cmpge_ps(a.v, b.v)}; }
    friend Lanes operator&(Lanes a, Lanes b) { return {_mm_and_ps(a.v, b.v)}; }
    friend Lanes operator|(Lanes a, Lanes b) { return {_mm_or_ps(a.v, b.v)}; }

    /// Whether the mask holds in some lane.
    friend bool any(Lanes mask) { return _mm_movemask_ps(mask.v) != 0; }
    /// a where the mask holds, else b.
    friend Lanes select(Lanes mask, Lanes a, Lanes b) {
        return {_mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v))};
    }
    friend Lanes abs(Lanes a) { return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)}; }
    friend Lanes sqrt(Lanes a) { return {_mm_sqrt_ps(a.v)}; }
    /// std::min(a, b): b where b < a, else a.
    friend Lanes min(Lanes a, Lanes b) { return {_mm_min_ps(b.v, a.v)}; }
    /// std::max(a, b): b where a < b, else a.
    friend Lanes max(Lanes a, Lanes b) { return {_mm_max_ps(b.v, a.v)}; }
    /// std::clamp(a, lo, hi).
    friend Lanes clamp(Lanes a, Lanes lo, Lanes hi) { return {_mm_min_ps(hi.v, _mm_max_ps(lo.v, a.v))}; }
};

/// Rows of four floats become columns: after it, a holds the first float of each row, b the second, ...
inline void transpose(Lanes& a, Lanes& b, Lanes& c, Lanes& d) {
    _MM_TRANSPOSE4_PS(a.v, b.v, c.v, d.v);
}

}  // namespace corelib
