#pragma once
/// Where two flat roads cross or meet, each is cut back before the crossing and the space between is
/// filled; both roads must agree on where the fill's corners lie. A crossroad record keeps four corner
/// slots: the first road whose build reaches the crossing finds the corners on its side and stores them,
/// the other reads them back through a slot mapping that depends on which way the two roads turn against
/// each other (road A uses slot k; road B slot (2, 0, 3, 1)[k] when turn < 0, else (1, 3, 0, 2)[k]).
///
/// Seen from a road, its own two corners are (base, base + 1), base 2 when the road starts at the crossing
/// and 0 otherwise; base lies on the left edge (pos - side), base + 1 on the right edge (pos + side). The
/// opposite pair is (2 - base, 3 - base).
///
/// The junction patch joins a road's cut to two corners and the crossing point. Same-type crossings lie at
/// the surface; under a road of another type the patch is sunk 0.03 m and, when the road has vertices
/// before it, followed by a faded apron. Nothing here locks: builds that run at once must not share
/// crossroad records.

#include "roads/road/Road.h"
#include "roads/road/RoadVert.h"

struct cross_road_t;

/// The slot that road roadIndex's corner k (0 .. 3) maps to in the record.
int CrossroadCornerSlot(const cross_road_t& crossroad, int roadIndex, int k);

/// Corner k as road roadIndex sees it, in out; null when its slot is still empty.
RoadPoint3* GetCrossroadCorner(const cross_road_t& crossroad, int roadIndex, int k, RoadPoint3* out);
/// Stores corner k of road roadIndex in its mapped slot and marks the slot set.
void SetCrossroadCorner(cross_road_t& crossroad, int roadIndex, int k, const RoadPoint3& corner);

/// Intersection of the segments ab and cd on the ground (heights ignored). Parallel segments on one line
/// that overlap give true and leave x unchanged; parallel ones apart give false, x unchanged. Crossing
/// segments give true with x; segments that miss give false and x = 0.
bool IntersectSegments2D(RoadPoint3 a, RoadPoint3 b, RoadPoint3 c, RoadPoint3 d, RoadPoint3* x);

/// Finds this road's two corners at the crossing (and, for a road that starts or ends there, the far two
/// when their slots are empty) and stores them. heading and side are the walker's at the cut (side of
/// length width / 2); edges holds the cut's left and right edge points and gets the corners (an edge point
/// stays where its corner is not found, with the warning "can't find crossroad corner ..."). other may be
/// null: the corners already stored are then still read back.
void FindCrossroadCorners(const RoadSplineInfo& self, const RoadSplineInfo* other, int roadIndex, int otherRoadIndex,
                          cross_road_t& crossroad, const RoadPoint3& heading, const RoadPoint3& side,
                          RoadPoint3 edges[2]);

/// What a junction patch is built from.
struct JunctionPatchInput {
    bool sameType = true;
    /// Turns every triangle of a same-type patch (a road that ends at the crossing has its corners ahead of
    /// the cut).
    bool reversed = false;
    float f = 0.9f;
    float tileLength = 1.0f;
    float tileWidth = 1.0f;
    /// The other road's width (its apron's reach).
    float otherWidth = 0.0f;
};

/// Appends the patch from the walker's cut (its position P, heading, side) to the corners A (left) and B
/// (right) and the crossing point, base being the index its first vertex gets. The heights come from the
/// road's spline info. Afterwards A = outLeft = P - side, B = outRight = P + side, and the walker's
/// distance is the cut's texture distance.
void BuildJunctionPatch(const RoadSplineInfo& self, RoadMeshArrays& out, const JunctionPatchInput& input,
                        v_iterator& walker, RoadPoint3* outLeft, RoadPoint3* outRight, RoadPoint3& cornerA,
                        RoadPoint3& cornerB, const cross_road_t& crossroad, int base);
