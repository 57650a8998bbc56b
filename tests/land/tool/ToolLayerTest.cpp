// The editor's tool layer: its switches and alphas, the maps it turns into block layer textures (and the
// maps it refuses), and on the device a layer laid over the drawn ground, blended by its alpha, solid even
// in wireframe, without touching the other G-buffer targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "../FlatBlockDraw.h"
#include "context/Context.h"
#include "context/D3D11context.h"
#include "frame/hdr/HDR.h"
#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/Texture.h"
#include "land/LandscapeParts.h"
#include "land/MapLoader.h"
#include "land/blocks/TBlockManager.h"
#include "land/textures/LandTextureObject.h"
#include "land/tool/ToolLayer.h"
#include "render/Camera.h"
#include "render/MatTexture.h"
#include "render/RenderSettings.h"
#include "render/TSliderStates.h"
#include "support/HdrFixture.h"
#include "support/OffscreenContext.h"
#include "support/TempFolder.h"
#include "writers/ImageWriters.h"
#include "writers/LandTexWriters.h"
#include "writers/LandWriters.h"
#include "support/BackgroundJobs.h"

namespace landtest {
namespace {

namespace tw = assetgen::landtex;
using corelib::testing::Rgba;

// Puts the editor's tool layer through its paces over one flat block, with a ToolLayer built on
// that block's height field. A map enters through PassTextureMap and appears in the block's
// layerTextures slot of the same number. The drawing tests switch the layer on, draw the ground
// and then the layer in one render stage, and read the G-buffer targets back. The camera has to be
// placed before a frame is drawn, and the ground has to come before the layer, because the layer
// blends with what is already in the target. The last test goes through the land::landscapeParts
// table and runs without a device.
constexpr int kMapSide = 8;

/// An 8 x 8 map of one colour, with the given channel count.
std::vector<uint8_t> plainMap(int channels, std::initializer_list<uint8_t> texel) {
    // The first channels bytes of the texel are repeated 64 times, so plainMap(2, {10, 20}) gives
    // 128 bytes. The list must hold at least that many values, because the insert reads up to
    // begin + channels.
    std::vector<uint8_t> map;
    for (int k = 0; k < kMapSide * kMapSide; ++k) {
        map.insert(map.end(), texel.begin(), texel.begin() + channels);
    }
    return map;
}

/// One flat grey block, drawn by the land texture object from above, with a tool layer over it.
class ToolLayerDraw : public FlatBlockDraw {
protected:
    void SetUp() override {
        // A fatal assertion in the base only leaves the base's own function, so this check is what
        // stops the set-up here before m_map is used below.
        ASSERT_NO_FATAL_FAILURE(FlatBlockDraw::SetUp());
        m_tools = std::make_unique<ToolLayer>(m_map->heightField());
    }
    void TearDown() override {
        // The layer was built from the map's height field, so it is released while the base
        // fixture still holds the map.
        m_tools.reset();
        FlatBlockDraw::TearDown();
    }
    /// Five stripes of grey textures across x, the fifth from the block's middle on: the cells there are in two
    /// texture groups, so that an overlay drawn once a group would be laid on twice.
    void writeTextures(const std::filesystem::path& map) override {
        // With x counted from the border, cells up to 124 get texture 0, cell 126 gets 2, and cell
        // 128 and all after it get 4.
        writeTextureCells(map, [](int x, int) { return uint16_t(std::clamp(x - kCellBorder - 124, 0, 4)); });
        std::vector<PlainTexture> greys;
        for (int k = 0; k < 5; ++k) {
            // The five textures differ in name but not in colour, so the ground has the same grey
            // wherever a test samples it.
            greys.push_back({"grey" + std::to_string(k), 128, 128, 128});
        }
        writePlainTextures(map, greys);
    }
    /// The camera over the block's middle, looking straight down.
    void lookDown() {
        // The block is 8192 units a side. From 300 units up the 60 degree view spans only a few
        // hundred of them, so the block fills the whole picture.
        const double position[3] = {4096, 4096, 300};
        const float nose[3] = {0, 0, -1}, up[3] = {0, 1, 0}, right[3] = {1, 0, 0};
        dornel::test::placeCamera(kWidth, kHeight, 60.0f, 1.0f, 12000.0f, position, nose, up, right);
        corelib::Camera::ApplyCurrentToContext();
        refreshGlobals();
    }
    /// The ground, as the frame draws it once the cell jobs of the last frame have completed, then the tool
    /// layer over it in the same stage.
    void drawFrame(bool withTools) {
        // When the wait fails, only this function returns. The failure is recorded, but a test
        // that calls drawFrame plainly goes on with whatever the targets hold.
        ASSERT_TRUE(dornel::test::completeBackgroundJobs());
        hdr().begin(0, 0, 0);
        hdr().BeginRenderStage(2);
        // Depth goes to 1.0, the far end, so that the ground passes the depth test; the first flag
        // leaves the colour alone.
        corelib::context->clear(false, 0, 0, 0, 0, true, 1.0f, false);
        m_object->Render();
        if (withTools) {
            m_tools->Render();
        }
        hdr().SetRenderStage(2);
    }
    // In the tests below, target 0 holds the colour with the opacity in its fourth channel, and
    // target 1 holds the normals.
    std::vector<Rgba> target(int k) { return texels(hdr().bundle(corelib::HDR::kDeffered)->GetColorTexture(k)); }
    // Texels are stored row after row, so the index is row times width plus column. This is the
    // point the downward camera looks at.
    static Rgba middle(const std::vector<Rgba>& t) { return t[size_t((kHeight / 2) * kWidth + kWidth / 2)]; }

