// Prepared-texture targets on a created context: the four pools, lending by priority and recent use, and the
// atlas pass drawing a texture into its place of the atlas target.
#include "render/PreparedTextures.h"


#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/Texture.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "frame/RenderQueue.h"
#include "render/LightedMesh.h"
#include "render/RenderSettings.h"
#include "render/TRenderManager.h"
#include "sfs/SFS.h"
#include "support/OffscreenContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace corelib::testing {
namespace {

/// A mesh that borrows targets and, as every mesh does, gives them back when it dies.
class Borrower : public LightedMesh {
public:
    // Goes through every pool, borrowed from or not, because the mesh does not remember where it
    // holds targets. An entry left behind would point to a dead owner.
    ~Borrower() override {
        for (int pool = 0; pool < PreparedTextures::kPools; ++pool) {
            GetPreparedTextures().GiveBack(this, pool);
        }
    }
    float GetVisibilityRadius() override { return 1.0f; }
    void Render(const I_Clipper*, int, int, const uint32_t*) override {}
};

// Owners in the order they lost a target. The pointers are borrowed; the fixture keeps the meshes
// alive until TearDown.
std::vector<LightedMesh*> g_lost;

class PreparedTexturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the installers below overwrite the hooks.
        m_savedHooks = g_contextHooks;
        m_savedFrame = g_frameCounter;
        InstallShaderHooks();
        InstallTextureManagerHooks();
        InstallVertexArrayHooks();
        TRenderManager::InstallContextHooks();
        dornel::test::mapStockAssets();
        Context::initStartUp();
        // A failure to open the context ends SetUp here and the test body is skipped.
        ASSERT_NO_FATAL_FAILURE(dornel::test::openOffscreen(u"prepared", 32, 32));
        g_lost.clear();
        PreparedTextures::onTargetLost = [](LightedMesh* owner, I_RenderBundle*) { g_lost.push_back(owner); };
    }
    // The order matters. The loss hook goes first so that clean-up is not recorded, the borrowers
    // die while the pools they give back to still exist, and the old hooks return only after the
    // context is closed.
    void TearDown() override {
        PreparedTextures::onTargetLost = nullptr;
        for (Borrower* b : m_borrowers) {
            b->Unlink();
        }
        dornel::test::closeOffscreen();
        g_contextHooks = m_savedHooks;
        g_frameCounter = m_savedFrame;
        SFS_ClearPathMap();
    }
    // The fixture owns the mesh, so callers may use it for the whole test without unlinking it.
    Borrower* borrower() {
        m_borrowers.push_back(new Borrower);
        return m_borrowers.back();
    }
    ContextHooks m_savedHooks;
    int m_savedFrame = 0;
    std::vector<Borrower*> m_borrowers;
};

TEST_F(PreparedTexturesTest, ThePoolsHoldTheirTargetsAtTheRenderTargetQuality) {
    PreparedTextures& prepared = GetPreparedTextures();
    // Each step of the shift halves the size: 512 at a shift of 1 gives 256.
    const int shift = renderManagerSettings().RenderTargetQualityShift();
    for (int pool = 0; pool < PreparedTextures::kPools; ++pool) {
        ASSERT_EQ(int(prepared.Pool(pool).size()), PreparedTextures::kPoolCounts[pool]) << pool;
        for (const PreparedTextures::Entry& entry : prepared.Pool(pool)) {
            ASSERT_NE(entry.bundle, nullptr);
            EXPECT_EQ(int(entry.bundle->width), PreparedTextures::kPoolSizes[pool] >> shift);
            EXPECT_EQ(entry.bundle->GetDepthTexture(), nullptr);  // colour only
            // Sampled as "PrepDiffTex.tep" says: clamped, not the made texture's wrap.
            auto* colour = dynamic_cast<TTexture_D3D11*>(entry.bundle->GetColorTexture(0));
            ASSERT_TRUE(colour && colour->sampler);
            EXPECT_EQ(colour->sampler->desc().addressU, dornel::platform::gpu::Address::Clamp);
        }
    }
    // The pools are numbered 0 to 3, so 4 gives no target.
    EXPECT_EQ(GetRenderManager().GetPreparedTexture(borrower(), 4, 1.0f), nullptr);
}

