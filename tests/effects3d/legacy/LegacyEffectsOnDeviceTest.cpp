// The stock effect files on a created device: each class loads from its file, the sprites of a smoke
// spiral, an animated sprite and the particle files (exhaust, trail, tracer) reach the picture, smoke and
// vapour take the host's light by day, and the beams share their device resources until the last beam is
// gone.
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "effects3d/EffectHooks.h"
#include "effects3d/TEffect3DInit.h"
#include "effects3d/legacy/TAnimatedSprite.h"
#include "effects3d/legacy/TGeneralParticlesSystem.h"
#include "effects3d/legacy/TLightEff3D.h"
#include "frame/RenderPassMode.h"
#include "frame/RenderQueue.h"
#include "frame/RenderWorld.h"
#include "frame/hdr/HDR.h"
#include "render/Camera.h"
#include "render/ShaderParamSources.h"
#include "render/TRenderManager.h"
#include "sfs/SFS.h"
#include "sky/Sun.h"
#include "../EffectFixture.h"
#include "support/OffscreenContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <vector>

namespace corelib {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 64;
constexpr int kHeight = 64;

class LegacyEffectsOnDeviceTest : public test::EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        m_savedHooks = g_contextHooks;
        dornel::test::installRenderCoreHooks();
        dornel::test::mapStockAssets();
        Context::initStartUp();
        ASSERT_NO_FATAL_FAILURE(dornel::test::openOffscreen(u"effects test", kWidth, kHeight));
        ASSERT_TRUE(GetRenderQueue().CreateDynamicBuffers());
        const double eye[3] = {0, 0, 0};
        const float nose[3] = {1, 0, 0};
        const float up[3] = {0, 0, 1};
        dornel::test::placeCamera(kWidth, kHeight, 60.0f, 0.5f, 5000.0f, eye, nose, up);
        Camera::ApplyCurrentToContext();
        SetRenderPassMode(kPassMain);
    }
    void TearDown() override {
        SetRenderPassMode(0);
        RenderWorld::ClearDynamic();
        dornel::test::closeOffscreen();
        g_contextHooks = m_savedHooks;
        SFS_ClearPathMap();
        EffectFixture::TearDown();
    }

    static Ref<TEffect3D> make(const char* path) {
        TEffect3DInit::SetPos(20, 0, 0);
        return Ref<TEffect3D>::adopt(TEffect3DInit::Load(path));
    }
    static void frames(TEffect3D& effect, int n) {
        for (int i = 0; i < n; ++i) {
            ++g_frameCounter;
            setClock(rts::GetGameTime() + 0.1, rts::GetRealTime() + 0.1);
            effect.PreRender();
        }
    }
    /// The number of pixels that are not black after the queued geometry is drawn.
    static int litPixels() {
        Context::renderFlush();
        const std::vector<uint8_t> bytes = dornel::test::readBgra(kWidth, kHeight);
        int lit = 0;
        for (size_t i = 0; i < bytes.size(); i += 4) {
            lit += (bytes[i] | bytes[i + 1] | bytes[i + 2]) > 8 ? 1 : 0;
        }
        return lit;
    }

    /// The sum of each colour channel (red, green, blue) after the queued geometry is drawn over black.
    static std::array<double, 3> channelSums() {
        Context::renderFlush();
        const std::vector<uint8_t> bytes = dornel::test::readBgra(kWidth, kHeight);
        std::array<double, 3> sums{};
        for (size_t i = 0; i < bytes.size(); i += 4) {
            sums[0] += bytes[i + 2];
            sums[1] += bytes[i + 1];
            sums[2] += bytes[i];
        }
        return sums;
    }

    ContextHooks m_savedHooks;
};

