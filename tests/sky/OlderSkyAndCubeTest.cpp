// The older sky layer on the device (its passes, its depth-range and level switches, the G-buffer lighting
// of its RP_LIGHT, the moon's horizon) and the sky cube map (one face a call, when a new cube begins, the
// camera given back whole, the clouds' steps, a size that cannot make a cube).
#include "SkyDeviceFixture.h"

#include "HAL/d3d11/TextureManager.h"
#include "context/D3D11context.h"
#include "core/Clock.h"
#include "core/Error.h"
#include "render/Camera.h"
#include "render/MeshMaterial.h"
#include "sky/Cube.h"
#include "sky/NewSky.h"
#include "HAL/d3d11/Texture.h"
#include "platform/gpu/Context.h"
#include "writers/SkyTableWriter.h"
#include <cmath>
#include <cstring>
#include "sky/Sky.h"
#include "sky/SkyHooks.h"
#include "sky/SkySingleton.h"
#include "sky/Sun.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corelib {
namespace {

using skytest::Pixel;
using skytest::SkyDeviceTest;

const float kUpward[3] = {0, 0.7071f, 0.7071f};
const float kUpwardUp[3] = {0, -0.7071f, 0.7071f};

// Runs each test on a newly made Sky at level 1, so its draw counters start from zero and the
// tests can compare them directly.
class OlderSkyTest : public SkyDeviceTest {
protected:
    void SetUp() override {
        SkyDeviceTest::SetUp();
        setSkyLevel(1);
        InstallSkyHooks();
        // The sky is a singleton: one left from another level has to go first, or GetOrCreateSky
        // could hand it back and the cast below would give null.
        ReleaseSky(GetSky());
        m_sky = dynamic_cast<Sky*>(GetOrCreateSky());
        ASSERT_NE(m_sky, nullptr);
        ASSERT_TRUE(m_sky->deviceObjectsMade());
        look(kUpward, kUpwardUp);
        Sun::ambientK = 1.0f;
        // Straight down, so the moon stays out of the picture until a test raises it.
        Sun::toMoon.set(0, 0, -1);
    }
    void TearDown() override {
        // Drops the hooks a test has set, so that none of them reaches the next test.
        g_skyHooks = SkyHooks();
        ReleaseSky(GetSky());
        SkyDeviceTest::TearDown();
    }
    Sky* m_sky = nullptr;
};

TEST_F(OlderSkyTest, EveryPassButTheSkyPassDrawsTheLayer) {
    struct Case {
        I_Sky::eRenderPass pass;
        bool draws;
    };
    for (Case c : {Case{I_Sky::RP_SKY, false}, Case{I_Sky::RP_EARTH, true}, Case{I_Sky::RP_LIGHT, true},
                   Case{I_Sky::RP_CUBE, true}}) {
        clearTarget();
        // The counter runs on through the loop, so each pass is judged by the difference it makes.
        const int before = m_sky->layersDrawn();
        m_sky->render(c.pass);
        EXPECT_EQ(m_sky->layersDrawn() - before, c.draws ? 1 : 0) << c.pass;
        const Pixel top = mean(0, 0, kWidth, 8);
        // The target was just cleared, so any alpha or colour in the top eight rows comes from
        // this pass.
        EXPECT_EQ(top.a > 0 || top.r + top.g + top.b > 0, c.draws) << c.pass;
    }
}

TEST_F(OlderSkyTest, AShallowDepthRangeOrALowLevelDrawsNothing) {
    // The last two arguments are the depth range; a maximum of 0.5 instead of 1 is what must keep
    // the layer from being drawn.
    Cam.SetViewport(1.0f, kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, 0.0f, 0.5f);
    m_sky->render(I_Sky::RP_EARTH);
    EXPECT_EQ(m_sky->layersDrawn(), 0) << "maximum depth 0.5";
    look(kUpward, kUpwardUp);
    // The device objects are checked after a render each time: at level 0 they must be gone by
    // then, and at level 1 the next render must have made them again and drawn one layer.
    setSkyLevel(0);
    m_sky->render(I_Sky::RP_EARTH);
    EXPECT_FALSE(m_sky->deviceObjectsMade()) << "released below level 1";
    EXPECT_EQ(m_sky->layersDrawn(), 0);
    setSkyLevel(1);
    m_sky->render(I_Sky::RP_EARTH);
    EXPECT_TRUE(m_sky->deviceObjectsMade());
    EXPECT_EQ(m_sky->layersDrawn(), 1);
}

TEST_F(OlderSkyTest, TheMoonIsDrawnDownToATenthBelowTheHorizon) {
    struct Case {
        float z;
        int drawn;
    };
    // The limit itself is excluded: z = -0.05 still draws the moon, z = -0.1 does not.
    for (Case c : {Case{-0.05f, 1}, Case{-0.1f, 0}, Case{0.5f, 1}}) {
        const int before = m_sky->moonsDrawn();
        // The y part completes a unit vector: for z = 0.5 it is the root of 0.75, about 0.866.
        Sun::toMoon.set(0, std::sqrt(1 - c.z * c.z), c.z);
        m_sky->render(I_Sky::RP_EARTH);
        EXPECT_EQ(m_sky->moonsDrawn() - before, c.drawn) << c.z;
    }
}

TEST(OlderSkyMoon, AlphaFadesWithTheAmbientFactorWithinItsRange) {
    struct Case {
        float ambientK;
        int alpha;
    };
    // The values follow (1 - ambientK) x 255 with the fraction cut off: 0.5 gives 127.5 and so
    // 127, 0.9 gives 25. Outside 0 to 1 the result is held at 255 or 0, even for values too large
    // for an int, and NaN gives 0.
    for (Case c : {Case{0.0f, 255}, Case{0.5f, 127}, Case{0.9f, 25}, Case{1.0f, 0}, Case{1.5f, 0}, Case{-2.0f, 255},
                   Case{1e30f, 0}, Case{-1e30f, 255}, Case{NAN, 0}}) {
        EXPECT_EQ(Sky::moonAlpha(c.ambientK), c.alpha) << c.ambientK;
    }
}

TEST_F(OlderSkyTest, TheStockMoonMaterialFollowsThePhase) {
    struct Case {
        float phase;
        int index;
    };
    Sun::toMoon.set(0, 0.7071f, 0.7071f);
    // The indices fit 27 materials: 0.5 x 27 = 13.5 gives 13 and 0.999 x 27 = 26.97 gives 26. A
    // phase of 1 is a full turn and wraps to 0 instead of asking for a material 27.
    for (Case c : {Case{0.0f, 0}, Case{0.5f, 13}, Case{0.999f, 26}, Case{1.0f, 0}}) {
        Sun::moonPhase = c.phase;
        m_sky->render(I_Sky::RP_EARTH);
        ASSERT_NE(Sky::moonMaterial(), nullptr) << c.phase;
        EXPECT_EQ(Sky::moonMaterialIndex(), c.index) << c.phase;
        char section[16];
        // The number is padded to four digits, so index 13 looks for Moon0013 in the material's
        // name.
        std::snprintf(section, sizeof section, "Moon%04d", c.index);
        EXPECT_NE(std::string(Sky::moonMaterial()->Name()).find(section), std::string::npos)
            << Sky::moonMaterial()->Name();
    }
}

// At namespace scope so that the hook, a lambda without captures, can reach the textures.
I_Texture* g_gBuffer[4] = {};

TEST_F(OlderSkyTest, TheLightingPassLightsTheGBufferFromTheSunState) {
    const uint8_t albedo[4] = {255, 255, 255, 255}, normal[4] = {128, 128, 255, 255}, misc[4] = {0, 0, 255, 255};
    const float depth = 50.0f;
    g_gBuffer[0] = screenTexture(HALFMT_R8G8B8A8, albedo, 4, "test albedo");
    g_gBuffer[1] = screenTexture(HALFMT_R8G8B8A8, normal, 4, "test normals");
    g_gBuffer[2] = screenTexture(HALFMT_R8G8B8A8, misc, 4, "test misc");
    g_gBuffer[3] = screenTexture(HALFMT_R32F, &depth, 4, "test depth");
    // An index past the four textures gets null instead of a read beyond the array.
    g_skyHooks.gBufferTexture = [](int index) { return index < 4 ? g_gBuffer[index] : nullptr; };
    Sun::ambientColor.set(0.2f, 0.2f, 0.2f);
    Sun::diffuseColor.set(0.5f, 0.25f, 0.0f);
    Sun::ambientK = 1.0f;
    Sun::diffuseK = 1.0f;
    Sun::lightDir.set(0, 0, -1);
    // The view runs almost along z, so y serves as the up direction; z would be nearly parallel to
    // the view.
    const float down[3] = {0, 0.0001f, -1}, north[3] = {0, 1, 0};
    look(down, north);  // the layer is overhead, out of view
    m_sky->render(I_Sky::RP_LIGHT);
    EXPECT_EQ(m_sky->lightingPassesDrawn(), 1);
    const Pixel lit = at(kWidth / 2, kHeight / 2);
    // With both factors at 1 the light is a plain sum: red 0.7 x 255 = 178.5, green 0.45 x 255 =
    // 114.75. Blue has no diffuse part and stays at 0.2 x 255 = 51. Different diffuse channels
    // also reveal a swap.
    EXPECT_NEAR(lit.r, (0.2 + 0.5) * 255, 3) << "ambient and the sun's diffuse light on a surface facing it";
    EXPECT_NEAR(lit.g, (0.2 + 0.25) * 255, 3);
    EXPECT_NEAR(lit.b, 0.2 * 255, 3);
    for (I_Texture*& t : g_gBuffer) {
        TexMan->DeleteTexture(&t);
    }
}

// ---- the cube ------------------------------------------------------------------------------------------------

int g_landCube = 1;
// Filled by the cloud hooks in the order they are called; global because those lambdas capture
// nothing.
std::vector<std::string> g_cloudSteps;

// Gives each test its own cube with a fixed clock, camera and frame counter. These are globals
// that decide when a cube begins, so a test changes them one at a time.
class CubeTest : public SkyDeviceTest {
protected:
    void SetUp() override {
        SkyDeviceTest::SetUp();
        InstallSkyHooks();
        ReleaseSky(GetSky());
        DeleteCube();
        GetOrCreateSky();
        g_landCube = 1;
        g_cloudSteps.clear();
        g_skyHooks.useLandCube = [] { return g_landCube; };
        m_frames = g_frameCounter;
        // A counter of zero stands for the time before the first present, when the cube draws
        // nothing, so the tests start at 1. The old value comes back in TearDown.
        g_frameCounter = 1;
        rts::SetTime(100.0, 100.0);
        look(kUpward, kUpwardUp);
        m_cube = std::make_unique<Cube>();
    }
    void TearDown() override {
        // The cube goes first, while the hooks, the sky and the device are still there.
        m_cube.reset();
        g_skyHooks = SkyHooks();
        g_frameCounter = m_frames;
        ReleaseSky(GetSky());
        SkyDeviceTest::TearDown();
    }
    // Shifts the camera along x only and keeps its direction, so distance is the one thing that
    // changes.
    void moveBy(double dx) {
        const double p[3] = {Cam.pos.x + dx, Cam.pos.y, Cam.pos.z};
        Cam.SetPos(p, &Cam.nose.x, &Cam.up.x, 0, nullptr);
    }
    std::unique_ptr<Cube> m_cube;
    int32_t m_frames = 0;
};

TEST_F(CubeTest, OneFaceACallAndANewCubeOnlyAfterAWholeOneWhenTheCameraMoves) {
    std::vector<int> counters;
    for (int frame = 0; frame < 8; ++frame) {
        m_cube->render();
        counters.push_back(m_cube->counter(0));
        moveBy(3.0);
    }
    // The counter holds the faces drawn so far. Movement during a cube does not restart it; the
    // seventh call finds six faces done and the camera moved, and begins again at 1.
    EXPECT_EQ(counters, (std::vector<int>{1, 2, 3, 4, 5, 6, 1, 2})) << "12 m moved by the fourth face; reset after the sixth";
}

TEST_F(CubeTest, AStillCameraGetsANewCubeAfterTwoWholeSeconds) {
    for (int face = 0; face < 6; ++face) {
        m_cube->render();
    }
    // Time is counted in whole seconds since 100.0: 1.999 s counts as 1 and leaves the finished
    // cube alone, while 2.0 s starts a new one.
    rts::SetTime(101.999, 101.999);
    m_cube->render();
    EXPECT_EQ(m_cube->counter(0), 6) << "1999 ms is one whole second";
    rts::SetTime(102.0, 102.0);
    m_cube->render();
    EXPECT_EQ(m_cube->counter(0), 1);
    // This second face matters: without the invalidation the last render would give 3, so a 1
    // there proves the restart.
    m_cube->render();
    m_cube->invalidate();
    EXPECT_EQ(m_cube->counter(3), -1);
    m_cube->render();
    EXPECT_EQ(m_cube->counter(0), 1) << "an invalidated cube starts again at face 0";
}

TEST_F(CubeTest, NothingIsDrawnWithTheSettingOffOrBeforeTheFirstPresent) {
    g_landCube = 0;
    m_cube->render();
    // -1 marks a cube that has not begun, as opposed to 0 faces drawn.
    EXPECT_EQ(m_cube->counter(0), -1);
    g_landCube = 2;
    g_frameCounter = 0;
    m_cube->render();
    EXPECT_EQ(m_cube->counter(0), -1);
    g_frameCounter = 1;
    m_cube->render();
    EXPECT_EQ(m_cube->counter(0), 1) << "five frames a face draws one face a call too";
}

TEST_F(CubeTest, TheWholeCameraComesBackAfterAFace) {
    // The values are deliberately uneven, with offsets, a narrowed depth range and an odd aspect,
    // so a field left at the cube's own setting shows up.
    Cam.SetViewport(1.25f, kWidth, kHeight, 4, 2, 56, 44, 6, 4, 50, 38, 0.1f, 0.9f);
    Cam.SetProjection_Perspective(70.0f, 2.0f, 5000.0f);
    const double p[3] = {10, 20, 300};
    Cam.SetPos(p, kUpward, kUpwardUp, 0, nullptr);
    const Camera before = Cam;
    m_cube->render();
    EXPECT_EQ(Cam.pixelAspect, before.pixelAspect);
    EXPECT_EQ(Cam.renderX, before.renderX);
    EXPECT_EQ(Cam.renderY, before.renderY);
    EXPECT_EQ(Cam.visibleX, before.visibleX);
    EXPECT_EQ(Cam.visibleW, before.visibleW);
    EXPECT_EQ(Cam.visibleH, before.visibleH);
    EXPECT_EQ(Cam.minZ, before.minZ);
    EXPECT_EQ(Cam.maxZ, before.maxZ);
    EXPECT_EQ(Cam.fov, before.fov);
    EXPECT_EQ(Cam.zNear, before.zNear);
    EXPECT_EQ(Cam.pos.z, before.pos.z);
    EXPECT_EQ(Cam.nose.y, before.nose.y);
    // Compared exactly: the matrix has to come back as it was, without rounding differences.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Cam.projection.m[i], before.projection.m[i]) << i;
    }
}

