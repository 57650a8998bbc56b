// A path from corner to corner of a 1024 x 1024 map with obstacles: our held flood fill with its path walk
// against Boost.Graph's A* on the same eight-neighbour grid and costs (2 for a side step, 3 for a diagonal
// one). The first pair starts a new fill every time; the second asks further targets from a held start,
// where we pay only for the walk back and A* searches anew. Checksums are the cheapest costs found.

#include "roads/pathfind/PathFind.h"

#include <benchmark/benchmark.h>
#include <boost/graph/astar_search.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

namespace pf = corelib::pathfind;

// Loads one random obstacle map into the path finder and builds a Boost graph from the same
// passability codes, so both sides search the same open cells. The shared fixture does this on
// first use. Our side works in the path finder's slot 0, which keeps its start point and fill
// between calls; astarCost keeps nothing from one search to the next. After each timed loop a
// checksum is worked out from fixed starts and targets. A cell's index is y * kSide + x, in the
// byte maps and in the graph.
constexpr int kSide = 1024;
constexpr float kCell = 10.0f;
constexpr uint8_t kWaterByte = 7 << 2;

struct Weight {
    uint32_t cost;
};
using Graph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, Weight, boost::no_property,
                                                 uint32_t, uint32_t>;

/// Water rectangles over about a fifth of the map, the corners kept clear.
std::vector<uint8_t> obstacleMap() {
    std::vector<uint8_t> bytes(size_t(kSide) * kSide, 0);
    std::mt19937 random(41);
    for (int k = 0; k < 4000; ++k) {
        const int x = int(random() % kSide), y = int(random() % kSide);
        const int w = 2 + int(random() % 14), h = 2 + int(random() % 14);
        for (int j = y; j < std::min(kSide, y + h); ++j) {
            for (int i = x; i < std::min(kSide, x + w); ++i) {
                bytes[size_t(j) * kSide + i] = kWaterByte;
            }
        }
    }
    // This must come after the rectangles, which may have covered a corner. The cleared blocks
    // span 0 to 15 and 1008 to 1023 on both axes, which takes in the start cells 5 and 6 and the
    // goal cell 1018.
    for (int j : {0, kSide - 16}) {
        for (int i : {0, kSide - 16}) {
            for (int y = j; y < j + 16; ++y) {
                for (int x = i; x < i + 16; ++x) {
                    bytes[size_t(y) * kSide + x] = 0;
                }
            }
        }
    }
    return bytes;
}

/// The open cells of the mover codes and their eight-neighbour moves.
Graph gridGraph(const std::vector<uint8_t>& codes) {
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    std::vector<Weight> weights;
    // Leaving out the outermost ring keeps all eight neighbours inside the array, so the inner
    // loops need no bounds check.
    for (int y = 1; y < kSide - 1; ++y) {
        for (int x = 1; x < kSide - 1; ++x) {
            const uint32_t u = uint32_t(y * kSide + x);
            if (!(codes[u] & pf::kOpen)) {
                continue;
            }
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const uint32_t v = uint32_t(int(u) + dy * kSide + dx);
                    if ((dx || dy) && (codes[v] & pf::kOpen)) {
                        edges.emplace_back(u, v);
                        weights.push_back({(dx && dy) ? 3u : 2u});
                    }
                }
            }
        }
    }
    // edges_are_sorted needs the edges in order of their source, which the row by row scan
    // delivers. Closed cells stay as vertices without edges, so a cell's index is also its vertex
    // number: (5, 5) is 5 * 1024 + 5 = 5125.
    return Graph(boost::edges_are_sorted, edges.begin(), edges.end(), weights.begin(), uint32_t(kSide) * kSide);
}

struct Found {};

