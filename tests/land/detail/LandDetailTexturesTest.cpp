/*
 * Checks which texture names a map's ini gives the ground detail set, and what the detail textures
 * hold once they exist on a device. The name tests need just an ini in a temporary folder, while
 * the texture tests build on LandDevice, create the textures, look them up by name in TexMan, read
 * levels back and release them. LandConf is state shared by the whole process, so the fixtures
 * that load an ini shut it down again when a test ends.
 */
#include <gtest/gtest.h>

#include "../LandDevice.h"
#include "HAL/d3d11/Texture.h"
#include "sfs/SFS.h"
#include "support/TempFolder.h"
#include "land/LandConf.h"
#include "land/detail/LandDetailTextures.h"
#include "writers/ImageWriters.h"

namespace landtest {
namespace {

using land::LandDetailSet;

class DetailNames : public ::testing::Test {
protected:
    void TearDown() override { corelib::LandConf::Shutdown(); }
    void useIni(const std::string& text) {
        m_folder.write("map.ini", text);
        corelib::LandConf::Init(m_folder.file("map.ini").c_str());
    }
    dornel::test::TempFolder m_folder;
};

TEST_F(DetailNames, MapIniReplacesOnlyTheNamesItGives) {
    // The number after "Type" is the index of the name it replaces: Type2 changes name 2 and
    // leaves the others at their defaults. Type7 matches no entry, so that case expects the
    // defaults throughout.
    struct Case {
        const char* ini;
        int replaced;  ///< -1: none
    } cases[] = {
        {nullptr, -1},
        {"[MAIN]\nMapName x\n", -1},
        {"[GROUNDDETAIL]\nType2 maps/x/mud.dds\n", 2},
        {"[GROUNDDETAIL]\nType7 maps/x/mud.dds\n", -1},
    };
    for (const Case& c : cases) {
        if (c.ini) {
            useIni(c.ini);
        } else {
            // The null case runs with no configuration loaded, which is a different state from an
            // ini that lacks the [GROUNDDETAIL] section.
            corelib::LandConf::Shutdown();
        }
        // A fresh set for each case, so a name replaced by an earlier ini can't carry over.
        LandDetailSet set;
        set.LoadFromMap();
        for (int i = 0; i < LandDetailSet::kCount; ++i) {
            if (i == c.replaced) {
                EXPECT_EQ(set.name(i), "maps/x/mud.dds");
            } else {
                EXPECT_EQ(set.name(i), LandDetailSet::kDefaultNames[i]) << (c.ini ? c.ini : "no ini") << i;
            }
        }
    }
    EXPECT_STREQ(LandDetailSet::kDefaultNames[5], "$jat/textures/Terrain/Detail/dirt_n.dds");
}

using DetailTextures = LandDevice;

TEST_F(DetailTextures, AreMadeOnEveryRestoreAndGivenBackOnRelease) {
    using corelib::TexMan;
    land::LandDetailTextures textures;
    // The second round proves that creation works again after Release, as it must when a device is
    // restored.
    for (int round = 0; round < 2; ++round) {
        textures.CreateDetailTextures();
        ASSERT_NE(textures.dsdt(), nullptr);
        EXPECT_EQ(TexMan->FindTexture("$$LandTextureObject::DsDtTex"), textures.dsdt());
        // 512 is 2 to the 9th, so nine halvings reach one texel and the full chain has ten levels.
        EXPECT_EQ(textures.dsdt()->levels, 10u);
        EXPECT_EQ(textures.dsdt()->GetWidth(), 512u);
        EXPECT_EQ(TexMan->FindTexture("$$FLAT_BUMP"), textures.flatBump());
        EXPECT_EQ(TexMan->FindTexture("$$FLAT_BUMP1"), textures.flatBumpPoint());
        ASSERT_NE(textures.vectorNoise(), nullptr);
        EXPECT_EQ(textures.vectorNoise()->GetWidth(), 128u);
        ASSERT_NE(textures.detailArray(), nullptr);  // the device has texture arrays
        EXPECT_EQ(textures.detailArray()->GetDepth(), 7u);
        ASSERT_NE(textures.detailSet(), nullptr);

        // The buffer starts as zeros, so a copy that stopped short would leave its last byte at 0
        // and not 128.
        std::vector<uint8_t> flat(8 * 8 * 4);
        textures.flatBump()->GetDataCopy(0, flat.data());
        EXPECT_EQ(flat[0], 128);
        EXPECT_EQ(flat.back(), 128);

        textures.Release();
        EXPECT_EQ(textures.dsdt(), nullptr);
        EXPECT_EQ(textures.detailSet(), nullptr);
        // Release has to take the names out of TexMan as well as clear the pointers; otherwise a
        // lookup would still find a texture after it was given back.
        EXPECT_EQ(TexMan->FindTexture("$$UVNOISE"), nullptr);
        EXPECT_EQ(TexMan->FindTexture("DetailTexRV"), nullptr);
    }
}

/// The detail array keeps its layers' own mip chains: a layer of one-texel black and white squares is
/// grey one level down (a point-sampled chain would be black or white there). The ground's layer
/// textures are sampled through the flat bump's sampler, which filters anisotropically.
class DetailChains : public LandDevice {
protected:
    // The path map points "$test" into m_folder, which is destroyed with the fixture after
    // TearDown, so the mapping is gone before the folder is.
    void TearDown() override {
        corelib::LandConf::Shutdown();
        SFS_ClearPathMap();
        LandDevice::TearDown();
    }
    dornel::test::TempFolder m_folder;
};

TEST_F(DetailChains, LayersKeepTheirFilesChainsAndTheLayersSamplerIsAnisotropic) {
    constexpr int kSide = land::LandDetailTextures::kDetailSize;
    assetgen::RgbaImage checker{kSide, kSide, std::vector<uint8_t>(size_t(kSide) * kSide * 4)};
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            uint8_t* p = checker.at(x, y);
            // Texel (0, 0) is black and (1, 0) white, so a 2 x 2 box holds two of each and
            // averages 127.5.
            p[0] = p[1] = p[2] = (x + y) % 2 ? 255 : 0;
            p[3] = 255;
        }
    }
    m_folder.write("detail/checker.dds", assetgen::mipChainDds(checker, assetgen::DdsFormat::BGRA32));
    // The mapping and the ini must both be in place before CreateDetailTextures, which resolves
    // the Type0 name through them.
    dornel::test::mapFolders(u"test", {m_folder.path()});
    m_folder.write("map.ini", "[GROUNDDETAIL]\nType0 $test/detail/checker.dds\n");
    corelib::LandConf::Init(m_folder.file("map.ini").c_str());

