#pragma once
/// One collision block: the convex parts that one skeleton bone (or the whole mesh) carries, with the merged
/// bounds of each animation frame.
///
/// `radius` is -1 while the block holds no collision mesh; once loaded it holds 1 to 31 parts (bit 31 of the
/// part masks of a collision set is the entry's enabled flag) and is the largest vertex distance from the
/// block's origin over all frames. Loading is fatal on every fault of the file (CoreERROR). Read-only once
/// loaded; no lock.

#include "3d/collision/Bounds.h"
#include "3d/collision/CollPart.h"
#include "core/Array.h"

namespace corelib {

class SectFile;

struct CollBlock {
    static constexpr int kMaxParts = 31;

    float radius = -1.0f;
    Array<CollPart> parts;
    Array<Bounds> frameBounds;

    bool hasParts() const { return parts.size() > 0; }

    /// Back to no collision mesh: radius -1, no parts, no bounds.
    void Reset();

    /// Reads block b of the file ("[CoCommon_b<b>]" and its parts), then the bounds.
    void Load(SectFile& file, int b);

    /// The merged bounds of every frame of part 0 and the block radius; with no parts the empty state.
    void ComputeBounds(SectFile& file);
};

}  // namespace corelib