// Ends the search by an exception, as astar_search would otherwise run until its queue is empty.
// It waits until the goal is taken from the queue, because only then is the goal's distance final.
class StopAtGoal : public boost::default_astar_visitor {
public:
    explicit StopAtGoal(uint32_t goal) : m_goal(goal) {}
    void examine_vertex(uint32_t u, const Graph&) {
        if (u == m_goal) {
            throw Found();
        }
    }

private:
    uint32_t m_goal;
};

/// The octile distance in these costs: never above the true cost.
class Octile : public boost::astar_heuristic<Graph, uint32_t> {
public:
    explicit Octile(uint32_t goal) : m_gx(int(goal % kSide)), m_gy(int(goal / kSide)) {}
    uint32_t operator()(uint32_t u) const {
        const int dx = std::abs(int(u % kSide) - m_gx), dy = std::abs(int(u / kSide) - m_gy);
        // Diagonals cover the shorter axis and side steps the rest: 3 * min + 2 * (max - min) = 2
        // * max + min. From (5, 5) to (1018, 1018) that is 2 * 1013 + 1013 = 3039.
        return uint32_t(2 * std::max(dx, dy) + std::min(dx, dy));
    }

private:
    int m_gx, m_gy;
};

struct Fixture {
    // The order matters: the map is set before its pass map is asked for codes, codes has its full
    // size before applyMoverType gets the bare pointer, and the graph needs the finished codes.
    Fixture() : bytes(obstacleMap()) {
        pf::PathFind_SetMap(bytes.data(), 0, 0, kSide, kSide, kCell, 6.0f, nullptr, 0);
        codes.resize(bytes.size());
        pf::PathFind_PassMap().applyMoverType(0, codes.data());
        graph = gridGraph(codes);
    }
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> codes;
    Graph graph;
};

// The first call also sets the path finder's map, so benchmarks call this even where they drop the
// result.
Fixture& fixture() {
    static Fixture f;
    return f;
}

float centre(int c) { return (float(c) + 0.5f) * kCell; }

constexpr int kStart = 5;
constexpr int kGoal = kSide - 6;

/// Cost of the held fill's way back from a cell to the start cell (kStart, kStart).
uint32_t wayBackCost(int x, int y) {
    // Slot 0 must hold a fill from (kStart, kStart) that has reached the asked cell, so callers
    // build the path to it first.
    const std::vector<uint8_t>& filled = pf::PathFind_SearchBlock(0).codes;
    const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    const int dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    uint32_t cost = 0;
    int cell = y * kSide + x;
    // The step limit ends the walk if the codes never lead to the start; the cost so far is then
    // returned.
    for (int steps = 0; steps < kSide * kSide && cell != kStart * kSide + kStart; ++steps) {
        // Bits 1 to 3 hold the direction of the next step towards the start. Direction 3, for
        // example, is (1, 1): the cell index grows by 1025 and the cost by 3.
        const int d = (filled[cell] >> 1) & 7;
        cost += (dx[d] && dy[d]) ? 3 : 2;
        cell += dy[d] * kSide + dx[d];
    }
    return cost;
}

uint32_t astarCost(uint32_t start, uint32_t goal) {
    Fixture& f = fixture();
    const size_t n = boost::num_vertices(f.graph);
    // These are allocated for each search, one entry per cell of the map, and so count in the
    // measured time.
    std::vector<uint32_t> predecessor(n), distance(n), rank(n);
    std::vector<boost::default_color_type> colour(n);
    try {
        boost::astar_search(f.graph, start, Octile(goal),
                            boost::visitor(StopAtGoal(goal))
                                .weight_map(boost::get(&Weight::cost, f.graph))
                                .predecessor_map(predecessor.data())
                                .distance_map(distance.data())
                                .rank_map(rank.data())
                                .color_map(colour.data()));
    } catch (const Found&) {
        uint32_t steps = 0;
        // Walks the path from goal to start, so that the time includes following it and not just
        // finding its cost.
        for (uint32_t v = goal; v != start; v = predecessor[v]) {
            ++steps;
        }
        benchmark::DoNotOptimize(steps);
        return distance[goal];
    }
    return 0;
}

