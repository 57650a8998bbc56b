// The scattering sky drawn on the device from the stock tables: blue overhead and a bright horizon at
// noon, a red sunset, a dark night; the tables read whole or not at all; programs and the quad.
#include "SkyDeviceFixture.h"
#include "StockTables.h"

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/TextureManager.h"
#include "platform/gpu/Context.h"
#include "sky/SkyHooks.h"
#include "context/D3D11context.h"
#include "core/Error.h"
#include "render/Camera.h"
#include "sky/NewSky.h"
#include "sky/Sun.h"
#include "sky/SkySingleton.h"
#include "sky/Sun.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace corelib {
namespace {

using skytest::Pixel;
using skytest::SkyDeviceTest;

class ScatteringSkyTest : public SkyDeviceTest {
protected:
    void SetUp() override {
        SkyDeviceTest::SetUp();
        InstallSkyHooks();
        ReleaseSky(GetSky());  // one the device's creation made at the level of that moment
        m_sky = dynamic_cast<NewSky*>(GetOrCreateSky());
        ASSERT_NE(m_sky, nullptr);
        NewSky::restoreDeviceObjects(m_sky);
        ASSERT_TRUE(m_sky->deviceObjectsMade());
        m_sky->recompute();
    }
    void TearDown() override {
        ReleaseSky(GetSky());
        SkyDeviceTest::TearDown();
    }
    void sunAt(float x, float y, float z) {
        const float length = std::sqrt(x * x + y * y + z * z);
        Sun::toSun.set(x / length, y / length, z / length);
    }
    NewSky* m_sky = nullptr;
};

TEST_F(ScatteringSkyTest, NoonIsBlueOverheadWithABrightHorizon) {
    sunAt(0.0f, -0.5f, 0.87f);
    const float north[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    look(north, up);
    m_sky->render(I_Sky::RP_SKY);
    savePicture("noon");
    const Pixel top = mean(0, 0, kWidth, 4);          // 40 to 45 degrees up
    const Pixel horizon = mean(0, 22, kWidth, 24);    // just above the horizon
    EXPECT_GT(top.b, top.r + 20) << "blue overhead";
    EXPECT_GT(top.b, top.g);
    EXPECT_GT(horizon.r + horizon.g + horizon.b, top.r + top.g + top.b) << "brighter toward the horizon";
    EXPECT_EQ(top.a, 255) << "the sky covers what the frame left empty";
}

TEST_F(ScatteringSkyTest, SunsetIsRedTowardTheSun) {
    sunAt(-1.0f, 0.0f, 0.02f);
    const float west[3] = {-1, 0, 0}, up[3] = {0, 0, 1};
    look(west, up, 100.0, 60.0f);
    m_sky->render(I_Sky::RP_SKY);
    savePicture("sunset");
    const Pixel nearSun = mean(kWidth / 2 - 8, 20, kWidth / 2 + 8, 24);
    EXPECT_GT(nearSun.r, nearSun.b + 20) << "red toward the setting sun";
    sunAt(1.0f, 0.0f, 0.02f);
    clearTarget();
    m_sky->render(I_Sky::RP_SKY);
    const Pixel away = mean(kWidth / 2 - 8, 20, kWidth / 2 + 8, 24);
    EXPECT_LT(away.r - away.b, nearSun.r - nearSun.b) << "less red away from the sun";
}

TEST_F(ScatteringSkyTest, TheSkyBrightensSmoothlyDownToTheHorizon) {
    // From 300 m, 4 degrees across (about 0.06 degree a row): the horizon lies 0.56 degree under the middle
    // row. Just above it the table's two halves meet, where a direct look-up reads a white stripe.
    for (const float sunY : {0.0f, -1.0f}) {
        sunAt(-1.0f, sunY, 0.07f);  // a low sun in the west, then in the south-west
        const float north[3] = {0, 1, 0}, up[3] = {0, 0, 1};
        clearTarget();
        look(north, up, 300.0, 4.0f);
        m_sky->render(I_Sky::RP_SKY);
        savePicture("horizon");
        constexpr int kHorizonRow = kHeight / 2 + 8;
        int steepest = 0, steepestRow = 0;
        for (int y = 1; y < kHorizonRow - 1; ++y) {
            const Pixel a = mean(0, y - 1, kWidth, y), b = mean(0, y, kWidth, y + 1);
            const int step = std::abs((b.r + b.g + b.b) - (a.r + a.g + a.b));
            if (step > steepest) {
                steepest = step;
                steepestRow = y;
            }
        }
        EXPECT_LT(steepest, 24) << "a jump of brightness at row " << steepestRow << " (sun y " << sunY << ")";
    }
}

TEST_F(ScatteringSkyTest, NightIsDarkAndTwilightLies_between) {
    const float north[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    look(north, up);
    Sun::toMoon.set(0, 0, -1);  // no moon tonight
    auto brightness = [&](float sunHeight) {
        sunAt(0.0f, -1.0f, sunHeight);
        clearTarget();
        m_sky->render(I_Sky::RP_SKY);
        const Pixel p = mean(0, 0, kWidth, 24);
        return p.r + p.g + p.b;
    };
    const int night = brightness(-0.6f);
    const int twilight = brightness(-0.05f);
    savePicture("twilight");
    const int day = brightness(0.7f);
    EXPECT_LT(night, 15) << "a few steps of 255 at most";
    EXPECT_GT(twilight, night);
    EXPECT_GT(day, twilight);
}

TEST_F(ScatteringSkyTest, GeometryInTheFrameKeepsItsPixels) {
    // Without an HDR object the frame's depth reads zero: everything is sky. A depth texture of the
    // G-buffer is its seam; the sky pass masks by it (see the lighting test below).
    sunAt(0.0f, -0.5f, 0.87f);
    const float north[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    look(north, up);
    m_sky->render(I_Sky::RP_SKY);
    EXPECT_EQ(mean(0, 0, kWidth, kHeight / 2).a, 255);
}

TEST_F(ScatteringSkyTest, ARecomputeThatFailsKeepsTheOldTables) {
    sunAt(0.0f, -0.5f, 0.87f);
    const float north[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    look(north, up);
    m_sky->render(I_Sky::RP_SKY);
    const Pixel before = mean(0, 0, kWidth, 24);
    m_sky->setMieG(0.5f);
    dornel::test::LogCapture log(0);
    EXPECT_THROW(m_sky->recompute(), const char*);
    EXPECT_NE(std::string(lastFatalLine()).find("Can't open file"), std::string::npos) << lastFatalLine();
    m_sky->setMieG(0.8f);
    clearTarget();
    m_sky->render(I_Sky::RP_SKY);
    const Pixel after = mean(0, 0, kWidth, 24);
    EXPECT_NEAR(after.b, before.b, 1);
    EXPECT_NEAR(after.r, before.r, 1);
}

TEST_F(ScatteringSkyTest, ProgramsAreSharedByNameAndDefine) {
    EXPECT_EQ(m_sky->getProgram("NewSky_sun", false, nullptr), m_sky->program(NewSky::kSun));
    EXPECT_EQ(m_sky->getProgram("NewSky_sun", false, "-DUSE_QUERY"), m_sky->program(NewSky::kSunQuery));
    EXPECT_NE(m_sky->program(NewSky::kSun), m_sky->program(NewSky::kSunQuery));
    for (int i = 0; i < NewSky::kProgramCount; ++i) {
        halShaderProgram2* program = m_sky->program(NewSky::ProgramIndex(i));
        ASSERT_NE(program, nullptr) << i;
        EXPECT_TRUE(program->shaders[0] && program->shaders[0]->IsDrawable()) << program->name.c_str();
        EXPECT_TRUE(program->shaders[1] && program->shaders[1]->IsDrawable()) << program->name.c_str();
    }
}

TEST_F(ScatteringSkyTest, WireframeModeStillDrawsTheQuadSolid) {
    sunAt(0.0f, -0.5f, 0.87f);
    const float north[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    look(north, up);
    d3d11context.setRenderState(8, 2);
    m_sky->render(I_Sky::RP_SKY);
    EXPECT_EQ(d3d11context.getRenderState(8), 2u);
    d3d11context.setRenderState(8, 3);
    EXPECT_EQ(mean(kWidth / 2 - 4, 4, kWidth / 2 + 4, 8).a, 255) << "filled, not only its edges";
}

TEST_F(ScatteringSkyTest, ReleasingTwiceReleasesOnceAndLevelZeroDrawsNothing) {
    NewSky::releaseDeviceObjects(m_sky);
    EXPECT_FALSE(m_sky->deviceObjectsMade());
    NewSky::releaseDeviceObjects(m_sky);
    EXPECT_EQ(m_sky->getTransmittanceTexture(), nullptr);
    NewSky::restoreDeviceObjects(m_sky);
    m_sky->recompute();
    setSkyLevel(0);
    sunAt(0.0f, -0.5f, 0.87f);
    const float north[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    look(north, up);
    m_sky->render(I_Sky::RP_SKY);
    EXPECT_EQ(mean(0, 0, kWidth, kHeight).a, 0) << "nothing drawn at level 0";
    setSkyLevel(1);
    m_sky->render(I_Sky::RP_SKY);
    EXPECT_EQ(mean(0, 0, kWidth, kHeight / 2).a, 255) << "level 1 still draws";
}

TEST_F(ScatteringSkyTest, TheSkyDefinesNewSkyForShadersWhileItLives) {
    EXPECT_NE(std::string(d3d11context.getShaderMacros()[1].c_str()).find("-DNEW_SKY"), std::string::npos);
    ReleaseSky(GetSky());
    EXPECT_EQ(std::string(d3d11context.getShaderMacros()[1].c_str()).find("-DNEW_SKY"), std::string::npos);
}

}  // namespace
}  // namespace corelib

namespace corelib {
namespace {

I_Texture* g_targets[5] = {};

class ScatteringLightTest : public ScatteringSkyTest {
protected:
    void TearDown() override {
        for (I_Texture*& t : g_targets) {
            if (t) {
                TexMan->DeleteTexture(&t);
            }
        }
        if (m_hooksSaved) {
            g_skyHooks.hdrExists = m_hdrExists;
            g_skyHooks.gBufferTexture = m_gBuffer;
        }
        g_skyHooks.fog = m_fog;
        ScatteringSkyTest::TearDown();
    }
    /// A G-buffer of one grey surface (dark unless told) facing up at this view depth.
    void gBufferAt(float depth, uint8_t grey = 25) {
        gBufferAt(std::vector<float>(size_t(kWidth) * kHeight, depth), grey);
    }
    /// The same surface at a view depth for each pixel, row by row from the top (0: nothing drawn).
    void gBufferAt(const std::vector<float>& depths, uint8_t grey = 25) {
        for (I_Texture*& t : g_targets) {
            if (t) {
                TexMan->DeleteTexture(&t);
            }
        }
        const uint8_t albedo[4] = {grey, grey, grey, 255}, normal[4] = {128, 128, 255, 255}, misc[4] = {0, 0, 255, 255};
        const float zero = 0.0f;
        g_targets[0] = screenTexture(HALFMT_R8G8B8A8, albedo, 4, "albedo");
        g_targets[1] = screenTexture(HALFMT_R8G8B8A8, normal, 4, "normals");
        g_targets[2] = screenTexture(HALFMT_R8G8B8A8, misc, 4, "misc");
        g_targets[3] = screenTexture(HALFMT_R32F, &zero, 4, "depth");
        g_targets[3]->SetLevelData(0, depths.data(), kWidth, kHeight, 1, 0, HALFMT_UNKNOWN);
        g_targets[4] = screenTexture(HALFMT_R32F, &zero, 4, "flags");
        if (!m_hooksSaved) {
            m_hdrExists = g_skyHooks.hdrExists;
            m_gBuffer = g_skyHooks.gBufferTexture;
            m_hooksSaved = true;
        }
        g_skyHooks.hdrExists = [] { return true; };
        g_skyHooks.gBufferTexture = [](int index) { return index < 5 ? g_targets[index] : nullptr; };
    }
    /// Water (the material flag 1) at this view depth whose normals alternate from pixel to pixel between
    /// two waves' slopes, tilted toward the eye and away from it.
    void rippledWaterAt(float depth) {
        gBufferAt(depth);
        std::vector<uint8_t> normals(size_t(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool toward = (x + y) % 2 == 0;
                const uint8_t texel[4] = {128, uint8_t(toward ? 90 : 166), 245, 255};
                std::memcpy(&normals[(size_t(y) * kWidth + x) * 4], texel, 4);
            }
        }
        g_targets[1]->SetLevelData(0, normals.data(), kWidth, kHeight, 1, 0, HALFMT_UNKNOWN);
        const float water = 1.0f;
        TexMan->DeleteTexture(&g_targets[4]);
        g_targets[4] = screenTexture(HALFMT_R32F, &water, 4, "flags");
    }
    bool m_hooksSaved = false;
    bool (*m_hdrExists)() = nullptr;
    I_Texture* (*m_gBuffer)(int) = nullptr;
    void (*m_fog)(float[4], float[4]) = g_skyHooks.fog;
};

TEST_F(ScatteringLightTest, DistantGroundFadesIntoTheAir) {
    sunAt(0.0f, -0.5f, 0.87f);
    const float north[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    look(north, up);
    gBufferAt(50.0f);
    m_sky->render(I_Sky::RP_LIGHT);
    // A row just above the middle: the ray rises slowly, as toward a far hillside.
    const int row = kHeight / 2 - 2;
    const Pixel nearGround = at(kWidth / 2, row);
    gBufferAt(15000.0f);
    clearTarget();
    m_sky->render(I_Sky::RP_LIGHT);
    const Pixel farGround = at(kWidth / 2, row);
    savePicture("far-ground");
    EXPECT_EQ(nearGround.a, 255) << "a lit surface";
    EXPECT_GT(nearGround.r + nearGround.g + nearGround.b, 0);
    EXPECT_GT(farGround.b, nearGround.b + 20) << "the air between adds its blue";
    EXPECT_GT(farGround.b, farGround.r) << "blue air, not a reddened surface";
    clearTarget();
    m_sky->render(I_Sky::RP_SKY);
    const Pixel skyAbove = mean(0, 0, kWidth, 8);
    EXPECT_EQ(skyAbove.a, 0) << "the sky pass leaves the frame's surfaces alone";
}

TEST_F(ScatteringLightTest, GroundBeyondTheFarPlaneIsLitAndKeptFromTheSky) {
    // The planet's surface past the frame's far plane (the ground pass writes its true depth there) is lit
    // and faded into the air like any surface; the sky dome does not paint over it.
    sunAt(0.0f, -0.5f, 0.87f);
    const float north[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    look(north, up, 100.0, 90.0f, 12000.0f);
    gBufferAt(40000.0f);
    m_sky->render(I_Sky::RP_LIGHT);
    const Pixel lit = at(kWidth / 2, kHeight / 2 + 2);
    EXPECT_EQ(lit.a, 255) << "a surface, though past the far plane";
    EXPECT_GT(lit.r + lit.g + lit.b, 30);
    clearTarget();
    m_sky->render(I_Sky::RP_SKY);
    EXPECT_EQ(mean(0, 0, kWidth, kHeight).a, 0) << "no sky over the frame's surfaces";
}

/// What a surface takes from the sky by day is the sun through the air and the sky dome's light, both in
/// the pass's units where the sun lights a white ground facing it with 20 / pi. At sunset (the sun 4 degrees
/// high, as the sample's sunset has it) a white level ground near the eye gets the table's sun on it and the
/// dome of the inscatter table gathered by brute force; that dome holds a last order of scattering more
/// than the pass's irradiance, a few percent.
TEST_F(ScatteringLightTest, AtSunsetTheGroundTakesTheReddenedSunAndTheSkyDome) {
    constexpr double kPi = 3.14159265358979323846, kSunOnWhite = 20.0 / kPi;
    const skytest::StockTables tables;
    const double elevation = 4.0 * kPi / 180.0, muS = std::sin(elevation);
    sunAt(0.0f, -float(std::cos(elevation)), float(muS));
    const float north[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    look(north, up);
    gBufferAt(50.0f, 255);
    clearTarget();
    m_sky->render(I_Sky::RP_LIGHT);
    const Pixel lit = at(kWidth / 2, kHeight / 2 - 2);
    const double r = skytest::StockTables::kGround + 0.1;  // the eye and the ground near it, 100 m up
    double dome[3];
    tables.skyDome(r, muS, dome);
    const int got[3] = {lit.r, lit.g, lit.b};
    for (int c = 0; c < 3; ++c) {
        const double expected = 255.0 * kSunOnWhite * (tables.transmittance(r, muS, c) * muS + dome[c]);
        EXPECT_NEAR(got[c], expected, 0.1 * expected + 2.0) << "channel " << c;
    }
    EXPECT_GT(lit.r, lit.b + 10) << "the low sun reddens the ground";
}

/// Near the eye the water shows its waves; far off, where they are finer than a pixel, its normals turn level
/// and it reflects the sky evenly instead of in bright and dark speckles.
TEST_F(ScatteringLightTest, FarWaterReflectsEvenlyWhereItsWavesAreFinerThanAPixel) {
    sunAt(0.0f, -0.94f, 0.34f);  // 20 degrees high, behind the eye
    const float north[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    look(north, up);
    const int row = kHeight / 2 + 4;  // looking down a little
    // How far a pixel stands from the mean of its neighbours in the row: the sky's own gradient adds
    // next to nothing, the alternating waves a lot.
    auto speckle = [&](float depth) {
        rippledWaterAt(depth);
        clearTarget();
        m_sky->render(I_Sky::RP_LIGHT);
        const Pixel left = at(kWidth / 2 - 1, row), here = at(kWidth / 2, row), right = at(kWidth / 2 + 1, row);
        EXPECT_EQ(here.a, 255);
        return std::abs(2 * here.r - left.r - right.r) + std::abs(2 * here.g - left.g - right.g) +
               std::abs(2 * here.b - left.b - right.b);
    };
    EXPECT_GT(speckle(300.0f), 30) << "near, the waves show";
    EXPECT_LE(speckle(8000.0f), 3) << "far off, one even sheen";
}

/// The far ground the ground pass writes lies on the planet's sphere, where the light that the air adds
/// before it is the table's light from the eye less what it holds from that point on. Seen from 3000 m
/// under a low sun, the haze there must change smoothly from row to row: the look-up of a point on the
/// sphere itself is where the radius's square loses its height above the ground.
TEST_F(ScatteringLightTest, HazeOverTheGroundSphereFarOffIsSmooth) {
    constexpr double kEye = 3000.0, kGround = 6360000.0;  // metres
    constexpr double kTilt = 5.0 * 3.14159265358979 / 180.0;
    g_skyHooks.fog = [](float bounds[4], float coefficients[4]) {
        std::fill(bounds, bounds + 4, 0.0f);
        std::fill(coefficients, coefficients + 4, 0.0f);
    };
    sunAt(0.0f, -0.985f, 0.174f);  // 10 degrees high, behind the eye
    const float nose[3] = {0, float(std::cos(kTilt)), -float(std::sin(kTilt))};
    const float up[3] = {0, float(std::sin(kTilt)), float(std::cos(kTilt))};
    look(nose, up, kEye, 8.0f, 200000.0f);
    const Matrix4_<float> projection = Cam.GetProjection();
    // Each pixel's ray, and its view depth to the sphere below the eye (0 where it passes over it).
    std::vector<float> depths(size_t(kWidth) * kHeight, 0.0f);
    std::vector<double> depression(depths.size(), 0.0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double sx = ((x + 0.5) - kWidth / 2.0) / (kWidth / 2.0) / projection.m[0];
            const double sy = (kHeight / 2.0 - (y + 0.5)) / (kHeight / 2.0) / projection.m[5];
            double v[3] = {sx, nose[1] + sy * up[1], nose[2] + sy * up[2]};
            const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            for (double& c : v) {
                c /= length;
            }
            const double r = kGround + kEye, b = r * v[2];
            const double discriminant = b * b - (r * r - kGround * kGround);
            const size_t at = size_t(y) * kWidth + x;
            depression[at] = -std::asin(v[2]) * 180.0 / 3.14159265358979;
            if (discriminant > 0.0 && b < 0.0) {
                depths[at] = float((-b - std::sqrt(discriminant)) / length);  // along the view axis
            }
        }
    }
    gBufferAt(depths);
    clearTarget();
    m_sky->render(I_Sky::RP_LIGHT);
    savePicture("haze-on-the-sphere");
    const std::vector<Pixel> picture = pixels();
    int checked = 0;
    for (int y = 1; y + 1 < kHeight; ++y) {
        for (int x = 2; x + 2 < kWidth; ++x) {
            const size_t at = size_t(y) * kWidth + x;
            if (depression[at - kWidth] < 2.5) {
                continue;  // near the horizon the haze changes fast
            }
            const Pixel above = picture[at - kWidth], here = picture[at], below = picture[at + kWidth];
            ASSERT_EQ(here.a, 255) << x << ", " << y << ": the ground";
            ASSERT_LT(here.b, 250) << "unclipped";
            for (auto channel : {&Pixel::r, &Pixel::g, &Pixel::b}) {
                // The tables' linear filtering bends the haze a little at texel edges; noise jumps by 60 and more.
                EXPECT_LE(std::abs(2 * here.*channel - above.*channel - below.*channel), 12)
                    << x << ", " << y << " at " << depression[at] << " degrees down";
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, kWidth * kHeight / 2);
}

/// The height fog of the lighting pass against its closed form: the ground keeps exp(-tau) of its light, tau
/// the fog's density integrated along the ray. By night (the sun far below the horizon, the ground lit by the host's
/// ambient light alone) the air and the fog's colour add next to nothing, so the share of the ground's light
/// that a fog leaves is 1 minus its opacity.
TEST_F(ScatteringLightTest, TheGroundFadesIntoTheHeightFogByItsOpacity) {
    constexpr float kDepth = 4000.0f;
    constexpr double kHalf = 1000.0, kTop = 2000.0;  // the density holds up to kHalf, then falls to 0 at kTop
    static float s_bounds[4], s_coefficients[4];
    g_skyHooks.fog = [](float bounds[4], float coefficients[4]) {
        std::memcpy(bounds, s_bounds, sizeof s_bounds);
        std::memcpy(coefficients, s_coefficients, sizeof s_coefficients);
    };
    // Each piece as (half slope, intercept), so that y (a y + b) integrates it.
    auto useFog = [](double density) {
        const float bounds[4] = {-float(kHalf), float(kHalf), float(kHalf), float(kTop)};
        const double slope = -density / (kTop - kHalf);
        const float coefficients[4] = {0.0f, float(density), float(slope / 2), float(density - slope * kHalf)};
        std::memcpy(s_bounds, bounds, sizeof s_bounds);
        std::memcpy(s_coefficients, coefficients, sizeof s_coefficients);
    };
    auto densityAt = [](double y, double density) {
        return y < -kHalf || y > kTop ? 0.0 : y <= kHalf ? density : density * (kTop - y) / (kTop - kHalf);
    };
    const Tuple3_<float> ambientColour = Sun::ambientColor;
    const float ambientK = Sun::ambientK, diffuseK = Sun::diffuseK;
    Sun::ambientColor.set(1.0f, 1.0f, 1.0f);
    Sun::ambientK = 1.3f;
    Sun::diffuseK = 0.0f;
    sunAt(0.0f, -0.5f, -0.5f);
    const float north[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    gBufferAt(kDepth);
    struct Case {
        const char* what;
        double eye;  // camera height
        int row;
    };
    const Case cases[] = {
        {"a ray all in the even density", 100.0, kHeight / 2},
        {"a ray rising through the thinning piece", 1100.0, 6},
        {"a ray falling from the thinning piece into the even one", 1200.0, kHeight - 4},
    };
    for (const Case& c : cases) {
        look(north, up, c.eye);
        // The pixel's ray below the view axis by this angle (the projection's y scale gives the half field).
        const double slope = ((c.row + 0.5) - kHeight / 2.0) / (kHeight / 2.0) / Cam.GetProjection().m[5];
        const double distance = kDepth * std::sqrt(1.0 + slope * slope);
        const double rise = -kDepth * slope;
        const double density = 1.0 / 3000.0;
        double tau = 0.0;
        constexpr int kSteps = 20000;
        for (int k = 0; k < kSteps; ++k) {
            tau += densityAt(c.eye + rise * (k + 0.5) / kSteps, density) * distance / kSteps;
        }
        const double expected = std::exp(-tau);
        useFog(0.0);
        clearTarget();
        m_sky->render(I_Sky::RP_LIGHT);
        const Pixel clear = at(kWidth / 2, c.row);
        useFog(density);
        clearTarget();
        m_sky->render(I_Sky::RP_LIGHT);
        const Pixel fogged = at(kWidth / 2, c.row);
        ASSERT_GT(clear.g, 120) << c.what << ": a bright ground to measure against";
        EXPECT_NEAR(double(fogged.g) / clear.g, expected, 0.03) << c.what << ", tau " << tau;
    }
    Sun::ambientColor = ambientColour;
    Sun::ambientK = ambientK;
    Sun::diffuseK = diffuseK;
}

/// By night the ground takes the host's light: dark without it, lit by its ambient colour, brighter when its
/// main light stands above and tinted as its colours are; by day the host's light adds nothing of its own.
TEST_F(ScatteringLightTest, AfterSunsetTheHostsMainLightLightsTheGround) {
    const float north[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    look(north, up);
    gBufferAt(50.0f);
    const int row = kHeight / 2 - 2;
    auto lit = [&](float ambient, float diffuse, float moonHeight) {
        Sun::ambientK = ambient;
        Sun::diffuseK = diffuse;
        Sun::setMainLight(0.0f, std::sqrt(1.0f - moonHeight * moonHeight), moonHeight);
        clearTarget();
        m_sky->render(I_Sky::RP_LIGHT);
        return at(kWidth / 2, row);
    };
    const Tuple3_<float> ambientColour = Sun::ambientColor, diffuseColour = Sun::diffuseColor;
    const float ambientK = Sun::ambientK, diffuseK = Sun::diffuseK;
    Sun::ambientColor.set(0.2f, 0.3f, 0.6f);
    Sun::diffuseColor.set(0.5f, 0.6f, 1.0f);
    sunAt(0.0f, -0.5f, -0.5f);  // 30 degrees below the horizon
    const Pixel dark = lit(0.0f, 0.0f, 0.5f);
    const Pixel ambientOnly = lit(0.5f, 0.0f, 0.5f);
    const Pixel lowMoon = lit(0.0f, 0.5f, 0.2f);
    const Pixel highMoon = lit(0.0f, 0.5f, 0.9f);
    sunAt(0.0f, -0.5f, 0.87f);
    const Pixel day = lit(0.5f, 0.5f, 0.2f), dayWithHost = lit(0.5f, 0.5f, 0.9f);
    Sun::ambientColor = ambientColour;
    Sun::diffuseColor = diffuseColour;
    Sun::ambientK = ambientK;
    Sun::diffuseK = diffuseK;
    Sun::setMainLight(0.0f, 0.0f, 1.0f);
    EXPECT_LE(dark.r + dark.g + dark.b, 6) << "no sun and no host light: the ground is dark";
    EXPECT_GT(ambientOnly.b, dark.b + 10) << "the host's ambient light";
    EXPECT_GT(ambientOnly.b, ambientOnly.r) << "in the host's colour";
    EXPECT_GT(highMoon.b, lowMoon.b + 5) << "the main light high above lights a level ground more";
    EXPECT_GT(lowMoon.b, dark.b) << "and low, a little";
    EXPECT_NEAR(dayWithHost.r, day.r, 1) << "by day the sky's sun lights the ground, not the host's main light";
    EXPECT_NEAR(dayWithHost.b, day.b, 1);
}

/// By day the host's light state says how much of the sky's light gets through, against its own values of a
/// clear day. The pass is linear in the two shares, so the sun's part and the sky's part, each alone, add up to
/// the clear day's ground; the shadow takes the sun's part; an overcast that keeps the sun's direct light off
/// lights the sunlit and the shadowed ground alike, and doubling the ambient light doubles what is left.
TEST_F(ScatteringLightTest, ByDayTheHostsLightSaysHowMuchOfTheSkysLightGetsThrough) {
    const float north[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    look(north, up);
    sunAt(0.0f, -0.5f, 0.87f);
    const int row = kHeight / 2 - 2;
    auto lit = [&](float ambient, float diffuse, bool shadowed) {
        gBufferAt(50.0f);
        if (shadowed) {
            std::vector<uint8_t> texels(size_t(kWidth) * kHeight * 4, 0);
            for (size_t i = 0; i < texels.size(); i += 4) {
                texels[i + 3] = 255;  // open to the sky, out of the sun
            }
            g_targets[2]->SetLevelData(0, texels.data(), kWidth, kHeight, 1, 0, HALFMT_UNKNOWN);
        }
        Sun::ambientK = ambient;
        Sun::diffuseK = diffuse;
        clearTarget();
        m_sky->render(I_Sky::RP_LIGHT);
        return at(kWidth / 2, row);
    };
    const float ambientK = Sun::ambientK, diffuseK = Sun::diffuseK;
    const Pixel clear = lit(Sun::kClearAmbientK, Sun::kClearDiffuseK, false);
    const Pixel clearShadowed = lit(Sun::kClearAmbientK, Sun::kClearDiffuseK, true);
    const Pixel sunOnly = lit(0.0f, Sun::kClearDiffuseK, false);
    const Pixel skyOnly = lit(Sun::kClearAmbientK, 0.0f, false);
    const Pixel overcastShadowed = lit(Sun::kClearAmbientK, 0.0f, true);
    const Pixel brightOvercast = lit(2.0f * Sun::kClearAmbientK, 0.0f, false);
    Sun::ambientK = ambientK;
    Sun::diffuseK = diffuseK;
    savePicture("overcast");
    EXPECT_GT(clear.g, clearShadowed.g + 30) << "a clear day: the sun outshines the sky's light";
    EXPECT_NEAR(sunOnly.r + skyOnly.r, clear.r, 2) << "the two parts add up to the clear day";
    EXPECT_NEAR(sunOnly.g + skyOnly.g, clear.g, 2);
    EXPECT_NEAR(sunOnly.b + skyOnly.b, clear.b, 2);
    EXPECT_NEAR(skyOnly.g, clearShadowed.g, 1) << "the shadow takes the sun's part";
    EXPECT_NEAR(overcastShadowed.g, skyOnly.g, 1) << "under the overcast the shadow shows no more";
    EXPECT_NEAR(brightOvercast.g, 2 * skyOnly.g, 2) << "twice the ambient light, twice the sky's part";
    EXPECT_NEAR(brightOvercast.b, 2 * skyOnly.b, 2);
}

TEST_F(ScatteringLightTest, WithoutAnHdrObjectTheLightingPassFindsNoSurface) {
    sunAt(0.0f, -0.5f, 0.87f);
    const float north[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    look(north, up);
    m_hdrExists = g_skyHooks.hdrExists;
    m_gBuffer = g_skyHooks.gBufferTexture;
    m_hooksSaved = true;
    g_skyHooks.hdrExists = [] { return false; };
    m_sky->render(I_Sky::RP_LIGHT);
    EXPECT_EQ(mean(0, 0, kWidth, kHeight).a, 0);
}

TEST_F(ScatteringSkyTest, AWideOrthographicCameraSeesOneSkyColour) {
    sunAt(0.0f, -0.5f, 0.87f);
    const float north[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    look(north, up, 100.0, 30.0f);
    m_sky->render(I_Sky::RP_SKY);
    const Pixel ahead = at(kWidth / 2, kHeight / 2 - 2);
    Cam.SetProjection_Ortho(2000.0f, 1.0f, 100000.0f);  // far below the general inversion's threshold
    Camera::ApplyCurrentToContext();
    clearTarget();
    m_sky->render(I_Sky::RP_SKY);
    const Pixel corner = at(2, 2), centre = at(kWidth / 2, kHeight / 2 - 2);
    EXPECT_EQ(corner.a, 255);
    EXPECT_NEAR(corner.b, centre.b, 2) << "every pixel looks the same way";
    EXPECT_NEAR(centre.b, ahead.b, 8) << "and sees what the perspective camera sees straight ahead";
    EXPECT_NEAR(centre.r, ahead.r, 8);
}

}  // namespace
}  // namespace corelib

namespace corelib {
namespace {

TEST_F(ScatteringSkyTest, TheGroundPassWritesThePlanetIntoTheGBuffer) {
    HALTexSamplerState sampler;
    sampler.mipFilter = HALTMIPFILTER_NONE;
    const HALFORMAT formats[5] = {HALFMT_R8G8B8A8, HALFMT_R8G8B8A8, HALFMT_R8G8B8A8, HALFMT_R32F, HALFMT_R32F};
    I_Texture* targets[5] = {};
    I_RenderBundle* bundle = d3d11context.addRenderBundle(d3d11context.createRenderBundle("test gbuffer"));
    for (int i = 0; i < 5; ++i) {
        targets[i] = TexMan->CreateTexture2(HALTEXTURE_2D, 1, kWidth, kHeight, 1, formats[i], HALUSAGE_RENDERTARGET,
                                            sampler, "test gbuffer target");
        bundle->SetColorTarget(uint32_t(i), targets[i], 0, 0);
    }
    I_Texture* depth = TexMan->CreateTexture2(HALTEXTURE_2D, 1, kWidth, kHeight, 1, HALFMT_D32A,
                                              HALUSAGE_DEPTHSTENCIL, sampler, "test gbuffer depth");
    bundle->SetDepthTarget(depth, 0, 0);
    sunAt(0.0f, -0.5f, 0.87f);
    const float down[3] = {0, 0.866f, -0.5f}, up[3] = {0, 0.5f, 0.866f};  // 30 degrees down from 100 m
    look(down, up);
    d3d11context.pushRenderBundle(bundle);
    d3d11context.clear(true, 0, 0, 0, 0, true, 1.0f, false);
    m_sky->render(I_Sky::RP_EARTH);
    d3d11context.popRenderBundle();
    auto read = [&](int i) {
        auto hold = d3d11context.deviceLock();
        return d3d11context.immediate().readBack(*static_cast<TTexture_D3D11*>(targets[i])->resource);
    };
    const std::vector<uint8_t> albedo = read(0), normal = read(1), viewDepth = read(3);
    const size_t centre = size_t(kHeight / 2) * kWidth + kWidth / 2, top = size_t(1) * kWidth + kWidth / 2;
    float metres = 0;
    std::memcpy(&metres, &viewDepth[centre * 4], 4);
    // The centre pixel's ray runs half a pixel below the view axis (the projection's y scale gives the
    // vertical half field).
    const double steeper = std::atan(0.5 / (kHeight / 2.0) / Cam.GetProjection().m[5]);
    const double expected = 100.0 / std::sin(M_PI / 6 + steeper) * std::cos(steeper);
    EXPECT_NEAR(metres, expected, 0.5) << "the view depth where the ray meets the ground";
    EXPECT_EQ(albedo[centre * 4 + 3], 255);
    EXPECT_GT(albedo[centre * 4 + 1], albedo[centre * 4 + 2]) << "the ground's own colour";
    EXPECT_NEAR(normal[centre * 4 + 2], 255, 2) << "facing up";
    EXPECT_EQ(albedo[top * 4 + 3], 0) << "rays above the horizon leave the G-buffer alone";
    d3d11context.releaseRenderBundle(bundle);
    for (I_Texture* t : targets) {
        TexMan->DeleteTexture(&t);
    }
    TexMan->DeleteTexture(&depth);
}

}  // namespace
}  // namespace corelib

namespace corelib {
namespace {

TEST_F(ScatteringSkyTest, TheMoonShowsItsPhaseInTheNightSky) {
    sunAt(0.0f, -0.3f, -0.8f);
    Sun::toMoon.set(0.0f, 0.8f, 0.6f);
    const float toMoon[3] = {0.0f, 0.8f, 0.6f}, up[3] = {0.0f, -0.6f, 0.8f};
    look(toMoon, up, 100.0, 2.0f);  // a narrow view: the moon's disc fills much of it
    auto brightness = [&](float phase) {
        Sun::moonPhase = phase;
        clearTarget();
        m_sky->render(I_Sky::RP_SKY);
        const Pixel p = mean(kWidth / 2 - 4, kHeight / 2 - 4, kWidth / 2 + 4, kHeight / 2 + 4);
        return p.r + p.g + p.b;
    };
    const int full = brightness(0.5f);
    savePicture("full-moon");
    const int fresh = brightness(0.0f);
    savePicture("new-moon");
    EXPECT_GT(full, 150) << "a full moon is bright";
    EXPECT_GT(full, fresh + 100) << "a new moon is dark";
    EXPECT_EQ(m_sky->moonPhaseIndex(), 0);
}

TEST_F(ScatteringSkyTest, HighUpTheSkyOverheadIsDarkerAndStillBlue) {
    sunAt(0.0f, -0.5f, 0.87f);
    const float up45[3] = {0, 0.7071f, 0.7071f}, back[3] = {0, -0.7071f, 0.7071f};
    auto overhead = [&](double height) {
        look(up45, back, height);
        clearTarget();
        m_sky->render(I_Sky::RP_SKY);
        return mean(0, 0, kWidth, 8);
    };
    const Pixel ground = overhead(100.0);
    const Pixel high = overhead(15000.0);
    EXPECT_LT(high.r + high.g + high.b, ground.r + ground.g + ground.b - 30) << "less air above";
    EXPECT_GT(high.b, 2 * high.r) << "still blue";
    EXPECT_EQ(high.a, 255);
}

}  // namespace
}  // namespace corelib
