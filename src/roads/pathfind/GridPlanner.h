#pragma once
/// The second, simpler planner: an A* search with eight moves on a grid of free (0) and blocked (1) cells,
/// inside a square window laid over the part of the grid between start and goal. Straight moves cost 64,
/// diagonal ones 90 (about 64 times the square root of 2); the heuristic is 64 times the straight-line
/// distance, read from a table. The open list is a doubly linked list threaded through the node table and
/// the best node is found by a linear scan, taking the first of equal costs. Diagonal moves pass between
/// two blocked side cells, cells outside the grid count as blocked, and no detour leaves the window.
///
/// Window coordinates are full integers, so a grid of any width up to `kMaxWidth` works. The tables are
/// made once per grid; a plan allocates only its result. Not re-entrant.

#include <cstdint>
#include <vector>

namespace corelib::pathfind {

class GridPlanner {
public:
    /// The widest grid: its window tables take about 60 MB.
    static constexpr int kMaxWidth = 1024;
    static constexpr int kMaxHeight = 8192;
    /// Nodes of a result before the start is reached, at most.
    static constexpr int kMaxNodes = 1022;

    /// Answers of `plan` other than a node count.
    enum Result : int { kNoPath = -1, kTooFar = -2, kTooLong = -5 };

    struct Node {
        double x, y, heading;
    };

    /// Frees the old grid, then makes the grid (every non-zero byte blocked) and its window tables;
    /// CoreERROR for a size outside 1..kMaxWidth by 1..kMaxHeight.
    void make(int width, int height, const uint8_t* bytes);
    void free();
    bool ready() const { return m_width > 0; }

    /// Stores the start when its cell lies on the grid and is free.
    bool setStart(double x, double y);

    /// The nodes from the goal cell's centre back to the exact start, straight runs merged, or a Result.
    int plan(double x, double y, std::vector<Node>* out);

    int windowSide() const { return m_side; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    bool blocked(int x, int y) const;

private:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    struct Entry {
        uint32_t g;
        uint32_t f;
        uint32_t parent;
        uint32_t previous;
        uint32_t next;
        uint8_t open;
    };

    int heuristic(int dx, int dy) const;
    void unlink(uint32_t node);
    void append(uint32_t node);
    void mergeStraightRuns(std::vector<Node>* out) const;

    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_cells;
    bool m_hasStart = false;
    double m_startX = 0, m_startY = 0;

    int m_side = 0;
    int m_reach = 0;
    std::vector<int32_t> m_distance;
    std::vector<Entry> m_nodes;
    std::vector<uint8_t> m_visited;
    uint32_t m_head = kNone;
    uint32_t m_tail = kNone;
};

}  // namespace corelib::pathfind
