// The flood fill and the paths built from it, through the pathfinding interface, against Boost.Graph:
// connected components for reachability and Dijkstra for the cost of the way back.

#include "roads/pathfind/PathFind.h"

#include "platform/tasks/Tasks.h"
#include "roads/pathfind/MapFixture.h"
#include "support/LogCapture.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/connected_components.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace corelib::pathfind;
using namespace dornel::test;

namespace {

constexpr float kCell = 10.0f;
constexpr float kRoadWidth = 7.0f;

float centre(int c) { return (float(c) + 0.5f) * kCell; }

struct Loaded {
    explicit Loaded(HostMap& host, const std::vector<ExternalBridgeInfo>& bridges = {}) {
        PathFind_SetMap(host.bytes.data(), 0, 0, host.width, host.height, kCell, kRoadWidth,
                        bridges.empty() ? nullptr : bridges.data(), int(bridges.size()));
    }
    ~Loaded() { PathFind_UnloadMap(); }
};

std::vector<PathNode> path(int index, float x, float y) {
    int count = 0;
    const PathNode* nodes = PathFind_BuildPath(index, x, y, &count);
    return nodes ? std::vector<PathNode>(nodes, nodes + count) : std::vector<PathNode>();
}

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, int>>;
using Undirected = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;

/// The eight-neighbour graph of the open cells of fresh mover codes: a straight move costs 2 (1 from a fast
/// cell), a diagonal one 3 (2 from a fast cell).
template <class G>
G cellGraph(const std::vector<uint8_t>& codes, int w, int h, bool weighted) {
    G g(codes.size());
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            const int u = y * w + x;
            if (!(codes[u] & kOpen)) {
                continue;
            }
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int v = u + dy * w + dx;
                    if ((dx || dy) && (codes[v] & kOpen)) {
                        const bool diagonal = dx && dy;
                        const int cost = (diagonal ? 3 : 2) - ((codes[u] & kFast) ? 1 : 0);
                        if constexpr (std::is_same_v<G, Graph>) {
                            boost::add_edge(u, v, cost, g);
                        } else if (u < v) {
                            boost::add_edge(u, v, g);
                        }
                    }
                }
            }
        }
    }
    return g;
}

HostMap randomMap(std::mt19937& random, int w, int h, double blockedShare, double roadShare) {
    HostMap host(w, h);
    std::uniform_real_distribution<double> p(0, 1);
    for (uint8_t& b : host.bytes) {
        const double r = p(random);
        b = r < blockedShare ? kWaterByte : r < blockedShare + roadShare ? kRoad32 : kLand;
    }
    return host;
}

/// Cost of the way back from a reached cell to the start, following the direction bits.
int wayBackCost(const std::vector<uint8_t>& filled, const std::vector<uint8_t>& fresh, int w, int from, int start) {
    const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    const int dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    int cost = 0;
    for (int cell = from, steps = 0; cell != start && steps < 100000; ++steps) {
        const int d = (filled[cell] >> 1) & 7;
        const int next = cell + dy[d] * w + dx[d];
        cost += ((dx[d] && dy[d]) ? 3 : 2) - ((fresh[next] & kFast) ? 1 : 0);
        cell = next;
    }
    return cost;
}

}  // namespace

TEST(PathSearch, ReachabilityAgreesWithConnectedComponents) {
    std::mt19937 random(21);
    for (int trial = 0; trial < 6; ++trial) {
        const int w = 40 + trial * 7, h = 30 + trial * 5;
        HostMap host = randomMap(random, w, h, 0.35 + 0.03 * trial, 0.1);
        Loaded loaded(host);
        std::vector<uint8_t> fresh(size_t(w) * h);
        PathFind_PassMap().applyMoverType(0, fresh.data());
        Undirected g = cellGraph<Undirected>(fresh, w, h, false);
        std::vector<int> component(fresh.size());
        boost::connected_components(g, component.data());

        int sx = 3, sy = 3;
        while (!(fresh[sy * w + sx] & kOpen)) {
            ++sx;
        }
        ASSERT_EQ(PathFind_SetStartPoint(0, centre(sx), centre(sy)), 1);
        int checked = 0;
        for (int y = 3; y < h - 3; ++y) {
            for (int x = 3; x < w - 3; ++x) {
                const int cell = y * w + x;
                const bool expected = (fresh[cell] & kOpen) && component[cell] == component[sy * w + sx];
                if (x == sx && y == sy) {
                    continue;
                }
                ASSERT_EQ(PathFind_IsPointReacheable(0, centre(x), centre(y)) == 1, expected)
                    << "trial " << trial << " cell " << x << "," << y;
                checked += expected;
            }
        }
        EXPECT_GT(checked, 50) << "trial " << trial;
    }
}

