// The built-in shader parameters: fixed ids, one registration, and the rules and fallbacks of providers.
#include "render/I_VirtualTexture.h"
#include "render/RenderSettings.h"
#include "render/ShaderParamRegistry.h"
#include "render/ShaderParamSources.h"
#include "render/TSlidersList.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace corelib;
using R = ShaderParamRegistry;

namespace {

// The tests compare only the addresses of these three, so plain ints can stand for textures;
// distinct objects show which one a provider chose.
int g_defaultTexture, g_secondDefault, g_clipDiffuse;
RenderManagerParamView g_manager;
CameraParamView g_camera;
ContextParamView g_context;
// Seven levels of four floats each, so index 27 is the fourth component of the last level (6 * 4 +
// 3).
float g_levelOffsets[7 * 4];

/// A clipmap with a diffuse texture and seven levels.
class FakeClipmap : public I_VirtualTexture {
public:
    void* GetDiffuseTexture() override { return &g_clipDiffuse; }
    void* GetNormalTexture() override { return nullptr; }
    const float* GetLevelOffsets(int* levels) override {
        *levels = 7;
        return g_levelOffsets;
    }
};

/// The landscape's answer to the virtual-texture query.
struct FakeLandscape : accessor {
    FakeClipmap clipmap;
    // self is the subscribed landscape. The answer points into it, so the pointer is good only
    // while the landscape lives.
    static void answer(void* self, I_VirtualTexture** out) { *out = &static_cast<FakeLandscape*>(self)->clipmap; }
};

// The registry, the sliders, the render settings and the parameter sources are shared by the whole
// process. They are therefore reset both before and after each test, so that no test sees what
// another left behind.
class BuiltInTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registering on top of an existing table does not add to it, so the old table must go
        // before RegisterPersonalParams runs below.
        R::Destroy();
        SlidersList.ClearAll();
        ResetRenderSettings();
        shaderParamSources() = ShaderParamSources();
        // The view structs are file-level objects and keep their values between tests; without
        // this reset a showCabin set by one test would reach the next.
        g_manager = RenderManagerParamView{};
        g_manager.defaultTexture = &g_defaultTexture;
        g_manager.secondDefaultTexture = &g_secondDefault;
        // Only the render manager gets a source here. The camera and the context stay at their
        // defaults until a test installs its own, which lets the fallbacks be tested.
        shaderParamSources().renderManager = [] { return static_cast<const RenderManagerParamView*>(&g_manager); };
        R::RegisterPersonalParams();
    }
    void TearDown() override {
        R::Destroy();
        SlidersList.ClearAll();
        ResetRenderSettings();
        shaderParamSources() = ShaderParamSources();
    }
    // Runs the provider anew on each call, so a changed source or state shows in the next result.
    // An unknown name fails the expectation as well as returning null; otherwise a test that
    // expects null would also pass for a misspelt name.
    static const void* provide(const char* name) {
        int id = R::FindByName(name, N_HAL_SHADER_PARAMETER_TYPES);
        EXPECT_GE(id, 0) << name;
        return id >= 0 ? R::GetDesc(id).provider() : nullptr;
    }
    // The result may be null, as with a singular matrix, so a caller that expects that must check
    // before it indexes.
    static const float* floats(const char* name) { return static_cast<const float*>(provide(name)); }
};

TEST_F(BuiltInTest, IdsAreFixedAndRegistrationHappensOnce) {
    struct Case {
        int id;
        const char* name;
        int type;
        unsigned count;
    };
    // The counts are in elements of the type, not in floats: the 7 of stackOffset are FLOAT4, 28
    // floats in all. Pairs such as 20 and 35 pin both ends of a run, so a parameter inserted or
    // dropped between them moves the second id and fails the test.
    const Case cases[] = {
        {0, "agingKoef", SPT_FLOAT, 1},          {6, "preparedDiffuseTex", SPT_RESOURCEVIEW, 1},
        {8, "boneInfoArray", SPT_FLOAT4X4, 32},  {9, "skinBoneArray", SPT_FLOAT4, 160},
        {13, "ModelView", SPT_FLOAT4X4, 1},      {19, "tm_view2proj", SPT_FLOAT4X4, 1},
        {20, "Tile0RV", SPT_RESOURCEVIEW, 1},    {35, "BumpMap7RV", SPT_RESOURCEVIEW, 1},
        {36, "TileScaleShift", SPT_FLOAT4, 8},   {37, "TypeSel", SPT_FLOAT4, 2},
        {38, "bDefferedRender", SPT_FLOAT4, 1},  {62, "PointLights", SPT_FLOAT4, 16},
        {81, "stackOffset", SPT_FLOAT4, 7},      {103, "DetailTex", SPT_SAMPLER, 1},
        {102, "DetailTexRV", SPT_SAMPLER, 1},    {107, "UseMixedResolution", SPT_BOOL, 1},
    };
    EXPECT_EQ(R::kBuiltInCount, R::GetCount());
    for (const Case& c : cases) {
        const ShaderParamDesc& d = R::GetDesc(c.id);
        EXPECT_STREQ(c.name, R::GetName(d)) << c.id;
        EXPECT_EQ(c.type, d.type) << c.name;
        EXPECT_EQ(c.count, d.count) << c.name;
    }
    R::RegisterPersonalParams();  // a second device creation
    EXPECT_EQ(R::kBuiltInCount, R::GetCount());
}

