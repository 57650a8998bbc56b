// The terrain mesh of a block area: grid and skirt sizes at every level, vertex places, the diagonal
// rule against the height query, and the texture groups.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "land/blocks/THFBlock.h"
#include "land/draw/CellGeometryBuilder.h"

namespace {

using land::CellArea;
using land::CellGeometryBuilder;

/// A block without owner whose samples come from a function of (column, row).
struct BlockFixture {
    // 257 samples a side give 256 cells, since a row of cells needs one more sample than it has
    // cells. The height function is called just during construction, so a lambda may capture
    // locals by reference. With withData false the block has heights but no texture data, the
    // state in which the builder refuses to build.
    explicit BlockFixture(const std::function<int(int, int)>& height, bool withData = true) : block(nullptr, 0, 0) {
        std::vector<uint16_t> samples(257 * 257);
        for (int r = 0; r < 257; ++r) {
            for (int c = 0; c < 257; ++c) {
                // Heights are signed 16-bit values kept in unsigned storage: -3 is stored as
                // 0xFFFD.
                samples[size_t(r * 257 + c)] = uint16_t(int16_t(height(c, r)));
            }
        }
        // With every entry set to the "no user height" mark, the heights come from the samples
        // alone.
        const std::vector<uint16_t> noUser(257 * 257, THFBlock::kNoUserHeight);
        block.LoadHeightMapFromCache(samples.data(), noUser.data());
        if (withData) {
            block.EnsureTextureData("test");
        }
    }
    THFBlock block;
};

// Heights stay between 1700 and 2349. The remainder term adds jumps between neighbouring samples,
// so cells are rarely flat and both diagonals get used.
int bumpy(int c, int r) {
    return int(300.0 * std::sin(c * 0.37) * std::cos(r * 0.23)) + (c * 7 + r * 13) % 50 + 2000;
}

struct ShapeCase {
    int lod;
    int size;
    // Vertices along one side of the grid, which is one more than the cells.
    int side;
    bool skirts;
};

TEST(CellGeometryBuilder, GridAndSkirtSizesFollowTheLevel) {
    // The sample step is 1 up to level 2 and doubles with each level after that. Level 5 steps by
    // 8, so a 64-sample area has 8 cells and 9 vertices a side; level 8 steps by 64 and leaves a
    // single cell there. Skirts are present up to level 5 and absent from level 6 on.
    const ShapeCase cases[] = {
        {0, 256, 257, true}, {2, 256, 257, true}, {3, 256, 129, true}, {5, 64, 9, true},
        {6, 256, 17, false}, {7, 256, 9, false},  {7, 64, 3, false},   {8, 256, 5, false},
        {8, 64, 2, false},   {3, 64, 33, true},
    };
    BlockFixture fixture(bumpy);
    CellGeometryBuilder builder;
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "lod " << c.lod << " size " << c.size);
        // The smaller areas start at (64, 128), so the grid's origin within the block is exercised
        // as well.
        ASSERT_TRUE(builder.build(fixture.block, CellArea{c.lod, c.size == 64 ? 64 : 0, c.size == 64 ? 128 : 0, c.size}, 1, true));
        const size_t n = size_t(c.side - 1);
        const size_t skirtVertices = c.skirts ? 4 * size_t(c.side) : 0;
        // Level 5 with size 64, for example, has 81 grid and 36 skirt vertices, and 8 * 8 * 6 + 4
        // * 8 * 6 = 576 indices.
        EXPECT_EQ(builder.vertices().size(), size_t(c.side) * c.side + skirtVertices);
        // Two triangles a cell, and two more for each cell side on the area's edge.
        const size_t skirtIndices = c.skirts ? 4 * n * 6 : 0;
        ASSERT_EQ(builder.groups().size(), 1u);
        EXPECT_EQ(builder.groups()[0].count, n * n * 6 + skirtIndices);
        EXPECT_EQ(builder.indices().size(), builder.groups()[0].count);
    }
}