TEST(PathSearch, WayBackIsACheapestWay) {
    std::mt19937 random(22);
    for (int trial = 0; trial < 4; ++trial) {
        const int w = 50, h = 45;
        HostMap host = randomMap(random, w, h, 0.25, 0.25);
        Loaded loaded(host);
        std::vector<uint8_t> fresh(size_t(w) * h);
        PathFind_PassMap().applyMoverType(0, fresh.data());
        int start = 0;
        for (start = 5 * w + 5; !(fresh[start] & kOpen); ++start) {
        }
        ASSERT_EQ(PathFind_SetStartPoint(0, centre(start % w), centre(start / w)), 1);
        int target = 40 * w + 40;
        while (!(fresh[target] & kOpen)) {
            ++target;
        }
        PathFind_IsPointReacheable(0, centre(target % w), centre(target / w));  // holds the fill
        const std::vector<uint8_t> filled = PathFind_SearchBlock(0).codes;

        Graph g = cellGraph<Graph>(fresh, w, h, true);
        std::vector<int> dist(fresh.size());
        boost::dijkstra_shortest_paths(g, start, boost::distance_map(dist.data()));
        int compared = 0;
        for (int cell = 0; cell < w * h; ++cell) {
            if (!(fresh[cell] & kOpen) || cell == start || (filled[cell] & kOpen)) {
                continue;
            }
            ASSERT_EQ(wayBackCost(filled, fresh, w, cell, start), dist[cell]) << "trial " << trial << " cell " << cell;
            ++compared;
        }
        EXPECT_GT(compared, 500);
    }
}

TEST(PathSearch, PathsStayOnReachedCells) {
    std::mt19937 random(23);
    HostMap host = randomMap(random, 64, 64, 0.3, 0.05);
    Loaded loaded(host);
    std::vector<uint8_t> fresh(64 * 64);
    PathFind_PassMap().applyMoverType(0, fresh.data());
    int found = 0;
    for (int attempt = 0; attempt < 40; ++attempt) {
        const int sx = 4 + int(random() % 56), sy = 4 + int(random() % 56);
        const int tx = 4 + int(random() % 56), ty = 4 + int(random() % 56);
        if (!(fresh[sy * 64 + sx] & kOpen) || !PathFind_SetStartPoint(0, centre(sx) + 1.3f, centre(sy) - 2.1f)) {
            continue;
        }
        std::vector<PathNode> nodes = path(0, centre(tx) - 0.7f, centre(ty) + 3.3f);
        if (nodes.empty()) {
            continue;
        }
        ++found;
        EXPECT_FLOAT_EQ(nodes.front().x, centre(sx) + 1.3f);
        EXPECT_FLOAT_EQ(nodes.back().y, centre(ty) + 3.3f);
        // Points of each segment away from cell edges (a diagonal step may touch a blocked cell's corner).
        for (size_t i = 0; i + 1 < nodes.size(); ++i) {
            for (int k = 0; k <= 400; ++k) {
                const float t = k / 400.0f;
                const float x = (nodes[i].x + t * (nodes[i + 1].x - nodes[i].x)) / kCell;
                const float y = (nodes[i].y + t * (nodes[i + 1].y - nodes[i].y)) / kCell;
                auto nearEdge = [](float v) { return std::fabs(v - std::round(v)) < 0.03f; };
                if (nearEdge(x) || nearEdge(y)) {
                    continue;
                }
                ASSERT_FALSE(fresh[int(y) * 64 + int(x)] & kBlocked) << "segment " << i << " crosses a blocked cell";
            }
        }
    }
    EXPECT_GT(found, 5);
}