void BM_CornerToCornerOurs(benchmark::State& state) {
    fixture();
    int flip = 0;
    for (auto _ : state) {
        // Two neighbouring starts in turn, so that every path needs a new fill.
        pf::PathFind_SetStartPoint(0, centre(kStart + flip), centre(kStart));
        flip ^= 1;
        int count = 0;
        benchmark::DoNotOptimize(pf::PathFind_BuildPath(0, centre(kGoal), centre(kGoal), &count));
    }
    // The loop may have ended on either start, so the path is built again from (kStart, kStart),
    // the cell where wayBackCost stops.
    pf::PathFind_SetStartPoint(0, centre(kStart), centre(kStart));
    int count = 0;
    pf::PathFind_BuildPath(0, centre(kGoal), centre(kGoal), &count);
    state.counters["checksum"] = wayBackCost(kGoal, kGoal);
}

void BM_CornerToCornerPeer(benchmark::State& state) {
    fixture();
    uint32_t cost = 0;
    int flip = 0;
    for (auto _ : state) {
        cost = astarCost(uint32_t(kStart * kSide + kStart + flip), uint32_t(kGoal * kSide + kGoal));
        flip ^= 1;
    }
    state.counters["checksum"] = astarCost(uint32_t(kStart * kSide + kStart), uint32_t(kGoal * kSide + kGoal));
    benchmark::DoNotOptimize(cost);
}

/// Targets across the far half of the map, on open cells.
std::vector<std::pair<int, int>> targets() {
    Fixture& f = fixture();
    std::vector<std::pair<int, int>> out;
    std::mt19937 random(42);
    while (out.size() < 16) {
        const int x = kSide / 2 + int(random() % (kSide / 2 - 8)), y = kSide / 2 + int(random() % (kSide / 2 - 8));
        if (f.codes[size_t(y) * kSide + x] & pf::kOpen) {
            out.emplace_back(x, y);
        }
    }
    return out;
}

void BM_FurtherPathsFromOneStartOurs(benchmark::State& state) {
    const std::vector<std::pair<int, int>> asked = targets();
    pf::PathFind_SetStartPoint(0, centre(kStart), centre(kStart));
    size_t k = 0;
    for (auto _ : state) {
        const auto& t = asked[k++ % asked.size()];
        int count = 0;
        benchmark::DoNotOptimize(pf::PathFind_BuildPath(0, centre(t.first), centre(t.second), &count));
    }
    uint32_t sum = 0;
    for (const auto& t : asked) {
        int count = 0;
        // Every target is asked for again, since a short run may not have got through all 16
        // before its way back is read.
        pf::PathFind_BuildPath(0, centre(t.first), centre(t.second), &count);
        sum += wayBackCost(t.first, t.second);
    }
    state.counters["checksum"] = sum;
}

void BM_FurtherPathsFromOneStartPeer(benchmark::State& state) {
    const std::vector<std::pair<int, int>> asked = targets();
    const uint32_t start = uint32_t(kStart * kSide + kStart);
    size_t k = 0;
    for (auto _ : state) {
        const auto& t = asked[k++ % asked.size()];
        benchmark::DoNotOptimize(astarCost(start, uint32_t(t.second * kSide + t.first)));
    }
    uint32_t sum = 0;
    for (const auto& t : asked) {
        sum += astarCost(start, uint32_t(t.second * kSide + t.first));
    }
    state.counters["checksum"] = sum;
}

}  // namespace

BENCHMARK(BM_CornerToCornerOurs)->Name("CornerToCorner/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CornerToCornerPeer)->Name("CornerToCorner/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FurtherPathsFromOneStartOurs)->Name("FurtherPathsFromOneStart/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FurtherPathsFromOneStartPeer)->Name("FurtherPathsFromOneStart/peer")->Unit(benchmark::kMicrosecond);
