// Shadow cascades: the light-camera fit measured on its matrices (a pole's shadow has the length
// h / tan(elevation) in every cascade, neighbouring cascades overlap), the sample offsets, the atlas size
// from its setting, and the atlas viewports and targets on the device.
#include "support/HdrFixture.h"

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/Texture.h"
#include "frame/FrameHooks.h"
#include "frame/RenderPassMode.h"
#include "frame/hdr/PostPass.h"
#include "sfs/SFS.h"
#include "support/TempFolder.h"
#include "frame/shadow/Shadows.h"
#include "render/TSliderStates.h"
#include "render/TSlidersList.h"

#include <cmath>

namespace corelib::testing {
namespace {

constexpr float kPi = 3.14159265358979f;

/// (u, v, depth) of a point through a cascade's shadow texture matrix.
std::array<float, 3> project(const Shadows::Cascade& c, float x, float y, float z) {
    const Matrix4_<float>& m = c.textureMatrix;
    const float p[4] = {x, y, z, 1};
    float out[4];
    for (int r = 0; r < 4; ++r) {
        out[r] = m(r, 0) * p[0] + m(r, 1) * p[1] + m(r, 2) * p[2] + m(r, 3) * p[3];
    }
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

bool inside(const Shadows::Cascade& c, const std::array<float, 3>& t) {
    return t[0] >= c.rect[0] && t[0] <= c.rect[2] && t[1] >= c.rect[1] && t[1] <= c.rect[3] && t[2] >= 0 && t[2] <= 1;
}

/// A camera 2 units above the ground looking along +y, 60 degrees high on a 4:3 target.
Shadows::Frame groundCamera() {
    Shadows::Frame frame;
    frame.fov = 60;
    frame.width = 640;
    frame.height = 480;
    frame.position = {0, 0, 2};
    frame.nose = {0, 1, 0};
    frame.up = {0, 0, 1};
    frame.right = {1, 0, 0};
    return frame;
}

TEST(ShadowsFitTest, APolesShadowHasLengthHOverTanElevationInEveryCascade) {
    Shadows shadows;
    for (const float elevation : {20.0f, 45.0f, 70.0f}) {
        const float e = elevation * kPi / 180;
        // The sun stands in the west, so shadows fall towards +x.
        shadows.Fit(groundCamera(), {-std::cos(e), 0, std::sin(e)}, false);
        for (int i = 0; i < Shadows::kCascades; ++i) {
            const Shadows::Cascade& c = shadows.cascade(i);
            const float distance = 0.5f * (c.zNear + c.zFar);
            const float h = 0.05f * distance;
            const float length = h / std::tan(e);
            const auto top = project(c, 0, distance, h);
            const auto tip = project(c, length, distance, 0);
            // Three cascade texels past the tip (a cascade texel is 4 extent / size wide or less).
            const auto beyond = project(c, length * 1.2f + 12 * c.extent / shadows.size(), distance, 0);
            const float texel = 1.0f / float(shadows.size());
            ASSERT_TRUE(inside(c, top)) << elevation << " cascade " << i;
            ASSERT_TRUE(inside(c, tip)) << elevation << " cascade " << i;
            EXPECT_NEAR(top[0], tip[0], 0.05f * texel) << elevation << " cascade " << i;
            EXPECT_NEAR(top[1], tip[1], 0.05f * texel) << elevation << " cascade " << i;
            EXPECT_LT(top[2], tip[2]) << "the top is nearer the sun";
            EXPECT_GT(std::fabs(beyond[0] - top[0]) + std::fabs(beyond[1] - top[1]), texel) << "the shadow ends";
        }
    }
}

TEST(ShadowsFitTest, CascadesOverlapSoThatNoDistanceFallsBetweenThem) {
    Shadows shadows;
    shadows.Fit(groundCamera(), {0.3f, -0.2f, 0.93f}, false);
    const float expected[4][2] = {{0.5f, 40}, {32, 200}, {160, 600}, {480, 3000}};
    for (int i = 0; i < Shadows::kCascades; ++i) {
        EXPECT_FLOAT_EQ(shadows.cascade(i).zNear, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(shadows.cascade(i).zFar, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(shadows.GetInvShadowDistances()[i], 1 / expected[i][1]) << i;
        EXPECT_FLOAT_EQ(shadows.GetTexelWorldSizes()[4 * i], 0.25f * shadows.cascade(i).extent / shadows.size()) << i;
    }
    for (int i = 1; i < Shadows::kCascades; ++i) {
        // Ground points just before the previous cascade's far end, in the middle and at the edge of view.
        for (const float across : {0.0f, 0.45f}) {
            const float d = expected[i - 1][1] * 0.97f;
            const auto a = project(shadows.cascade(i - 1), across * d, d, 0);
            const auto b = project(shadows.cascade(i), across * d, d, 0);
            EXPECT_TRUE(inside(shadows.cascade(i - 1), a)) << i;
            EXPECT_TRUE(inside(shadows.cascade(i), b)) << i;
        }
    }
    shadows.Fit(groundCamera(), {0.3f, -0.2f, 0.93f}, true);
    EXPECT_FLOAT_EQ(shadows.cascade(0).zNear, 0.05f);
    EXPECT_FLOAT_EQ(shadows.cascade(0).zFar, 1.2f);
    EXPECT_FLOAT_EQ(shadows.cascade(1).zNear, 0.96f);
    EXPECT_FLOAT_EQ(shadows.cascade(3).zNear, 480.0f);
    EXPECT_FLOAT_EQ(shadows.cascade(3).zFar, 3000.0f);
}

TEST(ShadowsFitTest, TheLightBasisFollowsTheNoseUnlessTheSunIsAlongIt) {
    Shadows shadows;
    struct Case {
        Vector3<float> toSun;
        bool alongNose;
    };
    const float near = std::cos(8.0f * kPi / 180), far = std::cos(8.2f * kPi / 180);
    const Case cases[] = {
        {{0, -near, std::sqrt(1 - near * near)}, true},   // 8 degrees from the nose's opposite
        {{0, far, std::sqrt(1 - far * far)}, false},      // just over 8.1 degrees from the nose
        {{0.2f, 0.1f, 0.97f}, false},
        {{NAN, 0, 1}, false},                              // a broken light shines straight down
    };
    for (const Case& c : cases) {
        shadows.Fit(groundCamera(), c.toSun, false);
        const Vector3<float>& r = shadows.lightRight();
        const Vector3<float>& a = shadows.lightAxis();
        // The right axis is perpendicular to the reference: the nose (0, 1, 0) or the camera's right (1, 0, 0).
        EXPECT_NEAR(c.alongNose ? r.x : r.y, 0.0f, 1e-5f) << c.toSun.y;
        EXPECT_NEAR(r.x * a.x + r.y * a.y + r.z * a.z, 0.0f, 1e-5f);
        EXPECT_NEAR(std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z), 1.0f, 1e-5f);
        EXPECT_TRUE(std::isfinite(shadows.cascade(3).textureMatrix.m[0]));
    }
}

TEST(ShadowsFitTest, AnOrthographicCameraTakesItsSliceFromItsWindow) {
    Shadows shadows;
    Shadows::Frame frame = groundCamera();
    frame.nose = {0, 0, -1};  // a map view, looking down with north up
    frame.up = {0, 1, 0};
    frame.ortho = true;
    frame.fov = 100;  // the width, not an angle
    frame.window[0] = -50, frame.window[1] = 50, frame.window[2] = -37.5f, frame.window[3] = 37.5f;
    shadows.Fit(frame, {0, 0, 1}, false);
    // Straight down the light sees the slice's window: 100 across and 75 high (the extent is half the smaller).
    EXPECT_NEAR(shadows.cascade(0).extent, 37.5f, 1e-3f);
    EXPECT_NEAR(shadows.cascade(3).extent, 37.5f, 1e-3f) << "the same window at every distance";
}

TEST(ShadowsFitTest, SampleOffsetsLieOnTwoRingsWithWeightsAddingToOne) {
    Shadows shadows;
    const float* o = shadows.GetSampleOffsets();
    float sum = 0;
    for (int i = 0; i < Shadows::kOffsets; ++i) {
        const float* e = o + 4 * i;
        EXPECT_NEAR(e[0] * e[0] + e[1] * e[1], 1.0f, 1e-5f);
        const float r = e[2] * shadows.size();
        EXPECT_GE(r, i < 5 ? 1.1f : 1.5f) << i;
        EXPECT_LE(r, i < 5 ? 1.3997f : 2.499f) << i;
        sum += e[3];
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    const float first = o[0];
    shadows.MakeSampleOffsets();
    EXPECT_NE(o[0], first) << "drawn anew";
    struct SizeCase {
        int state, size;
    };
    for (const SizeCase& c : {SizeCase{0, 512}, SizeCase{1, 512}, SizeCase{2, 512}, SizeCase{3, 1024},
                              SizeCase{4, 2048}, SizeCase{5, 4096}}) {
        EXPECT_EQ(Shadows::SizeOfState(c.state), c.size) << c.state;
    }
}

TEST(ShadowsFitTest, PolygonOffsetsMarkTheStateOnlyWhenTheyChange) {
    Shadows shadows;
    MatRenderState_t state;
    state.changed = false;
    shadows.SetPolygonOffset(0, 0, &state);
    EXPECT_FALSE(state.changed);
    shadows.SetPolygonOffset(1.5f, 2, &state);
    EXPECT_TRUE(state.changed);
    EXPECT_EQ(state.PolygonOffset[1], 2.0f);
    state.changed = false;
    state.PolygonOffset[0] = NAN;
    shadows.ClearPolygonOffset(&state);
    EXPECT_TRUE(state.changed);
    EXPECT_EQ(state.PolygonOffset[0], 0.0f);
    shadows.ClearPolygonOffset(nullptr);
}

TEST_F(HdrTest, TheAtlasFollowsItsSettingAndEachCascadeDrawsIntoItsQuadrant) {
    static const char* const kSizes[] = {"128", "256", "512", "1024", "2048", "4096"};
    auto* setting = new TSliderStates(0, 5, 3, 1, "ShadowMapSize", kSizes);
    for (int s = 0; s < 6; ++s) {
        setting->AddStatus(s, kStatusAvailable);
    }
    setting->setState(4);
    DestroyGlobalShadowsObject();
    auto* shadows = static_cast<Shadows*>(GetGlobalShadowsObject());
    ASSERT_NE(shadows, nullptr);
    EXPECT_EQ(shadows->size(), 2048);
    ASSERT_NE(shadows->atlas(), nullptr);
    EXPECT_EQ(d3d11context.findRenderBundle("Shadow_map_RT"), shadows->atlas());
    EXPECT_NE(shadows->GetShadowMap(), nullptr);
    EXPECT_EQ(shadows->GetShadowMapTexture(), nullptr);
    EXPECT_EQ(shadows->UpdateLightCameras({0.2f, 0.1f, 0.97f}, false), 1);
    const unsigned depth = d3d11context.bundleStackDepth();
    EXPECT_EQ(shadows->BeginShadowPass(), 4);
    ASSERT_TRUE(shadows->SetCascade(2));
    const ViewportRecord& viewport = d3d11context.getViewport();
    EXPECT_EQ(viewport.x, 0);
    EXPECT_EQ(viewport.y, 1024);
    EXPECT_EQ(viewport.width, 1024);
    EXPECT_EQ(viewport.height, 1024);
    EXPECT_EQ(shadows->GetCurrentCascade(), 2);
    shadows->EndShadowPass();
    EXPECT_EQ(d3d11context.bundleStackDepth(), depth);
    // A new setting makes the atlas anew.
    setting->setState(0);
    EXPECT_EQ(shadows->size(), 512);
    EXPECT_EQ(shadows->atlas()->width, 512u);
    setting->setState(3);  // the setting stays listed for later tests: back to its default
    DestroyGlobalShadowsObject();
    EXPECT_EQ(d3d11context.findRenderBundle("Shadow_map_RT"), nullptr);
}

// Without its atlas (it could not be made, or the device let it go) the shadow pass draws no cascade:
// the casters would otherwise go into the depth of whatever target is current.
TEST_F(HdrTest, WithoutItsAtlasTheShadowPassDrawsNoCascade) {
    auto* shadows = static_cast<Shadows*>(GetGlobalShadowsObject());
    ASSERT_NE(shadows, nullptr);
    shadows->Release();
    ASSERT_EQ(shadows->atlas(), nullptr);
    EXPECT_EQ(shadows->UpdateLightCameras({0.2f, 0.1f, 0.97f}, false), 1);
    I_RenderBundle* current = d3d11context.getCurrentRenderBundle();
    const int cascades = shadows->BeginShadowPass();
    EXPECT_EQ(d3d11context.getCurrentRenderBundle(), current);
    for (int c = 0; c < cascades; ++c) {
        EXPECT_FALSE(shadows->SetCascade(c)) << c;
    }
    shadows->EndShadowPass();
    EXPECT_EQ(d3d11context.getCurrentRenderBundle(), current);
    shadows->Restore();
    ASSERT_NE(shadows->atlas(), nullptr);
    EXPECT_EQ(shadows->BeginShadowPass(), 4);
    EXPECT_TRUE(shadows->SetCascade(0));
    shadows->EndShadowPass();
}

TEST_F(HdrTest, MirroredPassesSeeTheClearedStandInAndTheFrameReachesBothThroughItsHooks) {
    auto* shadows = static_cast<Shadows*>(GetGlobalShadowsObject());
    I_Texture* atlas = shadows->GetShadowMap();
    ASSERT_NE(atlas, nullptr);
    for (const uint32_t mode : {uint32_t(kPassMirrorCall), uint32_t(kPassReflection)}) {
        SetRenderPassMode(mode);
        I_Texture* standIn = shadows->GetShadowMap();
        EXPECT_NE(standIn, atlas) << mode;
        EXPECT_EQ(standIn->width, 4u);
    }
    SetRenderPassMode(kPassMain);
    EXPECT_EQ(shadows->GetShadowMap(), atlas);

    // The frame's view of both: a stage whose bundle is missing is refused, and leaving it pops nothing.
    I_FrameHDR* frameHdr = frameHooks().hdr();
    ASSERT_NE(frameHdr, nullptr);
    EXPECT_TRUE(frameHdr->TargetsCreated());
    const unsigned depth = d3d11context.bundleStackDepth();
    EXPECT_TRUE(frameHdr->BeginRenderStage(2));
    frameHdr->SetRenderStage(2);
    EXPECT_FALSE(frameHdr->BeginRenderStage(9));
    frameHdr->SetRenderStage(9);
    hdr().ReleaseTargets();
    EXPECT_FALSE(frameHdr->BeginRenderStage(5));
    frameHdr->SetRenderStage(5);
    EXPECT_EQ(d3d11context.bundleStackDepth(), depth);
    I_FrameShadows* frameShadows = frameHooks().shadows();
    ASSERT_NE(frameShadows, nullptr);
    const float toSun[3] = {0.2f, 0.1f, 0.97f};
    placeCamera();
    frameShadows->UpdateLightCameras(toSun, false);
    ASSERT_EQ(frameShadows->BeginShadowPass(), 4);
    ASSERT_TRUE(frameShadows->SetCascade(1));
    const I_Clipper* clipper = frameShadows->GetCascadeClipper();
    ASSERT_NE(clipper, nullptr);
    const float inSlice[3] = {0, 100, -2}, behind[3] = {0, -400, -2};
    EXPECT_TRUE(clipper->IsSphereVisibleRel(inSlice, 1.0f));
    EXPECT_FALSE(clipper->IsSphereVisibleRel(behind, 1.0f));
    frameShadows->EndShadowPass();
    EXPECT_EQ(d3d11context.bundleStackDepth(), depth);
    ViewClip casters;
    shadows->MakeCasterClipper(0, casters);
    EXPECT_TRUE(casters.IsSphereVisibleRel(inSlice, 1.0f));
    EXPECT_FALSE(casters.IsSphereVisibleRel(behind, 1.0f));
}

/// The shared look-up, drawn for one point into a 4 x 4 float target: lit over a cleared atlas, shadowed
/// where the atlas holds depth 0 (a caster right at the sun's side), lit again beyond the last cascade.
TEST_F(HdrTest, TheSharedShadowLookUpComparesInTheRightCascade) {
    dornel::test::TempFolder folder;
    folder.write("probe.cg", R"(
#include "$core/shaders/Global.hlsl"
#include "$core/shaders/Shadows.hlsl"
float4 probe;  // point relative to the virtual origin, view depth
float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target0 {
    return float4(SunShadow(probe.xyz, probe.w), 0, 0, 1);
})");
    const std::u16string user = folder.path().u16string();
    const char16_t* users[] = {user.c_str()};
    SFS_SetPathMap(u"user", u"", users, 1);
    halShaderProgram2* program = FindOrCreateProgram("shadow probe", "$core/shaders/HDRMainVS", "$user/probe",
                                                     d3d11context.getShaderMacros(), true);
    ASSERT_TRUE(program && program->shaders[kStagePixel]->IsCompiled());
    auto* shadows = static_cast<Shadows*>(GetGlobalShadowsObject());
    placeCamera();
    shadows->UpdateLightCameras({-0.5f, 0, 0.866f}, false);
    I_RenderBundle* target = hdr().toneMap(1);
    auto probeAt = [&](float y, float atlasDepthArgument) {
        d3d11context.pushRenderBundle(shadows->atlas());
        d3d11context.clear(false, 0, 0, 0, 0, true, atlasDepthArgument, false);
        d3d11context.popRenderBundle();
        d3d11context.pushRenderBundle(target);
        UseProgram(program);
        const float probe[4] = {0, y, -2, y};
        SetPassFloat4(program, "probe", probe);
        refreshGlobals();
        hdr().BeginPass(target, program, nullptr);
        d3d11context.popRenderBundle();
        return texels(target->GetColorTexture(0))[5][0];
    };
    EXPECT_NEAR(probeAt(20, 0.0f), 1.0f, 1e-4f) << "the atlas cleared to 1: lit";
    EXPECT_NEAR(probeAt(20, 1.0f), 0.0f, 1e-4f) << "depth 0 everywhere: shadowed";
    EXPECT_NEAR(probeAt(400, 1.0f), 0.0f, 1e-4f) << "the third cascade";
    EXPECT_NEAR(probeAt(5000, 1.0f), 1.0f, 1e-4f) << "beyond the last cascade: lit";
    UseProgram(nullptr);
    DeleteProgram(program);
    SFS_SetPathMap(u"user", u"", nullptr, 0);
}

}  // namespace
}  // namespace corelib::testing
