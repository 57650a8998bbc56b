/*
 * Offers the path search as plain functions over one shared module object, which holds the pass
 * map, the search blocks and the separate grid planner. A map must be set first; that also derives
 * the codes for mover type 0. A start point is then stored per index, and reachability or path
 * questions are answered against it. Refused questions come back as 0 or null rather than as
 * errors. The index kGridPlanner leads to the grid planner, which has its own map and start.
 */
#include "roads/pathfind/PathFind.h"

#include "platform/tasks/Tasks.h"
#include "roads/pathfind/GridPlanner.h"
#include "roads/pathfind/LandTypeMaps.h"

#include <cmath>
#include <vector>

namespace corelib::pathfind {

namespace {

/// Grid-planner nodes are this wide, in grid units.
constexpr float kGridNodeWidth = 10.0f;
/// A target this close to the start (in cells) is no question.
constexpr float kSameSpot = 0.05f;

struct Module {
    PassMap map;
    PathSearch search;
    GridPlanner grid;
    std::vector<GridPlanner::Node> gridNodes;
    // Backs the pointer that a grid path returns, so the next successful grid path overwrites it.
    PathArray gridPath;
};

// Built on first use and kept until the program ends; nothing here guards it against use from
// several threads.
Module& module() {
    static Module m;
    return m;
}

// Not owned. Installing another landscape does not touch a map already built.
LandTypeMaps* g_land = nullptr;

void freeBlocks(Module& m) {
    for (SearchBlock& block : m.search.blocks) {
        block.free();
    }
}

/// The block of a pass-map index that can answer, or null.
SearchBlock* usableBlock(Module& m, int index) {
    if (index != kSearchBlock0 && index != kSearchBlock1) {
        return nullptr;
    }
    SearchBlock& block = m.search.blocks[index];
    return block.ready() && m.map.loaded() ? &block : nullptr;
}

/// The mover code at a position: its cell's inside the valid rectangle, the outside code elsewhere.
uint8_t codeAtPosition(const Module& m, const SearchBlock& block, float x, float y) {
    if (!m.map.inValidRect(x, y)) {
        return m.map.outsideMoverCode();
    }
    // The valid rectangle begins 2.5 cells inside the map, so the quotients are positive and
    // truncation finds the cell: with 4 m cells, x = 10 lies in cell 2.
    const int cx = static_cast<int>(x / m.map.cellSize()), cy = static_cast<int>(y / m.map.cellSize());
    return block.codes[static_cast<size_t>(cy) * m.map.width() + cx];
}

/// The checks that a reachability or path question shares; the block that may answer it, or null.
SearchBlock* askable(Module& m, int index, float x, float y) {
    SearchBlock* block = usableBlock(m, index);
    // Mover type 4 gets no answers, whatever its start and target.
    if (!block || !block->startValid || m.map.moverType() == 4 || !std::isfinite(x) || !std::isfinite(y)) {
        return nullptr;
    }
    // The target is stored before the remaining checks, so a question refused below still replaces
    // it.
    block->targetPos[0] = x;
    block->targetPos[1] = y;
    const float cs = m.map.cellSize();
    if (std::hypot(x - block->startPos[0], y - block->startPos[1]) <= kSameSpot * cs) {
        return nullptr;
    }
    // A target on a bridge deck is refused like a blocked one, even when the mover may cross that
    // bridge.
    if (codeAtPosition(m, *block, x, y) & (kBlocked | kDeck)) {
        return nullptr;
    }
    return block;
}

const PathNode* gridPath(Module& m, float x, float y, int* count) {
    const int n = m.grid.plan(x, y, &m.gridNodes);
    // Covers the negative results as well as an empty path; the count then stays at the 0 set by
    // the caller.
    if (n <= 0) {
        return nullptr;
    }
    m.gridPath.clear();
    for (const GridPlanner::Node& node : m.gridNodes) {
        PathNode p{};
        p.x = static_cast<float>(node.x);
        p.y = static_cast<float>(node.y);
        p.centre = 1;
        p.bridge = -1;
        p.width = kGridNodeWidth;
        m.gridPath.push_back(p);
    }
    *count = n;
    return m.gridPath.data();
}

}  // namespace

LandTypeMaps* landTypeMaps() { return g_land; }
void setLandTypeMaps(LandTypeMaps* land) { g_land = land; }

void PathFind_SetMap(const uint8_t* map, int packedSize, uint8_t outside, int width, int height, float cellSize,
                     float roadWidth, const ExternalBridgeInfo* bridges, int bridgeCount) {
    Module& m = module();
    // A cell size of zero selects the grid planner. Only the size and the bytes are used, and the
    // ground map with its blocks stays as it was.
    if (cellSize == 0.0f) {
        m.grid.make(width, height, map);
        return;
    }
    // The blocks are released before the build, so if it raises an error neither old blocks nor an
    // old map remain.
    freeBlocks(m);
    m.map.build(map, packedSize, outside, width, height, cellSize, roadWidth, bridges, bridgeCount, g_land);
    try {
        for (SearchBlock& block : m.search.blocks) {
            block.init(m.map);
        }
    } catch (...) {
        // A map without all of its blocks is dropped as a whole. This failure is not passed on;
        // later questions simply find no usable block.
        freeBlocks(m);
        m.map.forget();
        return;
    }
    // The build has reset the mover type to none, so type 0 counts as a change here and the codes
    // are really derived.
    PathFind_SetMoverType(0);
}

void PathFind_UnloadMap() {
    Module& m = module();
    m.grid.free();
    freeBlocks(m);
    m.map.forget();
}

int PathFind_SetMoverType(int moverType) {
    Module& m = module();
    if (moverType < 0 || moverType >= kMoverCount || !m.map.loaded()) {
        return 0;
    }
    if (moverType == m.map.moverType()) {
        return 1;
    }
    // Must precede the derivation, because the map's one-argument applyMoverType works with the
    // stored type.
    m.map.dynaCell(moverType);
    // The tasks can run side by side because each one works on its own block and deriving codes
    // only reads the map.
    dornel::platform::tasks::parallelFor(0, PathSearch::kBlocks, [&m](int i) {
        SearchBlock& block = m.search.blocks[i];
        if (block.ready()) {
            block.rederive(m.map);
        }
    });
    return 1;
}

int PathFind_SetStartPoint(int index, float x, float y) {
    Module& m = module();
    if (index == kGridPlanner) {
        return m.grid.setStart(x, y) ? 1 : 0;
    }
    SearchBlock* block = usableBlock(m, index);
    if (!block || !std::isfinite(x) || !std::isfinite(y)) {
        return 0;
    }
    // The position is kept even when it is refused; startValid = 0 then makes askable turn down
    // every question until a better start is set.
    block->startPos[0] = x;
    block->startPos[1] = y;
    block->startValid = (codeAtPosition(m, *block, x, y) & (kBlocked | kDeck)) ? 0 : 1;
    return static_cast<int>(block->startValid);
}

int PathFind_IsPointReacheable(int index, float x, float y) {
    Module& m = module();
    SearchBlock* block = askable(m, index, x, y);
    if (!block) {
        return 0;
    }
    // In this mode only a null or non-null answer counts; no path is handed out.
    return m.search.query(m.map, QueryMode::Reachable, *block) ? 1 : 0;
}

const PathNode* PathFind_BuildPath(int index, float x, float y, int* count) {
    Module& m = module();
    if (!count) {
        return nullptr;
    }
    *count = 0;
    if (index == kGridPlanner) {
        return gridPath(m, x, y, count);
    }
    SearchBlock* block = askable(m, index, x, y);
    if (!block) {
        return nullptr;
    }
    const PathArray* path = m.search.query(m.map, QueryMode::Path, *block);
    if (!path || path->count == 0) {
        return nullptr;
    }
    *count = static_cast<int>(path->count);
    return path->data();
}

int PathFind_CodeAtPos(float x, float y) {
    Module& m = module();
    const SearchBlock* block = usableBlock(m, kSearchBlock0);
    if (!block || !std::isfinite(x) || !std::isfinite(y)) {
        return -1;
    }
    // The cell is worked out and compared as a double, so a huge coordinate is rejected before the
    // conversion to int could overflow. The border ring also gives -1.
    const double cx = std::trunc(static_cast<double>(x) / m.map.cellSize());
    const double cy = std::trunc(static_cast<double>(y) / m.map.cellSize());
    if (cx < 1 || cx > m.map.width() - 2 || cy < 1 || cy > m.map.height() - 2) {
        return -1;
    }
    const int index = static_cast<int>(cy) * m.map.width() + static_cast<int>(cx);
    // The mover code sits above the low byte and the base code in it: an open, fast cell (17) on
    // way 128 (32) gives 17 * 256 + 32 = 4384.
    return (block->codes[static_cast<size_t>(index)] << 8) + m.map.baseCode(index);
}

uint8_t PathFind_GetMapTValue(int x, int y) { return g_land ? g_land->typeValue(x, y) : 0; }

// Writes to the landscape alone; the base codes of a map already built are not changed here.
void PathFind_SetMapTValue(int x, int y, uint8_t value) {
    if (g_land) {
        g_land->setTypeValue(x, y, value);
    }
}

const PassMap& PathFind_PassMap() { return module().map; }

// Any index other than 1 gives block 0, so the array is never read out of range.
const SearchBlock& PathFind_SearchBlock(int index) { return module().search.blocks[index == 1 ? 1 : 0]; }

}  // namespace corelib::pathfind
