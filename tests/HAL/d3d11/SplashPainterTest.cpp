// The start-up frame drawn for real: images placed at their pixel size, the plain frame, and what the
// painter leaves behind.
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "platform/gpu/Device.h"
#include "render/TRenderManager.h"
#include "sfs/SFS.h"
#include "support/OffscreenContext.h"
#include "support/TempFolder.h"
#include "writers/ImageWriters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace corelib::testing {
namespace {

namespace fs = std::filesystem;

// The differences to the 16 x 8 test image are even, so its centred corner falls on whole pixels:
// (64 - 16) / 2 = 24 and (48 - 8) / 2 = 20.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr uint32_t kBlack = 0xFF000000u;
// Differs from kBlack in alpha alone, which is what lets a test tell a drawn empty texture from an
// untouched clear.
constexpr uint32_t kEmpty = 0x00000000u;

class SplashPainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied ahead of the install calls below, so that TearDown can put back the table other
        // tests started with.
        m_savedHooks = g_contextHooks;
        m_messagesBefore = dornel::platform::gpu::Device::validationMessages();
        InstallShaderHooks();
        InstallTextureManagerHooks();
        InstallVertexArrayHooks();
        TRenderManager::InstallContextHooks();
        dornel::test::mapFolders(u"core", {m_folder.path() / "core", fs::current_path() / "assets" / "core"});
        Context::initStartUp();
        // Width and height differ, so a loader or painter that swaps them fails the size and pixel
        // checks.
        m_image = assetgen::patternImage(16, 8, 3);
        assetgen::TgaOptions tga;
        tga.topFirst = true;
        m_folder.write("core/splash/logo.tga", assetgen::writeTga(m_image, tga));
    }
    void TearDown() override {
        // The splash leaves its images in the texture manager with no reference; the test gives them back.
        if (TexMan) {
            // The lookup gives null in a test that never loaded the image, and then there is
            // nothing to give back.
            if (I_Texture* kept = TexMan->FindTexture("$core/splash/logo.tga")) {
                ++kept->refCount;
                TexMan->DeleteTexture(&kept);
            }
        }
        dornel::test::closeOffscreen();
        g_contextHooks = m_savedHooks;
        SFS_ClearPathMap();
        // Compared last, so messages raised while the context closes count too. The counter is
        // shared beyond this fixture, hence the comparison with the value from SetUp instead of
        // with zero.
        EXPECT_EQ(dornel::platform::gpu::Device::validationMessages(), m_messagesBefore) << "validation messages";
    }
    // Creates the context directly in the given mode, without openOffscreen; create() reports
    // failure as a text and success as null.
    void open(ContextMode mode) {
        ContextCaps caps{};
        context = &d3d11context;
        const char* error = d3d11context.create(u"splash", &mode, &caps, -2000, -2000);
        ASSERT_EQ(error, nullptr) << error;
    }
    void openWindowed() {
        ASSERT_NO_FATAL_FAILURE(dornel::test::openOffscreen(u"splash", kWidth, kHeight));
        // Opaque black is the known background: pixels the painter leaves alone must read back as
        // kBlack.
        d3d11context.clear(true, 0, 0, 0, 1, true, 0, false);
    }
    /// 0xAARRGGBB of every pixel, top row first.
    std::vector<uint32_t> pixels() { return dornel::test::readArgb(kWidth, kHeight); }

    dornel::test::TempFolder m_folder;
    assetgen::RgbaImage m_image;
    ContextHooks m_savedHooks;
    uint64_t m_messagesBefore = 0;
};

TEST_F(SplashPainterTest, AnImageIsDrawnAtItsPixelSizeCentredOverTheTarget) {
    openWindowed();
    I_SplashPainter* painter = g_contextHooks.splash;
    ASSERT_NE(painter, nullptr);
    painter->begin(true);
    int w = 0, h = 0;
    void* texture = painter->loadImage("$core/splash/logo.tga", &w, &h);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 8);
    // One image: its height is the whole block, so it is centred both ways.
    const float bias[4] = {float(w) / kWidth, float(h) / kHeight, 1, 1};
    // The block's height less the image's own, as fractions of the target: 8/48 - 8/48 = 0, so no
    // vertical shift. The scale above comes to 16/64 = 0.25 across and 8/48 down.
    const float offset[4] = {0, float(h) / kHeight - float(h) / kHeight, 0, 0};
    painter->draw(bias, offset, texture);
    std::vector<uint32_t> drawn = pixels();
    // Gives 24 and 20: the image must fill columns 24 to 39 and rows 20 to 27, and everything else
    // stays background.
    const int left = (kWidth - w) / 2, top = (kHeight - h) / 2;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint32_t want = kBlack;
            if (x >= left && x < left + w && y >= top && y < top + h) {
                const uint8_t* p = m_image.at(x - left, y - top);
                // The source bytes are red, green, blue; the fourth is left out because the drawn
                // pixel is expected opaque.
                want = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            }
            // Stops at the first wrong pixel, since a misplaced image would otherwise report a
            // failure for hundreds of them.
            ASSERT_EQ(drawn[size_t(y) * kWidth + x], want) << "pixel " << x << ", " << y;
        }
    }
    void* textures[] = {texture};
    painter->end(textures, 1);
    EXPECT_EQ(g_ShaderManager->FindProgram("SplashScreen"), nullptr) << "the program goes with the frame";
    I_Texture* kept = TexMan->FindTexture("$core/splash/logo.tga");
    ASSERT_EQ(kept, texture) << "the image stays in the manager";
    EXPECT_EQ(kept->refCount, 0) << "without the splash's reference";
}

TEST_F(SplashPainterTest, ThePlainFrameCoversTheTargetAndAMissingImageIsSkipped) {
    openWindowed();
    I_SplashPainter* painter = g_contextHooks.splash;
    ASSERT_NE(painter, nullptr);
    int w = -1, h = -1;
    painter->begin(true);
    EXPECT_EQ(painter->loadImage("$core/splash/none.tga", &w, &h), nullptr);
    // A frame with no image loaded still has to be ended, with an empty list, before the next
    // begin().
    painter->end(nullptr, 0);

    painter->begin(false);
    const float bias[4] = {1, 1, 1, 1};
    const float offset[4] = {0, 0, 0, 0};
    // Scale 1 with no offset spans the whole target.
    painter->draw(bias, offset, nullptr);
    // Both programs are the texturing ones, and nothing is bound on "Tex": the opaque black clear becomes
    // the empty texture's transparent black everywhere.
    for (uint32_t pixel : pixels()) {
        // A draw that did nothing, or missed an edge, would leave 0xFF000000 there and fail.
        ASSERT_EQ(pixel, kEmpty);
    }
    painter->end(nullptr, 0);
}

TEST_F(SplashPainterTest, FullScreenCreatedPresentsOneSplashFrameAndKeepsTheImages) {
    ContextMode full{};
    Context::getStartupMode(&full);
    full.bChangeScreenRes = 1;
    open(full);
    // The second name has no file, so the frame must come out with one of its two images missing.
    const char* images[] = {"$core/splash/logo.tga", "$core/splash/none.tga"};
    int32_t before = g_frameCounter;
    d3d11context.created(images, 2);
    // One frame for the whole list, not one per image.
    EXPECT_EQ(g_frameCounter, before + 1);
    ASSERT_NE(g_ShaderManager, nullptr);
    EXPECT_EQ(g_ShaderManager->FindProgram("SplashScreen"), nullptr);
    I_Texture* kept = TexMan->FindTexture("$core/splash/logo.tga");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->refCount, 0);
}

}  // namespace
}  // namespace corelib::testing