/// The light state's factors and colours, put back when the scope ends; meanwhile the shaders see the sun
/// where `placeSun` puts it.
class TestLightState {
public:
    TestLightState()
        : m_ambientK(Sun::ambientK), m_diffuseK(Sun::diffuseK), m_ambient(Sun::ambientColor),
          m_diffuse(Sun::diffuseColor), m_source(shaderParamSources().sun) {
        shaderParamSources().sun = []() -> const SunParamView* { return &s_view; };
    }
    ~TestLightState() {
        Sun::ambientK = m_ambientK;
        Sun::diffuseK = m_diffuseK;
        Sun::ambientColor = m_ambient;
        Sun::diffuseColor = m_diffuse;
        shaderParamSources().sun = m_source;
    }
    static void placeSun(float degrees) {
        const float e = degrees * 3.14159265f / 180.0f;
        s_view.toSun[0] = 0;
        s_view.toSun[1] = std::cos(e);
        s_view.toSun[2] = std::sin(e);
    }

private:
    static inline SunParamView s_view{};
    float m_ambientK, m_diffuseK;
    Tuple3_<float> m_ambient, m_diffuse;
    const SunParamView* (*m_source)();
};

TEST_F(LegacyEffectsOnDeviceTest, EveryStockFileMakesItsClass) {
    struct Case {
        const char* file;
        const char* cls;
    } cases[] = {
        {"$core/3do/sfx/SmokeSpiral.eff", "TSmokeSpiral"}, {"$core/3do/sfx/SmokeTrail.eff", "TSmokeTrail"},
        {"$core/3do/sfx/Sparks.eff", "TParticlesSystem"},   {"$core/3do/sfx/Glow.eff", "TAnimatedSprite"},
        {"$core/3do/sfx/LandingLight.eff", "TLightEff3D"}, {"$core/3do/sfx/Exhaust.eff", "TParticleSystem"},
        {"$core/3do/sfx/Trail.eff", "TParticleSystem"},     {"$core/3do/sfx/Tracer.eff", "TParticleSystem"},
    };
    for (const Case& c : cases) {
        Ref<TEffect3D> effect = make(c.file);
        ASSERT_TRUE(effect) << c.file;
        EXPECT_STREQ(effect->GetCppClass()->Name(), c.cls);
    }
}

TEST_F(LegacyEffectsOnDeviceTest, SpritesReachThePicture) {
    for (const char* file : {"$core/3do/sfx/SmokeSpiral.eff", "$core/3do/sfx/Glow.eff", "$core/3do/sfx/Sparks.eff"}) {
        d3d11context.clear(true, 0, 0, 0, 1, true, 1.0f, false);
        EXPECT_EQ(litPixels(), 0);
        Ref<TEffect3D> effect = make(file);
        ASSERT_TRUE(effect) << file;
        frames(*effect, 10);
        effect->Render(&Cam, 0, 0, nullptr);
        EXPECT_GT(litPixels(), 3) << file;
    }
}

TEST_F(LegacyEffectsOnDeviceTest, ParticleFilesReachThePicture) {
    {
        Ref<TEffect3D> exhaust = make("$core/3do/sfx/Exhaust.eff");
        ASSERT_TRUE(exhaust);
        frames(*exhaust, 10);
        exhaust->Render(&Cam, 0, 0, nullptr);
        EXPECT_GT(litPixels(), 3) << "exhaust";
    }
    d3d11context.clear(true, 0, 0, 0, 1, true, 1.0f, false);
    {
        Ref<TEffect3D> trail = make("$core/3do/sfx/Trail.eff");
        ASSERT_TRUE(trail);
        for (int i = 0; i < 12; ++i) {  // flying across the view at 40 units a second
            trail->setPos({20.0, -6.0 + i, 0.0});
            frames(*trail, 1);
        }
        trail->Render(&Cam, 0, 0, nullptr);
        EXPECT_GT(litPixels(), 3) << "trail";
    }
    d3d11context.clear(true, 0, 0, 0, 1, true, 1.0f, false);
    {
        Ref<TEffect3D> tracer = make("$core/3do/sfx/Tracer.eff");
        ASSERT_TRUE(tracer);
        frames(*tracer, 2);
        InstallEffectHooks();
        const double head[3] = {20, -3, 0}, tail[3] = {20, 3, 0};
        RenderWorld::AddDynamicSharedEffObj(tracer.get(), head, tail);  // as the host lists its rounds
        RenderWorld::RenderDynamic(&Cam, false);
        EXPECT_GT(litPixels(), 3) << "tracer";
    }
}

