// The stock particle textures read through the readers: every level, opaque centres and clear corners.

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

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
    }
    dornel::test::Pixels spark = dornel::test::readLevel(kFolder + "spark.tga");
    EXPECT_EQ(spark.width, 32);
    EXPECT_GT(spark.at(16, 16)[3], 200);
    EXPECT_EQ(spark.at(0, 0)[3], 0);
}

}  // namespace