TEST(CellGeometryBuilder, VerticesSitOnTheSamplesAndSkirtsHangBelowTheEdges) {
    BlockFixture fixture(bumpy);
    CellGeometryBuilder builder;
    const CellArea area{4, 64, 192, 64};  // step 4, 16 cells, 17 vertices a side
    ASSERT_TRUE(builder.build(fixture.block, area, 1, true));
    const auto& v = builder.vertices();
    const int w = 17;
    for (int r = 0; r < w; ++r) {
        for (int c = 0; c < w; ++c) {
            const land::TerrainVertex& x = v[size_t(r * w + c)];
            // Samples lie 32 units apart: c = 16 is column 64 + 64 = 128, at x = 4096.
            const int column = 64 + 4 * c, row = 192 + 4 * r;
            ASSERT_EQ(x.x, float(32 * column));
            ASSERT_EQ(x.y, float(32 * row));
            ASSERT_EQ(x.z, float(bumpy(column, row)));
            ASSERT_EQ(x.packed[0], 128);
            ASSERT_EQ(x.packed[1], 128);
        }
    }
    // Left, right, lower edge, upper edge: each skirt vertex lies 128 under its edge's grid vertex.
    const int edgeOf[4][2] = {{0, w}, {w - 1, w}, {0, 1}, {(w - 1) * w, 1}};
    // The skirt vertices follow the 289 grid vertices in four runs of 17, starting at 289, 306,
    // 323 and 340. Corners therefore appear in two runs, once for each side that meets there.
    for (int side = 0; side < 4; ++side) {
        for (int k = 0; k < w; ++k) {
            const land::TerrainVertex& skirt = v[size_t(w * w + side * w + k)];
            // The left and right edges advance by a whole row of w vertices, the lower and upper
            // ones by one vertex. The third vertex of the right edge (k = 2) is 16 + 2 * 17 = 50.
            const int gridIndex = side < 2 ? edgeOf[side][0] + k * w : edgeOf[side][0] + k;
            const land::TerrainVertex& grid = v[size_t(gridIndex)];
            ASSERT_EQ(skirt.x, grid.x) << side << " " << k;
            ASSERT_EQ(skirt.y, grid.y) << side << " " << k;
            ASSERT_EQ(skirt.z, grid.z - 128.0f) << side << " " << k;
        }
    }
}

TEST(CellGeometryBuilder, CellSplitsAlongTheFlatterDiagonal) {
    struct Case {
        int hA, hB, hC, hD;
        // The split runs from a to d when |hC - hB| >= |hD - hA|, so a tie goes to AD; otherwise
        // it runs from b to c.
        bool alongAD;
    } cases[] = {
        {0, 0, 0, 0, true},     // flat: a tie
        {0, 50, 10, 40, true},  // |hC - hB| = |hD - hA| = 40: a tie
        {0, 90, 0, 10, true},   // 90 >= 10
        {0, 5, 0, 100, false},  // 5 < 100
        {7, -3, -3, 60, false}, // 0 < 53
    };
    for (const Case& k : cases) {
        // Cell (0, 0) of the whole block at level 0: a (0, 0), b (1, 0), c (0, 1), d (1, 1).
        BlockFixture fixture([&](int c, int r) {
            if (c == 0 && r == 0) return k.hA;
            if (c == 1 && r == 0) return k.hB;
            if (c == 0 && r == 1) return k.hC;
            if (c == 1 && r == 1) return k.hD;
            return 0;
        });
        CellGeometryBuilder builder;
        ASSERT_TRUE(builder.build(fixture.block, CellArea{0, 0, 0, 256}, 1, true));
        // Vertices are numbered row by row with 257 in a row, so c, one row up from a, is 257.
        const uint32_t a = 0, b = 1, c = 257, d = 258;
        const std::vector<uint32_t> cell = builder.cellIndices(0, 0);
        ASSERT_GE(cell.size(), 6u);
        // A cell on the area's edge can carry skirt triangles too. The two surface triangles come
        // first, so six indices are enough to tell the split.
        const std::vector<uint32_t> first(cell.begin(), cell.begin() + 6);
        // Both splits keep the same winding; a change to the order of the indices must preserve
        // it, or back-face culling would treat the two kinds of cell differently.
        const std::vector<uint32_t> ad{a, c, d, a, d, b};
        const std::vector<uint32_t> bc{a, c, b, d, b, c};
        EXPECT_EQ(first, k.alongAD ? ad : bc) << k.hA << " " << k.hB << " " << k.hC << " " << k.hD;
    }
}

