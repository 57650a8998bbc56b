// The stock particle textures read through the readers: every level, opaque centres and clear corners, grey
// smoke.

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

const std::string kFolder = "assets/core/3do/sfx/res/";  // the tests run in the build folder

TEST(StockTextures, ParticleTexturesRead) {
    ASSERT_TRUE(std::filesystem::exists(kFolder + "puff.dds")) << "the asset generator has not run";
    corelib::ImageFile puff;
    puff.Open((kFolder + "puff.dds").c_str());
    EXPECT_EQ(puff.GetNumMips(), 7);
    for (int mip = 0; mip < 7; ++mip) {
        dornel::test::Pixels level = dornel::test::readLevel(kFolder + "puff.dds", mip);
        if (level.width >= 8) {
            EXPECT_GT(level.at(level.width / 2, level.height / 2)[3], 200) << mip;
            EXPECT_LT(level.at(0, 0)[3], 20) << mip;
        }
        // Smoke takes the colour of its light: a puff is grey, its channels apart by no more than the
        // block compression's rounding, at its heart as at its rim.
        for (int x : {level.width / 2, level.width / 4}) {
            const uint8_t* p = level.at(x, level.height / 2);
            const auto [low, high] = std::minmax({p[0], p[1], p[2]});
            EXPECT_LE(high - low, 8) << "mip " << mip << " x " << x << ": " << int(p[0]) << " " << int(p[1]) << " "
                                     << int(p[2]);
        }
    }
    dornel::test::Pixels spark = dornel::test::readLevel(kFolder + "spark.tga");
    EXPECT_EQ(spark.width, 32);
    EXPECT_GT(spark.at(16, 16)[3], 200);
    EXPECT_EQ(spark.at(0, 0)[3], 0);
    for (const char* name : {"glow.tga", "tracer.tga"}) {
        dornel::test::Pixels g = dornel::test::readLevel(kFolder + name);
        EXPECT_GT(g.at(g.width / 2, g.height / 2)[3], 200) << name;
        EXPECT_EQ(g.at(0, 0)[3], 0) << name;
    }
    dornel::test::Pixels flame = dornel::test::readLevel(kFolder + "flame.tga");
    ASSERT_EQ(flame.width, 2 * flame.height) << "four frames by two";
    const int side = flame.height / 2;
    for (int f = 0; f < 8; ++f) {
        const int ox = (f % 4) * side, oy = (f / 4) * side;
        EXPECT_GT(flame.at(ox + side / 2, oy + side - 3)[3], 100) << "the root of frame " << f;
        EXPECT_EQ(flame.at(ox, oy)[3], 0) << "frame " << f;
    }
    dornel::test::Pixels ribbon = dornel::test::readLevel(kFolder + "ribbon.tga");
    EXPECT_GT(ribbon.at(ribbon.width / 2, ribbon.height / 2)[3], 150) << "opaque along its middle";
    EXPECT_LT(ribbon.at(ribbon.width / 2, 0)[3], 60) << "soft at its edges";
}

}  // namespace
