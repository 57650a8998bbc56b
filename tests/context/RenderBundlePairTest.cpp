// Render bundles made with their own colour and depth textures: the names, the size the render-target
// quality gives, the size that asks for no shrinking, and the release of both textures.
#include "ContextFixture.h"

#include "HAL/d3d11/Texture.h"
#include "HAL/d3d11/TextureManager.h"
#include "render/RenderSettings.h"
#include "render/TSliderStates.h"

namespace corelib::testing {
namespace {

// Pairs are made by name at different quality states, then checked through the context's name
// lookup and the texture manager's count. The quality setting outlives a single test, so each test
// has to hand it back at full size.
class RenderBundlePairTest : public ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        // The hooks go in before open(), and the sliders are set up only once the context is open;
        // TexMan is expected to exist from then on.
        InstallTextureManagerHooks();
        open();
        renderManagerSettings().InitSliders();
        ASSERT_NE(TexMan, nullptr);
    }
    void TearDown() override {
        // TearDown also runs when SetUp has failed, and the slider may not exist then. State 3 is
        // put back so that later tests see sizes that are not shrunk.
        if (renderManagerSettings().RenderTargetQual) {
            renderManagerSettings().RenderTargetQual->setState(3);
        }
        ContextTest::TearDown();
    }
};

TEST_F(RenderBundlePairTest, SizesFollowTheRenderTargetQualityUnlessAskedNotTo) {
    TSliderStatesUpd* quality = renderManagerSettings().RenderTargetQual;
    ASSERT_NE(quality, nullptr);
    struct Case {
        int state;       // 0 "Downscaled8x" .. 3 "Original"
        uint32_t usage;  // 0x8000: full size
        int width, height;
        uint32_t w, h;
    };
    // Each state below 3 halves both sides once more, rounding down: state 0 divides by 8, so 200
    // x 100 becomes 25 x 12. A side never drops below 1, and usage 0x8000 ignores the state.
    const Case cases[] = {
        {3, 0, 200, 100, 200, 100}, {2, 0, 200, 100, 100, 50}, {1, 0, 200, 100, 50, 25},
        {0, 0, 200, 100, 25, 12},   {2, 0x8000, 200, 100, 200, 100}, {2, 0, 1, 1, 1, 1},
    };
    int tried = 0;
    for (const Case& c : cases) {
        quality->setState(c.state);
        if (quality->getState() != c.state) {
            continue;  // a state the device does not offer
        }
        ++tried;
        // Counted anew on each pass: a pair must add exactly two textures and its release must
        // take both away.
        const uint32_t before = TexMan->getNumTextures();
        I_RenderBundle* bundle = ctx().createRenderBundlePair("tst_pair", c.usage, 0, c.width, c.height,
                                                              HALFMT_R8G8B8A8, true, HALFMT_D24S8, true);
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(ctx().findRenderBundle("tst_pair"), bundle);
        I_Texture* colour = bundle->GetColorTexture(0);
        I_Texture* depth = bundle->GetDepthTexture();
        ASSERT_NE(colour, nullptr);
        ASSERT_NE(depth, nullptr);
        EXPECT_EQ(colour->width, c.w) << c.state;
        EXPECT_EQ(colour->height, c.h) << c.state;
        EXPECT_EQ(std::string(colour->getName().c_str()), "$$tst_pair_CLR");
        EXPECT_EQ(std::string(depth->getName().c_str()), "$$tst_pair_DS");
        EXPECT_EQ(TexMan->getNumTextures(), before + 2);
        // Release takes the pointer's address and sets it to null. The name must be free again
        // too, since the next pass creates "tst_pair" once more.
        ctx().releaseRenderBundlePair(&bundle);
        EXPECT_EQ(bundle, nullptr);
        EXPECT_EQ(TexMan->getNumTextures(), before);
        EXPECT_EQ(ctx().findRenderBundle("tst_pair"), nullptr);
    }
    // Skipped states do not count. State 2 alone accounts for three of the six cases.
    EXPECT_GE(tried, 3);  // at least the default state, with and without shrinking
    I_RenderBundle* none = nullptr;
    ctx().releaseRenderBundlePair(&none);  // nothing to release
}

TEST_F(RenderBundlePairTest, AColourOnlyPairHasNoDepthTexture) {
    // The false before the depth format is what leaves the depth texture out, even though a format
    // is named. With 0x8000 the width stays 32 at any quality.
    I_RenderBundle* bundle =
        ctx().createRenderBundlePair("tst_colour", 0x8000, 0, 32, 16, HALFMT_R8G8B8A8, false, HALFMT_D24S8, true);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->GetDepthTexture(), nullptr);
    EXPECT_EQ(bundle->width, 32u);
    ctx().releaseRenderBundlePair(&bundle);
}

}  // namespace
}  // namespace corelib::testing