/// Height on the drawn triangles under (x, y), found by testing each triangle of the cell.
double drawnHeight(const CellGeometryBuilder& builder, int cells, double x, double y, int shift) {
    // Width of a cell in ground units; shift is the power of two of the sample step, not the level
    // of detail.
    const double cell = 32.0 * (1 << shift);
    // A point exactly on the far edge would fall into cell number cells, one past the end, so it
    // is moved into the last cell.
    const int j = std::min(int(x / cell), cells - 1);
    const int i = std::min(int(y / cell), cells - 1);
    const std::vector<uint32_t> ids = builder.cellIndices(j, i);
    const auto& v = builder.vertices();
    // Stops after the two surface triangles, since any skirt triangles behind them stand upright
    // and have no area when seen from above.
    for (size_t t = 0; t + 2 < 6 && t + 2 < ids.size(); t += 3) {
        const auto& p = v[ids[t]];
        const auto& q = v[ids[t + 1]];
        const auto& r = v[ids[t + 2]];
        const double det = (q.y - r.y) * (p.x - r.x) + (r.x - q.x) * (p.y - r.y);
        // l1, l2 and l3 are the weights of p, q and r at (x, y). They add up to 1, and the point
        // lies in the triangle when none is negative.
        const double l1 = ((q.y - r.y) * (x - r.x) + (r.x - q.x) * (y - r.y)) / det;
        const double l2 = ((r.y - p.y) * (x - r.x) + (p.x - r.x) * (y - r.y)) / det;
        const double l3 = 1.0 - l1 - l2;
        // A small negative weight is allowed, so rounding can't push a point on the shared
        // diagonal out of both triangles.
        constexpr double kEps = -1e-9;
        if (l1 >= kEps && l2 >= kEps && l3 >= kEps) {
            return l1 * p.z + l2 * q.z + l3 * r.z;
        }
    }
    // Reached when neither triangle holds the point; NAN makes the caller's ASSERT_NEAR fail, as
    // no comparison with it is true.
    return NAN;
}

// The builder and GetHeight each choose a diagonal for a cell. If the rule changed in one of them
// alone, heights inside uneven cells would differ though the corners still agreed.
TEST(CellGeometryBuilder, DrawnSurfaceAtLevelZeroAgreesWithTheHeightQuery) {
    BlockFixture fixture(bumpy);
    CellGeometryBuilder builder;
    ASSERT_TRUE(builder.build(fixture.block, CellArea{0, 0, 0, 256}, 1, true));
    // The fixed seed repeats the same points on each run, so a failure can be reproduced.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> place(0.0, 8191.0);
    for (int k = 0; k < 2000; ++k) {
        const double x = place(random), y = place(random);
        ASSERT_NEAR(drawnHeight(builder, 256, x, y, 0), fixture.block.GetHeight(x, y), 1e-3) << x << " " << y;
    }
}

TEST(CellGeometryBuilder, TrianglesWindClockwiseSeenFromAbove) {
    BlockFixture fixture(bumpy);
    CellGeometryBuilder builder;
    // Level 7 has no skirts. Upright skirt triangles would give a cross product of zero and fail
    // the strict comparison below.
    ASSERT_TRUE(builder.build(fixture.block, CellArea{7, 0, 0, 256}, 1, true));
    const auto& v = builder.vertices();
    const auto& ids = builder.indices();
    for (size_t t = 0; t < ids.size(); t += 3) {
        const auto& p = v[ids[t]];
        const auto& q = v[ids[t + 1]];
        const auto& r = v[ids[t + 2]];
        // With x to the right and y up, a negative cross product means that p, q, r run clockwise.
        const double cross = double(q.x - p.x) * (r.y - p.y) - double(q.y - p.y) * (r.x - p.x);
        ASSERT_LT(cross, 0.0) << "triangle " << t / 3;
    }
}

