#pragma once
/// One 256 m cell of the forest's window: its state, the level of detail its trees were placed with, its
/// visibility at the last update, its billboard slot and the trees themselves, one instance array per
/// species in species order, with the box around them.
///
/// The world has 2048 x 2048 cells; cell (x, y) covers [256 x, 256 (x + 1)) in x and likewise in y, lies in
/// landscape block (x / 32, y / 32) and has the key (y << 11) + x. A cell's data is touched by one task at
/// a time (the level-of-detail pass gives each task one cell).

#include <cstdint>
#include <vector>

#include "platform/trees/SpeedTree.h"

enum ForestCellState : uint8_t {
    Empty = 0,   ///< no trees can be here now
    Ready = 1,   ///< the block's trees are available, none placed
    Active = 2,  ///< trees placed at the cell's level of detail
};

struct ForestCell {
    static constexpr int kWorldCells = 2048;
    static constexpr float kSize = 256.0f;
    static constexpr int kCellsPerBlock = 32;
    static constexpr int kKeyShift = 11;
    static constexpr int kKeyMask = 0x7ff;

    static constexpr int32_t Key(int x, int y) { return (y << kKeyShift) + x; }

    ForestCellState state = Empty;
    uint32_t level = 0;
    bool visible = false;
    int32_t billboardSlot = -1;
    SpeedTree::CExtents box;
    /// The box around the placed trees' positions alone: no tree of the cell is nearer to a point than it.
    SpeedTree::CExtents positions;
    std::vector<std::vector<SpeedTree::CInstance>> instances;

    /// Back to a fresh record: no trees, empty box, not visible, no slot (the slot must be given back first).
    void Reset(ForestCellState initial) {
        state = initial;
        level = 0;
        visible = false;
        billboardSlot = -1;
        box.Reset();
        positions.Reset();
        instances.clear();
    }
};
