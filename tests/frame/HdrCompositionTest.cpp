// The frame end's hand-offs: the mirror and wireframe shortcuts, the headset shortcut, the pixel-shift
// toggle, anti-aliasing through the intermediate target, and the capture module's sub-frame average.
#include "support/HdrFixture.h"

#include "HAL/d3d11/RenderBundle.h"
#include "context/ContextCaptureHost.h"
#include "core/Clock.h"
#include "frame/aa/AntiAlias.h"
#include "render/TSliderStates.h"

namespace corelib::testing {
namespace {

// Runs whole frames of one flat grey through the HDR chain and judges each by the centre pixel of
// the screen.
class HdrCompositionTest : public HdrTest {
protected:
    void SetUp() override {
        HdrTest::SetUp();
        objectTime = 9000.0;  // one time for every frame: the adaptation stays where it is
        AntiAlias::GetOrCreate();
        // Starts with anti-aliasing off, so compositions go straight to the screen until a test
        // moves the slider.
        AntiAlias::antiAliasSlider()->setState(AntiAlias::kOff);
        AntiAlias::Get()->ChooseTechnique();
    }
    void TearDown() override {
        // The slider is reached through a static accessor rather than owned by the fixture, so it
        // is set to FXAA again for whatever runs next.
        AntiAlias::antiAliasSlider()->setState(AntiAlias::kFXAA);
        HdrTest::TearDown();
    }
    // The fill has to sit between begin and end: end composes whatever the HDR image holds at that
    // moment.
    void frame(const Rgba& colour, bool mirror = false) {
        hdr().begin();
        fill(hdr().GetHDRImageTexture(), colour);
        hdr().end(mirror);
    }
    // Red alone is enough, as the frames here are all grey.
    uint8_t shown() { return screen()[size_t(kHeight / 2) * kWidth + kWidth / 2][0]; }
    // Blackens the screen so that a picture left from an earlier frame cannot pass for a new one.
    void clearScreen() { d3d11context.clear(true, 0, 0, 0, 1, false, 0, false); }
};

TEST_F(HdrCompositionTest, MirrorWireframeAndHeadsetEndsTakeTheirShortcuts) {
    clearScreen();
    frame(Rgba{0.4f, 0.4f, 0.4f, 1}, true);
    EXPECT_EQ(shown(), 0) << "a mirror call composes nothing";
    // The mirror end still closes the frame, although it draws nothing.
    EXPECT_FALSE(hdr().frameBegun());

    d3d11context.setRenderState(8, 2);  // wireframe: the HDR image is copied as it is
    // Mirror is set here too, yet the picture appears, so wireframe takes precedence. The plain
    // copy gives 0.25 * 255 = 63.75, shown as 64.
    frame(Rgba{0.25f, 0.25f, 0.25f, 1}, true);
    d3d11context.setRenderState(8, 3);
    EXPECT_NEAR(shown(), 64, 1);

    hdr().end(false);  // no frame begun: nothing
    hdr().setStereoEye(PRESENT_TO_VR);
    hdr().enable(false);
    hdr().begin();
    hdr().enable(true);
    hdr().begin();
    clearScreen();
    hdr().end(false);
    // Unlike the mirror end, this one leaves the frame open, and the screen stays black.
    EXPECT_TRUE(hdr().frameBegun()) << "the headset's end only hands the frame over";
    EXPECT_EQ(shown(), 0);
}

TEST_F(HdrCompositionTest, ThePixelShiftAlternatesAndTheCompositionIsSteady) {
    frame(Rgba{0.4f, 0.4f, 0.4f, 1});
    const float first = hdr().pixelShiftToggle();
    const uint8_t a = shown();
    frame(Rgba{0.4f, 0.4f, 0.4f, 1});
    // The toggle flips between two values that add up to one: if the first frame reads 0, the
    // second reads 1 and the third 0 again.
    EXPECT_EQ(hdr().pixelShiftToggle(), 1.0f - first);
    EXPECT_EQ(shown(), a) << "the shift does not make the picture shake";
    frame(Rgba{0.4f, 0.4f, 0.4f, 1});
    EXPECT_EQ(hdr().pixelShiftToggle(), first);
    // Guards the equality above, which an entirely black screen would also satisfy.
    EXPECT_GT(a, 0);
}

TEST_F(HdrCompositionTest, WithAntiAliasingTheCompositionGoesThroughTheIntermediateTarget) {
    I_Texture* source = hdr().texture(HDR::kARGB8_0);
    frame(Rgba{0.4f, 0.4f, 0.4f, 1});
    const uint8_t direct = shown();
    EXPECT_EQ(texels(source)[0][0], 0.0f) << "off: the intermediate target stays as the frame begin left it";
    AntiAlias::antiAliasSlider()->setState(AntiAlias::kFXAA);
    // Without this check a slider that had no effect would leave the rest of the test measuring
    // the direct path again.
    ASSERT_EQ(AntiAlias::Get()->mode(), AntiAlias::kFXAA);
    clearScreen();
    frame(Rgba{0.4f, 0.4f, 0.4f, 1});
    // Texels are read as floats, so they are scaled by 255 to compare with the screen's bytes.
    EXPECT_NEAR(texels(source)[0][0] * 255, direct, 1.0) << "the composition lands in the intermediate target";
    EXPECT_NEAR(shown(), direct, 1) << "and the technique's output on the screen";
}

TEST_F(HdrCompositionTest, CaptureAccumulatesSubFramesAndShowsTheirAverage) {
    frame(Rgba{0.4f, 0.4f, 0.4f, 1});
    const uint8_t composite = shown();
    CaptureHost& host = contextCaptureHost();
    HdrCapture* capture = host.Hdr();
    // The host must hand out the chain's own capture object, or the counts read below would belong
    // to another one.
    ASSERT_EQ(capture, &hdr().capture());
    auto* surface = static_cast<I_RenderBundle*>(host.CaptureSurface(kWidth, kHeight));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->width, uint32_t(kWidth));
    hdr().BeginCaptureFrame(surface);
    EXPECT_EQ(capture->subFrames, 0);
    clearScreen();
    frame(Rgba{0.4f, 0.4f, 0.4f, 1});
    EXPECT_EQ(capture->subFrames, 1);
    EXPECT_NEAR(shown(), composite, 1) << "the first average is the composite itself";
    frame(Rgba{0.4f, 0.4f, 0.4f, 1});
    frame(Rgba{0.4f, 0.4f, 0.4f, 1});
    EXPECT_EQ(capture->subFrames, 3);
    // With c for the composite, (c + c + c) / 3 is c again; a sum left undivided would come out
    // brighter.
    EXPECT_NEAR(shown(), composite, 1) << "three equal sub-frames average to one";
    hdr().EndCaptureFrame();
    EXPECT_EQ(capture->capture, 0);
    frame(Rgba{0.4f, 0.4f, 0.4f, 1});
    // The fourth frame is not accumulated, so the count keeps its last value instead of reaching 4
    // or returning to 0.
    EXPECT_EQ(capture->subFrames, 3) << "after the capture frame compositions go straight to the screen";
    // Asking twice for one size returns the same surface, not a second one.
    EXPECT_EQ(host.CaptureSurface(32, 16), host.CaptureSurface(32, 16));
}

}  // namespace
}  // namespace corelib::testing