TEST(CellGeometryBuilder, LaterGroupsHoldTheCellsNearTheirTextures) {
    BlockFixture fixture([](int, int) { return 100; });
    land::TPerBlockTextureData& data = *fixture.block.GetData();
    data.layerCount = 5;
    // The index map is 272 wide and sample (0, 0) sits at (8, 8), hence the + 8 below. Filling it
    // with texture 1 puts the whole block in group 0, which covers textures 0 to 3.
    data.indexMap.assign(272 * 272, 1);
    // Local texture 4 (group 1 with four layers a pass) at sample (100, 60).
    data.indexMap[size_t(60 + 8) * 272 + size_t(100 + 8)] = 4;
    CellGeometryBuilder builder;

    struct Case {
        CellArea area;
        bool useMap;
        // Cells expected in the second group. At level 0 the sample at column 100 reaches two
        // cells to either side, 5 x 5 = 25. At level 3 the step is 2, so it falls on cell (50, 30)
        // and reaches one cell around it, 3 x 3 = 9.
        size_t groupOneCells;
        int cellsPerSide;
    } cases[] = {
        {{0, 0, 0, 256}, true, 25, 256},     // margin 2 at level 0
        {{3, 0, 0, 256}, true, 9, 128},      // margin 1 around cell (50, 30)
        {{0, 64, 0, 64}, true, 25, 64},      // sub-block (1, 0) holds the sample
        {{0, 128, 128, 64}, true, 0, 64},    // a sub-block far from it
        {{0, 0, 0, 256}, false, 65536, 256}, // editor: every cell in every group
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "lod " << c.area.lod << " x0 " << c.area.x0 << " y0 " << c.area.y0);
        ASSERT_TRUE(builder.build(fixture.block, c.area, 4, c.useMap));
        ASSERT_EQ(builder.groups().size(), 2u);
        const int n = c.cellsPerSide;
        const size_t skirts = 4 * size_t(n) * 6;
        // Group 0 covers the whole area with its skirts, whatever the index map says; later groups
        // add cells drawn over it.
        EXPECT_EQ(builder.groups()[0].count, size_t(n) * n * 6 + skirts);
        EXPECT_EQ(builder.groups()[0].first, 0u);
        // The groups lie one after the other in a single index list, without a gap.
        EXPECT_EQ(builder.groups()[1].first, builder.groups()[0].count);
        const size_t groupOne = builder.groups()[1].count;
        // Matches the editor case, 256 * 256 = 65536, where the second group includes the edge
        // cells and so their skirts.
        if (c.groupOneCells == size_t(n) * n) {
            EXPECT_EQ(groupOne, size_t(n) * n * 6 + skirts);
        } else {
            EXPECT_EQ(groupOne, c.groupOneCells * 6);  // interior cells: no skirts
        }
    }
}

TEST(CellGeometryBuilder, GroupOneIsTheCellsAroundTheSample) {
    BlockFixture fixture([](int, int) { return 0; });
    land::TPerBlockTextureData& data = *fixture.block.GetData();
    data.layerCount = 8;
    data.indexMap.assign(272 * 272, 0);
    data.indexMap[size_t(40 + 8) * 272 + size_t(20 + 8)] = 5;
    CellGeometryBuilder builder;
    ASSERT_TRUE(builder.build(fixture.block, CellArea{0, 0, 0, 256}, 4, true));
    std::vector<uint32_t> expected;
    // Two cells around sample (20, 40), rows outside and columns inside. The vectors are compared
    // element by element, so this loop order must match the order in which the builder appends
    // cells.
    for (int i = 38; i <= 42; ++i) {
        for (int j = 18; j <= 22; ++j) {
            const std::vector<uint32_t> cell = builder.cellIndices(j, i);
            expected.insert(expected.end(), cell.begin(), cell.end());
        }
    }
    const land::CellGroupRange g = builder.groups()[1];
    const std::vector<uint32_t> got(builder.indices().begin() + g.first, builder.indices().begin() + g.first + g.count);
    EXPECT_EQ(got, expected);
}

TEST(CellGeometryBuilder, BlockWithoutTextureDataBuildsNothingAndEmptyBlockIsFlatAtItsBase) {
    BlockFixture noData(bumpy, false);
    CellGeometryBuilder builder;
    // The refusal leaves no vertices or groups behind, and the same builder then serves the next
    // block.
    EXPECT_FALSE(builder.build(noData.block, CellArea{0, 0, 0, 256}, 1, true));
    EXPECT_TRUE(builder.vertices().empty());
    EXPECT_TRUE(builder.groups().empty());

    THFBlock empty(nullptr, 1, 1);
    ASSERT_TRUE(empty.EnsureTextureData("test"));
    ASSERT_TRUE(builder.build(empty, CellArea{8, 0, 0, 256}, 1, true));
    // Level 8 has 4 cells a side and no skirts, so 5 x 5 vertices.
    ASSERT_EQ(builder.vertices().size(), 25u);
    for (const land::TerrainVertex& v : builder.vertices()) {
        EXPECT_EQ(v.z, empty.hMin());
    }
}

}  // namespace
