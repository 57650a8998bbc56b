/*
 * Finds a path between two points on a grid of free and blocked cells with an A* search. make
 * copies the grid and sizes the working arrays, setStart stores a checked start, and plan can then
 * run repeatedly against both. Each plan searches a square window laid around start and goal,
 * walks the parent links back from the goal and drops the nodes inside straight runs. The search
 * arrays are members reused between calls, so concurrent plans on one planner would corrupt each
 * other.
 */
#include "roads/pathfind/GridPlanner.h"

#include "core/Error.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace corelib::pathfind {

namespace {

/// Cost units of one cell.
constexpr int kCellCost = 64;

struct Move {
    int dx, dy, cost;
};
// A diagonal costs 64 * sqrt(2) = 90.5 cut to 90, the same value the distance table holds for (1,
// 1).
constexpr Move kMoves[8] = {{0, -1, 64}, {1, 0, 64}, {0, 1, 64}, {-1, 0, 64},
                            {1, -1, 90}, {1, 1, 90}, {-1, 1, 90}, {-1, -1, 90}};

// The range is checked before the cast because converting an out-of-range double to int is
// undefined. The cast cuts toward zero, so -0.5 lands in cell 0.
bool cellOf(double v, int* out) {
    if (!std::isfinite(v) || v <= -2147483648.0 || v >= 2147483648.0) {
        return false;
    }
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

void GridPlanner::free() {
    m_width = m_height = 0;
    // Swapping with an empty temporary gives the storage back, which clear() would keep allocated.
    std::vector<uint8_t>().swap(m_cells);
    std::vector<int32_t>().swap(m_distance);
    std::vector<Entry>().swap(m_nodes);
    std::vector<uint8_t>().swap(m_visited);
    m_hasStart = false;
    m_side = m_reach = 0;
    m_head = m_tail = kNone;
}

void GridPlanner::make(int width, int height, const uint8_t* bytes) {
    free();
    if (width < 1 || width > kMaxWidth || height < 1 || height > kMaxHeight || !bytes) {
        CoreERROR("GridPlanner: Wrong grid sizes (%d, %d)", width, height);
    }
    m_cells.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < m_cells.size(); ++i) {
        m_cells[i] = bytes[i] != 0 ? 1 : 0;
    }
    // The window is half as wide again as the reach, leaving room for detours around the two ends.
    // A width of 100 gives reach 110 and side 165.
    m_side = (width + 10) * 3 / 2;
    m_reach = width + 10;
    const size_t area = static_cast<size_t>(m_side) * m_side;
    m_distance.resize(area);
    for (int b = 0; b < m_side; ++b) {
        for (int a = 0; a < m_side; ++a) {
            m_distance[static_cast<size_t>(b) * m_side + a] =
                static_cast<int32_t>(kCellCost * std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b));
        }
    }
    m_nodes.assign(area, Entry{0, 0, kNone, kNone, kNone, 0});
    m_visited.assign(area, 0);
    m_width = width;
    m_height = height;
}

bool GridPlanner::blocked(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return true;
    }
    return m_cells[static_cast<size_t>(y) * m_width + x] != 0;
}

// A refused start leaves the previous one in force.
bool GridPlanner::setStart(double x, double y) {
    int cx = 0, cy = 0;
    if (!ready() || !cellOf(x, &cx) || !cellOf(y, &cy) || blocked(cx, cy)) {
        return false;
    }
    m_startX = x;
    m_startY = y;
    m_hasStart = true;
    return true;
}

int GridPlanner::heuristic(int dx, int dy) const {
    return m_distance[static_cast<size_t>(std::abs(dy)) * m_side + std::abs(dx)];
}

void GridPlanner::unlink(uint32_t node) {
    Entry& e = m_nodes[node];
    if (e.previous != kNone) {
        m_nodes[e.previous].next = e.next;
    } else {
        m_head = e.next;
    }
    if (e.next != kNone) {
        m_nodes[e.next].previous = e.previous;
    } else {
        m_tail = e.previous;
    }
    e.previous = e.next = kNone;
    e.open = 0;
}

void GridPlanner::append(uint32_t node) {
    Entry& e = m_nodes[node];
    e.open = 1;
    e.previous = m_tail;
    e.next = kNone;
    if (m_tail != kNone) {
        m_nodes[m_tail].next = node;
    } else {
        m_head = node;
    }
    m_tail = node;
}

