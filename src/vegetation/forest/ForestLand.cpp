/*
 * Answers the forest's queries from the landscape's block manager and height field, holding
 * nothing but the land pointer. With a null land there are no trees, no records and a height of
 * -1, the negative value that means no ground.
 */
#include "vegetation/forest/ForestLand.h"

#include <cstdint>
#include <cstring>

#include "land/HFLand.h"
#include "land/blocks/TBlockManager.h"
#include "land/blocks/THFBlock.h"

namespace {

/// Index of the second height value in a block's information; negative means the block has no forest.
constexpr int kForestHeightValue = 5;

}  // namespace

bool HeightFieldForestLand::BlockHasTrees(int i, int j) const {
    const THFBlock* block = m_land ? m_land->blocks().GetBlock(i, j) : nullptr;
    if (!block || !block->GetData()) {
        return false;
    }
    uint32_t info[8];
    block->GetBlockInfo(info);
    float second = 0.0f;
    // The word holds the bits of a float, so they are copied, not converted as an integer.
    std::memcpy(&second, &info[kForestHeightValue], sizeof second);
    return second >= 0.0f;
}

int HeightFieldForestLand::TileTrees(int tx, int ty, float* out, int maxRecords) const {
    return m_land ? m_land->blocks().GetTileStaticObjects(tx, ty, out, maxRecords) : 0;
}

float HeightFieldForestLand::GroundHeight(float x, float y) const {
    return m_land ? m_land->HQ(x, y) : -1.0f;
}
