// Render bundles of raw views: up to eight colour targets bound at once, the equal-size and gap-free
// checks, the depth-only size, the cleared mask, and the bundle stack's bottom.
#include "StateDrawing.h"

#include "../file/FatalError.h"
#include "HAL/d3d11/Texture.h"
#include "platform/shader/ShaderCompiler.h"

namespace corelib::testing {
namespace {

using dornel::test::fatalLine;

// Bundles are filled by hand with views or textures, and Apply then checks them and settles the
// bundle's overall size. Other tests go through the context's bundle stack and read pixels back.
// Refusals are caught as the text of the fatal error.
class RenderBundleTest : public StateDrawingTest {
protected:
    std::shared_ptr<gpu::TargetView> view(uint32_t w, uint32_t h) {
        gpu::TextureDesc desc;
        desc.width = w;
        desc.height = h;
        desc.format = gpu::Format::RGBA32F;
        desc.bind = gpu::Bind::RenderTarget | gpu::Bind::ShaderResource;
        gpu::Device& device = *d3d11context.device();
        // Each call makes a new texture, so no two slots of a bundle share one.
        return device.createTargetView(device.createTexture(desc));
    }
    /// Raw views in the given slots, each of its size (0: the slot stays empty).
    static void fill(TRenderBundle_D3D11& bundle, const std::array<std::pair<uint32_t, uint32_t>, 8>& sizes,
                     RenderBundleTest& test) {
        for (int t = 0; t < kBundleColourSlots; ++t) {
            auto [w, h] = sizes[static_cast<size_t>(t)];
            // The slot has no texture to take a size from, so the size is written in by hand, even
            // for an empty slot, where it is 0 x 0. Size and view have to agree: width 0 goes with
            // a null view.
            bundle.colour[t] = TRenderBundle::ColourSlot{nullptr, 0, kRawViewFace, w, h};
            bundle.colorViews[t] = w ? test.view(w, h) : nullptr;
        }
    }
};

TEST_F(RenderBundleTest, ChecksSizesAndGaps) {
    using Sizes = std::array<std::pair<uint32_t, uint32_t>, 8>;
    const std::pair<uint32_t, uint32_t> a{8, 4}, b{4, 4}, none{0, 0};
    struct Case {
        const char* name;
        Sizes sizes;
        uint32_t depthW, depthH;
        const char* fatal;  // null: the check passes
    };
    // An empty slot is a gap only if a later one is filled, which is why "depth only" passes with
    // slot 0 empty while "slot 0 empty" does not. A depth size of 0 x 0 means no depth buffer and
    // is not compared with the colour size.
    const Case cases[] = {
        {"eight equal", {a, a, a, a, a, a, a, a}, 8, 4, nullptr},
        {"three then empty", {a, a, a, none, none, none, none, none}, 0, 0, nullptr},
        {"gap after slot 0", {a, none, a, none, none, none, none, none}, 0, 0, "Hole in list of color RT"},
        {"slot 0 empty", {none, a, none, none, none, none, none, none}, 0, 0, "Hole in list of color RT"},
        {"gap before 7", {a, a, a, a, a, a, none, a}, 0, 0, "Hole in list of color RT"},
        {"size of slot 7", {a, a, a, a, a, a, a, b}, 0, 0, "RT sizes mismatch"},
        {"depth size", {a, a, none, none, none, none, none, none}, 4, 4, "RT sizes mismatch"},
        {"depth only", {none, none, none, none, none, none, none, none}, 4, 4, nullptr},
    };
    for (const Case& c : cases) {
        TRenderBundle_D3D11 bundle("check");
        fill(bundle, c.sizes, *this);
        bundle.depthWidth = c.depthW;
        bundle.depthHeight = c.depthH;
        if (c.fatal) {
            EXPECT_EQ(fatalLine([&] { bundle.Apply(false); }), std::string("INTERNAL ERROR: ") + c.fatal) << c.name;
        } else {
            EXPECT_TRUE(bundle.Apply(false)) << c.name;
            // The bundle takes its size from slot 0 when that is filled, here 8 x 4, and otherwise
            // from the depth buffer, 4 x 4 in the last case.
            EXPECT_EQ(bundle.width, c.sizes[0].first ? c.sizes[0].first : c.depthW) << c.name;
            EXPECT_EQ(bundle.height, c.sizes[0].first ? c.sizes[0].second : c.depthH) << c.name;
        }
    }
}

TEST_F(RenderBundleTest, EightTargetsDrawnAtOnce) {
    dornel::platform::shader::ShaderCompiler compiler;
    std::string source = "cbuffer c : register(b0) { float4 colour; }; struct O {";
    for (int t = 0; t < 8; ++t) {
        source += " float4 t" + std::to_string(t) + " : SV_Target" + std::to_string(t) + ";";
    }
    source += " }; O main() { O o;";
    for (int t = 0; t < 8; ++t) {
        // Every target gets its own multiple of the colour, so a target bound to the wrong slot
        // gives a wrong value.
        source += " o.t" + std::to_string(t) + " = colour * " + std::to_string(t + 1) + ";";
    }
    source += " return o; }";
    auto result = compiler.compile(source, "eight.hlsl", dornel::platform::shader::Stage::Pixel);
    ASSERT_TRUE(result.ok) << result.messages;

    pushTargets(gpu::Format::RGBA32F, gpu::Format::Unknown, 8);
    for (int t = 0; t < 8; ++t) {
        clearColour(t, {0, 0, 0, 0});
    }
    // Takes the place of the fixture's pixel shader, so that the quad below writes all eight
    // outputs. The shader reads its colour from constant buffer slot 0.
    m_pixelShader2 = d3d11context.device()->createShader(result.code);
    MatRenderState_t state;
    state.DepthTestEnable = false;
    // Only the left half is covered, so column 2 is drawn and column 30 keeps the clear. Multiples
    // of 0.125 are exact in 32-bit floats: target 7 must read exactly 1, 0, 0, 8.
    drawQuad(state, kStateSolid, {0.125f, 0, 0, 1}, 0.5f, -1, -1, 0, 1);
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(colourAt(t, 2, 2), (Colour{0.125f * (t + 1), 0, 0, float(t + 1)})) << "target " << t;
        EXPECT_EQ(colourAt(t, kW - 2, 2), (Colour{0, 0, 0, 0})) << "target " << t;
    }
}

TEST_F(RenderBundleTest, ClearedMaskAndSharedDepth) {
    TRenderBundle_D3D11* top = pushTargets(gpu::Format::RGBA32F);
    EXPECT_FALSE(top->NeedsClear()) << "a push marks it cleared";
    top->ResetCleared();
    EXPECT_TRUE(top->NeedsClear());
    top->MarkCleared();
    // The mask is exactly 1 for one colour target, although a depth buffer is bound as well.
    EXPECT_EQ(top->clearedMask, 1u);
    TRenderBundle_D3D11 other("other");
    // Sharing brings over the view and its size. No colour slot is filled in this bundle, so Apply
    // has only the depth size to go by.
    other.ShareDepthTarget(top);
    EXPECT_EQ(other.depthView, top->depthView);
    EXPECT_EQ(other.depthWidth, static_cast<uint32_t>(kW));
    EXPECT_TRUE(other.Apply(false));
    EXPECT_EQ(other.width, static_cast<uint32_t>(kW)) << "a depth-only bundle takes the depth size";
}

TEST_F(RenderBundleTest, TheScreenBundleIsNeverPopped) {
    ASSERT_EQ(d3d11context.bundleStackDepth(), 1u);
    // rfind with position 0 tests for a prefix, so whatever follows in the message does not
    // matter.
    EXPECT_EQ(fatalLine([] { d3d11context.popRenderBundle(); }).rfind("ERROR: HAL Error: Can't pop the screen bundle", 0),
              0u);
    // The refused pop must leave the stack as it was, with the screen bundle still current.
    EXPECT_EQ(d3d11context.bundleStackDepth(), 1u);
    EXPECT_EQ(d3d11context.getCurrentRenderBundle(), d3d11context.screenBundle());
    pushTargets(gpu::Format::RGBA32F);
    EXPECT_EQ(d3d11context.popRenderBundle(), m_bundle);
    EXPECT_EQ(d3d11context.getCurrentRenderBundle(), d3d11context.screenBundle());
}

TEST_F(RenderBundleTest, TextureTargetsRecordTheirLevelSizeAndRefuseWhatCannotBeATarget) {
    const HALTexSamplerState sampler;
    TTexture_D3D11 colour(HALTEXTURE_2D);
    colour.CreateD3DTexture(HALUSAGE_RENDERTARGET, HALFMT_R8G8B8A8, 1, 16, 8, 1, sampler);
    TTexture_D3D11 plain(HALTEXTURE_2D);
    plain.CreateD3DTexture(0, HALFMT_R8G8B8A8, 1, 16, 8, 1, sampler);
    TTexture_D3D11 depthTexture(HALTEXTURE_2D);
    depthTexture.CreateD3DTexture(HALUSAGE_DEPTHSTENCIL, HALFMT_D16, 1, 16, 8, 1, sampler);
    TTexture_D3D11 volume(HALTEXTURE_3D);
    volume.CreateD3DTexture(0, HALFMT_R8G8B8A8, 1, 4, 4, 4, sampler);
    TRenderBundle_D3D11 bundle("levels");
    struct Case {
        uint32_t level, width, height;
    };
    // Each level halves both sides but never goes below 1: level 4 of 16 x 8 is 1 x 1, since 8 >>
    // 4 would be 0. That is the last level, so level 5 below is refused.
    for (const Case& c : {Case{0, 16, 8}, Case{1, 8, 4}, Case{4, 1, 1}}) {
        bundle.SetColorTarget(0, &colour, c.level, 0);
        EXPECT_EQ(bundle.colour[0].width, c.width) << "level " << c.level;
        EXPECT_EQ(bundle.colour[0].height, c.height) << "level " << c.level;
        EXPECT_NE(bundle.colorViews[0], nullptr);
    }
    EXPECT_EQ(fatalLine([&] { bundle.SetColorTarget(0, &colour, 5, 0); }), "INTERNAL ERROR: wrong mipmap");
    // The size is recorded even though no view can be made, so a width above 0 does not prove that
    // the slot has a view.
    bundle.SetColorTarget(1, &plain, 0, 0);
    EXPECT_EQ(bundle.colorViews[1], nullptr) << "a texture that is no target gives the slot no view";
    EXPECT_EQ(bundle.colour[1].width, 16u);
    // A null texture empties the slot, and its width goes back to 0.
    bundle.SetColorTarget(1, nullptr, 0, 0);
    EXPECT_EQ(bundle.colour[1].width, 0u);
    EXPECT_EQ(fatalLine([&] { bundle.SetDepthTarget(&volume, 0, 0); }), "INTERNAL ERROR: Can't set 3D tex as RT");
    // The loop left slot 0 at level 4, which is 1 x 1. Back at level 0 it is 16 x 8 and matches
    // the depth texture; otherwise Apply would stop on a size mismatch.
    bundle.SetColorTarget(0, &colour, 0, 0);
    bundle.SetDepthTarget(&depthTexture, 0, 0);
    EXPECT_EQ(bundle.GetDepthTexture(), &depthTexture);
    EXPECT_EQ(bundle.depthWidth, 16u);
    EXPECT_NE(bundle.depthView, nullptr);
    // Reset first, so that the 1 read afterwards can only have been set by Apply.
    colour.mipsDirty = 0;
    EXPECT_TRUE(bundle.Apply(true));
    EXPECT_EQ(colour.mipsDirty, 1u) << "drawn into: its mips are made again before sampling";

    // A depth surface takes the place of a depth texture: once it is set, GetDepthTexture returns
    // null. It borrows the view of depthTexture, so view and size still fit colour slot 0.
    TDepthStencilBuffer_D3D11 surface;
    surface.width = 16;
    surface.height = 8;
    surface.view = depthTexture.depthView;
    bundle.SetDepthBuffer(&surface);
    EXPECT_EQ(bundle.GetDepthTexture(), nullptr);
    EXPECT_EQ(bundle.GetDepthSurface(), &surface);
    EXPECT_EQ(bundle.depthView, depthTexture.depthView);
    EXPECT_EQ(bundle.depthHeight, 8u);
    EXPECT_TRUE(bundle.Apply(false));
    bundle.SetDepthBuffer(nullptr);
    EXPECT_EQ(bundle.depthWidth, 0u);
    // Leaves the immediate context without targets before the textures, surface and bundle of this
    // test go out of scope.
    d3d11context.immediate().setTargets({}, nullptr);
}

}  // namespace
}  // namespace corelib::testing
