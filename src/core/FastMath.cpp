/*
 * Builds the sine, cosine and degree tables as compile-time constants and defines the numeric
 * helpers that are not inline. The lookups in the header read g_SinTable, and PolarToXYZ goes
 * through them, while AngleSinCos::set and SinCos call the C++ library directly. Process-wide
 * state is small: an atomic object counter, an atomic pointer to the colour packing, and a plain
 * matrix that SetMatrix4x2Global writes and Matrix4x2MulGlobal reads without a lock. PackColor and
 * PackColors give the same result for a colour, by a scalar and an SSE2 route.
 */
#include "core/FastMath.h"

#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <utility>

#include <emmintrin.h>

namespace corelib {
namespace {

constexpr int kQuarter = 1024;
constexpr int kHalf = 2048;
constexpr double kPi = 3.14159265358979323846;
/// Beyond this many periods away, WrapAngle takes the remainder before stepping.
constexpr float kStepLimit = 16.0f;

// g++ evaluates std::sin and std::cos at compile time; clang (which builds only the fuzz targets) does not, so
// there the tables use a series in long double, which rounds to the same doubles for these arguments.
#if defined(__clang__)
constexpr long double seriesSin(long double x) {
    constexpr long double kTwoPi = 6.283185307179586476925286766559L;
    // Brings x into [-pi, pi] first, where the fixed 29 further terms are ample; a large x would
    // make the early terms huge and lose digits when they cancel.
    while (x > kTwoPi / 2) {
        x -= kTwoPi;
    }
    while (x < -kTwoPi / 2) {
        x += kTwoPi;
    }
    long double term = x, sum = x;
    for (int n = 1; n < 30; ++n) {
        // Turns one Taylor term into the next: n = 1 divides by 2 * 3 and gives -x^3/6, n = 2
        // divides by 4 * 5 and gives x^5/120.
        term *= -x * x / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}
constexpr double tableSin(double x) { return static_cast<double>(seriesSin(x)); }
// Cosine is the same series a quarter turn ahead: cos x = sin(x + pi/2).
constexpr double tableCos(double x) { return static_cast<double>(seriesSin(x + 1.570796326794896619231321691639751L)); }
constexpr float tableSinF(float x) { return static_cast<float>(seriesSin(x)); }
constexpr float tableCosF(float x) { return static_cast<float>(seriesSin(x + 1.570796326794896619231321691639751L)); }
#else
constexpr double tableSin(double x) { return std::sin(x); }
constexpr double tableCos(double x) { return std::cos(x); }
constexpr float tableSinF(float x) { return std::sin(x); }
constexpr float tableCosF(float x) { return std::cos(x); }
#endif

constexpr std::array<float, kSinTableSize> makeSinTable() {
    std::array<float, kSinTableSize> table{};
    for (int i = 0; i < kSinTableSize; ++i) {
        table[i] = static_cast<float>(tableSin(i * kPi / kHalf));
    }
    // Pins both ends to exact values, so FastSinIdx answers exactly 0 at step 0 and exactly 1 at
    // step 1024, whatever the rounding of pi does to the computed entries.
    table[0] = 0.0f;
    table[kQuarter] = 1.0f;
    return table;
}

constexpr SinCos4096 makeSinCos4096() {
    SinCos4096 t{};
    t.indexBits = 12;
    // 32 - 12 bits: a quarter turn, 0x40000000, shifted right by 20 is entry 1024.
    t.shift = 20;
    for (int i = 0; i < SinCos4096::kEntries; ++i) {
        t.sin[i] = tableSin(i * SinCos4096::kStep);
        t.cos[i] = tableCos(i * SinCos4096::kStep);
    }
    return t;
}

// Rounds to float before the sine is taken, so an entry's sine and cosine belong to the angle it
// stores, not to the exact degree.
constexpr float degreeAngle(size_t d) { return static_cast<float>(static_cast<double>(d) * kPi / 180.0); }

/// Each entry is made in place, so building the table counts no object.
template <size_t... D>
constexpr std::array<AngleSinCos, sizeof...(D)> makeDegreeTable(std::index_sequence<D...>) {
    return {{AngleSinCos(AngleSinCos::TableEntry{}, degreeAngle(D), tableSinF(degreeAngle(D)),
                         tableCosF(degreeAngle(D)))...}};
}

// Starts at 360 because the degree table's entries use the TableEntry constructor, which leaves
// the counter alone. Relaxed order is enough, as no other data is published through the number.
std::atomic<int> g_angleSinCosCount{360};

// Red is the lowest byte: (255, 128, 0, 255) gives 0xFF0080FF.
uint32_t deviceColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
           static_cast<uint32_t>(a) << 24;
}

std::atomic<ColorPacker> g_colorPacker{&deviceColor};

uint8_t channelByte(float v) {
    if (v > 1.0f) {
        return 255;
    }
    // Written as a negated comparison so that NaN, which fails every ordered comparison, also ends
    // here and never reaches the cast.
    if (!(v >= 0.0f)) {
        return 0;
    }
    // Truncates, does not round: 0.5 gives 127.5 and so 127.
    return static_cast<uint8_t>(v * 255.0f);
}

}  // namespace

constinit const std::array<float, kSinTableSize> g_SinTable = makeSinTable();
constinit const std::array<AngleSinCos, 360> g_DegreeTable = makeDegreeTable(std::make_index_sequence<360>{});
constinit const SinCos4096 SinCosTable4096 = makeSinCos4096();

AngleSinCos::AngleSinCos() { g_angleSinCosCount.fetch_add(1, std::memory_order_relaxed); }

// A copy is a new object and counts; the defaulted assignment reuses an existing one and does not.
AngleSinCos::AngleSinCos(const AngleSinCos& other)
    : angle(other.angle), sine(other.sine), cosine(other.cosine), wrap(other.wrap) {
    g_angleSinCosCount.fetch_add(1, std::memory_order_relaxed);
}

void AngleSinCos::set(float radians) {
    // The wrapped value is what gets stored: with the flag set, 7.0 becomes about 0.7168, and the
    // sine and cosine are taken of that.
    if (wrap == 1) {
        float period = kTwoPi;
        WrapAngle(&radians, &period);
    }
    angle = radians;
    sine = std::sin(radians);
    cosine = std::cos(radians);
}

int angleSinCosCount() { return g_angleSinCosCount.load(std::memory_order_relaxed); }

namespace detail {

float librarySin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float libraryCos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }

}  // namespace detail

