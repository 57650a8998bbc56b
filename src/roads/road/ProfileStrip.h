#pragma once
/// Stretches a road type's profile mesh along the straight pieces of a road: for each pair of polyline
/// points the profile's first half of vertices is laid at the start point and its second half at the end
/// point, each turned to the piece's heading (the heading stored in the colour's bytes 0 and 2) and set on
/// the ground. Where a pair starts at the previous pair's end, its start section keeps the previous
/// heading, so both sides of a shared point agree.
///
/// The output arrays belong to the caller (a scratch set of its worker slot, or an unpacker's own), and
/// the caller holds the profile for the call. Pairs naming points outside the array are skipped.

#include "roads/road/RoadTypes.h"
#include "roads/road/RoadVert.h"

#include <cstdint>
#include <functional>

/// Ground height at a world point; the builder adds it to the profile's own height.
using RoadGroundHeight = std::function<float(float x, float y)>;

/// The landscape's height field at level of detail 0, or 0 where there is none.
RoadGroundHeight landscapeGroundHeight();

/// Appends the strips of every (start, end) pair of pairs (pairIntCount ints) to out; points carry x, y
/// and the distance along the road in their u. The span of points consumed (largest index - pairs[0] + 1),
/// or 0, writing nothing, when there is not one whole pair.
int32_t BuildProfileStrip(uint32_t first, const RoadProfileMesh& profile, const RoadVert* points, int pointCount,
                          const int32_t* pairs, int pairIntCount, RoadMeshArrays& out,
                          const RoadGroundHeight& ground);
