#pragma once
/// The box and the two radii of a set of collision vertices, in the coordinates of their owner.
///
/// A new `Bounds` is empty: minimum at the largest finite float, maximum at its negation, both radii 0.
/// `radius` is the largest distance of a vertex from the origin, `radiusCentre` the largest distance from
/// the box centre. Plain value; no allocation.

#include "core/Vector3.h"

#include <cfloat>

namespace corelib {

struct CollVertex;

struct Bounds {
    Vector3<float> boxMin{FLT_MAX, FLT_MAX, FLT_MAX};
    Vector3<float> boxMax{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    float radius = 0.0f;
    float radiusCentre = 0.0f;

    /// (minimum + maximum) / 2.
    Vector3<float> centre() const {
        return Vector3<float>((boxMin.x + boxMax.x) * 0.5f, (boxMin.y + boxMax.y) * 0.5f, (boxMin.z + boxMax.z) * 0.5f);
    }

    /// The box and radii of count vertices; with none, the empty value.
    static void FromVertices(Bounds& out, const CollVertex* vertices, int count);

    /// Widens into to hold from (nothing when from's radius is not above 0). into keeps the larger radius
    /// about the origin; its radius about the centre becomes half the diagonal of the widened box.
    static void Merge(Bounds& into, const Bounds& from);
};

}  // namespace corelib
