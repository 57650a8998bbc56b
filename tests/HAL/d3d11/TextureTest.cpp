// Textures and the texture manager: creation and its validation, views, samplers, the list and the file loads.
#include "TextureFixture.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "writers/ImageWriters.h"

#include "core/Error.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Dds.h"

#include <strings.h>
#include <cmath>
#include <cstring>
#include <string>

namespace corelib::testing {
namespace {

namespace gpu = dornel::platform::gpu;
using dornel::test::LogCapture;

// Each row is one request and what must come of it: level count, stored size and which views
// exist. A level count of 0, or one beyond the chain, gives the full chain: 300 x 200 goes 300,
// 150, 75, 37, 18, 9, 4, 2, 1, so 9 levels.
TEST_F(TextureTest, CreationGivesTheChainSizesAndViewsOfTheRequest) {
    struct Case {
        const char* what;
        HALTEXTURETYPE type;
        uint32_t levels, width, height, depth;
        HALFORMAT format;
        uint32_t flags;
        uint32_t wantLevels, wantWidth, wantHeight;
        bool shaderView;
        int targetViews;
        bool depthView;
    };
    // Some rows show rules that are easy to miss. A 2 x 2 DXT1 texture is stored as 4 x 4, one
    // whole block. The volume's chain follows its largest side, the depth of 16, which gives 5
    // levels. A cube target has one view for each face, while an array target has a single view. A
    // depth texture gets a shader view only with HALUSAGE_DEPTHREADABLE, and a staging texture has
    // no views.
    const Case cases[] = {
        {"full chain", HALTEXTURE_2D, 0, 300, 200, 1, HALFMT_R8G8B8A8, 0, 9, 300, 200, true, 0, false},
        {"chain limit", HALTEXTURE_2D, 20, 300, 200, 1, HALFMT_R8G8B8A8, 0, 9, 300, 200, true, 0, false},
        {"small DXT1", HALTEXTURE_2D, 1, 2, 2, 1, HALFMT_DXT1, 0, 1, 4, 4, true, 0, false},
        {"cube target", HALTEXTURE_CUBE, 1, 16, 16, 6, HALFMT_R8G8B8A8, HALUSAGE_RENDERTARGET, 1, 16, 16, true, 6, false},
        {"cube depth", HALTEXTURE_CUBE, 1, 16, 16, 6, HALFMT_D32A, HALUSAGE_DEPTHSTENCIL, 1, 16, 16, false, 0, true},
        {"readable D24S8", HALTEXTURE_2D, 1, 16, 8, 1, HALFMT_D24S8,
         HALUSAGE_DEPTHSTENCIL | HALUSAGE_DEPTHREADABLE, 1, 16, 8, true, 0, true},
        {"array target", HALTEXTURE_ARRAY, 1, 8, 8, 3, HALFMT_A16B16G16R16F, HALUSAGE_RENDERTARGET, 1, 8, 8, true, 1, false},
        {"volume", HALTEXTURE_3D, 0, 8, 4, 16, HALFMT_L8, 0, 5, 8, 4, true, 0, false},
        {"staging", HALTEXTURE_2D, 1, 8, 8, 1, HALFMT_R8G8B8A8, HALUSAGE_STAGING, 1, 8, 8, false, 0, false},
    };
    for (const Case& c : cases) {
        TTexture_D3D11* t = make(c.type, c.levels, c.width, c.height, c.depth, c.format, c.flags, c.what);
        ASSERT_NE(t, nullptr) << c.what;
        EXPECT_EQ(t->levels, c.wantLevels) << c.what;
        EXPECT_EQ(t->resource->desc().width, c.wantWidth) << c.what;
        EXPECT_EQ(t->resource->desc().height, c.wantHeight) << c.what;
        EXPECT_EQ(t->HasShaderView(), c.shaderView) << c.what;
        int targets = 0;
        // Counts the views that are set, because entries of targetViews may be null.
        for (auto& view : t->targetViews) {
            targets += view != nullptr;
        }
        EXPECT_EQ(targets, c.targetViews) << c.what;
        EXPECT_EQ(t->depthView != nullptr, c.depthView) << c.what;
        if (c.depthView) {
            EXPECT_EQ(t->depthView->texture()->desc().format, t->storageFormat) << c.what;
        }
        release(t);
    }
    EXPECT_EQ(TexMan->getNumTextures(), 0u);
}

// Clears each face to its own shade of red through its own view, then reads the faces back. The
// clears are finished before the first read, so a view that reached a second face would spoil a
// face already cleared and show up here.
TEST_F(TextureTest, CubeTargetViewsCoverOneFaceEach) {
    TTexture_D3D11* cube = make(HALTEXTURE_CUBE, 1, 4, 4, 6, HALFMT_R8G8B8A8, HALUSAGE_RENDERTARGET);
    for (uint32_t face = 0; face < kCubeFaces; ++face) {
        auto hold = d3d11context.deviceLock();
        float v = static_cast<float>(face + 1) / 8.0f;
        d3d11context.immediate().clearTarget(*cube->targetViews[face], {v, 0, 0, 1});
    }
    for (uint32_t face = 0; face < kCubeFaces; ++face) {
        std::vector<uint8_t> bytes = stored(cube, 0, face);
        // The expected byte is the clear value rounded to 8 bits: face 0 gives 1 / 8 * 255 =
        // 31.875, so 32, and face 5 gives 6 / 8 * 255 = 191.25, so 191.
        EXPECT_EQ(bytes[0], static_cast<uint8_t>(std::lround((face + 1) / 8.0 * 255))) << "face " << face;
    }
    release(cube);
}

TEST_F(TextureTest, SrgbRecordGivesSrgbStorage) {
    // make() passes m_sampler to the manager, so the flag has to be set before the textures are
    // made. It picks the sRGB variant for DXT5 and RGBA8, while L8 keeps plain R8.
    m_sampler.srgb = 1;
    TTexture_D3D11* bc3 = make(HALTEXTURE_2D, 1, 8, 8, 1, HALFMT_DXT5);
    TTexture_D3D11* rgba = make(HALTEXTURE_2D, 1, 8, 8, 1, HALFMT_R8G8B8A8);
    TTexture_D3D11* l8 = make(HALTEXTURE_2D, 1, 8, 8, 1, HALFMT_L8);
    EXPECT_EQ(bc3->storageFormat, gpu::Format::BC3_SRGB);
    EXPECT_EQ(rgba->storageFormat, gpu::Format::RGBA8_SRGB);
    EXPECT_EQ(l8->storageFormat, gpu::Format::R8);
    release(bc3);
    release(rgba);
    release(l8);
}

TEST_F(TextureTest, SamplerFollowsTheRecord) {
    // Point filters on a 2 x 1 texture of black and white, sampled through the texture's own sampler, are
    // shown by the platform's description: the record's mapping is what is checked here.
    HALTexSamplerState record;
    record.minFilter = HALTFILTER_LINEAR;
    record.magFilter = HALTFILTER_ANISOTROPIC;
    record.maxAnisotropy = 32;
    record.address = HALTADDRESS_MIRROREDREPEAT;
    TTexture_D3D11* t = make(HALTEXTURE_2D, 1, 4, 4, 1, HALFMT_R8G8B8A8);
    // CreateSamplerState returns 0 on success and replaces the texture's sampler, so one texture
    // serves both records.
    ASSERT_EQ(t->CreateSamplerState(record), 0);
    // The requested 32 is cut to 16, the highest anisotropy Direct3D 11 accepts.
    EXPECT_EQ(t->sampler->desc().maxAnisotropy, 16u);
    EXPECT_EQ(t->sampler->desc().addressU, gpu::Address::MirrorOnce);

    HALTexSamplerState plain;
    // This record takes the remaining branches: the Gaussian filter becomes Linear, a mip filter
    // of NONE becomes Point, and without an anisotropic filter maxAnisotropy is 1. The comparison
    // flag brings the Less function with it.
    plain.minFilter = HALTFILTER_NEAREST;
    plain.magFilter = HALTFILTER_GAUSSIANQUAD;
    plain.mipFilter = HALTMIPFILTER_NONE;
    plain.comparison = 1;
    plain.address = HALTADDRESS_CLAMPTOBORDER;
    plain.borderColor[1] = 0.5f;
    ASSERT_EQ(t->CreateSamplerState(plain), 0);
    // Taken after the second CreateSamplerState, since the reference belongs to the sampler that
    // call put in place. It must not be used after the release below.
    const gpu::SamplerDesc& d = t->sampler->desc();
    EXPECT_EQ(d.minFilter, gpu::Filter::Point);
    EXPECT_EQ(d.magFilter, gpu::Filter::Linear);
    EXPECT_EQ(d.mipFilter, gpu::Filter::Point);
    EXPECT_TRUE(d.comparison);
    EXPECT_EQ(d.compare, gpu::Compare::Less);
    EXPECT_EQ(d.addressV, gpu::Address::Border);
    EXPECT_EQ(d.border[1], 0.5f);
    EXPECT_EQ(d.maxAnisotropy, 1u);
    release(t);
}

// Covers three outcomes of a doubtful request: it is corrected and logged, refused with null, or
// ends in a throw. Requests expected to be refused call TexMan directly, because make() records a
// failure on null.
TEST_F(TextureTest, ValidationChangesOrRefusesRequests) {
    LogCapture log(1);
    // Level count 0 would normally mean a full chain, 10 levels for a width of 640. Once the
    // automatic mips are dropped, only one level is left.
    TTexture_D3D11* rect = make(HALTEXTURE_2D, 0, 640, 480, 1, HALFMT_R8G8B8A8, HALUSAGE_AUTOGENMIPMAP);
    EXPECT_EQ(rect->flags & HALUSAGE_AUTOGENMIPMAP, 0u);
    EXPECT_EQ(rect->levels, 1u) << "a texture refused automatic mips has nothing to fill a chain";
    EXPECT_TRUE(log.contains("HAL: Texture: autogenmipmap disabled for rect"));

    // A cube is made square from its width and given six faces, so 256 x 128 x 1 becomes 256 x 256
    // x 6. The next request, with sides of 100, is refused and not rounded.
    TTexture_D3D11* cube = make(HALTEXTURE_CUBE, 1, 256, 128, 1, HALFMT_R8G8B8A8);
    EXPECT_EQ(cube->height, 256u);
    EXPECT_EQ(cube->depth, 6u);
    EXPECT_EQ(TexMan->CreateTexture2(HALTEXTURE_CUBE, 1, 100, 100, 6, HALFMT_R8G8B8A8, 0, m_sampler, "npot"), nullptr);

    // For a volume the automatic mip flag refuses the whole request, whereas the 2D texture above
    // only lost the flag.
    EXPECT_EQ(TexMan->CreateTexture2(HALTEXTURE_3D, 0, 8, 8, 8, HALFMT_R8G8B8A8, HALUSAGE_AUTOGENMIPMAP, m_sampler, "v"),
              nullptr);
    EXPECT_TRUE(log.contains("HAL: Texture: autogenmipmap for 3D textures is not allowed"));
    EXPECT_EQ(TexMan->CreateTexture2(HALTEXTURE_ARRAY, 1, 8, 8, 0, HALFMT_R8G8B8A8, 0, m_sampler, "a"), nullptr);
    EXPECT_TRUE(log.contains("HAL: Texture: texture array size 0."));

    // Where two usages conflict, one gives way and the texture is still made: a render target
    // loses DYNAMIC, and a depth texture loses RENDERTARGET.
    TTexture_D3D11* target = make(HALTEXTURE_2D, 1, 8, 8, 1, HALFMT_R8G8B8A8, HALUSAGE_RENDERTARGET | HALUSAGE_DYNAMIC);
    EXPECT_EQ(target->flags & HALUSAGE_DYNAMIC, 0u);
    EXPECT_TRUE(log.contains("HAL: Texture: D3D: Clearing DYNAMIC in rendertarget."));
    TTexture_D3D11* depth = make(HALTEXTURE_2D, 1, 8, 8, 1, HALFMT_D16, HALUSAGE_RENDERTARGET | HALUSAGE_DEPTHSTENCIL);
    EXPECT_EQ(depth->flags & HALUSAGE_RENDERTARGET, 0u);
    // Automatic mips override the requested 3 levels with the whole chain of 8, 4, 2, 1.
    TTexture_D3D11* autoMips = make(HALTEXTURE_2D, 3, 8, 8, 1, HALFMT_R8G8B8A8, HALUSAGE_AUTOGENMIPMAP);
    EXPECT_EQ(autoMips->levels, 4u);
    EXPECT_TRUE(log.contains("HAL: Texture: levelCount should be 0 (found 3) for autogenmipmap"));
    // The value 4 is not one of the known types. This is the one request here that throws, and its
    // message is kept as the last fatal line.
    EXPECT_ANY_THROW(TexMan->CreateTexture2(static_cast<HALTEXTURETYPE>(4), 1, 8, 8, 1, HALFMT_R8G8B8A8, 0, m_sampler, "x"));
    EXPECT_NE(std::string(lastFatalLine()).find("HAL: Texture: Bad texture type 'x': 4"), std::string::npos);
    // Only the five textures that were really made need releasing. The loop variable is a copy, so
    // release() clears the copy and leaves the outer pointers as they were.
    for (TTexture_D3D11* t : {rect, cube, target, depth, autoMips}) {
        release(t);
    }
}

TEST_F(TextureTest, FailedCreationReturnsNull) {
    LogCapture log(2);
    const uint32_t count = TexMan->getNumTextures();
    // 1 << 20 is 1048576 texels, far over the 16384 that Direct3D 11 allows for a 2D texture side.
    EXPECT_EQ(TexMan->CreateTexture2(HALTEXTURE_2D, 1, 1u << 20, 4, 1, HALFMT_R8G8B8A8, 0, m_sampler, "huge"), nullptr);
    EXPECT_EQ(TexMan->CreateTexture2(HALTEXTURE_2D, 1, 0, 0, 1, HALFMT_R8G8B8A8, 0, m_sampler, "empty"), nullptr);
    EXPECT_TRUE(log.contains("d3d tex 2d error"));
    // A failed creation must leave no entry behind in the manager's list.
    EXPECT_EQ(TexMan->getNumTextures(), count);
}

TEST_F(TextureTest, ListFindsByNameAndPositionAndCountsReferences) {
    TTexture_D3D11* older = make(HALTEXTURE_2D, 1, 4, 4, 1, HALFMT_R8G8B8A8, 0, "Older.dds");
    TTexture_D3D11* newer = make(HALTEXTURE_2D, 1, 4, 4, 1, HALFMT_R8G8B8A8, 0, "newer");
    EXPECT_EQ(TexMan->getNumTextures(), 2u);
    // The list runs from newest to oldest, so position 0 is the texture made last. Positions past
    // either end give null.
    EXPECT_EQ(TexMan->FindTextureByIdx(0), newer);
    EXPECT_EQ(TexMan->FindTextureByIdx(1), older);
    EXPECT_EQ(TexMan->FindTextureByIdx(2), nullptr);
    EXPECT_EQ(TexMan->FindTextureByIdx(-1), nullptr);
    EXPECT_EQ(TexMan->FindTexture("older.DDS"), older);
    EXPECT_EQ(TexMan->FindTexture("missing"), nullptr);

    // With two references, DeleteTexture clears the caller's pointer and lowers the count to 1 but
    // keeps the texture listed. The pointer in older therefore stays valid until the release below
    // drops the last reference.
    older->refCount = 2;
    I_Texture* held = older;
    TexMan->DeleteTexture(&held);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(older->refCount, 1);
    EXPECT_EQ(TexMan->FindTextureByIdx(1), older);
    release(newer);
    EXPECT_EQ(TexMan->FindTextureByIdx(0), older);
    release(older);
    EXPECT_EQ(TexMan->getNumTextures(), 0u);
}

namespace {

/// The search as the list gives it: the first texture from the newest whose name equals name ignoring case.
I_Texture* walkForName(const char* name) {
    // The declaration in the loop condition ends the walk at the first null, which
    // FindTextureByIdx gives one past the last texture.
    for (int n = 0; I_Texture* texture = TexMan->FindTextureByIdx(n); ++n) {
        if (strcasecmp(texture->name.c_str(), name) == 0) {
            return texture;
        }
    }
    return nullptr;
}

}  // namespace

// Checks FindTexture against walkForName as a plain reference, over rounds of adding and dropping
// textures. Pointers are compared and not names, so among namesakes it must be the newest one that
// is found.
TEST_F(TextureTest, SearchByNameFindsWhatTheListWalkFindsAsTexturesComeAndGo) {
    // Includes namesakes that differ only in case, an empty name, and names with the byte 0xC4,
    // which lies outside ASCII. The dot after \xc4 also ends the escape, as a hex digit there
    // would be taken into it.
    const char* const names[] = {"$$WhiteTexture", "$$whitetexture", "Grass.dds", "grass.DDS", "GRASS.dds",
                                 "Ice\xc4.dds",    "ice\xc4.DDS",    "",          "sky",       "Sky"};
    // The last three match no texture: one is unrelated, one is a letter short of a listed name
    // and one a letter too long.
    const char* const queries[] = {"$$WHITETEXTURE", "grass.dds", "ICE\xc4.DDS", "", "SKY",
                                   "missing",        "gras.dds",  "skyy"};
    std::vector<TTexture_D3D11*> made;
    auto agree = [&](const char* when) {
        for (const char* query : queries) {
            EXPECT_EQ(TexMan->FindTexture(query), walkForName(query)) << query << " " << when;
        }
    };
    for (int round = 0; round < 3; ++round) {
        for (const char* name : names) {
            made.push_back(make(HALTEXTURE_2D, 1, 4, 4, 1, HALFMT_R8G8B8A8, 0, name));
        }
        agree("after listing");
        // Drop every third, the newest of some names among them, so older namesakes must be found.
        for (size_t i = made.size(); i-- > 0;) {
            if (i % 3 == size_t(round)) {
                release(made[i]);
                made.erase(made.begin() + ptrdiff_t(i));
            }
        }
        agree("after dropping");
    }
    // A null name gives null even while textures are listed.
    EXPECT_EQ(TexMan->FindTexture(nullptr), nullptr);
    for (TTexture_D3D11*& texture : made) {
        release(texture);
    }
    // With the list empty, both searches must give null for each query, the empty name included.
    agree("with none left");
    EXPECT_EQ(TexMan->FindTexture("sky"), nullptr);
}

TEST_F(TextureTest, ManagerReportsSurvivorsAndALateReleaseIsHarmless) {
    TTexture_D3D11* a = make(HALTEXTURE_2D, 1, 4, 4, 1, HALFMT_R8G8B8A8, 0, "a");
    TTexture_D3D11* b = make(HALTEXTURE_2D, 1, 4, 4, 1, HALFMT_R8G8B8A8, 0, "b");
    // A count other than the usual 1 shows that the leak message reports the texture's own count.
    b->refCount = 3;
    {
        LogCapture log(1);
        // Ends the manager while both textures are still listed, so it must log each of them. The
        // textures themselves survive, which is why they are deleted directly afterwards.
        d3d11context.destroy(true);
        EXPECT_TRUE(log.contains("~I_TextureManager: Leak!!!: tex 'b' not deleted (3 ref)"));
        EXPECT_TRUE(log.contains("~I_TextureManager: Leak!!!: tex 'a' not deleted (1 ref)"));
    }
    EXPECT_EQ(TexMan, nullptr);
    delete a;  // the manager is gone: unlinking must not reach it
    delete b;
}

// Each output value is the rounded mean of a 2 x 2 block, (sum + 2) / 4, taken separately for each
// channel. If one side is 1, the pair along the other side is counted twice: 0 and 3 give (0 + 3 +
// 0 + 3 + 2) / 4 = 2. A column pair is written as (a + b + 1) / 2, which comes to the same: 7 and
// 10 give 9. A 1 x 1 image is copied.
TEST_F(TextureTest, DownsampleAveragesBlocksPairsAndColumns) {
    struct Case {
        uint32_t w, h, bpp;
        std::vector<uint8_t> source, want;
    };
    const Case cases[] = {
        {2, 2, 1, {10, 20, 30, 41}, {(10 + 20 + 30 + 41 + 2) / 4}},
        {3, 2, 1, {1, 2, 200, 3, 4, 200}, {(1 + 2 + 3 + 4 + 2) / 4}},
        {4, 1, 1, {0, 3, 100, 101}, {(0 + 3 + 0 + 3 + 2) / 4, (100 + 101 + 100 + 101 + 2) / 4}},
        {1, 2, 1, {7, 10}, {(7 + 10 + 1) / 2}},
        {1, 1, 1, {99}, {99}},
        // two channels, each averaged on its own; the odd last row and column are dropped
        {3, 3, 2, {1, 2, 3, 4, 90, 90, 5, 6, 7, 9, 90, 90, 90, 90, 90, 90, 90, 90},
         {(1 + 3 + 5 + 7 + 2) / 4, (2 + 4 + 6 + 9 + 2) / 4}},
        {2, 1, 2, {8, 1, 4, 2}, {(8 + 4 + 8 + 4 + 2) / 4, (1 + 2 + 1 + 2 + 2) / 4}},
        {1, 3, 2, {8, 1, 4, 2, 90, 90}, {(8 + 4 + 1) / 2, (1 + 2 + 1) / 2}},
        {1, 1, 4, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        // The output size comes from the expected list, so each row of the table must list all the
        // bytes of the halved image.
        std::vector<uint8_t> out(c.want.size(), 0);
        DownsampleBox2x2(c.w, c.h, c.bpp, c.source.data(), out.data());
        EXPECT_EQ(out, c.want) << c.w << "x" << c.h << " x " << c.bpp;
    }
}

TEST_F(TextureTest, SoftwareChainUploadsEveryLevelOfTheTexture) {
    std::vector<uint8_t> pixels = pattern(5, 3, 1, 4);
    // The final 0 asks for the whole chain, built from the one level of pixels given: 5 x 3, then
    // 2 x 1, then 1 x 1.
    I_Texture* base = TexMan->CreateTextureWithData(pixels.data(), HALFMT_R8G8B8A8, 0, m_sampler, 5, 3, 1, "chain", 0);
    auto* t = static_cast<TTexture_D3D11*>(base);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->levels, 3u);
    EXPECT_EQ(stored(t, 0), pixels);
    // Level 1 is 2 x 1: each pixel averages the 2 x 2 block at (2x, 0), the odd last column dropped.
    std::vector<uint8_t> level1 = stored(t, 1);
    ASSERT_EQ(level1.size(), 8u);
    for (uint32_t x = 0; x < 2; ++x) {
        for (uint32_t c = 0; c < 4; ++c) {
            // For pixel 0, channel 0 the four bytes are 5, 42, 16 and 53. Their sum is 116, and
            // (116 + 2) / 4 = 29.
            unsigned sum = patternByte(2 * x, 0, 0, c) + patternByte(2 * x + 1, 0, 0, c) +
                           patternByte(2 * x, 1, 0, c) + patternByte(2 * x + 1, 1, 0, c);
            EXPECT_EQ(level1[x * 4 + c], (sum + 2) / 4) << x << "," << c;
        }
    }
    // Level 2 is 1 x 1: the pair of level 1 counted twice.
    std::vector<uint8_t> level2 = stored(t, 2);
    for (uint32_t c = 0; c < 4; ++c) {
        // Starts from the stored bytes of level 1 and not from level 0, because each level is made
        // from the rounded one above it. For channel 0, 29 and 103 give (58 + 206 + 2) / 4 = 66.
        EXPECT_EQ(level2[c], (2u * level1[c] + 2u * level1[4 + c] + 2) / 4);
    }
    release(t);
}

class TextureFileTest : public TextureTest {
protected:
    dornel::test::TempFolder m_folder;

