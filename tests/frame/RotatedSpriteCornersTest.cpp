#include "frame/RotatedSpriteCorners.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corelib {
namespace {

/// The tables hold 4096 steps a turn, 2 pi / 4096 cut to single precision; an angle falls to the step below
/// it (90 degrees is 2^30 - 0.25 of a 2^32 turn, so step 1023).
constexpr double kStep = 0.0015339807141572237;
constexpr double kTolerance = 1e-5;

double tableAngle(double degrees) {
    double turn = std::fmod(degrees * 11930464.708333334, 4294967296.0);
    if (turn < 0) {
        turn += 4294967296.0;
    }
    return double(uint32_t(turn) >> 20) * kStep;
}

TEST(RotatedSpriteCornersTest, CornersAgreeWithRotationFormula) {
    struct Case {
        float angle, sizeX, sizeY;
    };
    // 45-degree multiples and 90 lie on table steps.
    const Case cases[] = {{0, 2, 1}, {90, 2, 1}, {45, 3, 0}, {0, 1.5f, 1.5f}, {-90, 2, 0.5f}, {180, 1, 1}};
    const double signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    const double uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const Case& c : cases) {
        RotatedSpriteCorners s;
        RotatedSpriteCorners::Init(s, 10, 20, 5, c.angle, c.sizeX, 0.25f, 0.5f, 0.75f, 1.0f, c.sizeY);
        const double sy = c.sizeY <= 1e-6f ? c.sizeX : c.sizeY;
        const bool square = sy == c.sizeX;
        for (int k = 0; k < 4; ++k) {
            float p[3], uv[2];
            RotatedSpriteCorners::Next(s, p, uv);
            double ex, ey;
            if (square) {
                // Corners of a square at radius size, 45 degrees past the angle, 90 apart.
                const double a = tableAngle(c.angle + 45.0) + k * 1024 * kStep;
                ex = 10 + c.sizeX * std::cos(a);
                ey = 20 + c.sizeX * std::sin(a);
            } else {
                const double a = tableAngle(c.angle);
                const double ox = signs[k][0] * c.sizeX, oy = signs[k][1] * sy;
                ex = 10 + std::cos(a) * ox - std::sin(a) * oy;
                ey = 20 + std::sin(a) * ox + std::cos(a) * oy;
            }
            EXPECT_NEAR(p[0], ex, kTolerance) << c.angle << " corner " << k;
            EXPECT_NEAR(p[1], ey, kTolerance) << c.angle << " corner " << k;
            EXPECT_EQ(p[2], 5.0f);
            EXPECT_NEAR(uv[0], 0.25 + 0.5 * uvs[k][0], 1e-6);
            EXPECT_NEAR(uv[1], 0.5 + 0.5 * uvs[k][1], 1e-6);
        }
    }
}

TEST(RotatedSpriteCornersTest, AngleThatIsNotFiniteGivesTheUnturnedSprite) {
    RotatedSpriteCorners s;
    RotatedSpriteCorners::Init(s, 0, 0, 0, std::nanf(""), 2, 0, 0, 1, 1, 1);
    float p[3], uv[2];
    RotatedSpriteCorners::Next(s, p, uv);
    EXPECT_FLOAT_EQ(p[0], 2);
    EXPECT_FLOAT_EQ(p[1], 1);
}

}  // namespace
}  // namespace corelib
