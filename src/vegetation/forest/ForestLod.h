#pragma once
/// The level-of-detail value of a tree and the fade of a mesh kind, from a species' profile (squared
/// metres: high-detail 3D, low-detail 3D, billboard start, billboard final, and the two ranges).
///
/// LodValue gives 1 nearer than the high-detail value, falls linearly to 0 at the low-detail value, stays
/// 0 until the billboard start, falls to -1 at the billboard final value and stays -1 beyond. Fade (lod,
/// n) is the fraction of the current one of n equal steps of the positive level value (1 on a step
/// boundary, 0 for a non-positive value, 1 for a kind without levels).

#include <cmath>

#include "platform/trees/TreeGeometry.h"

namespace forest {

inline float LodValue(const SpeedTree::SLodProfile& p, float v) {
    if (v < p.highDetail3d) {
        return 1.0f;
    }
    if (v < p.lowDetail3d) {
        return 1.0f - (v - p.highDetail3d) / p.range3d;
    }
    if (v < p.billboardStart) {
        return 0.0f;
    }
    if (v < p.billboardFinal) {
        return -(v - p.billboardStart) / p.rangeBillboard;
    }
    return -1.0f;
}

inline float Fade(float lod, int n) {
    if (n == 0) {
        return 1.0f;
    }
    const float a = std::fmax(0.0f, lod);
    const float s = 1.0f / static_cast<float>(n);
    const float r = a - std::trunc(a / s) * s;
    if (lod <= 0.0f) {
        return r / s;
    }
    return r == 0.0f ? 1.0f : r / s;
}

}  // namespace forest
