// The grass atlas writer: each kind's rectangle holds blades standing on its lower edge, nothing lies
// outside the rectangles, and the types file read back names each rectangle.

#include "writers/GrassWriters.h"

#include <gtest/gtest.h>

#include "vegetation/grass/GrassTables.h"

namespace {

using assetgen::grass::GrassKind;

TEST(GrassAtlas, RectanglesHoldStandingBladesAndTheTypesFileNamesThem) {
    const std::vector<GrassKind> kinds = {
        {51, 0, 512, 256, 10, 30, {30, 60, 20}, {90, 140, 50}, 40, 0.3f, {0, 0, 0}},
        {60, 1024, 256, 1024, 50, 120, {40, 70, 30}, {120, 150, 70}, 30, 0.2f, {240, 230, 80}},
    };
    const assetgen::RgbaImage image = assetgen::grass::atlas(kinds, 256, 128, 3);
    auto alphaIn = [&](int x0, int x1, int y0, int y1) {
        long sum = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                sum += image.at(x, y)[3];
            }
        }
        return sum;
    };
    // Kind 51: 64 x 32 pixels at the left; kind 60: 32 x 128 pixels from x = 128.
    EXPECT_GT(alphaIn(0, 64, 24, 32), alphaIn(0, 64, 0, 8));  // more blade near the foot than at the top
    EXPECT_GT(alphaIn(0, 64, 24, 32), 0);
    EXPECT_GT(alphaIn(128, 160, 100, 128), 0);
    EXPECT_EQ(alphaIn(0, 64, 32, 128), 0);     // below kind 51's rectangle
    EXPECT_EQ(alphaIn(64, 128, 0, 128), 0);    // between the rectangles
    EXPECT_EQ(alphaIn(160, 256, 0, 128), 0);   // right of the last one

    vegetation::GrassTypeTable table;
    table.Parse(assetgen::grass::typesFile(kinds), "stock");
    const auto& lawn = table.entry(0);
    EXPECT_FLOAT_EQ(lawn[0], 0.25f);                 // 256 of 1024 down
    EXPECT_FLOAT_EQ(lawn[1], 512.5f / 2048);         // right edge
    EXPECT_FLOAT_EQ(lawn[2], -512.0f / 2048);        // width
    EXPECT_FLOAT_EQ(lawn[3] + lawn[4], 0.3f);        // highest blade, metres
    EXPECT_FLOAT_EQ(table.entry(9)[1], 1280.5f / 2048);
    EXPECT_FLOAT_EQ(table.entry(9)[3], 0.5f);
}

}  // namespace