// By day the host's light state dims or tints smoke and vapour as it does the clouds: under the storm's grey
// deck they take its light over the clear day's, channel by channel; at night its light leaves them as they
// were. The sun stands low (5 degrees) so that the light of the hour saturates no channel.
TEST_F(LegacyEffectsOnDeviceTest, SmokeAndVapourTakeTheHostsLightByDay) {
    const TestLightState light;
    auto clearDay = [] {
        Sun::ambientK = Sun::kClearAmbientK;
        Sun::diffuseK = Sun::kClearDiffuseK;
        Sun::ambientColor = Tuple3_<float>(0.9f, 0.9f, 1.0f);
        Sun::diffuseColor = Tuple3_<float>(1.0f, 1.0f, 1.0f);
    };
    auto storm = [] {  // the sample's storm
        Sun::ambientK = 0.55f;
        Sun::diffuseK = 0.12f;
        Sun::ambientColor = Tuple3_<float>(0.78f, 0.80f, 0.84f);
        Sun::diffuseColor = Tuple3_<float>(0.85f, 0.85f, 0.86f);
    };
    const float stormShare[3] = {(0.78f * 0.55f + 0.85f * 0.12f) / (0.9f * 0.5f + 0.5f),
                                 (0.80f * 0.55f + 0.85f * 0.12f) / (0.9f * 0.5f + 0.5f),
                                 (0.84f * 0.55f + 0.86f * 0.12f) / (1.0f * 0.5f + 0.5f)};
    for (const char* file : {"$core/3do/sfx/SmokeTrail.eff", "$core/3do/sfx/Trail.eff"}) {
        Ref<TEffect3D> effect = make(file);
        ASSERT_TRUE(effect) << file;
        for (int i = 0; i < 20; ++i) {  // across the view at 15 m/s, near enough for a wide ribbon
            effect->setPos({8.0, -15.0 + 1.5 * i, 0.0});
            frames(*effect, 1);
        }
        auto drawn = [&] {
            d3d11context.clear(true, 0, 0, 0, 1, true, 1.0f, false);
            effect->Render(&Cam, 0, 0, nullptr);
            return channelSums();
        };
        light.placeSun(5.0f);
        clearDay();
        const std::array<double, 3> clear = drawn();
        storm();
        const std::array<double, 3> grey = drawn();
        for (int c = 0; c < 3; ++c) {
            ASSERT_GT(clear[c], 1000.0) << file << " channel " << c;
            EXPECT_NEAR(grey[c] / clear[c], stormShare[c], 0.01) << file << " channel " << c;
        }
        light.placeSun(-30.0f);
        clearDay();
        const std::array<double, 3> night = drawn();
        ASSERT_GT(night[2], 100.0) << file << ": the night's dim light reaches the picture";
        storm();
        EXPECT_EQ(drawn(), night) << file;
    }
}

TEST_F(LegacyEffectsOnDeviceTest, BeamsShareTheirDeviceResourcesUntilTheLastIsGone) {
    Ref<TEffect3D> first = make("$core/3do/sfx/LandingLight.eff");
    Ref<TEffect3D> second = make("$core/3do/sfx/LandingLight.eff");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(TLightEff3D::deviceResourcesMade());
    ASSERT_NE(g_ShaderManager, nullptr);
    EXPECT_NE(g_ShaderManager->FindProgram("light"), nullptr);
    EXPECT_NE(g_ShaderManager->FindProgram("lightFar"), nullptr);
    first = Ref<TEffect3D>();
    EXPECT_TRUE(TLightEff3D::deviceResourcesMade()) << "the other beam still draws";
    auto* beam = dynamic_cast<TLightEff3D*>(second.get());
    ASSERT_NE(beam, nullptr);
    beam->setData(1.0, 0.05, 1.0);
    frames(*beam, 2);
    EXPECT_EQ(beam->PreRender(), 1);
    second = Ref<TEffect3D>();
    EXPECT_FALSE(TLightEff3D::deviceResourcesMade());
    EXPECT_EQ(g_ShaderManager->FindProgram("light"), nullptr);
}

}  // namespace
}  // namespace corelib
