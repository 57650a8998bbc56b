#pragma once
/// Rays against the ground of one crossed cliff cell: the cell split into its two ground pieces and the
/// wall between them, a quad standing on the two crossings from the lower side's height to the higher
/// side's, moved out along its normal by the templates' mean depth; a hit on the wall is refined by the
/// template's depth at the hit. The nearest hit of the segment counts.
///
/// Block-local coordinates. Reads the block's samples and cliff records and the cliff kind's template
/// (which may load on first use); safe from any thread that may read the block.

#include "land/cliffs/CliffWalls.h"

class THFBlock;

namespace land {

class CliffTypes;

/// The segment origin-end against cell (cx, cy); on a hit, the point and its place along the segment
/// (0 at origin, 1 at end). A cell without a cliff record is the cell rule's two triangles. Cells outside
/// 0 .. 255 give false. types may be null (flat walls, no depth).
bool CliffCellRayHit(const THFBlock& block, int cx, int cy, const double origin[3], const double end[3], CliffVec3& hit,
                     double& along, CliffTypes* types);

/// The part of the segment where n . p >= d: kept ends stay, a crossing adds the intersection; true with
/// the result (a single remaining point is doubled), false when both ends lie on the other side.
bool ClipSegmentToHalfSpace(const double in[2][3], double out[2][3], const double n[3], double d);

}  // namespace land