TEST_F(PreparedTexturesTest, TargetsGoByPriorityAndRecentUse) {
    TRenderManager& manager = GetRenderManager();
    // Recent use is measured in frames, so the test sets the counter by hand; TearDown puts it
    // back.
    g_frameCounter = 100;
    Borrower* first = borrower();
    Borrower* second = borrower();
    I_RenderBundle* only = manager.GetPreparedTexture(first, 0, 1.0f);
    ASSERT_NE(only, nullptr);
    // A smaller number is more important, so 5.0 is the weaker claim. It still wins, because the
    // last target of a pool is handed over regardless.
    EXPECT_EQ(manager.GetPreparedTexture(second, 0, 5.0f), only);  // pool 0 has one target: it is given away
    // Only the second request reports a loss; lending a free target reports nobody.
    ASSERT_EQ(g_lost.size(), 1u);
    EXPECT_EQ(g_lost[0], first);

    // Pool 1 holds two: the first is kept by its recent, equally important owner, the second is lent out.
    Borrower* a = borrower();
    Borrower* b = borrower();
    g_frameCounter = 200;
    I_RenderBundle* held = manager.GetPreparedTexture(a, 1, 2.0f);
    g_frameCounter = 201;
    // The first target's owner used it one frame ago, and 2.0 is not above 1.1 x 2.0 = 2.2, so it
    // stays and the search moves on.
    I_RenderBundle* other = manager.GetPreparedTexture(b, 1, 2.0f);
    EXPECT_NE(other, held);  // a keeps its target at the next frame: b gets the last one
    g_frameCounter = 202;
    // Its owner last asked at frame 200, two frames back, so equal importance no longer protects
    // it.
    EXPECT_EQ(manager.GetPreparedTexture(borrower(), 1, 2.0f), held);  // not used for a frame: taken
    EXPECT_EQ(g_lost.back(), a);
    EXPECT_EQ(manager.GetPreparedTexture(borrower(), 1, 1.0f), held);  // 2.0 > 1.1 x 1.0: a clearly better newcomer

    // Pool 2 of eight with eight more important, recent owners: the eighth target goes.
    g_frameCounter = 300;
    std::vector<I_RenderBundle*> lent;
    for (int i = 0; i < 8; ++i) {
        lent.push_back(manager.GetPreparedTexture(borrower(), 2, 1.0f));
    }
    // The first seven owners are recent, and 1.0 is not above 1.1 x 1.0, so they keep theirs; the
    // last target has no such protection.
    EXPECT_EQ(manager.GetPreparedTexture(borrower(), 2, 1.0f), lent[7]);
}

TEST_F(PreparedTexturesTest, TheAtlasPassDrawsTheQueueIntoItsPlaces) {
    PreparedTextures& prepared = GetPreparedTextures();
    I_RenderBundle* atlas =
        d3d11context.createRenderBundlePair("tst_atlas", 0x8000, 0, 16, 16, HALFMT_R8G8B8A8, false, HALFMT_R8G8B8A8, true);
    prepared.AddAtlasTarget(atlas);
    const std::vector<uint8_t> red(4 * 4 * 4, 0);
    std::vector<uint8_t> texels = red;
    // Texels are red, green, blue, alpha: bytes 0 and 3 set to 255 make opaque red.
    for (size_t i = 0; i < texels.size(); i += 4) {
        texels[i] = 255;
        texels[i + 3] = 255;
    }
    HALTexSamplerState sampler;
    I_Texture* source = TexMan->CreateTextureWithData(texels.data(), HALFMT_R8G8B8A8, 0, sampler, 4, 4, 1, "tst_red", 1);
    ASSERT_NE(source, nullptr);
    AtlasMatInfo info;
    info.sourceTexture = source;
    info.materialName = "tst";
    // Place and size are fractions of the target: on 16 x 16 pixels this covers columns 8 to 15
    // and rows 0 to 7. Pixel (12, 3) lies inside, (3, 3) and (12, 12) outside.
    info.x = 0.5f;
    info.y = 0.0f;
    info.width = 0.5f;
    info.height = 0.5f;
    AtlasQueue().push_back(info);
    prepared.ProcessPreparedTextures();
    // Makes the atlas the current target, since the read below takes its pixels from there.
    d3d11context.pushRenderBundle(atlas);
    const std::vector<uint8_t> pixels = dornel::test::readBgra(16, 16);
    d3d11context.popRenderBundle();
    auto at = [&](int x, int y) { return &pixels[size_t(y * 16 + x) * 4]; };
    EXPECT_EQ(at(12, 3)[2], 255);  // red in the top right quarter (bytes blue, green, red, alpha)
    EXPECT_EQ(at(12, 3)[1], 0);
    EXPECT_EQ(at(3, 3)[1], 255);   // the clear's green elsewhere
    EXPECT_EQ(at(12, 12)[1], 255);
    EXPECT_EQ(AtlasQueue()[0].sourceTexture, nullptr);  // one device slot: the entry is done at once
    // A finished entry stays in the queue with its source set to null, so the test removes it; the
    // queue is shared with other tests.
    AtlasQueue().clear();
    TexMan->DeleteTexture(&source);
}