// With only the render manager present, a texture parameter has three possible answers: the first
// default texture, the second one, or null. The choice belongs to the parameter, so each is
// checked by name.
TEST_F(BuiltInTest, TexturesFallBackWhenTheirOwnersAreMissing) {
    EXPECT_EQ(&g_defaultTexture, provide("GlobalDiffuseMap"));
    EXPECT_EQ(&g_defaultTexture, provide("GlobalNormalMap"));
    EXPECT_EQ(nullptr, provide("DetailTex"));
    EXPECT_EQ(&g_defaultTexture, provide("_EffShadowsTex"));
    EXPECT_EQ(&g_secondDefault, provide("_ReflectTex_RV"));
    EXPECT_EQ(&g_defaultTexture, provide("_DepthTex"));
    EXPECT_EQ(nullptr, provide("depthSampler"));
    EXPECT_EQ(nullptr, provide("_GroundMask"));
    EXPECT_EQ(0.0f, floats("bDefferedRender")[0]) << "no HDR object";
}

TEST_F(BuiltInTest, VirtualTextureParametersFollowTheMegaTextureState) {
    // SetUp has cleared the slider list, so the sliders are made here before g_MegaTextureSlider
    // is used.
    CreateStateSliders();
    // The last of the 28 floats is the one set, so the check below passes only if the offsets
    // reach the shader up to their end.
    g_levelOffsets[27] = 5.0f;
    EXPECT_EQ(&g_secondDefault, provide("clipMap")) << "no landscape yet";
    FakeLandscape landscape;
    g_GetVirtualTexture.Subscribe(&landscape, &landscape, FakeLandscape::answer);
    g_MegaTextureSlider->AddStatus(0, kStatusAvailable);
    g_MegaTextureSlider->setState(kMegaClipMap);
    EXPECT_EQ(nullptr, provide("megaCache"));
    EXPECT_EQ(&g_clipDiffuse, provide("clipMap"));
    EXPECT_EQ(1.0f, floats("VirtualTextureData")[0]);
    EXPECT_EQ(5.0f, floats("stackOffset")[27]);

    // g_levelOffsets still holds 5 here, so the 0 read below shows that the provider clears its
    // output when it leaves the clipmap state. VirtualTextureData, in contrast, keeps its last
    // value.
    g_MegaTextureSlider->setState(kMegaDontCreated);
    EXPECT_EQ(&g_secondDefault, provide("clipMap"));
    EXPECT_EQ(0.0f, floats("stackOffset")[27]);
    EXPECT_EQ(1.0f, floats("VirtualTextureData")[0]) << "unchanged in the other state";
}

TEST_F(BuiltInTest, EyePositionIsThePointForPerspectiveAndTheDirectionOtherwise) {
    // A view that moves the world by -(10, 20, 30) and turns it 90 degrees about z.
    g_camera = CameraParamView{};
    float view[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float eye[3] = {10, 20, 30};
    // For c = 0, 1, 2 this gives 20, -10, -30. The rotation alone takes the eye (10, 20, 30) to
    // (-20, 10, 30), and adding this row brings it to the origin.
    for (int c = 0; c < 3; ++c) {  // translation row = -eye x rotation
        view[12 + c] = -(eye[0] * view[c] + eye[1] * view[4 + c] + eye[2] * view[8 + c]);
    }
    std::memcpy(g_camera.virtView, view, sizeof view);
    g_camera.perspective = true;
    shaderParamSources().camera = [] { return static_cast<const CameraParamView*>(&g_camera); };
    const float* p = floats("eyePos_virt");
    // Expected by the closed form: the eye is where the view maps to the origin.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(eye[i], p[i], 1e-5) << i;
    }
    g_camera.perspective = false;
    // Fetched again because the provider has to run once more to see the changed perspective flag.
    p = floats("eyePos_virt");
    // Elements 2, 6 and 10 form the third column, the view's z axis in world space, here (0, 0,
    // 1). The eye's position plays no part in this case.
    EXPECT_EQ(view[2], p[0]);
    EXPECT_EQ(view[6], p[1]);
    EXPECT_EQ(view[10], p[2]);
}

