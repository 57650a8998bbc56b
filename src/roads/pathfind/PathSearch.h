#pragma once
/// Reachability and paths of a ground mover on a pass map.
///
/// A search block floods the whole reachable map once from its start cell, writing into every reached
/// cell's mover code the direction back toward the cell that reached it; a target is then reachable when
/// its cell was reached, and its path is the walk back. The fill is a bucketed breadth-first pass over a
/// ring of cell indices with an age in the top bits of each entry: a cell reaches its side neighbours two
/// passes after it was queued and its diagonal ones three passes after, a fast (way) cell one pass
/// earlier, so each cell is reached by a cheapest way in these whole-number costs. The fill is held until
/// the start cell or the mover type changes. The walked cells are thinned into a short list of
/// `PathNode`s: corners are cut where the straight line stays on reached cells, a bridge crossing becomes
/// its two end nodes, and every node carries the width a mover should keep within.
///
/// Not re-entrant: one thread uses a search at a time. A returned path array stays valid until the next
/// query of the same search.

#include "core/Array.h"
#include "roads/pathfind/PassMap.h"

#include <cstdint>
#include <vector>

namespace corelib::pathfind {

/// One node of a path (32 bytes, read as such by the managed side).
struct PathNode {
    float x, y;        ///< metres once finished (cell units while built)
    int32_t cellX;     ///< the cell the node was built in
    int32_t cellY;
    int32_t centre;    ///< 1 when the node lies on its cell's centre
    int32_t bridge;    ///< -1, or the id of the bridge whose end this node is
    int32_t fast;      ///< 1 on a fast cell
    float width;       ///< metres for the mover to keep within
};
static_assert(sizeof(PathNode) == 32);

using PathArray = ArrayDynamic<PathNode>;

/// What a query asks.
enum class QueryMode : int { Path = 0, Reachable = 1 };

/// One start point with its held flood fill.
class SearchBlock {
public:
    /// Allocates the mover codes for the map and forgets every position; "PassMap: Map not loaded" when the
    /// map has no base codes.
    void init(const PassMap& map);
    void free();
    bool ready() const { return !codes.empty(); }

    /// Rewrites the mover codes for the map's mover type and forgets the held fill.
    void rederive(const PassMap& map);

    std::vector<uint8_t> codes;
    uint32_t startValid = 0;
    float startPos[2] = {0, 0};
    float targetPos[2] = {0, 0};
    int32_t lastFilled[2] = {-1, -1};
    int32_t startCell[2] = {-1, -1};
    int32_t targetCell[2] = {-1, -1};
    float startCells[2] = {0, 0};
    float targetCells[2] = {0, 0};

    /// The ring of queued cells: an index in the low 29 bits, an age 0..7 in the top 3.
    std::vector<uint32_t> ring;
    uint32_t head = 0;
    uint32_t tail = 0;
};

/// The two search blocks and the path arrays they answer with.
class PathSearch {
public:
    static constexpr int kBlocks = 2;
    static constexpr uint32_t kFirstRing = 32768;

    SearchBlock blocks[kBlocks];

    /// Reachability (mode Reachable: any non-null answer means reachable, the array is then empty) or the
    /// path (mode Path) from the block's start to its target, both as last given. Null when there is none.
    const PathArray* query(const PassMap& map, QueryMode mode, SearchBlock& block);

    /// Floods the map from the block's start cell; false when that cell is blocked or a bridge deck. The
    /// held fill is forgotten first, so a failed fill leaves none.
    bool floodFill(const PassMap& map, SearchBlock& block);

private:
    struct Point {
        float x, y;
    };
    struct Clip {
        Point start, target;
        bool startMoved = false, targetMoved = false, outside = false;
    };

    void expand(SearchBlock& block, uint32_t index, const int* offsets, const uint8_t* backs);
    void push(SearchBlock& block, uint32_t entry);
    void grow(SearchBlock& block);

    Clip clip(const PassMap& map, Point start, Point target) const;
    bool findReusePoint(const PassMap& map, const SearchBlock& block, Point givenStart, Point givenTarget,
                        Point* winner) const;
    const PathArray* build(const PassMap& map, QueryMode mode, SearchBlock& block, Point start, Point target,
                           const Clip& clipped);
    bool walkBack(const PassMap& map, SearchBlock& block, Point start, Point target);
    void shiftEnds(const PassMap& map, const SearchBlock& block);
    void dropRepeats();
    void reduceBridges(const PassMap& map, const SearchBlock& block);
    void markFast(const PassMap& map, const SearchBlock& block);
    void straighten(const PassMap& map, const SearchBlock& block);
    bool lineClear(const PassMap& map, const SearchBlock& block, const PathNode& a, const PathNode& b) const;
    void setWidths(const PassMap& map);
    void appendStraight(const PassMap& map, PathArray& out, Point from, Point to, bool withFrom, bool withTo) const;
    PathNode cellNode(const PassMap& map, float x, float y) const;
    uint8_t codeAt(const PassMap& map, const SearchBlock& block, const PathNode& node) const;
    void fillDirections(const PassMap& map);

    struct Direction {
        int delta, dx, dy;
    };
    Direction m_directions[8] = {};
    PathArray m_path;
    PathArray m_leadIn;
};

}  // namespace corelib::pathfind