    // Writes a DDS file and returns its path. Level 0 holds the given picture. The smaller levels
    // get patterns of their own, seeded by the level number, so they are not reductions of level
    // 0. The file name is fixed, so each call overwrites the file of the call before.
    std::string writeDds(const assetgen::DdsLayout& layout, const assetgen::RgbaImage& level0) {
        std::string bytes = assetgen::writeDds(layout, [&](int mip, int) {
            assetgen::RgbaImage image = level0;
            if (mip > 0) {
                image = assetgen::patternImage(std::max(1, layout.width >> mip), std::max(1, layout.height >> mip), mip);
            }
            return assetgen::packDdsPixels(image, layout.format);
        });
        m_folder.write("t.dds", bytes);
        return m_folder.file("t.dds");
    }
};

// DDS and TGA keep these pixels blue first, while the texture must hold them red first. The
// exchange has to happen exactly once on the way: leaving it out or doing it twice would both
// leave red and blue in the wrong places.
TEST_F(TextureFileTest, FilesArriveRedFirstExactlyOnce) {
    assetgen::RgbaImage picture = assetgen::patternImage(8, 4, 3);
    struct Case {
        const char* what;
        std::string path;
    };
    assetgen::DdsLayout bgra{assetgen::DdsFormat::BGRA32, 8, 4};
    assetgen::DdsLayout bgr{assetgen::DdsFormat::BGR24, 8, 4};
    std::string dds32 = writeDds(bgra, picture);
    // Copied under another name, since the next writeDds call overwrites t.dds.
    m_folder.write("b.dds", m_folder.read("t.dds"));
    std::string dds24 = writeDds(bgr, picture);
    m_folder.write("c.dds", m_folder.read("t.dds"));
    assetgen::TgaOptions tga;
    tga.depth = 32;
    tga.alphaBits = 8;
    m_folder.write("p.tga", assetgen::writeTga(picture, tga));
    const Case cases[] = {
        {"32-bit DDS", m_folder.file("b.dds")},
        {"24-bit DDS", m_folder.file("c.dds")},
        {"TGA", m_folder.file("p.tga")},
    };
    for (const Case& c : cases) {
        I_Texture* base = TexMan->LoadTextureFile(c.path.c_str(), m_sampler, false, nullptr);
        auto* t = static_cast<TTexture_D3D11*>(base);
        ASSERT_NE(t, nullptr) << c.what;
        EXPECT_EQ(t->format, static_cast<uint32_t>(HALFMT_R8G8B8A8)) << c.what;
        std::vector<uint8_t> bytes = stored(t);
        ASSERT_EQ(bytes.size(), picture.rgba.size()) << c.what;
        for (size_t i = 0; i < bytes.size(); ++i) {
            uint8_t want = picture.rgba[i];
            // A 24-bit file carries no alpha, so the loader must fill in 255. Wrapping the literal
            // in std::string makes this a comparison of text and not of addresses.
            if (c.what == std::string("24-bit DDS") && i % 4 == 3) {
                want = 255;
            }
            ASSERT_EQ(bytes[i], want) << c.what << " byte " << i;
        }
        release(t);
    }
}

TEST_F(TextureFileTest, DdsLevelsFormatsAndParameters) {
    assetgen::RgbaImage picture = assetgen::patternImage(8, 8, 5);
    // The closing 4 is the number of levels in the file, the full chain for 8 x 8.
    assetgen::DdsLayout l8{assetgen::DdsFormat::L8, 8, 8, 1, false, false, 4};
    std::string path = writeDds(l8, picture);
    auto* t = static_cast<TTexture_D3D11*>(TexMan->LoadTextureFile(path.c_str(), m_sampler, false, nullptr));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->format, static_cast<uint32_t>(HALFMT_L8));
    EXPECT_EQ(t->levels, 4u);
    std::vector<uint8_t> level0 = stored(t);
    ASSERT_EQ(level0.size(), 64u);
    for (size_t i = 0; i < 64; ++i) {
        ASSERT_EQ(level0[i], picture.rgba[i * 4]) << i;  // the writer's grey is the red byte
    }
    release(t);
    TexParameters_t parameters;
    // With needStoreMips at 0, only the top level of the same four-level file is kept.
    parameters.needStoreMips = 0;
    t = static_cast<TTexture_D3D11*>(TexMan->LoadTextureFile(path.c_str(), m_sampler, false, &parameters));
    EXPECT_EQ(t->levels, 1u);
    release(t);
}

// Loading throws where creation returned null, both for .dds and .tga paths, and must leave
// nothing in the list.
TEST_F(TextureFileTest, MissingFileThrows) {
    std::string path = m_folder.file("none.dds");
    EXPECT_ANY_THROW(TexMan->LoadTextureFile(path.c_str(), m_sampler, false, nullptr));
    std::string tga = m_folder.file("none.tga");
    EXPECT_ANY_THROW(TexMan->LoadTextureFile(tga.c_str(), m_sampler, true, nullptr));
    EXPECT_EQ(TexMan->getNumTextures(), 0u);
}

// The BMP holds a single image, so the smaller levels are generated because the third argument of
// LoadTextureFile is true: 16, 8, 4, 2, 1 makes 5 levels.
TEST_F(TextureFileTest, ImageWithMipsGetsAFullChain) {
    assetgen::RgbaImage picture = assetgen::patternImage(16, 8, 2);
    m_folder.write("p.bmp", assetgen::writeBmp(picture));
    std::string path = m_folder.file("p.bmp");
    auto* t = static_cast<TTexture_D3D11*>(TexMan->LoadTextureFile(path.c_str(), m_sampler, true, nullptr));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->levels, 5u);
    std::vector<uint8_t> last = stored(t, 4);
    // The last level is a single pixel of four bytes.
    EXPECT_EQ(last.size(), 4u);
    uint32_t info[7] = {};
    // Reads the image without creating a texture. The first two entries of info receive width and
    // height, and the caller owns the returned pixels.
    std::unique_ptr<uint8_t[]> pixels = I_TextureManager::OpenTextureImage(path.c_str(), info);
    EXPECT_EQ(info[0], 16u);
    EXPECT_EQ(info[1], 8u);
    // Bytes 0 and 2 are red and blue, so these two checks show that the pixels come back red first
    // although BMP stores blue first.
    EXPECT_EQ(pixels[0], picture.rgba[0]);
    EXPECT_EQ(pixels[2], picture.rgba[2]);
    release(t);
}

}  // namespace
}  // namespace corelib::testing