// s must not point at the angle, because *a is read again for the cosine after *s is written.
void SinCos(const float* a, float* s, float* c) {
    *s = std::sin(*a);
    *c = std::cos(*a);
}

void WrapAngle(float* a, const float* period) {
    float p = *period;
    // The negated test also turns away a NaN period. An infinite period would turn a negative
    // angle into infinity at the first addition.
    if (!(p > 0.0f) || std::isinf(p)) {
        return;
    }
    // Handled before the remainder, because fmod of an infinity is NaN.
    if (std::isinf(*a)) {
        *a = 0.0f;
        return;
    }
    // Without this the loops could run without end: near 1e9 neighbouring floats are 64 apart, so
    // subtracting 6.28 changes nothing. fmod keeps the sign, so a negative remainder still needs
    // the addition below.
    if (std::fabs(*a) > kStepLimit * p) {
        *a = std::fmod(*a, p);
    }
    while (*a < 0.0f) {
        *a += p;
    }
    while (*a > p) {
        *a -= p;
    }
}

// All three inputs are read before the first write, so out may be the same array as in.
void PolarToXYZ(const float in[3], float out[3]) {
    float sc[2];
    FastSinCos(in[1], sc);
    float radius = in[0];
    float height = in[2];
    out[0] = radius * sc[1];
    out[1] = radius * sc[0];
    out[2] = height;
}

float InvSqrt(float x) {
    if (x == 0.0f) {
        return 0.0f;
    }
    return static_cast<float>(1.0 / std::sqrt(static_cast<double>(x)));
}

int FloatToInt(float x) {
    if (std::isnan(x)) {
        return 0;
    }
    // 2^31 is exact in float while INT_MAX is not, so the bounds are compared as powers of two.
    // Converting a value outside the int range would be undefined.
    if (x >= 2147483648.0f) {
        return INT_MAX;
    }
    if (x <= -2147483648.0f) {
        return INT_MIN;
    }
    return static_cast<int>(x);
}

void MulMatrix4(const Matrix4_<float>* m, const float in[16], float out[16]) {
    float result[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += (*m)(r, k) * in[4 * c + k];
            }
            // Element 4 c + r is column c, row r: c = 1, r = 2 fills result[6] from row 2 of m and
            // in[4..7].
            result[4 * c + r] = sum;
        }
    }
    for (int i = 0; i < 16; ++i) {
        out[i] = result[i];  // out may be the matrix or in
    }
}

namespace {

float g_global4x2[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

void SetMatrix4x2Global(const Matrix4_<float>& m) {
    for (int i = 0; i < 16; ++i) {
        g_global4x2[i] = m.m[i];
    }
}

void Matrix4x2MulGlobal(const float rows[8], float out[8]) {
    float result[8];
    for (int i = 0; i < 2; ++i) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // Elements 12 to 14 act as a translation scaled by the fourth float: the identity
                // with m[12] = 5 turns (1, 0, 0, 1) into (6, 0, 0, 1).
                sum += rows[4 * i + k] * g_global4x2[4 * k + c];
            }
            result[4 * i + c] = sum;
        }
    }
    for (int i = 0; i < 8; ++i) {
        out[i] = result[i];
    }
}

// Null is replaced here, so the pointer loaded by PackColor and PackColors can be called without a
// test.
void setColorPacker(ColorPacker packer) { g_colorPacker.store(packer ? packer : &deviceColor); }

uint32_t PackColor(float r, float g, float b, float a) {
    return g_colorPacker.load()(channelByte(r), channelByte(g), channelByte(b), channelByte(a));
}

namespace {

/// channelByte of four channels at once, as 32-bit lanes. max answers its second operand for NaN, so NaN
/// and values below 0 give 0 and those above 1 give 255; within [0, 1] the product and its truncation are
/// channelByte's own.
__m128i channelBytes(const float* rgba) {
    const __m128 clamped = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(rgba), _mm_setzero_ps()), _mm_set1_ps(1.0f));
    return _mm_cvttps_epi32(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)));
}

}  // namespace

void PackColors(const float* rgba, int count, uint32_t* out) {
    // One load serves the whole array, so a packer installed meanwhile takes effect from the next
    // call and never splits a batch.
    const ColorPacker packer = g_colorPacker.load();
    if (packer == &deviceColor) {
        for (int i = 0; i < count; ++i) {
            // Narrows 32-bit lanes to 16 and then to 8 bits. Both steps saturate, but the lanes
            // are already 0 to 255 and pass unchanged; the low four bytes are then r, g, b, a, the
            // layout of deviceColor.
            const __m128i words = _mm_packs_epi32(channelBytes(rgba + 4 * i), _mm_setzero_si128());
            out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        // _mm_store_si128 needs a 16-byte aligned target.
        alignas(16) int32_t b[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(b), channelBytes(rgba + 4 * i));
        out[i] = packer(static_cast<uint8_t>(b[0]), static_cast<uint8_t>(b[1]), static_cast<uint8_t>(b[2]),
                        static_cast<uint8_t>(b[3]));
    }
}

}  // namespace corelib
