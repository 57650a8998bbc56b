// The clouds on a headless device with the stock assets: the three cloud materials and the sprite fog's
// load, blend in the depth-sorted bucket and have a shadow technique; a frame of clouds draws its sprites
// both ways (sprite batch and triangle lists) without a warning.

#include "FacadeFixture.h"

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "frame/DrawPass.h"
#include "frame/RenderPassMode.h"
#include "frame/RenderQueue.h"
#include "frame/hdr/HDR.h"
#include "render/MatPainter.h"
#include "render/MeshMaterial.h"
#include "render/RenderStats.h"
#include "render/ShaderParamSources.h"
#include "render/TFlagStates.h"
#include "render/TRenderManager.h"
#include "sfs/SFS.h"
#include "sky/HostLight.h"
#include "sky/Sun.h"
#include "support/CloudParts.h"
#include "support/LogCapture.h"
#include "support/OffscreenContext.h"
#include "support/QueuedStandIns.h"
#include "weather/clouds/CloudCellGrid.h"
#include "weather/clouds/CloudFrame.h"
#include "weather/clouds/CloudLight.h"
#include "weather/clouds/CloudPart.h"
#include "weather/clouds/CloudSprites.h"
#include "weather/clouds/DynamicCloudPart.h"
#include "weather/facade/CloudMaterials.h"
#include "weather/facade/FieldCloudModel.h"
#include "weather/facade/SpriteFog.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace dornel::test {
namespace {

using namespace corelib;

constexpr int kSortedBucket = 3;
constexpr int kWidth = 160;
constexpr int kHeight = 120;

SunParamView g_sun{};
const SunParamView* highSun() { return &g_sun; }

/// The sun at an elevation (degrees) in the north.
void placeSun(float elevationDegrees) {
    const float e = elevationDegrees * 3.14159265f / 180.0f;
    g_sun.toSun[0] = 0;
    g_sun.toSun[1] = std::cos(e);
    g_sun.toSun[2] = std::sin(e);
}

/// One pass of the clouds over black, drawn as sprites or as triangle lists: the target's bytes.
std::vector<uint8_t> drawCloudsOneWay(bool sprites) {
    WeatherBase::CloudsFlagsSlider()->SetFlag(3, sprites);
    d3d11context.clear(true, 0, 0, 0, 1, true, 1.0f, false);
    GetIWeather()->cloudsPrepareRender();
    GetIWeather()->cloudsDraw();
    Context::renderFlush();
    return dornel::test::readBgra(kWidth, kHeight);
}

class CloudDrawTest : public WeatherTest {
protected:
    void SetUp() override {
        WeatherTest::SetUp();
        m_savedHooks = g_contextHooks;
        dornel::test::installRenderCoreHooks();
        dornel::test::mapStockAssets();
        Context::initStartUp();
        m_savedCamera = Cam;
        m_savedSun = shaderParamSources().sun;
        m_savedLight = {Sun::ambientK, Sun::diffuseK, Sun::ambientColor, Sun::diffuseColor};
        shaderParamSources().sun = highSun;
        placeSun(60.0f);
        openDevice();
    }
    void TearDown() override {
        WeatherBase::Facade().Unload();
        dornel::test::closeOffscreen();
        g_contextHooks = m_savedHooks;
        SFS_ClearPathMap();
        Cam = m_savedCamera;
        shaderParamSources().sun = m_savedSun;
        Sun::ambientK = m_savedLight.ambientK;
        Sun::diffuseK = m_savedLight.diffuseK;
        Sun::ambientColor = m_savedLight.ambient;
        Sun::diffuseColor = m_savedLight.diffuse;
        SetRenderPassMode(0);
        CloudsMan::ResetCloudFrame();
        WeatherTest::TearDown();
    }

    static void expectCloudPainter(MeshMaterial_t* material, const char* name) {
        ASSERT_NE(material, nullptr) << name;
        ASSERT_NE(material->GetTechnicA(), nullptr) << name;
        EXPECT_EQ(material->GetTechnicA()->GetDrawBucket(), kSortedBucket) << name;
        SetRenderPassMode(kShadowTechniqueBit);
        MatPainterPass* shadow = material->GetCurrentPass();
        SetRenderPassMode(0);
        EXPECT_NE(shadow, nullptr) << name;
        EXPECT_NE(shadow, material->GetTechnicA()) << name;
        EXPECT_NE(material->GetParam_Texture("DiffuseTexture"), nullptr) << name;
    }

