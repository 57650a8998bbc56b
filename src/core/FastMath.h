#pragma once
/// Table-driven trigonometry and small numeric helpers for per-frame hot paths.
///
/// Angles of the lookups are in steps of a 4096-step circle: x radians is step trunc(x * 651.8986). One
/// quarter-wave table of 1025 floats (`g_SinTable`, sin(i * pi / 2048)) serves sine and cosine by folding.
/// Arguments whose step is 2^30 or more in size fall back to the C library. Every table is built at compile
/// time, so it is complete before any code runs and needs no start-up step.
///
/// `SinCosTable4096` holds 4096 double sines and cosines of i * 0.0015339807141572237 (2 pi / 4096 cut to
/// single precision); a 32-bit turn fraction t indexes it with t >> 20.
/// `g_DegreeTable` holds the 360 whole degrees with their sines and cosines.

#include "core/FloatSqrt.h"
#include "core/Matrix4.h"

#include <array>
#include <cstdint>

namespace corelib {

constexpr int kSinTableSize = 1025;
/// Steps per radian: 4096 / (2 pi) in single precision.
constexpr float kStepsPerRadian = 651.8986f;
/// Radians per step: 2 pi / 4096 in single precision.
constexpr float kRadiansPerStep = 0.0015339808f;
/// Step indices at least this large in size fall back to the C library.
constexpr float kTableLimit = 1073741824.0f;
/// A full turn as the single-precision value the degree entries wrap with.
constexpr float kTwoPi = 6.2831855f;

/// sin(i * pi / 2048) for i = 0 to 1024, rounded to float.
extern const std::array<float, kSinTableSize> g_SinTable;

/// The 4096-entry double tables of sine and cosine, indexed by the top 12 bits of a 32-bit turn fraction.
struct SinCos4096 {
    static constexpr int kEntries = 4096;
    static constexpr double kStep = 0.0015339807141572237;
    int indexBits;  ///< 12
    int shift;      ///< 20: a turn fraction t is entry t >> shift
    double sin[kEntries];
    double cos[kEntries];
};
extern const SinCos4096 SinCosTable4096;

/// An angle with its sine and cosine.
struct AngleSinCos {
    float angle = 0;
    float sine = 0;
    float cosine = 1;
    int wrap = 0;  ///< 1: angles set are first brought into [0, 2 pi]

    /// A new angle 0; every one counts in `angleSinCosCount` (the degree table's 360 included).
    AngleSinCos();
    AngleSinCos(const AngleSinCos& other);
    AngleSinCos& operator=(const AngleSinCos&) = default;
    ~AngleSinCos() = default;

    /// Stores the angle (wrapped when the flag says so) and its single-precision sine and cosine.
    void set(float radians);

    struct TableEntry {};
    constexpr AngleSinCos(TableEntry, float radians, float s, float c) : angle(radians), sine(s), cosine(c) {}
};

/// Entry d: d degrees (d * pi / 180 rounded to float), its sine and cosine, flag 0.
extern const std::array<AngleSinCos, 360> g_DegreeTable;

/// How many `AngleSinCos` objects were ever made, the degree table's 360 included.
int angleSinCosCount();

/// Sine of step * 2 pi / 4096 from the table; any step wraps, negative ones too.
inline float FastSinIdx(short step) {
    constexpr int kQuarter = 1024, kHalf = 2048, kThreeQuarters = 3072, kFull = 4096;
    int i = step & (kFull - 1);
    if (i < kQuarter) {
        return g_SinTable[i];
    }
    if (i < kHalf) {
        return g_SinTable[kHalf - i];
    }
    if (i < kThreeQuarters) {
        return -g_SinTable[i - kHalf];
    }
    return -g_SinTable[kFull - i];
}

namespace detail {

/// The table step of x, or false when it is too large for the table (NaN included).
inline bool sineStep(float x, int* step) {
    float k = x * kStepsPerRadian;
    if (!(k < kTableLimit && k > -kTableLimit)) {
        return false;
    }
    *step = static_cast<int>(k);
    return true;
}

inline float tableSin(int step) { return FastSinIdx(static_cast<short>(step & 0xFFF)); }

/// The library's sine and cosine for arguments beyond the table.
float librarySin(float x);
float libraryCos(float x);

}  // namespace detail

/// Sine through the table with a second-order correction inside the step.
inline float FastSin(float x) {
    int i = 0;
    if (!detail::sineStep(x, &i)) {
        return detail::librarySin(x);
    }
    float s = detail::tableSin(i);
    float c = detail::tableSin(i + 1024);
    float d = x - static_cast<float>(i) * kRadiansPerStep;
    return s + d * (c - d * s * 0.5f);
}

/// Table sine without correction.
inline float FastSinCoarse(float x) {
    int i = 0;
    return detail::sineStep(x, &i) ? detail::tableSin(i) : detail::librarySin(x);
}

/// out[0] = sine, out[1] = cosine, both from the table without correction.
inline void FastSinCos(float x, float out[2]) {
    int i = 0;
    if (!detail::sineStep(x, &i)) {
        out[0] = detail::librarySin(x);
        out[1] = detail::libraryCos(x);
        return;
    }
    out[0] = detail::tableSin(i);
    out[1] = detail::tableSin(i + 1024);
}
/// *s = sinf(*a), *c = cosf(*a).
void SinCos(const float* a, float* s, float* c);

/// Brings *a into [0, period]: adds the period while *a < 0, then subtracts it while *a > period. Far
/// outside that range the remainder is taken first, so any finite angle ends quickly; an infinite angle
/// becomes 0, a NaN stays NaN, and a period that is not positive leaves *a as it is.
void WrapAngle(float* a, const float* period);

/// in = (radius, angle in radians, height) -> (radius cos, radius sin, height), as `FastSinCos`.
void PolarToXYZ(const float in[3], float out[3]);
/// 0 for 0, else 1 / sqrt(x) in double, rounded to float.
float InvSqrt(float x);
/// x truncated toward zero; NaN gives 0 and values beyond the int range the nearest end of it.
int FloatToInt(float x);
/// out = m x in, both in the storage order of `Matrix4_`: out(r, c) = sum over k of m(r, k) in(k, c).
void MulMatrix4(const Matrix4_<float>* m, const float in[16], float out[16]);
/// The matrix `Matrix4x2MulGlobal` multiplies by: the identity until set. Process-wide, render thread only.
void SetMatrix4x2Global(const Matrix4_<float>& m);
/// Two row vectors of four floats (rows[0..3], rows[4..7]) times the global matrix, read as rows:
/// out[4 i + c] = sum over k of rows[4 i + k] x m[4 k + c]. out may be rows.
void Matrix4x2MulGlobal(const float rows[8], float out[8]);

/// The render context's colour packing from four bytes.
using ColorPacker = uint32_t (*)(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
/// Installs the render context's packing; null restores the device default, r | g << 8 | b << 16 | a << 24.
void setColorPacker(ColorPacker packer);
/// Each channel: above 1 gives 255, below 0 (or NaN) 0, else trunc(channel * 255); packed by the context.
uint32_t PackColor(float r, float g, float b, float a);
/// out[i] = PackColor of the four floats at rgba + 4 i (r, g, b, a), for count colours: the packing is
/// looked up once for them all.
void PackColors(const float* rgba, int count, uint32_t* out);

}  // namespace corelib
