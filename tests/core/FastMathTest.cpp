/*
 * Checks fast replacements for trigonometry, roots, angle wrapping, matrix products and colour
 * packing against the standard library or results worked out by hand. Exact comparison is used
 * where a function must give one definite value, and a tolerance where it is a table
 * approximation. The sine functions share a division of the full turn into 4096 steps, 1024 to a
 * quarter. The matrix and the colour packer are global settings, so tests that change them put a
 * default back before they end.
 */
#include "core/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <climits>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(FastMathTables, HoldTheirClosedForms) {
    for (int i = 0; i < corelib::kSinTableSize; ++i) {
        // Entry i is the sine of i steps of a 4096-step turn, computed in double and then rounded
        // to float; entry 1024 is a quarter turn, hence exactly 1.
        ASSERT_EQ(corelib::g_SinTable[i], static_cast<float>(std::sin(i * kPi / 2048))) << i;
    }
    EXPECT_EQ(corelib::g_SinTable[0], 0.0f);
    EXPECT_EQ(corelib::g_SinTable[1024], 1.0f);
    // 2 pi / 4096 cut (not rounded) to single precision.
    float cut = static_cast<float>(2 * kPi / 4096);
    // Conversion rounds to the nearest float, which may lie above the true value; moving one float
    // towards zero then gives the cut value.
    if (cut > 2 * kPi / 4096) {
        cut = std::nextafter(cut, 0.0f);
    }
    const double step = cut;
    EXPECT_EQ(step, 0.0015339807141572237);
    EXPECT_EQ(corelib::SinCosTable4096.indexBits, 12);
    // The 12 index bits cover 4096 entries, and 20 is what remains of 32 bits.
    EXPECT_EQ(corelib::SinCosTable4096.shift, 20);
    for (int i = 0; i < 4096; i += 7) {
        ASSERT_DOUBLE_EQ(corelib::SinCosTable4096.sin[i], std::sin(i * step)) << i;
        ASSERT_DOUBLE_EQ(corelib::SinCosTable4096.cos[i], std::cos(i * step)) << i;
    }
    for (int d : {0, 1, 45, 90, 179, 359}) {
        const corelib::AngleSinCos& e = corelib::g_DegreeTable[d];
        // The expected sine and cosine are taken from the angle after rounding to float, not from
        // the exact degree, or exact equality would fail.
        float radians = static_cast<float>(d * kPi / 180.0);
        EXPECT_EQ(e.angle, radians) << d;
        EXPECT_EQ(e.sine, std::sin(radians)) << d;
        EXPECT_EQ(e.cosine, std::cos(radians)) << d;
        EXPECT_EQ(e.wrap, 0);
    }
}

TEST(FastSinIdx, FoldsTheQuarterWave) {
    struct Case {
        short step;
        float expected;
    };
    for (Case c : {Case{0, 0.0f}, Case{1024, 1.0f}, Case{2048, 0.0f}, Case{3072, -1.0f}, Case{4096, 0.0f},
                   Case{-1024, -1.0f}, Case{512, static_cast<float>(std::sin(kPi / 4))},
                   Case{-512, -static_cast<float>(std::sin(kPi / 4))}}) {
        EXPECT_EQ(corelib::FastSinIdx(c.step), c.expected) << c.step;
    }
    // Every step against the library, within the table's own rounding.
    for (int s = -8192; s < 8192; ++s) {
        ASSERT_NEAR(corelib::FastSinIdx(static_cast<short>(s)), std::sin(s * 2 * kPi / 4096), 1e-7) << s;
    }
}

