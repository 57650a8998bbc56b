#pragma once
/// The billboard blocks of one visible forest cell: one block handle per species, each in that species'
/// billboard store. The forest keeps one slot per cell of its window; a free slot has no cell.

#include "vegetation/forest/TSolidMemList.h"

struct ForestCell;

struct BillboardSlot {
    static constexpr int kMaxSpecies = 20;

    ForestCell* cell = nullptr;
    BillboardBlockHandle blocks[kMaxSpecies];
};
