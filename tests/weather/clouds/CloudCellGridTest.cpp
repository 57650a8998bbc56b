// The clouds' shadow cells: discs, their neighbours, stamps, the read compression, the sun's projection and
// the queries on every side of the origin. Squares are 4000 m, so a cell is 50 m.
#include "weather/clouds/CloudCellGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace CloudsMan;

namespace {

constexpr float kCell = 50.0f;
constexpr float kPlane = 1000.0f;
constexpr uint8_t kWeight = 5;

class CloudCellGridTest : public ::testing::Test {
protected:
    CloudCellGridTest() : grid(&squares, 64, kPlane) {
        const float overhead[3] = {0, 0, 1};
        grid.setSunDirection(overhead);
    }

    /// A part lying on the plane, so no sun shift.
    void part(float x, float y, float r, uint16_t stamp = 1, int times = 1) {
        const float p[3] = {x, y, kPlane};
        for (int i = 0; i < times; ++i) {
            grid.addPartShadow(p, r, stamp, kWeight);
        }
    }

    CLogicSqIndexes squares;
    CCloudCellGrid grid;
};

TEST_F(CloudCellGridTest, DiscInsideASquareFillsItsCircleAndNoNeighbour) {
    part(2000, 2000, 500);  // ten cells of radius around cell (40, 40)
    EXPECT_EQ(grid.gridCount(), 1);
    CShadowCells* cells = grid.findGrid(squares.SquareOf(2000, 2000));
    ASSERT_NE(cells, nullptr);
    for (int cy = 0; cy < CShadowCells::kCells; ++cy) {
        for (int cx = 0; cx < CShadowCells::kCells; ++cx) {
            double d = std::hypot(cx - 40, cy - 40);
            int value = cells->cellAt(cx, cy);
            if (d <= 9.0) {
                ASSERT_EQ(value, kWeight) << cx << "," << cy;
            } else if (d > 10.5) {
                ASSERT_EQ(value, 0) << cx << "," << cy;
            }
        }
    }
}

// The grid was made for 64 squares; a field whose window grows past them keeps a grid for every square.
TEST_F(CloudCellGridTest, MoreSquaresThanItWasMadeForEachKeepTheirShadow) {
    std::vector<std::pair<float, float>> centres;
    for (int i = 0; i < 12; ++i) {
        for (int j = 0; j < 12; ++j) {
            centres.emplace_back(-22000.0f + 4000.0f * i, -22000.0f + 4000.0f * j);
        }
    }
    for (const auto& [x, y] : centres) {
        part(x, y, 500);
    }
    EXPECT_EQ(grid.gridCount(), 144);
    for (const auto& [x, y] : centres) {
        CShadowCells* cells = grid.findGrid(squares.SquareOf(x, y));
        ASSERT_NE(cells, nullptr) << x << "," << y;
        EXPECT_EQ(cells->cellAt(40, 40), kWeight) << x << "," << y;
    }
}

TEST_F(CloudCellGridTest, ReadValuesAreCompressedFromTheCountsOnEveryRead) {
    struct Case {
        int parts;
        int reads;
    };
    // 100 + (count - 100) / 2, at most 255.
    const std::vector<Case> cases = {{10, 50}, {20, 100}, {40, 150}, {41, 152}, {200, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parts);
        grid.reset(kPlane);
        for (int i = 0; i < c.parts; ++i) {
            part(2000, 2000, 200);
            grid.shadeAt(2000, 2000);  // reading between changes must not compress twice
        }
        EXPECT_EQ(grid.shadeAt(2000, 2000), c.reads);
    }
}

TEST_F(CloudCellGridTest, NewerStampStartsTheSquareAfresh) {
    part(2000, 2000, 200, 1, 3);
    EXPECT_EQ(grid.shadeAt(2000, 2000), 3 * kWeight);
    part(2000, 2000, 200, 2);
    EXPECT_EQ(grid.shadeAt(2000, 2000), kWeight);
    part(2000, 2000, 200, 1);  // an older pass adds
    EXPECT_EQ(grid.shadeAt(2000, 2000), 2 * kWeight);
}

TEST_F(CloudCellGridTest, DiscsCrossingEdgesReachTheNeighbours) {
    struct Case {
        const char* what;
        float x, y;
        int grids;
        std::vector<std::pair<float, float>> shaded;
        std::vector<std::pair<float, float>> clear;
    };
    const std::vector<Case> cases = {
        {"right edge", 3900, 2000, 2, {{3900, 2000}, {4100, 2000}}, {{-100, 2000}, {4100, 4100}}},
        {"top right corner", 3900, 3900, 4, {{4010, 4010}, {3900, 4100}, {4100, 3900}}, {{4200, 4200}, {3900, -100}}},
        {"across the y axis", 100, 2000, 2, {{-100, 2000}, {100, 2000}}, {{4100, 2000}}},
        {"across the x axis", 2000, 100, 2, {{2000, -100}, {2000, 100}}, {{2000, 4100}}},
        {"origin", 100, 100, 4, {{-40, -40}, {-100, 100}, {100, -100}}, {{-150, -150}, {2000, 2000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid.reset(kPlane);
        part(c.x, c.y, 250);
        EXPECT_EQ(grid.gridCount(), c.grids);
        for (auto [x, y] : c.shaded) {
            EXPECT_EQ(grid.shadeAt(x, y), kWeight) << x << "," << y;
        }
        for (auto [x, y] : c.clear) {
            EXPECT_EQ(grid.shadeAt(x, y), 0) << x << "," << y;
        }
    }
}

TEST_F(CloudCellGridTest, SquaresBelowTheAxesKeepTheirOwnCells) {
    part(-2000, -2000, 200);
    part(-2000, 2000, 200);
    part(-2000, 2000, 200);
    EXPECT_EQ(grid.shadeAt(-2000, -2000), kWeight);
    EXPECT_EQ(grid.shadeAt(-2000, 2000), 2 * kWeight);
    EXPECT_EQ(grid.shadeAt(2000, -2000), 0);
    EXPECT_EQ(grid.shadeAt(2000, 2000), 0);
    CShadowCells* below = grid.findGrid(squares.SquareOf(-2000, -2000));
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->x0(), -4000);
    EXPECT_EQ(below->y1(), 0);
    // Far points clamp into the square's cells, including below its low corner.
    EXPECT_EQ(below->cellValue(-1e9f, -1e9f), 0);
    EXPECT_EQ(below->cellValue(-2000, -2000), kWeight);
}

TEST_F(CloudCellGridTest, PartAndGroundPointMeetAlongTheSameSunRay) {
    const float slanted[3] = {0.5f, 0.25f, 1.0f};
    grid.setSunDirection(slanted);
    EXPECT_FLOAT_EQ(grid.sunProjectionX(), 0.5f);
    EXPECT_FLOAT_EQ(grid.sunProjectionY(), 0.25f);

    // A part 1000 m above the plane falls 500 m (x) and 250 m (y) away from the sun.
    const float high[3] = {2500, 2250, kPlane + 1000};
    grid.addPartShadow(high, 100, 1, kWeight);
    EXPECT_EQ(grid.shadeAt(2000, 2000), kWeight);
    EXPECT_EQ(grid.shadeAt(2500, 2250), 0);

    const float ground[3] = {1500, 1750, kPlane - 1000};
    EXPECT_EQ(grid.shadeAlongSun(ground), kWeight);
    const float above[3] = {2000, 2000, kPlane + 10};
    EXPECT_EQ(grid.shadeAlongSun(above), 0);

    const float flat[3] = {0.99f, 0.1f, 0.05f};
    grid.setSunDirection(flat);
    EXPECT_FLOAT_EQ(grid.sunProjectionX(), 9.9f);
    EXPECT_FLOAT_EQ(grid.sunProjectionY(), 1.0f);
}

TEST_F(CloudCellGridTest, ShadeAroundSumsTheNineCellsAcrossSquareEdges) {
    // Discs around the origin and one square's edge, each shading only some of the nine cells.
    part(25, 25, 60);
    part(-75, 25, 40);
    part(3990, 1990, 60);
    part(-1990, -3975, 120, 1, 2);
    // Just past a cell's start shadeAt reads that cell itself: the brute force of the nine cells.
    const std::vector<std::pair<float, float>> points = {{0, 0},         {-50, 0},       {0, -50},
                                                         {50, 50},       {3950, 1950},   {4000, 2000},
                                                         {-2000, -4000}, {-2000, -3950}, {-1000, 1000}};
    for (auto [x0, y0] : points) {
        float x = x0 + 0.25f;
        float y = y0 + 0.25f;
        int expected = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                expected += grid.shadeAt(x + dx * kCell, y + dy * kCell);
            }
        }
        EXPECT_EQ(grid.shadeAround(x, y), expected) << x << "," << y;
    }
    EXPECT_GT(grid.shadeAround(0.25f, 0.25f), 0);
    EXPECT_EQ(grid.shadeAround(-20000, 20000), 0);
}

TEST_F(CloudCellGridTest, ResetDropsEveryGridAndMovesThePlane) {
    part(2000, 2000, 200);
    grid.reset(3000);
    EXPECT_EQ(grid.gridCount(), 0);
    EXPECT_EQ(grid.shadeAt(2000, 2000), 0);
    EXPECT_FLOAT_EQ(grid.planeHeight(), 3000);
    const float below[3] = {2000, 2000, 2000};
    EXPECT_EQ(grid.shadeAlongSun(below), 0);
}

TEST_F(CloudCellGridTest, NonFiniteAndHugeInputsChangeNothingOrStayBounded) {
    const float nan[3] = {std::nanf(""), 0, kPlane};
    grid.addPartShadow(nan, 100, 1, kWeight);
    EXPECT_EQ(grid.gridCount(), 0);
    part(2000, 2000, 1e12f);  // covers every cell of its square and its eight neighbours
    EXPECT_EQ(grid.gridCount(), 9);
    EXPECT_EQ(grid.shadeAt(-3999, -3999), kWeight);
    EXPECT_EQ(grid.shadeAt(2000, 2000), kWeight);
    EXPECT_EQ(grid.shadeAt(std::nanf(""), 0), 0);
}

}  // namespace