TEST(FastSin, AgreesWithTheLibraryAndFallsBackForHugeArguments) {
    EXPECT_NEAR(corelib::FastSin(static_cast<float>(kPi / 2)), 1.0f, 1e-6);
    // The product with 651.8986 steps per radian is about -0.065, which becomes step 0.
    EXPECT_EQ(corelib::FastSinCoarse(-0.0001f), 0.0f);  // the step truncates to 0
    // The corrected lookup is a second-order expansion within one step of 1.5e-3 radians.
    for (float x = -20.0f; x < 20.0f; x += 0.01f) {
        ASSERT_NEAR(corelib::FastSin(x), std::sin(static_cast<double>(x)), 2e-6) << x;
        float sc[2];
        corelib::FastSinCos(x, sc);
        // Without the correction the error may reach a whole step, about 0.00153, so the bound is
        // far wider than for FastSin.
        ASSERT_NEAR(sc[0], std::sin(static_cast<double>(x)), 1.6e-3) << x;
        ASSERT_NEAR(sc[1], std::cos(static_cast<double>(x)), 1.6e-3) << x;
    }
    // 1e6 still uses the table: its result is the table's, not the library's.
    int step = static_cast<int>(1e6f * 651.8986f);
    // Narrowing to short keeps the step modulo 65536, which is 16 whole turns, so the sine stays
    // the same.
    float s = corelib::FastSinIdx(static_cast<short>(step));
    // A quarter turn further on, the sine equals the cosine of the original step.
    float c = corelib::FastSinIdx(static_cast<short>(step + 1024));
    float d = 1e6f - static_cast<float>(step) * 0.0015339808f;
    // Repeats the second-order expansion with the same float operations, so the results can be
    // compared exactly.
    EXPECT_EQ(corelib::FastSin(1e6f), s + d * (c - d * s * 0.5f));
    EXPECT_EQ(corelib::FastSin(2e6f), static_cast<float>(std::sin(2e6)));
    EXPECT_EQ(corelib::FastSinCoarse(2e6f), static_cast<float>(std::sin(2e6)));
}

TEST(FastMath, SmallHelpers) {
    // Zero gives 0 rather than infinity.
    EXPECT_EQ(corelib::InvSqrt(0.0f), 0.0f);
    EXPECT_EQ(corelib::InvSqrt(4.0f), 0.5f);
    EXPECT_EQ(corelib::FloatSqrt(4.0f), 2.0f);
    // An approximation: 1.5 stands for 1.414, while the root of 4 comes out exact.
    EXPECT_EQ(corelib::FloatSqrt(2.0f), 1.5f);
    EXPECT_EQ(corelib::FloatToInt(-2.9f), -2);
    EXPECT_EQ(corelib::FloatToInt(2.9f), 2);
    EXPECT_EQ(corelib::FloatToInt(std::numeric_limits<float>::quiet_NaN()), 0);
    // Values outside the int range stop at its ends, and NaN gives 0.
    EXPECT_EQ(corelib::FloatToInt(1e20f), INT_MAX);
    EXPECT_EQ(corelib::FloatToInt(-1e20f), INT_MIN);
    // Radius 2, a quarter turn and height 5 give the point (0, 2, 5). Near a quarter turn a small
    // angle error shows in the cosine but hardly in the sine, hence the looser bound for x.
    float in[3] = {2.0f, static_cast<float>(kPi / 2), 5.0f};
    float out[3];
    corelib::PolarToXYZ(in, out);
    EXPECT_NEAR(out[0], 0.0f, 4e-3);
    EXPECT_NEAR(out[1], 2.0f, 1e-5);
    EXPECT_EQ(out[2], 5.0f);
    float a = 0.3f, s = 0, c = 0;
    corelib::SinCos(&a, &s, &c);
    EXPECT_EQ(s, std::sin(0.3f));
    EXPECT_EQ(c, std::cos(0.3f));
}