    std::unique_ptr<ToolLayer> m_tools;
};

TEST_F(ToolLayerDraw, SwitchesStartOffAndOpaqueAndRefuseBadLayers) {
    for (int n = 0; n < ToolLayer::kLayers; ++n) {
        EXPECT_FALSE(m_tools->GetLayer(n));
        EXPECT_EQ(m_tools->GetLayerAlpha(n), 255);
    }
    m_tools->SetLayer(2, true);
    m_tools->SetLayerAlpha(1, 40);
    // Only layer 2 was switched on. Setting the alpha of layer 1 must not switch that layer on as
    // a side effect.
    const bool on[4] = {false, false, true, false};
    for (int n = 0; n < ToolLayer::kLayers; ++n) {
        EXPECT_EQ(m_tools->GetLayer(n), on[n]) << n;
    }
    EXPECT_EQ(m_tools->GetLayerAlpha(1), 40);
    // Layers run from 0 to 3, so 4 and -1 are the nearest values outside on either side.
    EXPECT_ANY_THROW(m_tools->SetLayer(4, true));
    EXPECT_ANY_THROW(m_tools->GetLayer(-1));
    EXPECT_ANY_THROW(m_tools->SetLayerAlpha(4, 1));
    EXPECT_TRUE(m_tools->hasProgram());
}

TEST_F(ToolLayerDraw, MapsBecomeBlockLayerTexturesAndBadOnesAreRefused) {
    const std::vector<uint8_t> map = plainMap(2, {10, 20});
    // The side of the map is not passed but follows from the size: 128 bytes at 2 channels are 64
    // texels, hence 8 x 8.
    m_tools->PassTextureMap(0, 0, 1, 2, map.data(), int(map.size()));
    auto* texture = static_cast<corelib::I_Texture*>(block().layerTextures[1]);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), uint32_t(kMapSide));
    std::vector<uint8_t> texels(kMapSide * kMapSide * 4);
    texture->GetDataCopy(0, texels.data());
    // Two channels are widened to four: the first is repeated in red, green and blue and the
    // second becomes the alpha, so {10, 20} reads back as 10, 10, 10, 20.
    EXPECT_EQ(std::vector<uint8_t>(texels.begin(), texels.begin() + 4), (std::vector<uint8_t>{10, 10, 10, 20}));
    struct Bad {
        int i, j, layer, channels, size;
    };
    // In order: a layer past the last, a block index too large, a negative one, five channels, no
    // channels, 126 bytes (63 texels, not a square), 128 bytes that do not divide by 3, and a
    // negative size.
    const Bad bad[] = {{0, 0, 4, 2, int(map.size())},  {48, 0, 1, 2, int(map.size())}, {0, -1, 1, 2, int(map.size())},
                       {0, 0, 1, 5, int(map.size())},  {0, 0, 1, 0, int(map.size())},  {0, 0, 1, 2, int(map.size()) - 2},
                       {0, 0, 1, 3, int(map.size())},  {0, 0, 1, 2, -4}};
    for (const Bad& b : bad) {
        EXPECT_ANY_THROW(m_tools->PassTextureMap(b.i, b.j, b.layer, b.channels, map.data(), b.size))
            << b.i << " " << b.j << " " << b.layer << " " << b.channels << " " << b.size;
        // The pointer is compared with that of the accepted map, so a refusal has to come before
        // the old texture is released or replaced.
        EXPECT_EQ(block().layerTextures[1], texture) << "a refused map changes nothing";
    }
    m_tools->PassTextureMap(0, 0, 1, 2, nullptr, 0);
    EXPECT_EQ(block().layerTextures[1], nullptr) << "an empty map removes the layer";
}