TEST_F(CubeTest, CloudStepsRunInOrderOnlyWhenShownAtMissionStart) {
    // Static, so the lambdas below can read them without a capture while the loop changes them.
    static unsigned flags;
    static bool shown;
    g_skyHooks.cloudsLevel = [] { return 1; };
    g_skyHooks.cloudsFlags = [] { return flags; };
    g_skyHooks.cloudsShown = [] { return shown; };
    g_skyHooks.missionStarting = [] { return true; };
    g_skyHooks.cloudsPrepareRender = [] { g_cloudSteps.push_back("prepare"); };
    g_skyHooks.engineHook25 = [] { g_cloudSteps.push_back("hook"); };
    g_skyHooks.cloudsDraw = [] { g_cloudSteps.push_back("clouds"); };
    g_skyHooks.spritefogRender = [] { g_cloudSteps.push_back("fog"); };
    struct Case {
        unsigned flags;
        bool shown;
        std::vector<std::string> steps;
    };
    // 0x13 runs all four steps and 0x01 only prepare and clouds, so the hook and the fog depend on
    // the bits in 0x12. 0x04 runs nothing, and neither does any flag while the clouds are hidden.
    const std::vector<Case> cases = {
        {0x13, true, {"prepare", "hook", "clouds", "fog"}},
        {0x01, true, {"prepare", "clouds"}},
        {0x13, false, {}},
        {0x04, true, {}},
    };
    for (const Case& c : cases) {
        flags = c.flags;
        shown = c.shown;
        g_cloudSteps.clear();
        // Each case starts again at the first face, so one render is enough to see the steps.
        m_cube->invalidate();
        m_cube->render();
        EXPECT_EQ(g_cloudSteps, c.steps) << c.flags << " " << c.shown;
    }
}