TEST(WrapAngle, EndsForEveryArgument) {
    const float twoPi = corelib::kTwoPi;
    struct Case {
        float angle;
        float period;
        float expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The result range includes the period itself, so a full turn stays as it is. 7 becomes about
    // 0.717, a period of zero or below leaves the angle alone, and infinities become 0.
    for (Case c : {Case{-1.0f, twoPi, twoPi - 1.0f}, Case{twoPi, twoPi, twoPi}, Case{7.0f, twoPi, 7.0f - twoPi},
                   Case{3.0f, 0.0f, 3.0f}, Case{3.0f, -1.0f, 3.0f}, Case{inf, twoPi, 0.0f}, Case{-inf, twoPi, 0.0f}}) {
        float a = c.angle;
        corelib::WrapAngle(&a, &c.period);
        EXPECT_EQ(a, c.expected) << c.angle << " by " << c.period;
    }
    // Taking one turn from 1e30 does not change the float at all, so repeated subtraction would
    // never end.
    for (float huge : {1e30f, -1e30f, 3e8f, -123456.7f}) {
        float a = huge;
        corelib::WrapAngle(&a, &twoPi);
        EXPECT_GE(a, 0.0f) << huge;
        EXPECT_LE(a, twoPi) << huge;
        // The inner remainder may be negative; adding a turn and reducing again brings it into
        // range. The work is done in double to keep the reference more exact than the result.
        EXPECT_NEAR(a, std::fmod(std::fmod(static_cast<double>(huge), twoPi) + twoPi, twoPi), 1e-3) << huge;
    }
    float nan = std::numeric_limits<float>::quiet_NaN();
    corelib::WrapAngle(&nan, &twoPi);
    EXPECT_TRUE(std::isnan(nan));
}

TEST(AngleSinCos, CountsObjectsAndWrapsWhenAsked) {
    int before = corelib::angleSinCosCount();
    // The entries of the degree table are objects of this type and count too.
    EXPECT_GE(before, 360);
    corelib::AngleSinCos angle;
    EXPECT_EQ(corelib::angleSinCosCount(), before + 1);
    EXPECT_EQ(angle.cosine, 1.0f);
    // Wrapping is off unless asked for and takes effect in set, so the flag has to come first.
    angle.wrap = 1;
    angle.set(-1.0f);
    EXPECT_EQ(angle.angle, corelib::kTwoPi - 1.0f);
    EXPECT_EQ(angle.sine, std::sin(corelib::kTwoPi - 1.0f));
    angle.set(1e30f);  // ends, inside one turn
    EXPECT_LE(angle.angle, corelib::kTwoPi);
}

TEST(MulMatrix4, MultipliesInStorageOrder) {
    corelib::Matrix4_<float> m;
    float in[16];
    for (int i = 0; i < 16; ++i) {
        m.m[i] = static_cast<float>(i + 1);
        // Small whole numbers from -2 to 2 keep every sum exact in float, so equality can be
        // demanded.
        in[i] = static_cast<float>((i * 7) % 5 - 2);
    }
    float out[16];
    corelib::MulMatrix4(&m, in, out);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float expected = 0;
            for (int k = 0; k < 4; ++k) {
                // Elements are stored column by column. For out[0] this is 1*-2 + 5*0 + 9*2 +
                // 13*-1 = 3.
                expected += m.m[4 * k + r] * in[4 * c + k];
            }
            ASSERT_EQ(out[4 * c + r], expected) << r << "," << c;
        }
    }
    // Overwrites the input, so it comes after the comparison that still needs it. The product must
    // not read elements it has already replaced.
    corelib::MulMatrix4(&m, in, in);  // in place
    EXPECT_EQ(std::vector<float>(in, in + 16), std::vector<float>(out, out + 16));
}

TEST(Matrix4x2MulGlobal, MultipliesTwoRowVectorsByTheGlobalMatrix) {
    corelib::Matrix4_<float> m;
    for (int i = 0; i < 16; ++i) {
        m.m[i] = static_cast<float>(i + 1);  // read as rows: 1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 16
    }
    corelib::SetMatrix4x2Global(m);
    float rows[8] = {1, 2, 0, -1, 0, 0, 3, 1};
    float out[8];
    corelib::Matrix4x2MulGlobal(rows, out);
    // (1, 2, 0, -1): row 0 + 2 row 1 - row 3; (0, 0, 3, 1): 3 row 2 + row 3.
    EXPECT_EQ(std::vector<float>(out, out + 8), (std::vector<float>{-2, 0, 2, 4, 40, 44, 48, 52}));
    corelib::Matrix4x2MulGlobal(rows, rows);  // in place
    EXPECT_EQ(std::vector<float>(rows, rows + 8), std::vector<float>(out, out + 8));
    corelib::Matrix4_<float> identity;
    identity.setIdentity();
    // The matrix is global state; the identity keeps this test's values from reaching later users.
    corelib::SetMatrix4x2Global(identity);
}

