// The atlas builder on a created context: the textures of an atlas's materials packed and drawn into the
// atlas target, the materials pointed at their places and their combined material, and the refusals.
#include "FontFixture.h"

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/Texture.h"
#include "core/FObj.h"
#include "render/AtlasBuilder.h"
#include "render/MeshMaterial.h"
#include "render/PreparedTextures.h"
#include "sfs/SFS.h"
#include "support/LogCapture.h"
#include "writers/ImageWriters.h"

#include <cstring>

namespace corelib::testing {
namespace {

using AtlasTest = FontTest;

void putFile(std::vector<std::string>& files, const std::string& name, const std::string& bytes) {
    void* data = SFS_newMemFile(name.c_str(), nullptr, static_cast<int>(bytes.size()));
    ASSERT_NE(data, nullptr);
    std::memcpy(data, bytes.data(), bytes.size());
    files.push_back(name);
}

assetgen::RgbaImage solidImage(int side, uint8_t r, uint8_t g, uint8_t b) {
    assetgen::RgbaImage image{side, side, std::vector<uint8_t>(size_t(side) * side * 4)};
    for (int i = 0; i < side * side; ++i) {
        image.rgba[size_t(i) * 4] = r;
        image.rgba[size_t(i) * 4 + 1] = g;
        image.rgba[size_t(i) * 4 + 2] = b;
        image.rgba[size_t(i) * 4 + 3] = 255;
    }
    return image;
}

std::string solidTga(int side, uint8_t r, uint8_t g, uint8_t b) {
    const assetgen::RgbaImage image = solidImage(side, r, g, b);
    assetgen::TgaOptions options;
    options.depth = 32;
    options.alphaBits = 8;
    return assetgen::writeTga(image, options);
}

TEST_F(AtlasTest, AnAtlasPacksItsMaterialsTexturesAndDrawsThem) {
    std::vector<std::string> files;
    putFile(files, "$core/tst_atlas/red.tga", solidTga(8, 255, 0, 0));
    putFile(files, "$core/tst_atlas/blue.tga", solidTga(4, 0, 0, 255));
    putFile(files, "$core/tst_atlas/red.mma", "[Common]\nPainter Font\nDiffuseTexture @asis Font red.tga\n");
    putFile(files, "$core/tst_atlas/blue.mma", "[Common]\nPainter Font\nDiffuseTexture @asis Font blue.tga\n");
    putFile(files, "$core/tst_atlas/Combined.mma", "[Common]\nPainter Font\nDiffuseTexture @asis Font red.tga\n"
                                                   "[tst]\nbasedOn - Common\n");
    putFile(files, "$core/tst_atlas/atlas.txt", "[tst]\nred.mma\nblue.mma\n");
    CreateAtlases(nullptr, "$core/tst_atlas/atlas.txt");
    PreparedTextures& prepared = GetPreparedTextures();
    ASSERT_TRUE(prepared.AtlasBuilt());
    auto* red = dynamic_cast<MeshMaterial_t*>(FObj::Get("$core/tst_atlas/red.mma"));
    auto* blue = dynamic_cast<MeshMaterial_t*>(FObj::Get("$core/tst_atlas/blue.mma"));
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    ASSERT_NE(red->atlas.combined, nullptr);
    EXPECT_EQ(red->atlas.combined, blue->atlas.combined);
    // The larger texture first, at the corner; the smaller beside it.
    EXPECT_FLOAT_EQ(red->atlas.uvOffset[0], 0.0f);
    EXPECT_FLOAT_EQ(red->atlas.uvOffset[1], 0.0f);
    EXPECT_GT(blue->atlas.uvOffset[0], 0.0f);
    I_RenderBundle* atlas = d3d11context.findRenderBundle("Combinedtst");
    ASSERT_NE(atlas, nullptr);
    // The atlas is sampled as "PrepDiffTex.tep" says: clamped, so a material at its edge takes no texels of
    // the far side.
    auto* colour = dynamic_cast<TTexture_D3D11*>(atlas->GetColorTexture(0));
    ASSERT_TRUE(colour && colour->sampler);
    EXPECT_EQ(colour->sampler->desc().addressU, dornel::platform::gpu::Address::Clamp);
    d3d11context.pushRenderBundle(atlas);
    std::vector<uint8_t> pixels(size_t(atlas->width) * atlas->height * 4);
    d3d11context.readRenderTarget(atlas->width, atlas->height, pixels.data());
    d3d11context.popRenderBundle();
    auto at = [&](float u, float v) {
        const int x = int(u * float(atlas->width)), y = int(v * float(atlas->height));
        return &pixels[(size_t(y) * atlas->width + x) * 4];
    };
    EXPECT_EQ(at(red->atlas.uvOffset[0] + 0.5f * red->atlas.uvScale[0], 0.5f * red->atlas.uvScale[1])[2], 255);
    EXPECT_EQ(at(blue->atlas.uvOffset[0] + 0.5f * blue->atlas.uvScale[0], blue->atlas.uvOffset[1] + 0.5f * blue->atlas.uvScale[1])[0], 255);
    const size_t queued = AtlasQueue().size();
    CreateAtlases(nullptr, "$core/tst_atlas/atlas.txt");  // built once
    EXPECT_EQ(AtlasQueue().size(), queued);
    red->Unlink();
    blue->Unlink();
    for (const std::string& f : files) {
        SFS_delMemFile(f.c_str());
    }
}

TEST_F(AtlasTest, AnAtlasOfTwoSectionsOrAMaterialWithoutDiffuseIsRefused) {
    std::vector<std::string> files;
    putFile(files, "$core/tst_atlas2/two.txt", "[a]\nx.mma\ny.mma\n[b]\nz.mma\n");
    {
        dornel::test::LogCapture log(3);
        CreateAtlases(nullptr, "$core/tst_atlas2/two.txt");
        EXPECT_TRUE(log.contains("CreateAtlases : Now only one section supported"));
    }
    EXPECT_TRUE(GetPreparedTextures().AtlasBuilt());  // one null atlas: built and empty
    d3d11context.destroy(true);
    openDevice();
    EXPECT_FALSE(GetPreparedTextures().AtlasBuilt());  // the device release dropped it
    putFile(files, "$core/tst_atlas2/plain.mma", "[Common]\nPainter Font\n");
    putFile(files, "$core/tst_atlas2/one.txt", "[a]\nplain.mma\nplain.mma\n");
    EXPECT_THROW(CreateAtlases(nullptr, "$core/tst_atlas2/one.txt"), const char*);
    for (const std::string& f : files) {
        SFS_delMemFile(f.c_str());
    }
}

/// red.mma and blue.mma of the folder are packed, blue beside the larger red; the material left out keeps
/// its own texture and place, and only the two are queued for drawing.
void expectPackedWithout(const std::string& folder, const std::string& leftOut) {
    auto* red = dynamic_cast<MeshMaterial_t*>(FObj::Get((folder + "red.mma").c_str()));
    auto* blue = dynamic_cast<MeshMaterial_t*>(FObj::Get((folder + "blue.mma").c_str()));
    auto* out = dynamic_cast<MeshMaterial_t*>(FObj::Get((folder + leftOut).c_str()));
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_NE(red->atlas.combined, nullptr);
    EXPECT_NE(blue->atlas.combined, nullptr);
    EXPECT_GT(blue->atlas.uvOffset[0], 0.0f);
    EXPECT_LT(red->atlas.uvScale[0], 1.0f);
    EXPECT_EQ(out->atlas.combined, nullptr);
    EXPECT_FLOAT_EQ(out->atlas.uvScale[0], 1.0f);
    EXPECT_FLOAT_EQ(out->atlas.uvScale[1], 1.0f);
    EXPECT_EQ(AtlasQueue().size(), 2u);
    red->Unlink();
    blue->Unlink();
    out->Unlink();
}

// A listed material that cannot be had, or whose texture never loads, is left out with a warning: the
// others are packed as before and the left-out material keeps its own texture and place.
TEST_F(AtlasTest, MaterialsThatCannotBeHadAreLeftOut) {
    std::vector<std::string> files;
    putFile(files, "$core/tst_atlas3/red.tga", solidTga(8, 255, 0, 0));
    putFile(files, "$core/tst_atlas3/blue.tga", solidTga(4, 0, 0, 255));
    putFile(files, "$core/tst_atlas3/red.mma", "[Common]\nPainter Font\nDiffuseTexture @asis Font red.tga\n");
    putFile(files, "$core/tst_atlas3/blue.mma", "[Common]\nPainter Font\nDiffuseTexture @asis Font blue.tga\n");
    putFile(files, "$core/tst_atlas3/nopic.mma", "[Common]\nPainter Font\nDiffuseTexture @asis Font gone.tga\n");
    putFile(files, "$core/tst_atlas3/Combined.mma", "[Common]\nPainter Font\nDiffuseTexture @asis Font red.tga\n"
                                                    "[tst3]\nbasedOn - Common\n");
    putFile(files, "$core/tst_atlas3/atlas.txt", "[tst3]\nred.mma\nghost.mma\nnopic.mma\nblue.mma\n");
    {
        dornel::test::LogCapture log(3);
        CreateAtlases(nullptr, "$core/tst_atlas3/atlas.txt");
        EXPECT_TRUE(log.contains("CreateAtlases : no material '$core/tst_atlas3/ghost.mma'"));
        EXPECT_TRUE(log.contains("CreateAtlases : the texture of '$core/tst_atlas3/nopic.mma' did not load"));
    }
    ASSERT_TRUE(GetPreparedTextures().AtlasBuilt());
    expectPackedWithout("$core/tst_atlas3/", "nopic.mma");
    for (const std::string& f : files) {
        SFS_delMemFile(f.c_str());
    }
}

/// A solid streamed texture of one level, side x side, 32-bit: its first load is its whole size.
std::string solidDds(int side, uint8_t r, uint8_t g, uint8_t b) {
    assetgen::DdsLayout layout;
    layout.width = layout.height = side;
    const assetgen::RgbaImage image = solidImage(side, r, g, b);
    return assetgen::writeDds(layout,
                              [&](int, int) { return assetgen::packDdsPixels(image, assetgen::DdsFormat::BGRA32); });
}

int g_cacheRounds = 0;
void (*g_processCache)(int) = nullptr;

// A streamed texture whose file is missing or damaged will not load: the builder stops waiting for it at
// once (not after its 5 s cap, 500 rounds of the cache's processing each), leaves it out with its warning,
// and packs the streamed textures that did load.
TEST_F(AtlasTest, AStreamedTextureThatWillNotLoadIsLeftOutWithoutWaiting) {
    std::vector<std::string> files;
    putFile(files, "$core/tst_atlas4/red.dds", solidDds(8, 255, 0, 0));
    putFile(files, "$core/tst_atlas4/blue.dds", solidDds(4, 0, 0, 255));
    putFile(files, "$core/tst_atlas4/bad.dds", "DDS nonsense");
    for (const char* name : {"red", "blue", "bad", "gone"}) {  // gone.dds is not there
        putFile(files, std::string("$core/tst_atlas4/") + name + ".mma",
                std::string("[Common]\nPainter Font\nDiffuseTexture @asis Default ") + name + ".dds\n");
    }
    putFile(files, "$core/tst_atlas4/Combined.mma",
            "[Common]\nPainter Font\nDiffuseTexture @asis Font red.tga\n"
            "[tst4]\nbasedOn - Common\n");
    putFile(files, "$core/tst_atlas4/atlas.txt", "[tst4]\nred.mma\ngone.mma\nbad.mma\nblue.mma\n");
    g_cacheRounds = 0;
    g_processCache = g_contextHooks.processTextureCache;
    ASSERT_NE(g_processCache, nullptr);
    g_contextHooks.processTextureCache = [](int force) {
        ++g_cacheRounds;
        g_processCache(force);
    };
    {
        dornel::test::LogCapture log(3);
        CreateAtlases(nullptr, "$core/tst_atlas4/atlas.txt");
        EXPECT_TRUE(log.contains("CreateAtlases : the texture of '$core/tst_atlas4/gone.mma' did not load"));
        EXPECT_TRUE(log.contains("CreateAtlases : the texture of '$core/tst_atlas4/bad.mma' did not load"));
        EXPECT_FALSE(log.contains("red.mma' did not load"));
        EXPECT_FALSE(log.contains("blue.mma' did not load"));
    }
    g_contextHooks.processTextureCache = g_processCache;
    EXPECT_LT(g_cacheRounds, 50) << "rounds of waiting";
    expectPackedWithout("$core/tst_atlas4/", "gone.mma");
    for (const std::string& f : files) {
        SFS_delMemFile(f.c_str());
    }
}

}  // namespace
}  // namespace corelib::testing