TEST(PathSearch, SmallCases) {
    HostMap host(20, 20);
    host.at(9, 9) = kWaterByte;
    host.at(10, 10) = kWaterByte;  // two blocked cells touching at a corner
    Loaded loaded(host);
    ASSERT_EQ(PathFind_SetStartPoint(0, 52.0f, 53.0f), 1);
    std::vector<PathNode> same = path(0, 57.0f, 51.0f);
    ASSERT_EQ(same.size(), 2u) << "a target in the start's own cell";
    EXPECT_EQ(same[0].x, 52.0f);
    EXPECT_EQ(same[1].x, 57.0f);
    EXPECT_EQ(PathFind_IsPointReacheable(0, 52.0f, 53.0f), 0) << "the start itself";

    // Diagonally between the two blocked cells.
    ASSERT_EQ(PathFind_SetStartPoint(0, centre(9), centre(10)), 1);
    EXPECT_EQ(PathFind_IsPointReacheable(0, centre(10), centre(9)), 1);
    EXPECT_FALSE(path(0, centre(10), centre(9)).empty());

    // Open ground: every free node between start and target is straightened away.
    ASSERT_EQ(PathFind_SetStartPoint(0, centre(3), centre(3)), 1);
    std::vector<PathNode> open = path(0, centre(16), centre(5));
    ASSERT_EQ(open.size(), 2u);
    EXPECT_FLOAT_EQ(open[1].width, 0.6f * kCell);
    EXPECT_EQ(PathFind_IsPointReacheable(0, centre(9), centre(9)), 0) << "a blocked target";
}

TEST(PathSearch, RoadsAreFollowedAndKeepTheirNodes) {
    // A road around an obstacle: from (3,10) to (36,10), a wall in column 20 with a gap only at row 3.
    HostMap host(40, 20);
    host.rect(20, 1, 20, 18, kWaterByte);
    host.at(20, 3) = kRoad32;
    host.rect(3, 3, 36, 3, kRoad32);
    Loaded loaded(host);
    ASSERT_EQ(PathFind_SetStartPoint(0, centre(4), centre(3)), 1);
    std::vector<PathNode> nodes = path(0, centre(35), centre(3));
    ASSERT_GT(nodes.size(), 20u) << "every road cell keeps its node";
    int fast = 0;
    for (const PathNode& n : nodes) {
        fast += n.fast;
        if (n.fast) {
            EXPECT_EQ(n.width, kRoadWidth);
        }
    }
    EXPECT_GT(fast, 20);
}

TEST(PathSearch, BridgesBecomeTheirTwoEnds) {
    // A river in columns 9..14; a road bridge across it at row 6, id 3.
    HostMap host(30, 16);
    host.rect(9, 1, 14, 14, kWaterByte);
    Loaded loaded(host, {bridge(8, 6, 15, 6, 128, 3)});
    ASSERT_EQ(PathFind_SetStartPoint(0, centre(3), centre(12)), 1);
    std::vector<PathNode> nodes = path(0, centre(25), centre(12));
    ASSERT_FALSE(nodes.empty());
    int bridgeNodes = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].bridge == 3) {
            ++bridgeNodes;
            EXPECT_EQ(nodes[i].fast, 1);
            EXPECT_EQ(nodes[i].width, kRoadWidth);
        }
    }
    EXPECT_EQ(bridgeNodes, 2);

    // Boats use the river under the bridge; walkers never get a path.
    ASSERT_EQ(PathFind_SetMoverType(2), 1);
    ASSERT_EQ(PathFind_SetStartPoint(0, centre(11), centre(2)), 1);
    EXPECT_EQ(PathFind_IsPointReacheable(0, centre(12), centre(13)), 1);
    EXPECT_EQ(PathFind_IsPointReacheable(0, centre(3), centre(13)), 0);
    ASSERT_EQ(PathFind_SetMoverType(4), 1);
    ASSERT_EQ(PathFind_SetStartPoint(0, centre(3), centre(12)), 1);
    EXPECT_EQ(PathFind_IsPointReacheable(0, centre(5), centre(12)), 0);
    EXPECT_TRUE(path(0, centre(5), centre(12)).empty());
}

TEST(PathSearch, SlopedAndTouchingBridgesAreCrossedWhole) {
    // A sloped bridge over a wide river with open ground at both banks, and two bridges end to end.
    HostMap host(48, 40);
    host.rect(10, 1, 30, 38, kWaterByte);
    Loaded loaded(host, {bridge(9, 6, 31, 13, 128, 1), bridge(9, 30, 19, 30, 128, 2), bridge(20, 30, 31, 30, 128, 4)});
    std::mt19937 random(24);
    int crossed = 0;
    for (int attempt = 0; attempt < 60; ++attempt) {
        const int sy = 2 + int(random() % 36), ty = 2 + int(random() % 36);
        if (!PathFind_SetStartPoint(0, centre(4), centre(sy))) {
            continue;
        }
        std::vector<PathNode> nodes;
        ASSERT_NO_THROW(nodes = path(0, centre(40), centre(ty)));
        ASSERT_FALSE(nodes.empty());
        int ends = 0;
        for (const PathNode& n : nodes) {
            ends += n.bridge >= 0;
        }
        EXPECT_EQ(ends % 2, 0);
        crossed += ends > 0;
    }
    EXPECT_GT(crossed, 30);
}