TEST(PackColor, ClampsScalesAndPacksInTheContextsOrder) {
    // Red takes the lowest byte and alpha the highest. Scaling truncates: 0.5 * 255 = 127.5 gives
    // 127, or 0x7F.
    EXPECT_EQ(corelib::PackColor(1.5f, -0.2f, 0.5f, 1.0f), 0xFF7F00FFu);  // r 255, g 0, b 127, a 255
    EXPECT_EQ(corelib::PackColor(1, 1, 1, 1), 0xFFFFFFFFu);
    // Static, so that the lambda can write to it without a capture and still convert to a plain
    // function pointer.
    static uint8_t seen[4];
    corelib::setColorPacker([](uint8_t r, uint8_t g, uint8_t b, uint8_t a) -> uint32_t {
        seen[0] = r, seen[1] = g, seen[2] = b, seen[3] = a;
        return 77;
    });
    // Alpha is NaN and must arrive as 0. The packer's own result, 77, comes back unchanged.
    EXPECT_EQ(corelib::PackColor(1.5f, -0.2f, 0.5f, std::numeric_limits<float>::quiet_NaN()), 77u);
    EXPECT_EQ(seen[0], 255);
    EXPECT_EQ(seen[1], 0);
    EXPECT_EQ(seen[2], 127);
    EXPECT_EQ(seen[3], 0);
    // Null brings back the default packing, without which later tests would still call this
    // lambda.
    corelib::setColorPacker(nullptr);
}

TEST(PackColor, ManyAtOnceAgreeWithOneAtATimeForEveryPacking) {
    // The edges of the clamp and of the truncation, then a sweep of bit patterns over the whole float range.
    std::vector<float> values = {0.0f, -0.0f, 1.0f, std::nextafter(1.0f, 2.0f), std::nextafter(1.0f, 0.0f),
                                 1.0f / 255, std::nextafter(1.0f / 255, 0.0f), 0.5f, -1e-30f, 1e-45f,
                                 std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()};
    // The odd stride also varies the low bits. The last addition lands between the bound and the
    // top of the 32-bit range, so the counter does not wrap and the loop ends.
    for (uint32_t bits = 0; bits < 0xFFFFF000u; bits += 0x1003u) {
        float v;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
    }
    // Fills up to whole colours of four floats: 14 chosen values and 1047808 swept ones leave two
    // over, so two are added.
    while (values.size() % 4) {
        values.push_back(0.25f);
    }
    const int count = static_cast<int>(values.size() / 4);
    const auto expectAgreement = [&](const char* packing) {
        std::vector<uint32_t> many(static_cast<size_t>(count));
        corelib::PackColors(values.data(), count, many.data());
        for (int i = 0; i < count; ++i) {
            const float* c = &values[4 * static_cast<size_t>(i)];
            ASSERT_EQ(many[static_cast<size_t>(i)], corelib::PackColor(c[0], c[1], c[2], c[3]))
                << packing << ", colour " << i << ": " << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
        }
    };
    expectAgreement("the device's packing");
    corelib::setColorPacker([](uint8_t r, uint8_t g, uint8_t b, uint8_t a) -> uint32_t {
        // Swaps red and blue and alters alpha, so 255 becomes 0xA5. A bulk path that assumed the
        // default layout would give different results.
        return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a ^ 0x5A) << 24;
    });
    expectAgreement("a context's own packing");
    corelib::setColorPacker(nullptr);
}

}  // namespace