    void openDevice() { dornel::test::openOffscreen(u"cloud test", kWidth, kHeight); }

    ContextHooks m_savedHooks;
    Camera m_savedCamera;
    const SunParamView* (*m_savedSun)() = nullptr;
    struct {
        float ambientK, diffuseK;
        Tuple3_<float> ambient, diffuse;
    } m_savedLight{};
};

// The fog lives as long as the library, the device does not: its texture goes with the device and comes
// back with the next one.
TEST_F(CloudDrawTest, TheSpriteFogGivesItsTextureBackWithTheDeviceAndTakesItAgain) {
    WeatherBase::SpriteFog fog(true);
    fog.LoadMaterial(WeatherBase::kCloudDataFile);
    ASSERT_NE(fog.Material(), nullptr);
    {
        LogCapture log(1);
        dornel::test::closeOffscreen();
        EXPECT_FALSE(log.contains("Leak")) << log.lines().front();
    }
    EXPECT_EQ(fog.Material(), nullptr);
    openDevice();
    expectCloudPainter(fog.Material(), "SpriteFog.mma");
}

TEST_F(CloudDrawTest, EveryCloudMaterialBlendsSortedAndCastsShadow) {
    for (const char* sub : {"Cloud4x4.mma Near", "Cloud4x4.mma Mid", "Cloud4x4.mma Far", "SpriteFog.mma"}) {
        MeshMaterial_t* material = WeatherBase::LoadCloudMaterial(WeatherBase::kCloudDataFile, sub);
        expectCloudPainter(material, sub);
        WeatherBase::ReleaseCloudMaterial(material);
    }
}

TEST_F(CloudDrawTest, AFrameOfCloudsDrawsBothWaysWithoutAWarning) {
    placeCamera(2000, -6000, 1100);
    // Culling is the cloud tree's; here every part of the near squares is drawn.
    CloudsMan::CloudFrame().sphereVisible = [](const float*, float) { return true; };
    ASSERT_EQ(weather().cloudsLoad(3, 1000), 1);
    auto* m = manager();
    ASSERT_NE(m, nullptr);
    auto& model = dynamic_cast<CloudsMan::FieldCloudModel&>(m->model());
    ASSERT_TRUE(model.fileRead());
    ASSERT_TRUE(weather().spritefogLoad());
    weather().weatherSetIsMissionStartingFlg(true);
    frames(2);
    ASSERT_GT(model.group().ChildCount(), 0);
    Context::renderFlush();  // a first frame's flush makes the buckets' rings
    for (bool sprites : {true, false}) {
        WeatherBase::CloudsFlagsSlider()->SetFlag(3, sprites);
        LogCapture log(1);
        weather().cloudsPrepareRender();
        EXPECT_GT(model.visibleCount(), 0);
        weather().cloudsDraw();
        weather().spritefogRender();
        Context::renderFlush();
        EXPECT_TRUE(log.lines().empty()) << (log.lines().empty() ? "" : log.lines().front());
        if (!sprites) {
            EXPECT_EQ(m->holder().vertexCount(), 5 * model.visibleCount());
        }
    }
}

// From under a full square of cumulus, the sprite batch and the triangle lists put the same parts on the
// same pixels: a triangle-list sprite whose corners leave the centre's depth comes out larger.
TEST_F(CloudDrawTest, BothWaysOfDrawingGiveTheSamePicture) {
    const double eye[3] = {2000, 1000, 600};
    const float nose[3] = {0, 0.906f, 0.423f};
    const float up[3] = {0, -0.423f, 0.906f};
    dornel::test::placeCamera(kWidth, kHeight, 70.0f, 1.0f, 40000.0f, eye, nose, up);
    CloudsMan::CloudFrame().sphereVisible = [](const float*, float) { return true; };
    ASSERT_EQ(weather().cloudsLoad(3, 1000), 1);
    weather().weatherSetIsMissionStartingFlg(true);
    frames(2);
    Context::renderFlush();
    // Parts fade in over their first draws; both ways are compared at full opacity.
    for (int i = 0; i < CloudsMan::CCloudPart::kFadeInDone; ++i) {
        weather().cloudsPrepareRender();
        weather().cloudsDraw();
        Context::renderFlush();
    }
    const std::vector<uint8_t> sprites = drawCloudsOneWay(true);
    const std::vector<uint8_t> lists = drawCloudsOneWay(false);
    int lit = 0, differing = 0;
    for (size_t i = 0; i < sprites.size(); i += 4) {
        lit += sprites[i] + sprites[i + 1] + sprites[i + 2] > 30 ? 1 : 0;
        int d = 0;
        for (int c = 0; c < 3; ++c) {
            d = std::max(d, std::abs(int(sprites[i + c]) - int(lists[i + c])));
        }
        differing += d > 8 ? 1 : 0;
    }
    EXPECT_GT(lit, kWidth * kHeight / 10);
    EXPECT_LT(differing, kWidth * kHeight / 50);
}

// The storm's light state (a grey ambient light, a weak sun) dims the day's clouds by its light over the
// engine's own, (0.78 x 0.55 + 0.85 x 0.12) / (0.9 x 0.5 + 1 x 0.5) in red; at night the clouds keep the
// night's light whatever the host's state says.
TEST_F(CloudDrawTest, TheHostsLightDimsTheCloudsByDayOnly) {
    Cam.SetViewport(1.0f, kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, 0.0f, 1.0f);
    Cam.SetProjection_Perspective(70.0f, 1.0f, 1000.0f);
    placeCamera(0, 0, 0);
    MeshMaterial_t* material = WeatherBase::LoadCloudMaterial(WeatherBase::kCloudDataFile, "Cloud4x4.mma Near");
    ASSERT_NE(material, nullptr);
    float engine[3];
    HostLight(engine);
    EXPECT_THAT(engine, ::testing::Each(::testing::FloatEq(1.0f)));
    auto brightestRed = [&](float elevation) {
        placeSun(elevation);
        ApplyHostLight(material);
        d3d11context.clear(true, 0, 0, 0, 1, true, 1.0f, false);
        Context::drawBeginSprites(Context::kDrawNone, material->Queued());
        // A dim opaque part over the whole view, 100 m ahead: nothing saturates.
        Context::drawPushSprite(0, 0, -100, 400, 400, 0xFF404040, 0, 0, 0, 1, 1, nullptr, nullptr);
        Context::renderFlush();
        const std::vector<uint8_t> bytes = dornel::test::readBgra(kWidth, kHeight);
        int red = 0;
        for (size_t i = 2; i < bytes.size(); i += 4) {
            red = std::max(red, int(bytes[i]));
        }
        return red;
    };
    Context::renderFlush();  // a first frame's flush makes the buckets' rings
    const int day = brightestRed(60.0f);
    const int night = brightestRed(-30.0f);
    Sun::ambientK = 0.55f;
    Sun::diffuseK = 0.12f;
    Sun::ambientColor = Tuple3_<float>(0.78f, 0.80f, 0.84f);
    Sun::diffuseColor = Tuple3_<float>(0.85f, 0.85f, 0.86f);
    const float stormShare = (0.78f * 0.55f + 0.85f * 0.12f) / (0.9f * 0.5f + 1.0f * 0.5f);
    EXPECT_GT(day, 60);
    EXPECT_LT(day, 250);
    EXPECT_NEAR(brightestRed(60.0f), day * stormShare, 3.0);
    EXPECT_EQ(brightestRed(-30.0f), night);
    WeatherBase::ReleaseCloudMaterial(material);
}

// Inside a cloud the fog's sprites cover the view; above the clouds the fog draws nothing.
TEST_F(CloudDrawTest, TheSpriteFogFillsTheViewInsideACloudOnly) {
    Cam.SetViewport(1.0f, kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, 0.0f, 1.0f);
    Cam.SetProjection_Perspective(70.0f, 1.0f, 40000.0f);
    placeCamera(2000, 2000, 600);
    ASSERT_EQ(weather().cloudsLoad(3, 1000), 1);
    ASSERT_TRUE(weather().spritefogLoad());
    weather().weatherSetIsMissionStartingFlg(true);
    frames(2);
    auto& model = dynamic_cast<CloudsMan::FieldCloudModel&>(manager()->model());
    float inside[3] = {0, 0, 0};
    float density = 0;
    for (int i = 0; i < model.group().ChildCount() && density < 0.5f; ++i) {
        float p[3];
        if (model.group().CloudAt(i)->GetRandomPoint(p) && manager()->isInCloud(p[0], p[1], p[2]) > density) {
            density = manager()->isInCloud(p[0], p[1], p[2]);
            std::copy(p, p + 3, inside);
        }
    }
    ASSERT_GT(density, 0.3f);
    Context::renderFlush();  // a first frame's flush makes the buckets' rings
    auto fogPixels = [&](const float at[3]) {
        placeCamera(at[0], at[1], at[2]);
        frames(1);
        weather().spritefogPreRender();
        d3d11context.clear(true, 0, 0, 0, 1, true, 1.0f, false);
        weather().cloudsPrepareRender();
        weather().spritefogRender();
        Context::renderFlush();
        const std::vector<uint8_t> bytes = dornel::test::readBgra(kWidth, kHeight);
        int lit = 0;
        for (size_t i = 0; i < bytes.size(); i += 4) {
            lit += bytes[i] + bytes[i + 1] + bytes[i + 2] > 12 ? 1 : 0;
        }
        return lit;
    };
    EXPECT_GT(fogPixels(inside), kWidth * kHeight / 2);
    EXPECT_GT(weather().cloudsGetCameraDensity(), 0.3f);
    const float above[3] = {inside[0], inside[1], 9000};
    EXPECT_EQ(fogPixels(above), 0);
    EXPECT_EQ(weather().cloudsGetCameraDensity(), 0.0f);
}

/// What a pass left in one draw bucket: the vertex bytes, each record's vertices and material, the keys' bits
/// (so that NaN keys compare too), and the sprites counted.
struct QueuedPass {
    std::vector<uint8_t> bytes;
    std::vector<std::array<uint32_t, 3>> records;
    std::vector<const QueuedMaterial*> materials;
    std::vector<uint32_t> keys;
    uint32_t counted = 0;