TEST(PathSearch, WayMoversKeepToCellCentres) {
    // Mover type 3 moves only on way-64 cells: an L-shaped way; its path snaps both ends to cell centres
    // and moves no end node off its centre.
    HostMap host(30, 30);
    host.rect(3, 5, 20, 5, kRoad64);
    host.rect(20, 5, 20, 25, kRoad64);
    Loaded loaded(host);
    ASSERT_EQ(PathFind_SetMoverType(3), 1);
    EXPECT_EQ(PathFind_SetStartPoint(0, centre(8), centre(8)), 0) << "off the way";
    ASSERT_EQ(PathFind_SetStartPoint(0, centre(4) + 3.0f, centre(5) - 2.0f), 1);
    std::vector<PathNode> nodes = path(0, centre(20) - 1.0f, centre(24) + 4.0f);
    ASSERT_GE(nodes.size(), 2u);
    EXPECT_FLOAT_EQ(nodes.front().x, centre(4));
    EXPECT_FLOAT_EQ(nodes.front().y, centre(5));
    EXPECT_FLOAT_EQ(nodes.back().x, centre(20));
    EXPECT_FLOAT_EQ(nodes.back().y, centre(24));
    for (const PathNode& n : nodes) {
        EXPECT_EQ(n.centre, 1);
    }
}

TEST(PathSearch, StartsAndTargetsOutsideTheValidRectangle) {
    HostMap host(30, 30);
    Loaded loaded(host);
    // Start left of the map, target inside: straight lead-in nodes about two cells apart up to the edge.
    ASSERT_EQ(PathFind_SetStartPoint(0, -200.0f, centre(15)), 1);
    std::vector<PathNode> nodes = path(0, centre(20), centre(15));
    ASSERT_GT(nodes.size(), 5u);
    EXPECT_EQ(nodes[0].x, -200.0f);
    EXPECT_NEAR(nodes[1].x - nodes[0].x, 2 * kCell, 0.3f * kCell);
    EXPECT_EQ(nodes.back().x, centre(20));

    // Both ends outside on a line that misses the rectangle: the straight line, and reachable.
    ASSERT_EQ(PathFind_SetStartPoint(0, -100.0f, -50.0f), 1);
    EXPECT_EQ(PathFind_IsPointReacheable(0, 500.0f, -60.0f), 1);
    std::vector<PathNode> line = path(0, 500.0f, -60.0f);
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.front().x, -100.0f);
    EXPECT_EQ(line.back().x, 500.0f);
}

TEST(PathSearch, AnOutsideStartReusesTheHeldFillFromTheRectangleEdge) {
    // The valid rectangle begins 2.5 cells in, at x = 25 m. A first outside start holds the fill of cell
    // (2, 15); the second one clips into cell (2, 16). Of the points around (25, 155) 0.48 cells apart, those
    // on the edge x = 25 are within 25 degrees of the way to the target, and (25, 159.8) lies nearest to it:
    // the path leaves from there after round(|(225, -10.2)| / 20) = 11 lead-in nodes. Far off that
    // direction nothing qualifies and the path leaves from the clipped start itself.
    HostMap host(30, 30);
    Loaded loaded(host);
    ASSERT_EQ(PathFind_SetStartPoint(0, -200.0f, centre(15)), 1);
    ASSERT_EQ(PathFind_IsPointReacheable(0, centre(20), centre(15)), 1);
    struct Case {
        float startY, targetY;
        float leaveY;
    };
    for (Case c : {Case{170.0f, 160.0f, 155.0f + 0.48f * kCell}, Case{270.0f, 270.0f, 270.0f}}) {
        ASSERT_EQ(PathFind_SetStartPoint(0, -200.0f, c.startY), 1);
        const std::vector<PathNode> nodes = path(0, centre(20), c.targetY);
        ASSERT_GT(nodes.size(), 12u) << c.startY;
        EXPECT_EQ(nodes[0].x, -200.0f);
        EXPECT_NEAR(nodes[10].x, -200.0f + 10.0f / 11.0f * (25.0f + 200.0f), 1e-3f) << c.startY;
        EXPECT_NEAR(nodes[11].x, 25.0f, 1e-4f) << c.startY;
        EXPECT_NEAR(nodes[11].y, c.leaveY, 1e-4f) << c.startY;
        EXPECT_EQ(nodes.back().x, centre(20));
        EXPECT_EQ(nodes.back().y, c.targetY);
    }
}

