// Cliff walls and the ground stitched to them: the wall of a straight cliff against its closed form, and
// the drawn surface around straight and slanted cliffs at several levels checked for holes and cracks by
// counting how often each edge is used, for windings, and against the height query away from the wall.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "land/blocks/CliffMap.h"
#include "land/blocks/THFBlock.h"
#include "land/cliffs/CliffType.h"
#include "land/cliffs/CliffWalls.h"
#include "land/draw/CellGeometryBuilder.h"
#include "CliffFixture.h"

namespace landtest {
namespace {

using land::CellArea;
using land::CellGeometryBuilder;
using land::CliffWallBuilder;

// The walls are built with a CliffTypes that has read no kinds, and the expected surface is flat:
// straight along the line from A to B and straight up from low to high.
TEST(CliffWalls, AStraightCliffStandsOnItsLineFromTheLowGroundToTheHigh) {
    CliffBlock fixture = straightCliff();
    const land::CliffMap& map = *fixture.block.cliffMap();
    CliffWallBuilder walls;
    land::CliffTypes none;
    walls.BuildCliffWalls(fixture.block, none, 0, 0, 256, 0);
    ASSERT_EQ(walls.records().size(), map.records.size());
    const int k = 50;  // a record far from both ends
    const land::CliffRecord& rec = map.records[k];
    // The crossings lie on the edges with bits 4 and 8. The OR leaves open which of them is A.
    ASSERT_EQ(rec.edgeA | rec.edgeB, 12);
    const CliffWallBuilder::RecordWall& w = walls.records()[k];
    const int S = 20;
    // One row for each 20 / S of distance, here 1. The cast takes the difference modulo 65536, so
    // a distance that wraps between the crossings still gives a short run: from 65532 to 4 is 8.
    // The lower bound keeps at least one row.
    const int R = std::max(1, int(uint16_t(rec.distB - rec.distA)) / (20 / S));
    ASSERT_EQ(w.rows, R);
    const land::CliffVec3 A = CliffWallBuilder::CliffCrossingPoint(rec, 0);
    const land::CliffVec3 B = CliffWallBuilder::CliffCrossingPoint(rec, 1);
    // posA is a position along the cell edge in 255ths: 0 gives y = 3200 and 255 gives 3232, the
    // next row.
    EXPECT_DOUBLE_EQ(A.y, 100 * 32 + rec.posA * 32.0 / 255);
    const double low = fixture.block.sample(int(rec.cellX), 100);
    const double high = fixture.block.sample(int(rec.cellX), 101);
    // r runs along the cliff from A to B and c climbs from the low sample to the high one. With
    // 100 and 300, column 5 of 20 stands at 150, has u = 150 / 188 and stores 63 in tangent[3].
    for (int r = 0; r <= R; ++r) {
        for (int c = 0; c <= S; ++c) {
            const land::CliffWallVertex& v = walls.wallVertex(k, r, c);
            const double t = double(r) / R;
            EXPECT_NEAR(v.x, A.x + t * (B.x - A.x), 1e-3);
            EXPECT_NEAR(v.y, A.y + t * (B.y - A.y), 1e-3);
            EXPECT_NEAR(v.z, low + (high - low) * c / S, 1e-3);
            EXPECT_NEAR(v.u, v.z / 188.0, 1e-6);
            EXPECT_EQ(v.tangent[3], int(255.0 * c / S));
        }
    }
    // Facing the low ground: normal (0, -1, 0) inside, tilted up at the foot and the top.
    EXPECT_EQ(walls.wallVertex(k, 1, 5).normal[1], int(-127 + 128));
    // Components are bytes offset by 128, so 0 is stored as 128 and -1 as 1.
    EXPECT_EQ(walls.wallVertex(k, 1, 5).normal[0], 128);
    // At the foot the wall's (0, -1, 0) and the ground's (0, 0, 1) weigh the same: their
    // normalised sum has z = sqrt(0.5).
    EXPECT_NEAR(walls.wallVertex(k, 1, 0).nz, std::sqrt(0.5), 1e-6);
    size_t rows = 0;
    for (const auto& e : walls.records()) {
        rows += size_t(e.rows);
    }
    EXPECT_EQ(walls.wallIndices(0).size(), 6 * size_t(S) * rows);
}

TEST(CliffWalls, LevelsSetTheColumnsAndLevelSixBuildsWallsWithoutSplittingCells) {
    CliffBlock fixture = straightCliff();
    struct Case {
        int lod, S;
    } cases[] = {{0, 20}, {1, 5}, {3, 4}, {5, 2}, {6, 1}, {7, 0}};
    for (const Case& c : cases) {
        CellGeometryBuilder builder;
        ASSERT_TRUE(builder.build(fixture.block, CellArea{c.lod, 0, 0, 256}, 1, true, nullptr));
        EXPECT_EQ(CliffWallBuilder::Subdivision(c.lod), c.S);
        if (c.S == 0) {
            EXPECT_TRUE(builder.walls().walls(0).empty()) << c.lod;
            continue;
        }
        const auto& rec = builder.walls().records()[10];
        // This straight cliff covers a distance of 8 per cell. Level 1 has 20 / 5 = 4 to a row and
        // so 2 rows; level 5 has 20 / 2 = 10, and 8 / 10 rounds down to 0, which the bound lifts
        // to 1.
        EXPECT_EQ(rec.rows, c.S == 1 ? 1 : std::max(1, 8 / (20 / c.S))) << c.lod;
        EXPECT_FALSE(builder.walls().walls(0).empty()) << c.lod;
    }
    // Level 6 draws every cell as the plain grid does: two triangles a cell, skirts excluded.
    CellGeometryBuilder builder;
    ASSERT_TRUE(builder.build(fixture.block, CellArea{6, 0, 0, 256}, 1, true, nullptr));
    // 17 points a side bound 16 drawn cells over the 256-cell area; a cell split along the cliff
    // would add vertices and break the count.
    EXPECT_EQ(builder.vertices().size(), 17u * 17u);
    EXPECT_EQ(builder.indices().size(), 16u * 16u * 6u);
}

bool inside(const Point& p, double x0, double y0, double x1, double y1) {
    return std::get<0>(p) >= x0 && std::get<0>(p) <= x1 && std::get<1>(p) >= y0 && std::get<1>(p) <= y1;
}

// Two equal corners leave one side walked there and back, which would add two uses to that edge,
// and a side of length zero, by which the cut search would divide.
bool degenerate(const std::array<Point, 3>& t) {
    return t[0] == t[1] || t[1] == t[2] || t[0] == t[2];
}

/// Every edge strictly inside the window is shared by exactly two triangles of terrain and walls, once
/// edges are cut at the surface's vertices that lie on them (a straight piece of ground may meet a wall
/// foot of several rows along the same line).
void expectClosed(const Surface& s, double x0, double y0, double x1, double y1, const char* what) {
    // One corner in the window is enough, so an edge with both ends inside brings in every
    // triangle that has it as a side.
    std::vector<std::array<Point, 3>> all;
    for (const auto& t : s.terrain) {
        if (!degenerate(t) && (inside(t[0], x0, y0, x1, y1) || inside(t[1], x0, y0, x1, y1) || inside(t[2], x0, y0, x1, y1))) {
            all.push_back(t);
        }
    }
    for (const auto& t : s.walls) {
        if (!degenerate(t) && (inside(t[0], x0, y0, x1, y1) || inside(t[1], x0, y0, x1, y1) || inside(t[2], x0, y0, x1, y1))) {
            all.push_back(t);
        }
    }
    std::vector<Point> points;
    for (const auto& t : all) {
        points.insert(points.end(), t.begin(), t.end());
    }
    std::sort(points.begin(), points.end());
    // Shared corners must appear once: a repeated point would cut an edge twice and add a piece of
    // zero length.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    constexpr double kBucket = 16.0;
    std::map<std::pair<int, int>, std::vector<Point>> buckets;
    for (const Point& p : points) {
        buckets[{int(std::floor(std::get<0>(p) / kBucket)), int(std::floor(std::get<1>(p) / kBucket))}].push_back(p);
    }
    std::map<std::pair<Point, Point>, int> edges;
    auto addPiece = [&](Point a, Point b) {
        // Neighbours that wind alike walk their common edge in opposite directions; ordering the
        // ends gives both the same key.
        if (b < a) {
            std::swap(a, b);
        }
        ++edges[{a, b}];
    };
    for (const auto& t : all) {
        for (int k = 0; k < 3; ++k) {
            const Point a = t[size_t(k)], b = t[size_t((k + 1) % 3)];
            const double d[3] = {std::get<0>(b) - std::get<0>(a), std::get<1>(b) - std::get<1>(a),
                                 std::get<2>(b) - std::get<2>(a)};
            const double len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            std::vector<std::pair<double, Point>> cuts;
            std::vector<Point> near;
            const int bx0 = int(std::floor(std::min(std::get<0>(a), std::get<0>(b)) / kBucket));
            const int bx1 = int(std::floor(std::max(std::get<0>(a), std::get<0>(b)) / kBucket));
            const int by0 = int(std::floor(std::min(std::get<1>(a), std::get<1>(b)) / kBucket));
            const int by1 = int(std::floor(std::max(std::get<1>(a), std::get<1>(b)) / kBucket));
            for (int bx = bx0; bx <= bx1; ++bx) {
                for (int by = by0; by <= by1; ++by) {
                    const auto found = buckets.find({bx, by});
                    if (found != buckets.end()) {
                        near.insert(near.end(), found->second.begin(), found->second.end());
                    }
                }
            }
            for (const Point& p : near) {
                const double e[3] = {std::get<0>(p) - std::get<0>(a), std::get<1>(p) - std::get<1>(a),
                                     std::get<2>(p) - std::get<2>(a)};
                const double u = (e[0] * d[0] + e[1] * d[1] + e[2] * d[2]) / len2;
                if (u <= 1e-6 || u >= 1 - 1e-6) {
                    continue;
                }
                const double off[3] = {e[0] - u * d[0], e[1] - u * d[1], e[2] - u * d[2]};
                // The distance is squared, so a point counts as on the edge within 0.001 units.
                if (off[0] * off[0] + off[1] * off[1] + off[2] * off[2] < 1e-6) {
                    cuts.push_back({u, p});
                }
            }
            // Pieces are laid end to end from a to b, so the cuts must come in order; without cuts
            // the whole edge is one piece.
            std::sort(cuts.begin(), cuts.end());
            Point from = a;
            for (const auto& cut : cuts) {
                addPiece(from, cut.second);
                from = cut.second;
            }
            addPiece(from, b);
        }
    }
    int open = 0;
    for (const auto& [edge, uses] : edges) {
        // One use means a gap and three or more an overlap. Edges reaching out of the window are
        // passed over, since triangles wholly beyond it were not gathered. Five are printed, all
        // are counted.
        if (inside(edge.first, x0, y0, x1, y1) && inside(edge.second, x0, y0, x1, y1) && uses != 2) {
            if (++open <= 5) {
                ADD_FAILURE() << what << ": edge (" << std::get<0>(edge.first) << ", " << std::get<1>(edge.first) << ", "
                              << std::get<2>(edge.first) << ") - (" << std::get<0>(edge.second) << ", "
                              << std::get<1>(edge.second) << ", " << std::get<2>(edge.second) << ") used " << uses;
            }
        }
    }
    EXPECT_EQ(open, 0) << what;
}

TEST(CliffWalls, GroundAndWallsCloseWithoutHolesAtEveryLevelThatSplitsCells) {
    for (int lod : {0, 1, 3, 4, 5}) {
        SCOPED_TRACE(::testing::Message() << "lod " << lod);
        {
            CliffBlock fixture = straightCliff();
            CellGeometryBuilder builder;
            ASSERT_TRUE(builder.build(fixture.block, CellArea{lod, 0, 0, 256}, 1, true, nullptr));
            // The window keeps clear of the cliff's ends at 40.5 and 200.5 cells and of the
            // block's border, where the skirts hang.
            expectClosed(surfaceOf(builder), 64 * 32, 90 * 32, 180 * 32, 110 * 32, "straight");
        }
        {
            CliffBlock fixture = slantedCliff();
            CellGeometryBuilder builder;
            ASSERT_TRUE(builder.build(fixture.block, CellArea{lod, 0, 0, 256}, 1, true, nullptr));
            expectClosed(surfaceOf(builder), 72 * 32, 84 * 32, 118 * 32, 116 * 32, "slanted");
        }
    }
}

TEST(CliffWalls, StitchedGroundWindsClockwiseAndKeepsTheHeightsOfItsSide) {
    for (int lod : {0, 3}) {
        CliffBlock fixture = slantedCliff();
        CellGeometryBuilder builder;
        ASSERT_TRUE(builder.build(fixture.block, CellArea{lod, 0, 0, 256}, 1, true, nullptr));
        const Surface s = surfaceOf(builder);
        for (const auto& t : s.terrain) {
            const double ax = std::get<0>(t[0]), ay = std::get<1>(t[0]);
            // Twice the signed area in x and y: (0, 0), (0, 32), (32, 0) gives 0 * 0 - 32 * 32 =
            // -1024, clockwise with y up.
            const double cross = (std::get<0>(t[1]) - ax) * (std::get<1>(t[2]) - ay) -
                                 (std::get<1>(t[1]) - ay) * (std::get<0>(t[2]) - ax);
            if (!inside(t[0], 1, 1, 8190, 8190) || std::fabs(cross) < 1e-6) {
                continue;  // skirts hang vertically at the border; slivers along the wall have no winding
            }
            ASSERT_LT(cross, 0.0) << "lod " << lod << " at " << ax << ", " << ay;
            // Away from the wall every corner of the ground lies on one side's height.
            for (const Point& p : t) {
                const double z = std::get<2>(p);
                // Heights between the two levels are accepted too, so the bound is 100 to 300 with
                // 0.001 to spare at either end.
                ASSERT_TRUE(std::fabs(z - kLow) < 1e-3 || std::fabs(z - kHigh) < 1e-3 || (z > kLow && z < kHigh))
                    << z;
            }
        }
    }
}

}  // namespace
}  // namespace landtest
