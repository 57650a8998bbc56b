#pragma once
/// Ground-mover pathfinding for the host: load a pass map (or, with cell size 0, a free/blocked grid for
/// the grid planner), choose the mover type, set a start point per search index (0 and 1: the pass map's
/// two search blocks; 2: the grid planner) and ask whether targets are reachable and along which nodes.
///
/// All state is process-wide and unlocked: the host calls these functions from one thread at a time. Only
/// a mover-type change works on two threads, one for each search block. Queries whose preconditions fail
/// (no map, a bad index, a non-finite position) answer 0, null or -1 and write nothing; the map build's
/// errors are raised through the core error functions. A returned node array belongs to this module and
/// stays valid until the next query.

#include "roads/pathfind/PassMap.h"
#include "roads/pathfind/PathSearch.h"

#include <cstdint>

namespace corelib::pathfind {

/// Search indices.
enum SearchIndex : int { kSearchBlock0 = 0, kSearchBlock1 = 1, kGridPlanner = 2 };

/// cellSize 0: the grid planner's grid from width x height bytes. Otherwise the pass map (bytes null: from
/// the landscape), its two search blocks, and mover type 0.
void PathFind_SetMap(const uint8_t* map, int packedSize, uint8_t outside, int width, int height, float cellSize,
                     float roadWidth, const ExternalBridgeInfo* bridges, int bridgeCount);
void PathFind_UnloadMap();
/// 0 refused (type outside 0..4, or no map), 1 done.
int PathFind_SetMoverType(int moverType);
int PathFind_SetStartPoint(int index, float x, float y);
int PathFind_IsPointReacheable(int index, float x, float y);
const PathNode* PathFind_BuildPath(int index, float x, float y, int* count);
/// (search block 0's mover code << 8) + base code of the cell at (x, y) metres, or -1.
int PathFind_CodeAtPos(float x, float y);
uint8_t PathFind_GetMapTValue(int x, int y);
void PathFind_SetMapTValue(int x, int y, uint8_t value);

/// The module's pass map and search, for inspection.
const PassMap& PathFind_PassMap();
const SearchBlock& PathFind_SearchBlock(int index);

}  // namespace corelib::pathfind
