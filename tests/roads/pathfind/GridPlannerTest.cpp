// The grid planner against Dijkstra's costs on the same window and moves, and its small cases through the
// pathfinding interface (search index 2).

#include "roads/pathfind/GridPlanner.h"

#include "roads/pathfind/PathFind.h"
#include "support/LogCapture.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace corelib::pathfind;

namespace {

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, int>>;

/// Cost of a merged path: every leg runs along one of the eight directions.
int pathCost(const std::vector<GridPlanner::Node>& nodes) {
    int cost = 0;
    for (size_t i = 0; i + 1 < nodes.size(); ++i) {
        // The casts cut positions down to cells, so the exact start and a cell centre count alike:
        // 5.25 and 5.5 are both cell 5.
        const int dx = std::abs(int(nodes[i].x) - int(nodes[i + 1].x));
        const int dy = std::abs(int(nodes[i].y) - int(nodes[i + 1].y));
        EXPECT_TRUE(dx == 0 || dy == 0 || dx == dy) << "leg " << i;
        // A leg costs its cell count times 64 when straight or 90 when diagonal. Five straight
        // cells and then three diagonal ones cost 320 + 270 = 590.
        cost += std::max(dx, dy) * ((dx && dy) ? 90 : 64);
    }
    return cost;
}

/// Dijkstra over the planner's window: cells of the window that lie on the grid and are free.
int dijkstraCost(const GridPlanner& planner, int sx, int sy, int gx, int gy) {
    const int side = planner.windowSide();
    // Puts the midpoint between start and goal at the middle of the window. With a side of 100,
    // start 10 and goal 30, the offset is 50 - 10 - 10 = 30, and the two land on columns 40 and
    // 60. It must agree with the planner's own window, or the two searches would see different
    // cells near the edge.
    const int offX = side / 2 - std::min(sx, gx) - std::abs(gx - sx) / 2;
    const int offY = side / 2 - std::min(sy, gy) - std::abs(gy - sy) / 2;
    Graph g(size_t(side) * side);
    // Column step, row step and cost. A diagonal move does not look at the two cells beside it, so
    // passing between blocked corners is allowed here as in the planner.
    const int moves[8][3] = {{0, -1, 64}, {1, 0, 64}, {0, 1, 64}, {-1, 0, 64},
                             {1, -1, 90}, {1, 1, 90}, {-1, 1, 90}, {-1, -1, 90}};
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Window coordinates go back to grid coordinates by subtracting the offset. Cells off
            // the grid must count as blocked, because the window may reach past it.
            if (planner.blocked(x - offX, y - offY)) {
                continue;
            }
            for (const auto& m : moves) {
                const int nx = x + m[0], ny = y + m[1];
                // The bounds are tested before the index is formed: a column of -1 would otherwise
                // name the last cell of the row above. Edges are directed, and the opposite one is
                // added when the loop reaches the neighbour.
                if (nx >= 0 && ny >= 0 && nx < side && ny < side && !planner.blocked(nx - offX, ny - offY)) {
                    boost::add_edge(y * side + x, ny * side + nx, m[2], g);
                }
            }
        }
    }
    // Cells that cannot be reached keep the largest int, which the caller reads as "no path".
    std::vector<int> dist(size_t(side) * side);
    boost::dijkstra_shortest_paths(g, (sy + offY) * side + sx + offX, boost::distance_map(dist.data()));
    return dist[(gy + offY) * side + gx + offX];
}

std::vector<uint8_t> randomGrid(std::mt19937& random, int w, int h, double blocked) {
    std::vector<uint8_t> bytes(size_t(w) * h);
    std::uniform_real_distribution<double> p(0, 1);
    for (uint8_t& b : bytes) {
        // Blocked cells get values from 1 to 200, so the planner has to treat every nonzero byte
        // alike.
        b = p(random) < blocked ? uint8_t(1 + random() % 200) : 0;
    }
    return bytes;
}

}  // namespace

TEST(GridPlanner, CostsAreWithinOnePercentOfDijkstra) {
    // The fixed seed repeats the same grids and points on each run, so a failing trial number can
    // be looked at again.
    std::mt19937 random(31);
    int planned = 0;
    for (int trial = 0; trial < 48; ++trial) {
        const int w = trial < 32 ? 60 : 240, h = trial < 16 ? 50 : 90;  // wider than one-byte window links
        std::vector<uint8_t> bytes = randomGrid(random, w, h, 0.3);
        GridPlanner planner;
        planner.make(w, h, bytes.data());
        const int sx = int(random() % w), sy = int(random() % h), gx = int(random() % w), gy = int(random() % h);
        // About three starts in ten fall on a blocked cell and are passed over. The fractions .25
        // and .75 tell the exact start apart from its cell centre.
        if (!planner.setStart(sx + 0.25, sy + 0.75)) {
            continue;
        }
        std::vector<GridPlanner::Node> nodes;
        const int n = planner.plan(gx + 0.5, gy + 0.5, &nodes);
        // The limit is the grid width plus 10 on both axes. Of the three grid sizes only 60 by 90
        // can exceed it, by a row distance above 70.
        if (std::abs(gx - sx) > w + 10 || std::abs(gy - sy) > w + 10) {
            EXPECT_EQ(n, GridPlanner::kTooFar);
            continue;
        }
        const int best = dijkstraCost(planner, sx, sy, gx, gy);
        // A blocked goal ends here too: no edge leads to it, so its distance stays at the largest
        // int.
        if (best == std::numeric_limits<int>::max()) {
            EXPECT_EQ(n, GridPlanner::kNoPath) << "trial " << trial << ": " << sx << "," << sy << " to " << gx << "," << gy;
            continue;
        }
        ASSERT_GT(n, 0) << "trial " << trial;
        ++planned;
        EXPECT_EQ(nodes.back().x, sx + 0.25) << "the list ends at the exact start";
        EXPECT_EQ(nodes.front().x, gx + 0.5) << "and begins at the goal cell's centre";
        const int cost = pathCost(nodes);
        EXPECT_GE(cost, best);
        // The slack is an integer division: a best cost of 5000 allows 5050, while one below 100
        // allows nothing extra.
        EXPECT_LE(cost, best + best / 100) << "trial " << trial;
        // Looks at the goal and the turning points. The last entry is the start, which setStart
        // has already accepted as free.
        for (size_t i = 0; i + 1 < nodes.size(); ++i) {
            EXPECT_FALSE(planner.blocked(int(nodes[i].x), int(nodes[i].y)));
        }
    }
    // Guards against a run in which nearly all trials are skipped and the cost checks above prove
    // nothing.
    EXPECT_GT(planned, 12);
}

