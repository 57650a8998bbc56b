#include <gtest/gtest.h>

#include "../LandDevice.h"
#include "support/TempFolder.h"
#include "land/LandConf.h"
#include "land/detail/LandDetailTextures.h"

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
            corelib::LandConf::Shutdown();
        }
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
    for (int round = 0; round < 2; ++round) {
        textures.CreateDetailTextures();
        ASSERT_NE(textures.dsdt(), nullptr);
        EXPECT_EQ(TexMan->FindTexture("$$LandTextureObject::DsDtTex"), textures.dsdt());
        EXPECT_EQ(textures.dsdt()->levels, 10u);
        EXPECT_EQ(textures.dsdt()->GetWidth(), 512u);
        EXPECT_EQ(TexMan->FindTexture("$$FLAT_BUMP"), textures.flatBump());
        EXPECT_EQ(TexMan->FindTexture("$$FLAT_BUMP1"), textures.flatBumpPoint());
        ASSERT_NE(textures.vectorNoise(), nullptr);
        EXPECT_EQ(textures.vectorNoise()->GetWidth(), 128u);
        ASSERT_NE(textures.detailArray(), nullptr);  // the device has texture arrays
        EXPECT_EQ(textures.detailArray()->GetDepth(), 7u);
        ASSERT_NE(textures.detailSet(), nullptr);

        std::vector<uint8_t> flat(8 * 8 * 4);
        textures.flatBump()->GetDataCopy(0, flat.data());
        EXPECT_EQ(flat[0], 128);
        EXPECT_EQ(flat.back(), 128);

        textures.Release();
        EXPECT_EQ(textures.dsdt(), nullptr);
        EXPECT_EQ(textures.detailSet(), nullptr);
        EXPECT_EQ(TexMan->FindTexture("$$UVNOISE"), nullptr);
        EXPECT_EQ(TexMan->FindTexture("DetailTexRV"), nullptr);
    }
}

}  // namespace
}  // namespace landtest