TEST_F(PreparedTexturesTest, ADeviceReleaseTakesTheTargetsFromTheirOwnersAndLetsANewAtlasBeDrawn) {
    TRenderManager& manager = GetRenderManager();
    PreparedTextures& prepared = GetPreparedTextures();
    Borrower* owner = borrower();
    I_RenderBundle* lent = manager.GetPreparedTexture(owner, 1, 1.0f);
    ASSERT_NE(lent, nullptr);
    // Reads back the texture pointer kept in the mesh's personal parameters, or null when there is
    // none. The value is stored as raw bytes, hence the memcpy.
    const auto cachedDiffuse = [owner] {
        const void* word = owner->personalParams().Get(PersonalParams::kPreparedDiffuseTex);
        const void* texture = nullptr;
        if (word) {
            std::memcpy(&texture, word, sizeof texture);
        }
        return texture;
    };
    // The mesh now refers to a texture of the lent target, which must be forgotten when the
    // device's resources go.
    owner->SetCachedDiffuse(lent->GetColorTexture(0));
    ASSERT_NE(cachedDiffuse(), nullptr);

    // Builds an 8 x 8 atlas, fills it from a single-colour source and returns the red byte of
    // pixel (4, 4), at (4 x 8 + 4) x 4 + 2 = 146. It is run once before and once after the
    // release.
    const auto drawAtlas = [&](uint8_t redValue) {
        I_RenderBundle* atlas = d3d11context.createRenderBundlePair("tst_atlas", 0x8000, 0, 8, 8, HALFMT_R8G8B8A8,
                                                                    false, HALFMT_R8G8B8A8, true);
        prepared.AddAtlasTarget(atlas);
        std::vector<uint8_t> texels(4 * 4 * 4, 0);
        for (size_t i = 0; i < texels.size(); i += 4) {
            texels[i] = redValue;
            texels[i + 3] = 255;
        }
        HALTexSamplerState sampler;
        I_Texture* source =
            TexMan->CreateTextureWithData(texels.data(), HALFMT_R8G8B8A8, 0, sampler, 4, 4, 1, "tst_src", 1);
        AtlasMatInfo info;
        info.sourceTexture = source;
        info.materialName = "tst";
        info.width = info.height = 1.0f;
        AtlasQueue().push_back(info);
        prepared.ProcessPreparedTextures();
        std::vector<uint8_t> pixels(8 * 8 * 4);
        d3d11context.pushRenderBundle(atlas);
        d3d11context.readRenderTarget(8, 8, pixels.data());
        d3d11context.popRenderBundle();
        // The queue is emptied before the texture it referred to is deleted.
        AtlasQueue().clear();
        TexMan->DeleteTexture(&source);
        return pixels[size_t(4 * 8 + 4) * 4 + 2];  // red of the centre pixel (blue first)
    };
    EXPECT_EQ(drawAtlas(255), 255);

    // Leaves only the losses caused by the release to be counted.
    g_lost.clear();
    manager.ReleaseDeviceResources();
    // Only targets with an owner are reported, so the single loan gives a single call.
    ASSERT_EQ(g_lost.size(), 1u);
    EXPECT_EQ(g_lost[0], owner);
    EXPECT_EQ(cachedDiffuse(), nullptr);
    // The built mark has to fall with the device, or the second atlas below would count as done
    // already.
    EXPECT_FALSE(prepared.AtlasBuilt());

    manager.CreateDefaultResources();
    for (int pool = 0; pool < PreparedTextures::kPools; ++pool) {
        for (const PreparedTextures::Entry& entry : prepared.Pool(pool)) {
            EXPECT_EQ(entry.owner, nullptr) << pool;
        }
    }
    // 128 differs from the first run's 255, so a picture left over from the old atlas would not
    // pass.
    EXPECT_EQ(drawAtlas(128), 128) << "the atlas of the new device is drawn too";
}

TEST_F(PreparedTexturesTest, PoolsOfNoTargetsOrOfABadSizeAreRefused) {
    PreparedTextures& prepared = GetPreparedTextures();
    const size_t before = prepared.Pool(3).size();
    struct Case {
        int pool, size, count;
    };
    // Two pool numbers outside 0 to 3, then a zero size, a negative count and a negative size on
    // the valid pool 3.
    for (const Case c : {Case{-1, 64, 1}, Case{4, 64, 1}, Case{3, 0, 1}, Case{3, 64, -1}, Case{3, -64, 2}}) {
        EXPECT_FALSE(prepared.CreatePreparedPool(c.pool, c.size, c.count)) << c.pool << " " << c.size << " " << c.count;
    }
    // A refused call leaves the existing targets of the pool in place.
    EXPECT_EQ(prepared.Pool(3).size(), before);
}

}  // namespace
}  // namespace corelib::testing
