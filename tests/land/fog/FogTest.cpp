// Height fog: the density profile, optical depth against numerical integration, the opacity tables
// against the exact curve, colours, and what the shaders are given.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "context/Context.h"
#include "land/fog/Fog.h"
#include "render/Camera.h"
#include "sky/SkyHooks.h"

namespace {

using corelib::Vector3;
using land::Fog;

constexpr float kHighSun = 0.8f;  // no morning haze
constexpr float kMorningSun = 0.15f;

/// Midpoint rule over the segment of the fog's density at each height; the integrals count nothing
/// below h0 or above h2 (the ground density below h0 is what a point query reports, not what a ray gains).
double integrate(const Fog& fog, const Vector3<float>& a, const Vector3<float>& b) {
    constexpr int kSteps = 200000;
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, dz = double(b.z) - a.z;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    double sum = 0.0;
    for (int k = 0; k < kSteps; ++k) {
        const double t = (k + 0.5) / kSteps;
        const double z = a.z + dz * t;
        const Fog::Piece lowest = fog.GetPiece(0), highest = fog.GetPiece(1);
        if (z >= lowest.lo && z <= highest.hi) {
            sum += fog.Density(float(z));
        }
    }
    return sum * length / kSteps;
}

TEST(Fog, DensityHoldsAtTheGroundAndFallsToZeroAtTheTop) {
    Fog fog;
    struct Case {
        float sunZ, time, height;
        double density;
    } cases[] = {
        {kHighSun, 10.0f, -500.0f, 1.0 / 20000},  // below h0: the ground density
        {kHighSun, 10.0f, 0.0f, 1.0 / 20000},     // no haze: ground density = clear air
        {kHighSun, 10.0f, 35.0f, 1.0 / 20000},
        {kHighSun, 10.0f, 5017.5f, 0.5 / 20000},  // half way from 35 to 10000
        {kHighSun, 10.0f, 10000.0f, 0.0},
        {kHighSun, 10.0f, 30000.0f, 0.0},
        {kMorningSun, 8.0f, -10.0f, 1.0 / 150},   // morning haze at its strongest
        {kMorningSun, 8.0f, -400.0f, 1.0 / 150},
        {kMorningSun, 8.0f, 12.5f, (1.0 / 150 + 1.0 / 20000) / 2},
        {kMorningSun, 13.0f, -10.0f, 1.0 / 20000},  // afternoon: no haze
        {0.275f, 8.0f, -10.0f, (1.0 / 150 - 1.0 / 20000) * 0.5 + 1.0 / 20000},  // half the haze
    };
    for (const Case& c : cases) {
        fog.Recompute(c.sunZ, c.time);
        EXPECT_NEAR(fog.Density(c.height), c.density, 1e-7 + c.density * 1e-5)
            << "sun " << c.sunZ << " at " << c.time << " h, height " << c.height;
    }
}

TEST(Fog, OpticalDepthAgreesWithNumericalIntegration) {
    Fog fog;
    fog.SetFogParam(300.0f, 15000.0f, 20.0f, 400.0f, 6000.0f);
    fog.Recompute(0.1f, 7.0f);  // hazy
    std::mt19937 random(5);
    std::uniform_real_distribution<float> across(-30000.0f, 30000.0f);
    std::uniform_real_distribution<float> height(-200.0f, 9000.0f);
    const Vector3<float> fixedEnds[][2] = {
        {{0, 0, 0}, {0, 0, 20000}},       // straight up through every piece and past the top
        {{0, 0, 8000}, {5000, 0, -100}},  // down from the clear air into the ground density
        {{0, 0, 100}, {0, 3000, 300}},    // inside one piece
        {{0, 0, 400}, {100, 0, 400.04f}}, // nearly level: density at the start
    };
    for (const auto& ends : fixedEnds) {
        const double expected = integrate(fog, ends[0], ends[1]);
        EXPECT_NEAR(fog.OpticalDepth(ends[0], ends[1]), expected, 1e-4 * expected + 1e-6);
    }
    for (int k = 0; k < 60; ++k) {
        const Vector3<float> a{across(random), across(random), height(random)};
        const Vector3<float> b{across(random), across(random), height(random)};
        const double expected = integrate(fog, a, b);
        ASSERT_NEAR(fog.OpticalDepth(a, b), expected, 1e-4 * expected + 1e-6) << k;
    }
}

TEST(Fog, ClearAirAboveTheTopAddsNothing) {
    Fog fog;
    fog.Recompute(kHighSun, 10.0f);
    const double toTop = fog.OpticalDepth({0, 0, 0}, {0, 0, 10000});
    EXPECT_GT(toTop, 0.0);
    EXPECT_DOUBLE_EQ(fog.OpticalDepth({0, 0, 0}, {0, 0, 20000}), toTop);
    EXPECT_DOUBLE_EQ(fog.OpticalDepth({0, 0, 20000}, {0, 0, 0}), toTop);
}

TEST(Fog, OpacityTablesFollowTheExactCurve) {
    for (double tau = 0.0; tau < 40.0; tau += 0.0137) {
        const double exact = 1.0 - std::exp(-std::sqrt(tau));
        ASSERT_NEAR(Fog::OpacityOfDepth(tau), exact, tau < 1.0 / 64 ? 1e-6 : 5e-3) << tau;
    }
    const double m = std::log(256.0) * std::log(256.0);
    EXPECT_EQ(Fog::OpacityOfDepth(m), 1.0f);
    EXPECT_EQ(Fog::OpacityOfDepth(1e9), 1.0f);
    EXPECT_EQ(Fog::OpacityOfDepth(0.0), 0.0f);
    // A level ray of 20000 at 35 in clear air: tau 1.
    Fog fog;
    fog.Recompute(kHighSun, 10.0f);
    EXPECT_NEAR(fog.FactorBetween({0, 0, 35}, {20000, 0, 35}), 1.0 - std::exp(-1.0), 2e-3);
}

TEST(Fog, ColourFollowsTheSunAndAlphaIsTheOpacityToThePoint) {
    Fog fog;
    EXPECT_NEAR(fog.colour()[0], 132.0f / 255, 1e-6f);  // until the first recomputation
    EXPECT_NEAR(fog.colour()[2], 216.0f / 255, 1e-6f);
    fog.Recompute(1.0f, 12.0f);
    EXPECT_NEAR(fog.colour()[1], 178.0f / 255, 1e-6f);
    fog.Recompute(-1.0f, 12.0f);
    EXPECT_NEAR(fog.colour()[2], 0.075f * 230.0f / 255, 1e-6f);

    fog.SetFogParam(150.0f, 20000.0f, -10.0f, 35.0f, 10000.0f);
    fog.Recompute(kHighSun, 10.0f);
    const Vector3<float> saved = corelib::Cam.posFloat;
    corelib::Cam.posFloat = {0, 0, 10};
    const uint32_t near = fog.GetFogRGBA({20000, 0, 10});  // tau 1
    const uint32_t far = fog.GetFogRGBA({1.0e7f, 0, 10});  // tau 500: opaque
    corelib::Cam.posFloat = saved;
    EXPECT_NEAR(double(near >> 24), (1.0 - std::exp(-1.0)) * 255.0, 1.0);
    EXPECT_EQ(far >> 24, 255u);
    EXPECT_EQ(near & 0xFFFFFF, far & 0xFFFFFF);
    // Without a device the colour is packed as the context packs it: red, green, blue from bit 16 down.
    ASSERT_EQ(corelib::context, nullptr);
    EXPECT_NEAR(double(near >> 16 & 0xFF), 157.0, 1.0);
    EXPECT_NEAR(double(near >> 8 & 0xFF), 178.0, 1.0);
    EXPECT_NEAR(double(near & 0xFF), 230.0, 1.0);
}

TEST(Fog, ShadersIntegrateTheSameDensityFromTheirTwoVectors) {
    land::Fog installed;
    installed.SetFogParam(500.0f, 12000.0f, 0.0f, 200.0f, 4000.0f);
    installed.Recompute(0.2f, 9.0f);
    land::setInstalledFog(&installed);
    land::InstallFogSkyHook();
    float bounds[4], ab[4];
    corelib::g_skyHooks.fog(bounds, ab);
    land::RemoveFogSkyHook();
    land::setInstalledFog(nullptr);
    EXPECT_EQ(bounds[0], 0.0f);
    EXPECT_EQ(bounds[1], 200.0f);
    EXPECT_EQ(bounds[2], 200.0f);
    EXPECT_EQ(bounds[3], 4000.0f);
    // A vertical ray from 50 to 3000, integrated as a shader does: y (a y + b) over each clipped piece.
    const auto piece = [&](double lo, double hi, double a, double b) {
        const auto F = [&](double y) { return y * (a * y + b); };
        return F(std::clamp(3000.0, lo, hi)) - F(std::clamp(50.0, lo, hi));
    };
    const double shader = piece(bounds[0], bounds[1], ab[0], ab[1]) + piece(bounds[2], bounds[3], ab[2], ab[3]);
    EXPECT_NEAR(shader, integrate(installed, {0, 0, 50}, {0, 0, 3000}), 1e-6);
}

}  // namespace