TEST_F(ToolLayerDraw, TheDevicesReleaseTakesTheTexturesOffTheBlocksAndANewDeviceMakesTheProgram) {
    const std::vector<uint8_t> map = plainMap(1, {70});
    m_tools->PassTextureMap(0, 0, 2, 1, map.data(), int(map.size()));
    ASSERT_NE(block().layerTextures[2], nullptr);
    // The HDR targets go first, while the device they were made on still exists. Nothing is called
    // on m_tools here, so what is checked next follows from the release alone.
    corelib::DestroyHDR();
    corelib::d3d11context.destroy(true);
    EXPECT_EQ(block().layerTextures[2], nullptr);
    EXPECT_FALSE(m_tools->hasProgram());
    m_tools->Render();  // no device: nothing
    // The program comes back with the device, without a call on the layer. The map is passed again
    // to show that the block's slot can be refilled.
    open();
    EXPECT_TRUE(m_tools->hasProgram());
    m_tools->PassTextureMap(0, 0, 2, 1, map.data(), int(map.size()));
    EXPECT_NE(block().layerTextures[2], nullptr);
}

TEST_F(ToolLayerDraw, ALayerBlendsOverTheGroundByItsAlpha) {
    lookDown();
    // The first frame starts the cell jobs and the second waits for them before it draws, so the
    // samples below are taken from finished ground.
    drawFrame(false);
    drawFrame(false);
    const Rgba ground = middle(target(0));
    const Rgba normal = middle(target(1));
    // Over black ground the blend could not be told from a plain replacement, so the test stops
    // here if nothing was drawn.
    ASSERT_GT(ground[0], 0.1f) << "the ground is drawn";
    EXPECT_EQ(m_tools->blocksDrawn(), 0);
    const std::vector<uint8_t> map = plainMap(4, {0, 255, 0, 255});
    m_tools->PassTextureMap(0, 0, 3, 4, map.data(), int(map.size()));
    drawFrame(true);
    EXPECT_EQ(m_tools->blocksDrawn(), 0) << "the layer is off";
    EXPECT_NEAR(middle(target(0))[1], ground[1], 0.01f);
    m_tools->SetLayer(3, true);
    m_tools->SetLayerAlpha(3, 128);
    drawFrame(true);
    EXPECT_EQ(m_tools->blocksDrawn(), 1);
    // The map's own alpha is 255, so the layer's 128 alone decides the mix, about 0.502. A ground
    // of 0.5 would give red 0.5 * 0.498 = 0.249 and green 0.502 + 0.249 = 0.751.
    const float a = 128.0f / 255.0f;
    const Rgba seen = middle(target(0));
    EXPECT_NEAR(seen[0], ground[0] * (1 - a), 0.02f);
    EXPECT_NEAR(seen[1], a + ground[1] * (1 - a), 0.02f);
    EXPECT_NEAR(seen[3], ground[3], 0.01f) << "the ground's opacity stays";
    const Rgba normalAfter = middle(target(1));
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(normalAfter[c], normal[c], 0.01f) << "the normal target is untouched";
    }
    const std::vector<Rgba> albedo = target(0);
    int green = 0;
    for (const Rgba& p : albedo) {
        // Each true comparison adds one. Blended pixels have green ahead of red by about 0.5 and
        // bare grey ground by nothing, so 0.2 separates the two.
        green += p[1] > p[0] + 0.2f;
    }
    EXPECT_GT(green, kWidth * kHeight * 9 / 10) << "the whole block below the camera is covered";
    save(albedo, "tool-layer-blend");
}

