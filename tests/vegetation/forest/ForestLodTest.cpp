// The level value of a squared distance and the fade of a mesh kind.
#include <gtest/gtest.h>

#include "vegetation/forest/ForestLod.h"

namespace {

// The profile holds squared distances, so they compare with the argument directly. From 100 to 300
// the value falls from 1 to 0: at 200 it is (300 - 200) / 200 = 0.5. Between 300 and 500 it rests
// at 0, then falls to -1: at 700 it is -(700 - 500) / 400 = -0.5.
TEST(ForestLod, LevelValueByDistance) {
    SpeedTree::SLodProfile p;
    p.highDetail3d = 100;
    p.lowDetail3d = 300;
    p.billboardStart = 500;
    p.billboardFinal = 900;
    p.range3d = p.lowDetail3d - p.highDetail3d;
    p.rangeBillboard = p.billboardFinal - p.billboardStart;
    const struct {
        float squared, lod;
    } cases[] = {{0, 1}, {99, 1}, {100, 1}, {200, 0.5f}, {300, 0}, {499, 0}, {500, 0}, {700, -0.5f}, {900, -1}, {1e9f, -1}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(forest::LodValue(p, c.squared), c.lod) << c.squared;
    }
}

// With 0.6 over 4 levels the product is 2.4, so the fade is 0.4. A whole product such as 0.5 * 4 =
// 2 gives 1, not 0. Negative values give 0, and zero levels give 1.
TEST(ForestLod, FadeIsTheFractionOfTheCurrentStep) {
    const struct {
        float lod;
        int levels;
        float fade;
    } cases[] = {{0.5f, 4, 1}, {0.6f, 4, 0.4f}, {-0.3f, 4, 0}, {-0.3f, 1, 0}, {0.3f, 0, 1}, {1.0f, 3, 1}, {0.1f, 2, 0.2f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(forest::Fade(c.lod, c.levels), c.fade, 1e-5f) << c.lod << " over " << c.levels;
    }
}

}  // namespace
