// The billboard slots of the visible cells and the per-frame update of the species' billboard stores.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "context/Context.h"
#include "vegetation/forest/SpeedTree_Wrapper.h"

namespace {

constexpr uint32_t kRecordBytes = 16;
constexpr float kMaxScale = 1.2f;
constexpr float kTwoPi = 6.2831853f;

bool hasBillboards(const SpeedTree::CCore& species) {
    const SpeedTree::SGeometry* geometry = species.GetGeometry();
    return geometry->HasVerticalBillboards() || geometry->HasHorizontalBillboard();
}

/// Scale and heading as 16-bit fractions: unsigned on a device that reports a render type, else signed.
void packRecord(const SpeedTree::CInstance& tree, bool unsignedForm, uint8_t out[kRecordBytes]) {
    const SpeedTree::Vec3& p = tree.GetPos();
    // Layout of the 16 bytes: three floats of position, then scale and heading in two bytes each.
    const float position[3] = {p.x, p.y, p.z};
    std::memcpy(out, position, sizeof position);
    // Dividing by the largest scale gives a fraction: 0.9 becomes 0.75, stored as 49151 unsigned
    // or 24575 signed. Values outside 0 to 1 are clamped, so a negative heading is stored as 0
    // rather than wrapped.
    const float scale = tree.GetScale() / kMaxScale;
    const float heading = tree.GetHeading() / kTwoPi;
    uint16_t packed[2];
    if (unsignedForm) {
        packed[0] = static_cast<uint16_t>(std::clamp(65535.0f * scale, 0.0f, 65535.0f));
        packed[1] = static_cast<uint16_t>(std::clamp(65535.0f * heading, 0.0f, 65535.0f));
    } else {
        packed[0] = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(32767.0f * scale, 0.0f, 32767.0f)));
        packed[1] = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(32767.0f * heading, 0.0f, 32767.0f)));
    }
    std::memcpy(out + 12, packed, sizeof packed);
}

bool unsignedRecords() {
    // Without a context the signed form is used.
    return corelib::context && corelib::context->getRenderType() != 0;
}

}  // namespace

// Returns a cell's blocks to their stores and frees its slot. The slot's null cell is what the
// search in UpdateBillboardInstances takes as free, and the cell's -1 lets it be given a slot
// again.
void SpeedTree_Wrapper::GiveBackSlot(ForestCell& cell) {
    if (cell.billboardSlot < 0 || cell.billboardSlot >= kWindowCells) {
        cell.billboardSlot = -1;
        return;
    }
    BillboardSlot& slot = m_slots[cell.billboardSlot];
    for (int s = 0; s < kMaxSpecies; ++s) {
        if (slot.blocks[s].size > 0) {
            m_billboardStores[s].DeallocateMemBlock(&slot.blocks[s]);
        }
    }
    slot.cell = nullptr;
    cell.billboardSlot = -1;
}

// Slots of cells that went out of view are returned first, so the newly visible ones can take them
// in the same pass. All blocks are allocated before Grow and filled only after it, so no data
// pointer is held while a store changes size; Upload comes last, when the records are written.
void SpeedTree_Wrapper::UpdateBillboardInstances() {
    for (ForestCell* cell : m_cull.newlyInvisibleCells) {
        GiveBackSlot(*cell);
    }
    for (TSolidMemList& store : m_billboardStores) {
        store.Compact();
    }
    const int speciesCount = std::min(m_forest.SpeciesCount(), static_cast<int>(kMaxSpecies));
    // The search never goes back: no slot is freed within the loop, so every slot already passed
    // is still taken.
    int searchFrom = 0;
    for (ForestCell* cell : m_cull.newlyVisibleCells) {
        if (cell->instances.empty() || cell->billboardSlot >= 0) {
            continue;
        }
        while (searchFrom < kWindowCells && m_slots[searchFrom].cell) {
            ++searchFrom;
        }
        if (searchFrom == kWindowCells) {
            break;  // every slot is in use: the later cells get no billboards
        }
        BillboardSlot& slot = m_slots[searchFrom];
        for (int s = 0; s < kMaxSpecies; ++s) {
            if (slot.blocks[s].size > 0) {
                m_billboardStores[s].DeallocateMemBlock(&slot.blocks[s]);
            }
        }
        slot.cell = cell;
        cell->billboardSlot = searchFrom;
        // Stops at the shorter of the species list, itself capped at the slot's handles, and the
        // cell's own arrays.
        for (int s = 0; s < speciesCount && static_cast<size_t>(s) < cell->instances.size(); ++s) {
            const size_t n = cell->instances[static_cast<size_t>(s)].size();
            if (n > 0 && hasBillboards(*m_forest.GetSpecies(s))) {
                m_billboardStores[s].AllocateMemBlock(&slot.blocks[s], static_cast<uint32_t>(n * kRecordBytes));
            }
        }
    }
    for (TSolidMemList& store : m_billboardStores) {
        store.Grow();
    }
    for (ForestCell* cell : m_cull.newlyVisibleCells) {
        if (cell->billboardSlot >= 0) {
            fillBillboardBlocks(*cell, m_slots[cell->billboardSlot]);
        }
    }
    for (TSolidMemList& store : m_billboardStores) {
        store.Upload();
    }
}

void SpeedTree_Wrapper::fillBillboardBlocks(ForestCell& cell, const BillboardSlot& slot) {
    const bool unsignedForm = unsignedRecords();
    for (int s = 0; s < kMaxSpecies && static_cast<size_t>(s) < cell.instances.size(); ++s) {
        const BillboardBlockHandle& block = slot.blocks[s];
        const auto& trees = cell.instances[static_cast<size_t>(s)];
        // The loop below writes 16 bytes per tree, so a block of another size would be overrun or
        // left partly unwritten. Size 0 stands for a species without a block.
        if (block.size == 0 || block.size != trees.size() * kRecordBytes) {
            continue;
        }
        uint8_t* out = m_billboardStores[s].GetBlockData(&block);
        for (const SpeedTree::CInstance& tree : trees) {
            packRecord(tree, unsignedForm, out);
            out += kRecordBytes;
        }
    }
}
