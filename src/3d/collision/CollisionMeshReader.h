#pragma once
/// Reads the collision mesh of a mesh geometry file into the geometry's collision slots: one slot per
/// skeleton bone, or a single slot without a skeleton.
///
/// Every slot is reset first. Without "[CoCommon]" or its `NBlocks` element the slots stay empty (radius -1).
/// `NBlocks` must be 1 .. slot count; with a skeleton each block names its bone with `ParentBone`, a line of
/// the file's "[Bones]" section, and a bone may receive one block only. Every fault is fatal (CoreERROR)
/// with the geometry loader's texts; slots already read keep what they got, so the caller drops the load.

#include "3d/collision/CollBlock.h"
#include "core/Array.h"

#include <functional>

namespace corelib {

class SectFile;

/// How a skinned geometry maps the bone lines of its file to skeleton bones.
struct CollisionBones {
    int fileBoneCount = 0;                 ///< data lines of "[Bones]"
    const int* skeletonBone = nullptr;     ///< per file bone: its skeleton bone, the slot it fills
    std::function<const char*(int)> name;  ///< the name of a skeleton bone, for the error text
};

class CollisionMeshReader {
public:
    /// bones is null for a geometry without skeleton (then slots holds one block).
    static void Read(SectFile& file, Array<CollBlock>& slots, const CollisionBones* bones);

private:
    static int BlockCount(SectFile& file, int slotCount);
    static int TargetSlot(SectFile& file, int b, int slotCount, const CollisionBones& bones);
};

}  // namespace corelib