    land::LandDetailTextures textures;
    textures.CreateDetailTextures();
    ASSERT_NE(textures.detailArray(), nullptr);
    EXPECT_EQ(textures.detailArray()->levels, uint32_t(land::LandDetailTextures::kDetailLevels));
    std::vector<uint8_t> top(size_t(kSide) * kSide * 4), next(size_t(kSide / 2) * (kSide / 2) * 4);
    textures.detailArray()->GetDataCopy(0, top.data());
    textures.detailArray()->GetDataCopy(1, next.data());
    EXPECT_EQ(top[0], 0);
    EXPECT_EQ(top[4], 255);
    // The first two texels and the last one; 127.5 may round either way, hence the tolerance of 1.
    for (size_t texel : {size_t(0), size_t(1), next.size() / 4 - 1}) {
        EXPECT_NEAR(next[texel * 4], 128, 1) << texel;
    }

    auto* flat = dynamic_cast<corelib::TTexture_D3D11*>(textures.flatBump());
    ASSERT_TRUE(flat && flat->sampler);
    EXPECT_GT(flat->sampler->desc().maxAnisotropy, 1u);
    auto* point = dynamic_cast<corelib::TTexture_D3D11*>(textures.flatBumpPoint());
    ASSERT_TRUE(point && point->sampler);
    EXPECT_EQ(point->sampler->desc().minFilter, dornel::platform::gpu::Filter::Point);
    textures.Release();
}

}  // namespace
}  // namespace landtest
