// The HDR object's targets, programs and render stages on the device: what a target creation makes, what
// a frame begin clears, and how the stages push and pop.
#include "support/HdrFixture.h"
#include "support/OffscreenContext.h"

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "frame/FrameHooks.h"
#include "frame/RenderPassMode.h"
#include "frame/RenderWorld.h"
#include "frame/hdr/PostPass.h"

#include <string>

namespace corelib::testing {
namespace {

// Checks the targets that stand when the test starts, then takes them down in two steps.
// ReleaseTargets must null the object's bundles and textures and shorten the context's list; the
// depth define is looked for again after DestroyHDR, when it has to be gone.
TEST_F(HdrTest, TargetCreationMakesSizedBundlesCompiledProgramsAndTheDepthDefine) {
    struct Expect {
        HDR::BundleIndex index;
        const char* name;
        uint32_t width, height;
    };
    // Three targets have the full size and two have half of it in both directions, by integer
    // division.
    const Expect bundles[] = {
        {HDR::kGroundMask, "HDR::GroundMask", kWidth, kHeight},
        {HDR::kDeffered, "HDR::Deffered", kWidth, kHeight},
        {HDR::kHDRImage, "HDR::HDRImage", kWidth, kHeight},
        {HDR::kHalfResDepthMax, "HDR::HalfResDEPTH_max", kWidth / 2, kHeight / 2},
        {HDR::kLoResParticles, "HDR::LoResParticles", kWidth / 2, kHeight / 2},
    };
    for (const Expect& e : bundles) {
        I_RenderBundle* bundle = hdr().bundle(e.index);
        ASSERT_NE(bundle, nullptr) << e.name;
        // The same pointer must come back by index and by name, so a bundle made but not listed in
        // the context fails here.
        EXPECT_EQ(d3d11context.findRenderBundle(e.name), bundle) << e.name;
        EXPECT_EQ(bundle->width, e.width) << e.name;
        EXPECT_EQ(bundle->height, e.height) << e.name;
    }
    // Colour slot 3 of this bundle is the very texture the object lists as kR32, not a second one
    // of equal size.
    EXPECT_EQ(hdr().bundle(HDR::kDeffered)->GetColorTexture(3), hdr().texture(HDR::kR32));
    EXPECT_EQ(hdr().toneMap(3)->width, 64u);
    EXPECT_EQ(hdr().bloom(0)->width, uint32_t(kWidth / 8));
    for (int i = 0; i < HDR::kProgramCount; ++i) {
        halShaderProgram2* program = hdr().program(HDR::ProgramIndex(i));
        // Fatal, because the checks below go through the pointer.
        ASSERT_NE(program, nullptr) << i;
        for (int stage : {kStageVertex, kStagePixel}) {
            ASSERT_NE(program->shaders[stage], nullptr) << program->name.c_str();
            EXPECT_TRUE(program->shaders[stage]->IsCompiled()) << program->name.c_str() << " stage " << stage;
        }
    }
    // A position of 0 or more counts as found and a negative one as absent; the last check of the
    // test relies on the same rule.
    EXPECT_GE(d3d11context.getShaderMacros()[kStagePixel].find("-DUSE_DEPTH"), 0);
    // Both adapted luminances start at 0.5.
    EXPECT_FLOAT_EQ(texels(hdr().adaptedLuminanceCur()->GetColorTexture(0))[0][0], 0.5f);
    EXPECT_FLOAT_EQ(texels(hdr().adaptedLuminanceLast()->GetColorTexture(0))[0][0], 0.5f);

    // Taken while the targets still exist, so that the release has to bring the count below it.
    const unsigned listed = d3d11context.bundleCount();
    hdr().ReleaseTargets();
    EXPECT_EQ(hdr().bundle(HDR::kDeffered), nullptr);
    EXPECT_EQ(hdr().texture(HDR::kR32), nullptr);
    EXPECT_EQ(hdr().gBuffer(), nullptr);
    EXPECT_LT(d3d11context.bundleCount(), listed);
    hdr().ReleaseTargets();  // twice is harmless
    DestroyHDR();
    EXPECT_LT(d3d11context.getShaderMacros()[kStagePixel].find("-DUSE_DEPTH"), 0);
}

// A resize is played as the delete hook followed by the create hook. Gamma is first moved away
// from its default, so 1.15 afterwards can come only from a fresh object.
TEST_F(HdrTest, AResizeGivesANewObjectWithDefaultSettingsAndNoLeftOverBundles) {
    hdr().settings().gamma = 2.0f;
    hdr().enableSSAO(true, false);
    // Counted with the two SSAO bundles already listed. The new object starts without them, hence
    // the exact difference of 2; any other bundle left over from the old object would change it.
    const unsigned listed = d3d11context.bundleCount();
    callHook(g_contextHooks.deleteHDR);
    callHook(g_contextHooks.createHDR);
    ASSERT_NE(getHDR(), nullptr);
    EXPECT_FLOAT_EQ(hdr().settings().gamma, 1.15f);
    EXPECT_EQ(d3d11context.bundleCount(), listed - 2) << "the SSAO pair went with the old object";
}

// The fill with 1, 2, 3, 4 is a marker: a begin that clears turns it to zeros, and a begin that is
// ignored leaves it standing.
TEST_F(HdrTest, FrameBeginClearsOnceAndOnlyWhenEnabled) {
    I_Texture* image = hdr().GetHDRImageTexture();
    fill(image, Rgba{1, 2, 3, 4});
    hdr().begin();
    EXPECT_EQ(texels(image)[0], (Rgba{0, 0, 0, 0}));
    fill(image, Rgba{1, 2, 3, 4});
    hdr().begin();  // already begun
    EXPECT_EQ(texels(image)[5], (Rgba{1, 2, 3, 4}));
    // The frame has to be closed before the next part. Otherwise the begin after enable(false)
    // could be ignored because a frame is still open, and the switch would go untested.
    hdr().end(true);
    EXPECT_FALSE(hdr().frameBegun());
    hdr().enable(false);
    hdr().begin();
    EXPECT_FALSE(hdr().frameBegun());
    EXPECT_EQ(texels(image)[5], (Rgba{1, 2, 3, 4}));
    // The adapted luminance is never cleared by a frame begin.
    hdr().enable(true);
    // With the frame closed and the object enabled this begin takes effect, so the 0.5 below has
    // lived through a real clear of the other targets.
    hdr().begin();
    EXPECT_FLOAT_EQ(texels(hdr().adaptedLuminanceCur()->GetColorTexture(0))[0][0], 0.5f);
}

TEST_F(HdrTest, StagesPushTheirBundleAndPopIt) {
    // The position in this table is the stage number, so the order of the entries is what is being
    // tested.
    const HDR::BundleIndex expected[HDR::kStageCount] = {HDR::kLandAlbedo, HDR::kGroundMask, HDR::kDeffered,
                                                         HDR::kDefferedl,  HDR::kDefferedlZ, HDR::kHDRImage,
                                                         HDR::kHDRImageD};
    // Depths are compared with this starting value and not with 0, so bundles that were already
    // pushed do no harm.
    const unsigned depth = d3d11context.bundleStackDepth();
    for (int stage = 0; stage < HDR::kStageCount; ++stage) {
        // BeginRenderStage pushes and SetRenderStage with the same number pops. The depth is
        // compared inside the loop, so an unbalanced pair is reported at its own stage.
        hdr().BeginRenderStage(stage);
        EXPECT_EQ(d3d11context.getCurrentRenderBundle(), hdr().bundle(expected[stage])) << stage;
        hdr().SetRenderStage(stage);
        EXPECT_EQ(d3d11context.bundleStackDepth(), depth) << stage;
    }
    // One number past the seven stages listed above and one below 0: the stack must be as deep
    // after both calls as before.
    hdr().BeginRenderStage(7);
    hdr().SetRenderStage(-1);
    EXPECT_EQ(d3d11context.bundleStackDepth(), depth);
    // Stage 2 marks the anti-aliasing distance target and stage 0 clears the land albedo.
    fill(hdr().texture(HDR::kARGB8_0), Rgba{1, 1, 1, 1});
    hdr().BeginRenderStage(2);
    hdr().SetRenderStage(2);
    hdr().BeginRenderStage(0);
    hdr().SetRenderStage(0);
    // Eight bits can't hold 0.1 exactly: the nearest steps are 25/255 = 0.098 and 26/255 = 0.102,
    // both within the 0.003 allowed.
    EXPECT_NEAR(texels(hdr().texture(HDR::kARGB8_3))[0][2], 0.1f, 0.003f);
    EXPECT_EQ(texels(hdr().texture(HDR::kARGB8_0))[0], (Rgba{0, 0, 0, 0}));
}

TEST_F(HdrTest, AMirrorCallIntoASmallerTargetDrawsTheWholeStageIntoIt) {
    // The bundle and its colour texture are made separately and are given back separately at the
    // end, the bundle first because it refers to the texture.
    I_RenderBundle* small = d3d11context.addRenderBundle(d3d11context.createRenderBundle("mirror target"));
    I_Texture* colour = TexMan->CreateTexture2(HALTEXTURE_2D, 1, kWidth / 2, kHeight / 2, 1, HALFMT_R8G8B8A8,
                                               HALUSAGE_RENDERTARGET, HALTexSamplerState{}, "mirror colour");
    small->SetColorTarget(0, colour, 0, 0);
    d3d11context.pushRenderBundle(small);
    d3d11context.clear(true, 0, 0, 0, 1, false, 0, false);
    // The mode is set after the small target is pushed and before the stage begins, and it stays
    // on until SetRenderStage has made the copy.
    SetRenderPassMode(kPassMirrorCall);
    hdr().BeginRenderStage(5);
    EXPECT_EQ(d3d11context.getViewport().width, kWidth / 2) << "the stage keeps to the target's size";
    d3d11context.clear(true, 0, 0, 0, 1, false, 0, false);
    // Paint the corner the stage drew into: the copy must carry it whole into the small target.
    std::vector<Rgba> image(size_t(kWidth) * kHeight, Rgba{0, 0, 0, 1});
    // The loops stop at half the size, but a row is still kWidth texels long. The other three
    // quarters stay black, so a copy that shrank the whole image would bring black into the small
    // target.
    for (int y = 0; y < kHeight / 2; ++y) {
        for (int x = 0; x < kWidth / 2; ++x) {
            image[size_t(y) * kWidth + x] = Rgba{0, 1, 0, 1};
        }
    }
    fill(hdr().GetHDRImageTexture(), image);
    hdr().SetRenderStage(5);
    SetRenderPassMode(kPassMain);
    // Read before the pop, while the small target is still the one pushed.
    for (const auto& p : screen()) {
        ASSERT_EQ(p[1], 255) << "green everywhere";
    }
    d3d11context.popRenderBundle();
    d3d11context.releaseRenderBundle(small);
    TexMan->DeleteTexture(&colour);
}

/// The G-buffer shares the screen's depth. A frame drawn into a target of the host's own must still start
/// the G-buffer from a cleared depth, not from what an earlier frame left in the screen's.
TEST_F(HdrTest, TheGBufferStartsFromAClearedDepthWhenTheFrameDrawsIntoTheHostsTarget) {
    I_RenderBundle* own = CreateBundlePair("host target", kWidth, kHeight, HALFMT_R8G8B8A8, PointSampling(), true);
    ASSERT_NE(own, nullptr);
    // Done before the host's target is pushed, so it reaches the screen's depth. Against a stored
    // 0 a less-or-equal test refuses anything farther away, so the ground shows only if the frame
    // clears this depth first.
    d3d11context.clear(false, 0, 0, 0, 0, true, 0.0f, false);  // the screen's depth all near: an old frame
    // Starts the albedo without red, so red found later was drawn by this frame.
    fill(hdr().texture(HDR::kARGB8_2), Rgba{0, 0, 0, 0});
    // Static, so that the landRender lambda can use it without a capture.
    static MatRenderState_t s_depthTested;
    s_depthTested.SetDefaults();
    s_depthTested.EnableZTest(true);
    s_depthTested.SetDepthFunc(kCompareLessEqual);
    // The ground tests the depth but leaves it unchanged.
    s_depthTested.SetDepthMask(false);
    s_depthTested.SetCullMode(kCullNone);
    // A copy, while h refers to the live hooks: resetting h leaves the saved set whole. Only the
    // HDR hook is carried over, and the few hooks set below complete the frame.
    const FrameHooks saved = frameHooks();
    FrameHooks& h = frameHooks();
    I_FrameHDR* (*hdrHook)() = saved.hdr;
    h = FrameHooks();
    h.hdr = hdrHook;
    h.skyPresent = [] { return true; };
    h.landscapePresent = [] { return true; };
    // The ground: a quad at the far end, drawn red into the albedo where a less-or-equal test lets it, which
    // is only over a cleared depth.
    h.landRender = [] {
        halShaderProgram2* clear = getHDR()->program(HDR::kClearProgram);
        UseProgram(clear);
        const float red[4] = {1, 0, 0, 1};
        SetPassFloat4(clear, "color", red, kPassPixel);
        getHDR()->BeginPass(nullptr, clear, &s_depthTested);
    };
    placeCamera();
    d3d11context.pushRenderBundle(own);
    RenderWorld::Render(true, false, true, false);
    d3d11context.popRenderBundle();
    // Put back before the checks, because a failing ASSERT leaves the function at once and later
    // tests would run with these hooks.
    frameHooks() = saved;
    const std::vector<Rgba> albedo = texels(hdr().texture(HDR::kARGB8_2));
    for (size_t i = 0; i < albedo.size(); i += 97) {
        ASSERT_EQ(albedo[i][0], 1.0f) << "texel " << i << " was hidden by the old depth";
    }
    ReleaseBundlePair(own);
}

TEST_F(HdrTest, AnObjectMadeBeforeTheContextAddsTheDepthDefineWithItsTargets) {
    // The object goes before the context on which its targets were made.
    DestroyHDR();
    dornel::test::closeOffscreen();
    // With no context open, creation must succeed and leave the targets for the later
    // CreateScreenTargets call.
    HDR::Create(false);  // the render flag switched on before the host made its context
    ASSERT_NE(getHDR(), nullptr);
    EXPECT_FALSE(hdr().targetsCreated());
    // Stops the test if the context can't be opened, since the next step creates targets on it.
    ASSERT_NO_FATAL_FAILURE(dornel::test::openOffscreen(u"hdr test", kWidth, kHeight));
    hdr().CreateScreenTargets();
    EXPECT_TRUE(hdr().targetsCreated());
    EXPECT_GE(d3d11context.getShaderMacros()[kStagePixel].find("-DUSE_DEPTH"), 0);
    DestroyHDR();
    EXPECT_LT(d3d11context.getShaderMacros()[kStagePixel].find("-DUSE_DEPTH"), 0);
}

}  // namespace
}  // namespace corelib::testing