TEST(GridPlanner, SmallCases) {
    std::vector<uint8_t> bytes(30 * 20, 0);
    // Cells are indexed row * 30 + column, so these are (5, 5), (6, 6) and, further down, (20,
    // 10).
    bytes[5 * 30 + 5] = 1;
    bytes[6 * 30 + 6] = 7;  // two blocked cells touching at a corner
    bytes[10 * 30 + 20] = 1;
    GridPlanner planner;
    planner.make(30, 20, bytes.data());
    std::vector<GridPlanner::Node> nodes;
    EXPECT_EQ(planner.plan(3, 3, &nodes), GridPlanner::kNoPath) << "no start yet";
    EXPECT_FALSE(planner.setStart(5.5, 5.5)) << "a blocked start";
    EXPECT_FALSE(planner.setStart(-1.5, 5.5));
    // Column 29 is the last one, so 30.5 is just outside.
    EXPECT_FALSE(planner.setStart(30.5, 5.5));
    EXPECT_FALSE(planner.setStart(std::nan(""), 1.0));

    ASSERT_TRUE(planner.setStart(2.3, 2.6));
    // Both points lie in cell (2, 2). There is no leg to walk, and the goal's own position is not
    // listed.
    EXPECT_EQ(planner.plan(2.9, 2.1, &nodes), 1) << "the same cell: the exact start alone";
    EXPECT_EQ(nodes[0].x, 2.3);
    EXPECT_EQ(planner.plan(20.5, 10.5, &nodes), GridPlanner::kNoPath) << "a blocked goal";

    // A straight free run: the goal centre and the exact start.
    ASSERT_EQ(planner.plan(14.5, 2.5, &nodes), 2);
    EXPECT_EQ(nodes[0].x, 14.5);
    EXPECT_EQ(nodes[0].heading, -1.0);
    // Diagonally between the two blocked cells.
    ASSERT_TRUE(planner.setStart(5.5, 6.5));
    ASSERT_EQ(planner.plan(6.5, 5.5, &nodes), 2);

    ASSERT_TRUE(planner.setStart(0.5, 0.5));
    // Row 80 is far off the grid, yet the answer is kTooFar: the distance, 80 against 30 + 10, is
    // judged before the goal cell.
    EXPECT_EQ(planner.plan(0.5, 80.5, &nodes), GridPlanner::kTooFar);
}

TEST(GridPlanner, WrongSizesAreRefused) {
    dornel::test::LogCapture log(0);
    GridPlanner planner;
    // Ten bytes are enough, because both sizes must be refused before the grid is read.
    std::vector<uint8_t> bytes(10, 0);
    EXPECT_THROW(planner.make(0, 10, bytes.data()), const char*);
    EXPECT_THROW(planner.make(GridPlanner::kMaxWidth + 1, 1, bytes.data()), const char*);
    EXPECT_EQ(log.lines().back(), "ERROR: GridPlanner: Wrong grid sizes (1025, 1)");
    EXPECT_FALSE(planner.ready());
}

TEST(GridPlanner, ThroughTheInterface) {
    std::vector<uint8_t> bytes(40 * 40, 0);
    // A wall down column 20 that leaves rows 30 to 39 open. Start and goal share row 5 on either
    // side of it, so the path has to turn and needs at least three nodes.
    for (int y = 0; y < 30; ++y) {
        bytes[y * 40 + 20] = 1;
    }
    PathFind_SetMap(bytes.data(), 0, 0, 40, 40, 0.0f, 0.0f, nullptr, 0);
    EXPECT_EQ(PathFind_SetStartPoint(2, 5.5f, 5.5f), 1);
    EXPECT_EQ(PathFind_IsPointReacheable(2, 30.5f, 5.5f), 0) << "the grid answers no reachability";
    int count = 0;
    const PathNode* nodes = PathFind_BuildPath(2, 30.5f, 5.5f, &count);
    ASSERT_NE(nodes, nullptr);
    ASSERT_GE(count, 3);
    EXPECT_EQ(nodes[0].x, 30.5f);
    EXPECT_EQ(nodes[count - 1].x, 5.5f);
    // A grid has no way data, so each node carries the same fixed width, bridge and centre values.
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(nodes[i].width, 10.0f);
        EXPECT_EQ(nodes[i].bridge, -1);
        EXPECT_EQ(nodes[i].centre, 1);
    }
    PathFind_UnloadMap();
    // Without a map the answer is null, and count is still written, replacing the value left by
    // the earlier call.
    EXPECT_EQ(PathFind_BuildPath(2, 30.5f, 5.5f, &count), nullptr);
    EXPECT_EQ(count, 0);
}
