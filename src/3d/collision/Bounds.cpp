/*
 * Reduces a set of collision vertices to a box plus two radii, and joins two such results into
 * one. Both operations rely on the empty value's inverted box, which the first min and max
 * replace.
 */
#include "3d/collision/Bounds.h"

#include "3d/collision/CollPart.h"

#include <algorithm>
#include <cmath>

namespace corelib {

namespace {

float distance(const CollVertex& v, const Vector3<float>& c) {
    const float dx = v.x - c.x;
    const float dy = v.y - c.y;
    const float dz = v.z - c.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void Bounds::FromVertices(Bounds& out, const CollVertex* vertices, int count) {
    out = Bounds();
    for (int i = 0; i < count; ++i) {
        const CollVertex& v = vertices[i];
        out.boxMin.set(std::min(out.boxMin.x, v.x), std::min(out.boxMin.y, v.y), std::min(out.boxMin.z, v.z));
        out.boxMax.set(std::max(out.boxMax.x, v.x), std::max(out.boxMax.y, v.y), std::max(out.boxMax.z, v.z));
    }
    if (count <= 0) {
        return;
    }
    const Vector3<float> origin(0.0f, 0.0f, 0.0f);
    const Vector3<float> c = out.centre();
    // The second pass is needed because the centre is known only once the box is complete.
    for (int i = 0; i < count; ++i) {
        out.radius = std::max(out.radius, distance(vertices[i], origin));
        out.radiusCentre = std::max(out.radiusCentre, distance(vertices[i], c));
    }
}

void Bounds::Merge(Bounds& into, const Bounds& from) {
    // The negated test turns away a NaN radius as well as the empty value's 0.
    if (!(from.radius > 0.0f)) {
        return;
    }
    into.boxMin.set(std::min(into.boxMin.x, from.boxMin.x), std::min(into.boxMin.y, from.boxMin.y),
                    std::min(into.boxMin.z, from.boxMin.z));
    into.boxMax.set(std::max(into.boxMax.x, from.boxMax.x), std::max(into.boxMax.y, from.boxMax.y),
                    std::max(into.boxMax.z, from.boxMax.z));
    into.radius = std::max(into.radius, from.radius);
    const Vector3<float> c = into.centre();
    const CollVertex corner{into.boxMin.x, into.boxMin.y, into.boxMin.z};
    // The vertices are not at hand here, so a corner's distance stands in as an upper bound: a 2
    // by 2 by 1 box gives 1.5.
    into.radiusCentre = distance(corner, c);
}

}  // namespace corelib
