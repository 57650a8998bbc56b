/*
 * Checks where the fog places its sprites and how strongly they blend. Snap and Alpha are tested
 * on their own first; Lattice is then compared with a brute-force count over the 27 lattice points
 * around the camera. The last test makes the load, PreRender and Render calls in that order and
 * expects no material and nothing shown.
 */
#include "weather/facade/SpriteFog.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dornel::test {
namespace {

using WeatherBase::SpriteFog;

TEST(SpriteFogTest, TheLatticeSnapsTowardZeroAndTheAlphaIsTheSquaredDensity) {
    EXPECT_EQ(SpriteFog::Snap(100), 69.0f);
    EXPECT_EQ(SpriteFog::Snap(0), 0.0f);
    // 1000 / 69 + 0.5 is 14.99, cut to 14, and 14 x 69 = 966. Cutting toward zero widens the cell
    // around the origin on its negative side, so -100 still lands on 0.
    EXPECT_EQ(SpriteFog::Snap(1000), 966.0f);
    EXPECT_EQ(SpriteFog::Snap(-100), 0.0f);
    EXPECT_EQ(SpriteFog::Snap(-200), -138.0f);
    struct Case {
        float density;
        uint32_t alpha;
    };
    // The alpha is cut, not rounded: 0.25 x 255 = 63.75 gives 63. Densities above 1 stop at 255,
    // and NaN counts as no fog.
    const Case cases[] = {{0.5f, 63}, {1.0f, 255}, {2.0f, 255}, {0.0f, 0}, {NAN, 0}, {0.1f, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(SpriteFog::Alpha(c.density), c.alpha) << c.density;
    }
}

TEST(SpriteFogTest, OnlyPointsAheadWithinReachAreDrawn) {
    const float cameras[][3] = {{100, 0, 1000}, {-3456, 77, 12}, {34.5f, -34.5f, 0}};
    const float forwards[][3] = {{0, 1, 0}, {1, 0, 0}, {0.6f, 0, -0.8f}};
    for (const auto& c : cameras) {
        for (const auto& f : forwards) {
            std::vector<SpriteFog::Sprite> sprites;
            SpriteFog::Lattice(c, f, 0.5f, 0x00406080, &sprites);
            int expected = 0;
            for (int dz = -1; dz <= 1; ++dz) {
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const double o[3] = {std::trunc(c[0] / 69.0 + 0.5) * 69 + dx * 69,
                                             std::trunc(c[1] / 69.0 + 0.5) * 69 + dy * 69,
                                             std::trunc(c[2] / 69.0 + 0.5) * 69 + dz * 69};
                        const double t = ((o[0] - c[0]) * f[0] + (o[1] - c[1]) * f[1] + (o[2] - c[2]) * f[2]) / 103;
                        // t is the distance along the view direction in units of 103, so points
                        // 10.3 to 103 ahead count.
                        expected += t >= 0.1 && t <= 1.0;
                    }
                }
            }
            ASSERT_EQ(static_cast<int>(sprites.size()), expected);
            EXPECT_LE(expected, 27);
            for (const SpriteFog::Sprite& s : sprites) {
                // Density 0.5 puts 63 (0x3F) in the top byte, above the given colour.
                EXPECT_EQ(s.colour, 0x3F406080u);
                EXPECT_EQ(std::fmod(std::fabs(s.centre[0]), 69.0f), 0.0f);
            }
        }
    }
}

TEST(SpriteFogTest, NothingIsDrawnWithoutADeviceAMaterialOrAnEngine) {
    SpriteFog fog(false);
    fog.LoadMaterial("$core/clouds/DATA.cld");
    EXPECT_EQ(fog.Material(), nullptr);
    EXPECT_EQ(fog.PreRender(), 0);
    fog.Render(nullptr);
    EXPECT_EQ(fog.Colour(), 0x00FFFFFFu);
    EXPECT_FALSE(fog.IsShowed());
}

}  // namespace
}  // namespace dornel::test