int GridPlanner::plan(double x, double y, std::vector<Node>* out) {
    out->clear();
    int gx = 0, gy = 0;
    if (!ready() || !m_hasStart || !cellOf(x, &gx) || !cellOf(y, &gy)) {
        return kNoPath;
    }
    const int sx = static_cast<int>(m_startX), sy = static_cast<int>(m_startY);
    // The difference is taken in 64 bits because a goal near the int limits could overflow; past
    // this check int arithmetic is enough.
    if (std::abs(static_cast<long long>(gx) - sx) > m_reach || std::abs(static_cast<long long>(gy) - sy) > m_reach) {
        return kTooFar;
    }
    const int half = m_side / 2;
    // The offsets turn grid cells into window cells, with the midpoint of start and goal at the
    // window's centre. With side 165 (half 82), sx 10 and gx 30, offX is 82 - 10 - 10 = 62, so
    // they sit at 72 and 92.
    const int offX = half - std::min(sx, gx) - std::abs(gx - sx) / 2;
    const int offY = half - std::min(sy, gy) - std::abs(gy - sy) / 2;
    const int swx = sx + offX, swy = sy + offY, gwx = gx + offX, gwy = gy + offY;
    const uint32_t side = static_cast<uint32_t>(m_side);
    const uint32_t startNode = static_cast<uint32_t>(swy) * side + static_cast<uint32_t>(swx);
    const uint32_t goalNode = static_cast<uint32_t>(gwy) * side + static_cast<uint32_t>(gwx);

    // Only the visited flags are reset; an entry in m_nodes is leftover data from an earlier plan
    // until its flag is set.
    std::fill(m_visited.begin(), m_visited.end(), 0);
    m_head = m_tail = kNone;
    m_visited[startNode] = 1;
    m_nodes[startNode] = Entry{0, static_cast<uint32_t>(heuristic(gwx - swx, gwy - swy)), kNone, kNone, kNone, 0};
    append(startNode);

    for (;;) {
        if (m_head == kNone) {
            return kNoPath;
        }
        uint32_t current = m_head;
        // The open list is unsorted, so the lowest f is found by a full scan. The strict
        // comparison lets the node nearest the head win a tie.
        for (uint32_t n = m_nodes[m_head].next; n != kNone; n = m_nodes[n].next) {
            if (m_nodes[n].f < m_nodes[current].f) {
                current = n;
            }
        }
        unlink(current);
        if (current == goalNode) {
            break;
        }
        const int cx = static_cast<int>(current % side), cy = static_cast<int>(current / side);
        const uint32_t g = m_nodes[current].g;
        for (const Move& move : kMoves) {
            const int nx = cx + move.dx, ny = cy + move.dy;
            if (nx < 0 || ny < 0 || nx >= m_side || ny >= m_side || blocked(nx - offX, ny - offY)) {
                continue;
            }
            const uint32_t n = static_cast<uint32_t>(ny) * side + static_cast<uint32_t>(nx);
            if (n == startNode) {
                continue;
            }
            const uint32_t cost = g + static_cast<uint32_t>(move.cost);
            Entry& e = m_nodes[n];
            // A visited node is taken up again only at a lower cost. If still open it keeps its
            // place in the list with new values; if already closed it is appended again.
            if (m_visited[n] && e.g <= cost) {
                continue;
            }
            if (!m_visited[n]) {
                e.open = 0;
                e.previous = e.next = kNone;
            }
            m_visited[n] = 1;
            e.parent = current;
            e.g = cost;
            e.f = cost + static_cast<uint32_t>(heuristic(gwx - nx, gwy - ny));
            if (!e.open) {
                append(n);
            }
        }
    }

    // The path comes out goal first, as cell centres, and ends with the exact start position. The
    // limit counts nodes before merging. When start and goal share a cell the loop does not run
    // and the result is the start alone.
    for (uint32_t n = goalNode; n != startNode; n = m_nodes[n].parent) {
        if (static_cast<int>(out->size()) >= kMaxNodes) {
            out->clear();
            return kTooLong;
        }
        out->push_back(Node{static_cast<double>(static_cast<int>(n % side) - offX) + 0.5,
                            static_cast<double>(static_cast<int>(n / side) - offY) + 0.5, -1.0});
    }
    out->push_back(Node{m_startX, m_startY, -1.0});
    mergeStraightRuns(out);
    return static_cast<int>(out->size());
}

// A node goes when the step into it equals the step out of it; both ends stay. Cells (3,5), (4,5),
// (5,5), (5,6) lose only (4,5). Marking first and rebuilding afterwards keeps each comparison on
// original neighbours one move apart.
void GridPlanner::mergeStraightRuns(std::vector<Node>* out) const {
    const std::vector<Node> nodes = *out;
    auto cell = [&](size_t i, int axis) { return static_cast<int>(axis == 0 ? nodes[i].x : nodes[i].y); };
    std::vector<bool> keep(nodes.size(), true);
    for (size_t j = nodes.size() >= 3 ? nodes.size() - 2 : 0; j >= 1 && j + 1 < nodes.size(); --j) {
        const int inX = cell(j, 0) - cell(j + 1, 0), inY = cell(j, 1) - cell(j + 1, 1);
        const int outX = cell(j - 1, 0) - cell(j, 0), outY = cell(j - 1, 1) - cell(j, 1);
        if (inX == outX && inY == outY) {
            keep[j] = false;
        }
    }
    out->clear();
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (keep[i]) {
            out->push_back(nodes[i]);
        }
    }
}

}  // namespace corelib::pathfind
