/*
 * Turns the collision sections of a mesh file into filled collision slots. The block count is read
 * and checked first; then each block is given a target slot and loads itself from the file. With a
 * bone map, the slot comes from the block's own section by way of the map; without one, the target
 * stays slot 0. Numbers arrive as text in a local buffer and pass through one small conversion
 * helper.
 */
#include "3d/collision/CollisionMeshReader.h"

#include "core/Error.h"
#include "file/SectFile.h"
#include "file/SectValueReader.h"

#include <cstdio>
#include <vector>

namespace corelib {

namespace {

constexpr int kValueSize = 256;

int readInt(char* value, const char* what) {
    SectValueReader reader;
    int out = 0;
    reader.GetInt(what, value, &out);
    return out;
}

}  // namespace

void CollisionMeshReader::Read(SectFile& file, Array<CollBlock>& slots, const CollisionBones* bones) {
    for (CollBlock& slot : slots) {
        slot.Reset();
    }
    const int blocks = BlockCount(file, slots.size());
    // Indexed by slot rather than by file bone, so two different file bones that map to the same
    // skeleton bone are caught as well.
    std::vector<bool> used(static_cast<size_t>(slots.size()), false);
    for (int b = 0; b < blocks; ++b) {
        int target = 0;
        if (bones) {
            target = TargetSlot(file, b, slots.size(), *bones);
            if (used[static_cast<size_t>(target)]) {
                const char* boneName = bones->name ? bones->name(target) : "";
                CoreERROR("Skin Collis: bone %s referenced twice", boneName ? boneName : "");
            }
            used[static_cast<size_t>(target)] = true;
        }
        slots[target].Load(file, b);
    }
}

int CollisionMeshReader::BlockCount(SectFile& file, int slotCount) {
    const int sect = file.FindSect("[CoCommon]");
    char value[kValueSize];
    // A file without collision data is not an error here: 0 keeps the load loop from running, and
    // the slots stay as Reset left them.
    if (sect < 0 || !file.GetElem(sect, "NBlocks", value, sizeof value)) {
        return 0;
    }
    const int blocks = readInt(value, "NBlocks");
    if (blocks < 1 || blocks > slotCount) {
        CoreERROR("Collisions: Number of cblocks is wrong");
    }
    return blocks;
}

int CollisionMeshReader::TargetSlot(SectFile& file, int b, int slotCount, const CollisionBones& bones) {
    char sectName[48];
    std::snprintf(sectName, sizeof sectName, "[CoCommon_b%d]", b);
    const int sect = file.FindSectMust(sectName);
    char value[kValueSize];
    file.GetElemMust(sect, "ParentBone", value, sizeof value);
    const int fileBone = readInt(value, "ParentBone");
    if (fileBone < 0 || fileBone >= bones.fileBoneCount) {
        CoreERROR("Collisions: Parent bone is wrong");
    }
    // The file's bone number is translated before use: with skeletonBone[2] = 5, a block naming
    // bone 2 fills slot 5. The mapped value needs its own range check because the caller uses it
    // directly as an index into both the slots and the duplicate flags.
    const int slot = bones.skeletonBone ? bones.skeletonBone[fileBone] : fileBone;
    if (slot < 0 || slot >= slotCount) {
        CoreERROR("Collisions: Parent bone is wrong");
    }
    return slot;
}

}  // namespace corelib