TEST_F(ToolLayerDraw, WireframeDrawsSolidAndStaysWireframe) {
    lookDown();
    drawFrame(false);
    drawFrame(false);
    const std::vector<uint8_t> map = plainMap(3, {0, 0, 255});
    m_tools->PassTextureMap(0, 0, 0, 3, map.data(), int(map.size()));
    m_tools->SetLayer(0, true);
    // The frame is written out here instead of calling drawFrame, because the fill state has to
    // change between the ground and the layer.
    hdr().begin(0, 0, 0);
    hdr().BeginRenderStage(2);
    corelib::context->clear(true, 0, 0, 0, 0, true, 1.0f, false);
    m_object->Render();
    corelib::context->setRenderState(8, 2);
    m_tools->Render();
    // Render must put back the state it found, or whatever is drawn after the layer would no
    // longer be in wireframe.
    EXPECT_EQ(corelib::context->getRenderState(8), 2u);
    // The test set this state itself, so it is changed from 2 again before the targets are read
    // and later drawing begins.
    corelib::context->setRenderState(8, 3);
    hdr().SetRenderStage(2);
    int blue = 0;
    for (const Rgba& p : target(0)) {
        // Three channels carry no alpha and the layer alpha is still 255, so a covered pixel is
        // pure blue with no grey left in its red.
        blue += p[2] > 0.9f && p[0] < 0.1f;
    }
    EXPECT_GT(blue, kWidth * kHeight * 9 / 10) << "filled, not outlined";
}

TEST_F(ToolLayerDraw, MapRowZeroLiesAlongTheSouthEdgeAndColumnZeroTheWest) {
    // A 64 x 64 map: opaque red over its northern half, opaque blue over its western quarter of the south.
    constexpr int side = 64;
    // Texels left at zero have zero alpha, which is how the south-east quarter checks that the
    // ground shows through.
    std::vector<uint8_t> map(side * side * 4, 0);
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            uint8_t* t = &map[size_t((r * side + c) * 4)];
            // Rows 32 to 63 are red over their full width. Blue is tried only for rows 0 to 31, in
            // columns 0 to 15, so the north-west corner stays red.
            if (r >= side / 2) {
                t[0] = 255, t[3] = 255;
            } else if (c < side / 4) {
                t[2] = 255, t[3] = 255;
            }
        }
    }
    m_tools->PassTextureMap(0, 0, 0, 4, map.data(), int(map.size()));
    m_tools->SetLayer(0, true);
    // From high enough to see the whole block, north up.
    const double position[3] = {4096, 4096, 6000};
    const float nose[3] = {0, 0, -1}, up[3] = {0, 1, 0}, right[3] = {1, 0, 0};
    // At 90 degrees a height of 6000 spans about 12000 units, enough for the 8192 of the block
    // with some margin around it.
    dornel::test::placeCamera(kWidth, kHeight, 90.0f, 1.0f, 40000.0f, position, nose, up, right);
    corelib::Camera::ApplyCurrentToContext();
    refreshGlobals();
    drawFrame(true);
    drawFrame(true);
    const std::vector<Rgba> albedo = target(0);
    save(albedo, "tool-layer-halves");
    auto at = [&](int x, int y) { return albedo[size_t(y * kWidth + x)]; };
    EXPECT_GT(at(kWidth / 2, kHeight / 2 - 6)[0], 0.9f) << "north is red";
    // Blue begins 2048 units west of the middle, so the 12 pixels must reach farther than that.
    // The offsets depend on the picture's size and the camera's height.
    EXPECT_GT(at(kWidth / 2 - 12, kHeight / 2 + 6)[2], 0.9f) << "south-west is blue";
    const Rgba southEast = at(kWidth / 2 + 12, kHeight / 2 + 6);
    EXPECT_LT(southEast[0], 0.7f) << "south-east shows the grey ground";
    EXPECT_LT(southEast[2], 0.7f);
}

TEST(ToolLayerParts, TheLandscapeTableReachesTheLayer) {
    land::InstallToolLayer();
    const land::LandscapeParts& parts = land::landscapeParts();
    ASSERT_NE(parts.createToolLayer, nullptr);
    HFLand field;
    I_ToolLayer* layer = parts.createToolLayer(field);
    ASSERT_NE(layer, nullptr);
    // The second call returns the existing layer, and the single destroy below still ends it, so
    // calls to createToolLayer are not counted.
    EXPECT_EQ(parts.createToolLayer(field), layer) << "one tool layer a process";
    EXPECT_FALSE(static_cast<ToolLayer*>(layer)->hasProgram()) << "no device, no program";
    parts.setLayer(layer, 1, true);
    EXPECT_TRUE(parts.getLayer(layer, 1));
    parts.setLayerAlpha(layer, 1, 7);
    EXPECT_EQ(parts.getLayerAlpha(layer, 1), 7);
    parts.renderToolLayer(layer);  // without a device: nothing
    parts.destroyToolLayer(layer);
    EXPECT_EQ(ToolLayer::Current(), nullptr);
}

}  // namespace
}  // namespace landtest