// The last row tells the order of the product: with the projection applied first it would stay (1,
// 2, 3) instead of becoming (2, 4, 6).
TEST_F(BuiltInTest, ModelViewProjAppliesTheViewFirst) {
    g_context = ContextParamView{};
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};  // move by (1, 2, 3)
    const float proj[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};  // scale by 2
    std::memcpy(g_context.view, view, sizeof view);
    std::memcpy(g_context.projection, proj, sizeof proj);
    shaderParamSources().context = [] { return static_cast<const ContextParamView*>(&g_context); };
    const float* mvp = floats("ModelViewProj");
    // The origin moves to (1, 2, 3), then scales to (2, 4, 6).
    EXPECT_EQ(2.0f, mvp[12]);
    EXPECT_EQ(4.0f, mvp[13]);
    EXPECT_EQ(6.0f, mvp[14]);
    EXPECT_EQ(1.0f, floats("tm_view2proj")[0] / 2.0f);
    // The inverse of a pure move has the negated move in its last row, (-1, -2, -3).
    const float* inv = floats("ModelViewInv");
    EXPECT_EQ(-1.0f, inv[12]);
    EXPECT_EQ(-3.0f, inv[14]);
}

TEST_F(BuiltInTest, InversesHoldForThinOrthographicViewsAndSingularOnesAnswerNull) {
    // 100 m wide, 12 km deep: the determinant is far below 1e-7, yet the matrix is invertible.
    g_context = ContextParamView{};
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The determinant is 0.02 * 0.02 * (-1 / 12000), about -3.3e-8, so a fixed limit of 1e-7 would
    // wrongly call this matrix singular.
    const float proj[16] = {2.0f / 100, 0, 0, 0, 0, 2.0f / 100, 0, 0, 0, 0, -1.0f / 12000, 0, 0, 0, 1, 1};
    std::memcpy(g_context.view, view, sizeof view);
    std::memcpy(g_context.projection, proj, sizeof proj);
    shaderParamSources().context = [] { return static_cast<const ContextParamView*>(&g_context); };
    const float* mvp = floats("ModelViewProj");
    // Copied before another provider runs, so the check does not depend on the first result
    // staying in place.
    float keep[16];
    std::memcpy(keep, mvp, sizeof keep);
    const float* inv = floats("ModelViewProjInv");
    ASSERT_NE(nullptr, inv);
    // The matrix times its inverse must give the identity. The sum is taken in double, so that the
    // check adds little rounding of its own.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += double(keep[r * 4 + k]) * inv[k * 4 + c];
            }
            EXPECT_NEAR(r == c ? 1.0 : 0.0, sum, 1e-5) << r << "," << c;
        }
    }
    // A zero view makes its product with the projection singular too, so both inverses must answer
    // null rather than the result computed above.
    std::memset(g_context.view, 0, sizeof g_context.view);
    EXPECT_EQ(nullptr, provide("ModelViewInv"));
    EXPECT_EQ(nullptr, provide("ModelViewProjInv"));
}

TEST_F(BuiltInTest, StickyValuesAndTheLightWarning) {
    g_camera = CameraParamView{};
    g_camera.renderWidth = 3840;
    shaderParamSources().camera = [] { return static_cast<const CameraParamView*>(&g_camera); };
    EXPECT_EQ(1.0f / 1600.0f, *floats("g_DetailDistance"));
    g_camera.renderWidth = 800;
    EXPECT_EQ(1.0f / 1600.0f, *floats("g_DetailDistance")) << "computed once";

    // The value is 0 until the cabin is first seen shown, then stays at 2.25 after the cabin is
    // hidden. The three reads must keep this order.
    EXPECT_EQ(0.0f, *floats("effDistSq"));
    g_manager.showCabin = true;
    EXPECT_EQ(2.25f, *floats("effDistSq"));
    g_manager.showCabin = false;
    EXPECT_EQ(2.25f, *floats("effDistSq"));

    // The capture has to exist before the provider is called, as the warning is written during
    // that call.
    dornel::test::LogCapture log(1);
    EXPECT_EQ(0, *static_cast<const int32_t*>(provide("HasPointLights")));
    EXPECT_TRUE(log.contains("unexpected PointLights"));
    const float* lights = floats("PointLights");
    // Indices 3 and 7 are the fourth components of the first two light vectors, which differ even
    // when there are no lights.
    EXPECT_EQ(1.0f, lights[3]);
    EXPECT_EQ(0.0f, lights[7]);
    setLumParams(1, 2, 3, 4);
    EXPECT_EQ(4.0f, floats("lum_params")[3]);
}

}  // namespace