TEST(PathSearch, FailedFillForgetsTheHeldStart) {
    // A start outside the map whose clipped start lands on water fails its fill; the next query from the
    // earlier start must fill again instead of trusting wiped codes.
    HostMap host(40, 40);
    host.rect(1, 18, 3, 22, kWaterByte);
    Loaded loaded(host);
    ASSERT_EQ(PathFind_SetStartPoint(0, centre(20), centre(20)), 1);
    ASSERT_EQ(PathFind_IsPointReacheable(0, centre(30), centre(30)), 1);
    ASSERT_EQ(PathFind_SetStartPoint(0, -300.0f, centre(20)), 1);
    EXPECT_EQ(PathFind_IsPointReacheable(0, centre(30), centre(20)), 0);
    ASSERT_EQ(PathFind_SetStartPoint(0, centre(20), centre(20)), 1);
    EXPECT_EQ(PathFind_IsPointReacheable(0, centre(30), centre(30)), 1);
}

TEST(PathSearch, LongFrontsAreNotCutShort) {
    // Open ground with a road every 64 cells: at its widest the front holds 28,656 queued cells, more than a
    // fixed ring of 24,576 would take, and every corner is still reached.
    const int side = 4096;
    HostMap host(side, side);
    for (int k = 32; k < side; k += 64) {
        host.rect(k, 1, k, side - 2, kRoad32);
        host.rect(1, k, side - 2, k, kRoad32);
    }
    Loaded loaded(host);
    ASSERT_EQ(PathFind_SetStartPoint(0, centre(side / 2), centre(side / 2)), 1);
    EXPECT_EQ(PathFind_IsPointReacheable(0, centre(side - 4), centre(side - 4)), 1);
    EXPECT_EQ(PathFind_IsPointReacheable(0, centre(4), centre(side - 5)), 1);
    EXPECT_EQ(PathFind_IsPointReacheable(0, centre(5), centre(3)), 1);
    EXPECT_EQ(PathFind_IsPointReacheable(0, centre(side - 3), centre(4)), 1);
}

TEST(PathSearch, RingGrowsAsTheFillNeedsIt) {
    std::mt19937 random(26);
    HostMap host = randomMap(random, 200, 160, 0.2, 0.2);
    host.at(100, 80) = kLand;
    PassMap map;
    map.build(host.bytes.data(), 0, 0, 200, 160, kCell, kRoadWidth, nullptr, 0, nullptr);
    map.dynaCell(0);
    PathSearch search;
    SearchBlock& small = search.blocks[0];
    SearchBlock& large = search.blocks[1];
    for (SearchBlock* b : {&small, &large}) {
        b->init(map);
        b->startCell[0] = 100;
        b->startCell[1] = 80;
    }
    small.ring.assign(16, 0);
    ASSERT_TRUE(search.floodFill(map, small));
    ASSERT_TRUE(search.floodFill(map, large));
    EXPECT_GT(small.ring.size(), 16u);
    EXPECT_EQ(large.ring.size(), size_t(PathSearch::kFirstRing));
    EXPECT_TRUE(small.codes == large.codes);
}

TEST(PathSearch, MoverCodesOfBothBlocksMatchTheirOneThreadRun) {
    std::mt19937 random(25);
    HostMap host = randomMap(random, 300, 200, 0.2, 0.2);
    host.rect(100, 50, 140, 60, kRoad64);
    Loaded loaded(host, {bridge(110, 40, 110, 70, 64, 9)});
    std::vector<std::vector<uint8_t>> threaded, single;
    for (int m : {3, 1, 2}) {
        ASSERT_EQ(PathFind_SetMoverType(m), 1);
        threaded.push_back(PathFind_SearchBlock(0).codes);
        threaded.push_back(PathFind_SearchBlock(1).codes);
    }
    {
        dornel::platform::tasks::ThreadLimit limit(1);
        for (int m : {3, 1, 2}) {
            ASSERT_EQ(PathFind_SetMoverType(m), 1);
            single.push_back(PathFind_SearchBlock(0).codes);
            single.push_back(PathFind_SearchBlock(1).codes);
        }
    }
    EXPECT_TRUE(threaded == single);
    std::vector<uint8_t> direct(300 * 200);
    PathFind_PassMap().applyMoverType(2, direct.data());
    EXPECT_TRUE(direct == single.back());
}
