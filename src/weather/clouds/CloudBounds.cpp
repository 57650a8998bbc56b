/*
 * Grows a box around points, boxes and spheres and derives its centre and enclosing radius from
 * the corners. Extensions end in extendByBox, which calls recompute, so the derived values follow
 * the corners.
 */
#include "weather/clouds/CloudBounds.h"

#include <algorithm>
#include <cmath>

namespace CloudsMan {

namespace {
// Just below the largest float, so ordinary coordinates replace it in the first minimum or
// maximum.
constexpr float kHuge = 3.4e38f;
}

void CBounds::setPoint(const float p[3]) {
    for (int i = 0; i < 3; ++i) {
        min[i] = max[i] = p[i];
    }
    empty = false;
    recompute();
}

void CBounds::initInverted() {
    for (int i = 0; i < 3; ++i) {
        min[i] = kHuge;
        max[i] = -kHuge;
        centre[i] = 0;
    }
    // Set by hand instead of through recompute, where squaring 3.4e38 would overflow to infinity.
    radius = 0;
    radiusSq = 0;
    empty = false;
}

void CBounds::extendByBox(const float boxMin[3], const float boxMax[3]) {
    for (int i = 0; i < 3; ++i) {
        if (empty) {
            min[i] = boxMin[i];
            max[i] = boxMax[i];
        } else {
            min[i] = std::min(min[i], boxMin[i]);
            max[i] = std::max(max[i], boxMax[i]);
        }
    }
    // Cleared only after the loop, so that all three axes take the same branch.
    empty = false;
    recompute();
}

void CBounds::extendBySphere(const float c[3], float r) {
    float lo[3] = {c[0] - r, c[1] - r, c[2] - r};
    float hi[3] = {c[0] + r, c[1] + r, c[2] + r};
    extendByBox(lo, hi);
}

void CBounds::recompute() {
    float sq = 0;
    for (int i = 0; i < 3; ++i) {
        centre[i] = (min[i] + max[i]) * 0.5f;
        // Half the box's size on this axis: a box from 0 to 2 on all axes has squared radius 3.
        float d = max[i] - centre[i];
        sq += d * d;
    }
    radiusSq = sq;
    radius = std::sqrt(sq);
}

bool CBounds::containsStrictly(const float p[3]) const {
    for (int i = 0; i < 3; ++i) {
        // Written as a negation so that a NaN coordinate counts as outside.
        if (!(p[i] > min[i] && p[i] < max[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace CloudsMan