TEST_F(CubeTest, ASizeThatIsNoPowerOfTwoCannotMakeTheCube) {
    dornel::test::LogCapture log(0);
    try {
        // 200 lies between 128 and 256. The constructor must throw a C string, and the fatal line
        // must name the failed check.
        Cube odd(200);
        FAIL() << "made a cube of 200";
    } catch (const char*) {
        EXPECT_NE(std::string(lastFatalLine()).find("RB check failed"), std::string::npos) << lastFatalLine();
    }
}

// Fills a whole cube, reads texels back from each face and compares them with the same sky drawn
// on the screen in the same direction. A swapped, turned or mirrored face would show the wrong
// part of the sky.
TEST_F(CubeTest, EveryFaceShowsTheSkyInItsDirections) {
    auto* sky = dynamic_cast<NewSky*>(GetSky());
    ASSERT_NE(sky, nullptr);
    NewSky::restoreDeviceObjects(sky);
    sky->recompute();
    // 0.781 is the length of (0.6, 0.3, 0.4), the root of 0.61, so this is a unit vector. Its
    // three different parts favour no axis.
    Sun::toSun.set(0.6f / 0.781f, 0.3f / 0.781f, 0.4f / 0.781f);
    for (int face = 0; face < Cube::kFaces; ++face) {
        m_cube->render();
    }
    ASSERT_EQ(m_cube->counter(0), 6);
    // The faces' axes (forward, up, right), as a cube map is addressed.
    const float axes[6][3][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}},
        {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},  {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}},
    };
    auto* texture = static_cast<TTexture_D3D11*>(m_cube->getTexture());
    ASSERT_NE(texture, nullptr);
    const int side = m_cube->size();
    for (int face = 0; face < 6; ++face) {
        std::vector<uint8_t> texels;
        {
            // The lock covers only the read back and is released before the sky is drawn again
            // below.
            auto hold = d3d11context.deviceLock();
            texels = d3d11context.immediate().readBack(*texture->resource, 0, uint32_t(face));
        }
        // Eight bytes a texel: four channels of 16-bit floats.
        ASSERT_EQ(texels.size(), size_t(side) * side * 8);
        // Off the middle row and column: through a side face's middle runs the horizon, where a sky ray and a
        // ground ray lie a fraction of a pixel apart and the two drawings need not see the same one.
        constexpr float kPlaces[2][2] = {{0.4f, 0.4f}, {0.8f, 0.3f}};
        for (const float* uv : kPlaces) {
            const int x = int(uv[0] * side), y = int(uv[1] * side);
            // Takes the texel's centre to -1..1, with b pointing up while rows count down. On a
            // side of 256, 0.4 gives x = 102 and a = 102.5 / 256 x 2 - 1, about -0.199.
            const float a = (x + 0.5f) / side * 2 - 1, b = 1 - (y + 0.5f) / side * 2;
            float dir[3], length = 0;
            for (int i = 0; i < 3; ++i) {
                dir[i] = axes[face][0][i] + a * axes[face][2][i] + b * axes[face][1][i];
                length += dir[i] * dir[i];
            }
            for (float& d : dir) {
                // length still holds the sum of squares, so the root is taken here.
                d /= std::sqrt(length);
            }
            uint16_t half[4];
            std::memcpy(half, &texels[(size_t(y) * side + x) * 8], 8);
            // The same direction drawn on the screen by a camera looking along it.
            const float up[3] = {std::fabs(dir[2]) > 0.9f ? 1.0f : 0.0f, 0, std::fabs(dir[2]) > 0.9f ? 0.0f : 1.0f};
            float side3[3] = {dir[1] * up[2] - dir[2] * up[1], dir[2] * up[0] - dir[0] * up[2],
                              dir[0] * up[1] - dir[1] * up[0]};
            // Crossing the side vector with the direction again gives an up vector exactly across
            // the view.
            const float trueUp[3] = {side3[1] * dir[2] - side3[2] * dir[1], side3[2] * dir[0] - side3[0] * dir[2],
                                     side3[0] * dir[1] - side3[1] * dir[0]};
            look(dir, trueUp, 100.0, 20.0f);
            clearTarget();
            sky->render(I_Sky::RP_CUBE);
            const Pixel seen = at(kWidth / 2, kHeight / 2);
            const int channels[3] = {seen.r, seen.g, seen.b};
            for (int c = 0; c < 3; ++c) {
                // The cube stores floats that may lie outside 0 to 1, while the screen pixel is
                // limited to 0 to 255, so the stored value is clamped before the two are compared.
                const float stored = std::min(1.0f, std::max(0.0f, assetgen::floatOfHalf(half[c])));
                EXPECT_NEAR(stored * 255.0f, float(channels[c]), 8.0f) << "face " << face << " texel " << x << ", " << y;
            }
        }
    }
}

}  // namespace
}  // namespace corelib