    static QueuedPass take(int bucket, uint32_t countedBefore) {
        const DrawBucket& b = GetRenderQueue().bucket(bucket);
        QueuedPass q{b.vertexBytes(), {}, {}, {}, RenderStats::counters().sprites - countedBefore};
        for (const DrawRecord& r : b.records()) {
            q.records.push_back({r.v[0], r.v[1], r.v[2]});
            q.materials.push_back(r.material);
        }
        for (float key : b.keys()) {
            q.keys.push_back(std::bit_cast<uint32_t>(key));
        }
        ResetDrawBuckets();
        return q;
    }
};

// A long pass's sprites are made in shares over the task pool, each share writing its slots of one batch:
// the queue must hold what the plain walk over twin parts pushes, to the bit, and the parts' fade-in counters
// must move as the plain walk moves them. In the shadow pass every part is drawn at full opacity; in the main
// pass the parts of no opacity (scattered, and a whole share's worth in a row) are left out, so that the
// shares' slots close up; in camera space the centres go through the view rows and keep their colours. A
// pending sprite offset belongs to the first sprite drawn: the pass then pushes its sprites as the plain walk.
TEST_F(CloudDrawTest, ALongPassQueuesWhatThePlainWalkQueues) {
    MeshMaterial_t* material = WeatherBase::LoadCloudMaterial(WeatherBase::kCloudDataFile, "Cloud4x4.mma Near");
    ASSERT_NE(material, nullptr);
    Context::renderFlush();  // a first flush makes the buckets' rings
    const float turn[16] = {0.6f, 0, -0.8f, 0, 0, 1, 0, 0, 0.8f, 0, 0.6f, 0, 0, 0, 0, 1};
    context->SetTransform(HALTS_VIEW, turn);
    CloudsMan::SCloudFrame& frame = CloudsMan::CloudFrame();
    const float camera[3] = {1500, -700, 900};
    std::copy(camera, camera + 3, frame.camera);
    const float view[4][4] = {
        {0.8f, 0, 0.6f, 0}, {0.36f, 0.8f, -0.48f, 0}, {-0.48f, 0.6f, 0.64f, 0}, {-300, 20, -4000, 1}};
    std::copy(&view[0][0], &view[0][0] + 16, &frame.view[0][0]);
    frame.azimuth = 0x2345678u;
    frame.shifts.push(120.0f, -35.0f);
    frame.shifts.push(-0.0f, 0.0f);
    const float sun[3] = {0.6f, 0.0f, 0.8f};
    CloudsMan::SetSunDirection(sun);
    constexpr int kParts = 12 * CloudsMan::FieldCloudModel::kShareSprites + 37;
    const auto clear = [](int i) {
        return i % 13 == 5 || (i >= 1000 && i < 1000 + 2 * CloudsMan::FieldCloudModel::kShareSprites);
    };
    dornel::test::CloudParts twins[2] = {dornel::test::CloudParts(kParts, clear),
                                         dornel::test::CloudParts(kParts, clear)};
    struct Case {
        const char* name;
        uint32_t passMode;
        uint32_t flags;
        bool offset;
    };
    for (const Case& c : {Case{"main pass", 0, 0, false}, Case{"shadow pass", kPassShadow, 0, false},
                          Case{"camera space", 0, CloudsMan::kCamSpaceFlag, false},
                          Case{"an offset pending", 0, 0, true}, Case{"main pass again", 0, 0, false}}) {
        SetRenderPassMode(c.passMode);
        frame.cloudsFlags = c.flags;
        const int bucket = material->Queued()->currentPass()->GetDrawBucket();
        const auto draw = [&](int t) {
            Context::drawBeginSprites(c.flags ? Context::kDrawNone : Context::kDrawRenderView, material->Queued());
            const uint32_t before = RenderStats::counters().sprites;
            if (c.offset) {
                Context::pendingSpriteOffset[0] = 0;
                Context::pendingSpriteOffset[1] = 40.0f;
            }
            if (t == 0) {
                CloudsMan::FieldCloudModel model;
                model.collectVisible(nullptr, 0);
                *model.visibleParts() = twins[0].list;
                if (c.offset) {
                    model.drawVisible(CloudsMan::CloudDrawRequest{});
                } else {
                    EXPECT_TRUE(model.drawSharedSprites()) << c.name;
                }
            } else {
                CloudsMan::DirectSpriteSpan span;
                for (int i = kParts - 1; i >= 0; --i) {
                    twins[1].list[static_cast<size_t>(i)]->DrawSprite(nullptr, 0, 0);
                }
            }
            EXPECT_EQ(Context::pendingSpriteOffset[0], 9999.0f) << c.name;
            return QueuedPass::take(bucket, before);
        };
        const QueuedPass shared = draw(0), plain = draw(1);
        const size_t drawn = c.passMode == kPassShadow
                                 ? kParts
                                 : kParts - std::count_if(twins[1].owned.begin(), twins[1].owned.end(),
                                                          [&](const auto& p) { return p->RawAlpha() == 0; });
        ASSERT_EQ(plain.records.size(), drawn) << c.name;
        EXPECT_EQ(plain.counted, drawn) << c.name;
        // Compared whole: a printed difference of 380 kB would say nothing.
        EXPECT_TRUE(shared.bytes == plain.bytes) << c.name << ": " << shared.bytes.size() << " bytes";
        EXPECT_TRUE(shared.records == plain.records) << c.name;
        EXPECT_TRUE(shared.materials == plain.materials) << c.name;
        EXPECT_TRUE(shared.keys == plain.keys) << c.name;
        EXPECT_EQ(shared.counted, plain.counted) << c.name;
        for (int i = 0; i < kParts; ++i) {
            ASSERT_EQ(twins[0].owned[static_cast<size_t>(i)]->FadeInCounter(),
                      twins[1].owned[static_cast<size_t>(i)]->FadeInCounter())
                << c.name << ", part " << i;
        }
    }
    SetRenderPassMode(0);
    WeatherBase::ReleaseCloudMaterial(material);
    CloudsMan::ResetCloudLight();
}

// A long pass whose sprites the batch cannot take (a material without a pass for the technique, a bucket of
// wide vertices) is not shared out: it warns as the plain walk does, line for line, one for each sprite, counts
// the sprites as it does, queues nothing and moves the fade-in counters as the plain walk.
TEST_F(CloudDrawTest, ALongPassTheBatchRefusesWarnsAsThePlainWalk) {
    Context::renderFlush();
    constexpr int kParts = 3 * CloudsMan::FieldCloudModel::kShareSprites + 11;
    const auto clear = [](int i) { return i % 7 == 3; };
    dornel::test::StandInPass wide(1);
    dornel::test::StandInMaterial noPass(nullptr), wideBucket(&wide);
    struct Case {
        const char* name;
        QueuedMaterial* material;
    };
    for (const Case& c : {Case{"no pass", &noPass}, Case{"wide bucket", &wideBucket}}) {
        dornel::test::CloudParts twins[2] = {dornel::test::CloudParts(kParts, clear),
                                             dornel::test::CloudParts(kParts, clear)};
        std::vector<std::string> lines[2];
        uint32_t counted[2] = {};
        for (int t = 0; t < 2; ++t) {
            Context::drawBeginSprites(Context::kDrawRenderView, c.material);
            const uint32_t before = RenderStats::counters().sprites;
            LogCapture log(2);
            if (t == 0) {
                CloudsMan::FieldCloudModel model;
                model.collectVisible(nullptr, 0);
                *model.visibleParts() = twins[0].list;
                model.drawVisible(CloudsMan::CloudDrawRequest{});
            } else {
                CloudsMan::DirectSpriteSpan span;
                for (int i = kParts - 1; i >= 0; --i) {
                    twins[1].list[static_cast<size_t>(i)]->DrawSprite(nullptr, 0, 0);
                }
            }
            lines[t] = log.lines();
            counted[t] = RenderStats::counters().sprites - before;
            for (int b = 0; b < kDrawBucketCount; ++b) {
                EXPECT_TRUE(GetRenderQueue().bucket(b).records().empty()) << c.name << ", bucket " << b;
                EXPECT_EQ(GetRenderQueue().bucket(b).vertexCount(), 0u) << c.name << ", bucket " << b;
            }
            ResetDrawBuckets();
        }
        const size_t drawn = static_cast<size_t>(kParts - (kParts + 3) / 7);
        EXPECT_EQ(lines[1].size(), drawn) << c.name;
        EXPECT_EQ(lines[0], lines[1]) << c.name;
        EXPECT_EQ(counted[0], counted[1]) << c.name;
        for (int i = 0; i < kParts; ++i) {
            ASSERT_EQ(twins[0].owned[static_cast<size_t>(i)]->FadeInCounter(),
                      twins[1].owned[static_cast<size_t>(i)]->FadeInCounter())
                << c.name << ", part " << i;
        }
    }
}

// With a device, turning "Detailed" off rebuilds the field on the next frame with the small window (W 9 for
// cloud type 1: 17 x 17 squares) and turning it on again with the preset's (15 x 15); the shadow plane stays
// at the cloud height through both rebuilds.
TEST_F(CloudDrawTest, DetailedSwitchesRebuildTheFieldWithTheirWindows) {
    corelib::Sun::setMainLight(0.6f, 0.0f, 0.8f);  // shadows fall 0.75 m east per metre of height
    placeCamera(2000, 2000, 500);
    ASSERT_EQ(weather().cloudsLoad(1, 1000), 1);
    weather().weatherSetIsMissionStartingFlg(true);
    frames(2);
    EXPECT_EQ(manager()->squareCount(), 15 * 15);
    for (bool detailed : {false, true, false}) {
        WeatherBase::CloudsFlagsSlider()->SetFlag(8, detailed);
        frames(2);
        EXPECT_EQ(manager()->squareCount(), detailed ? 15 * 15 : 17 * 17) << detailed;
        ASSERT_NE(manager()->grid(), nullptr);
        EXPECT_EQ(manager()->grid()->planeHeight(), 1000.0f) << detailed;
        EXPECT_NEAR(manager()->grid()->sunProjectionX(), 0.75f, 1e-6) << detailed;
        EXPECT_NEAR(manager()->grid()->sunProjectionY(), 0.0f, 1e-6) << detailed;
    }
    corelib::Sun::setMainLight(0.0f, 0.0f, 1.0f);
}

}  // namespace
}  // namespace dornel::test
