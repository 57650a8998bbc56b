/*
 * Keeps the cell size and its four distances in step; the distances stay 0 until setScaleSize
 * first runs.
 */
#include "land/LandScale.h"

#include <atomic>
#include <cmath>

namespace land {

namespace {

std::atomic<float> g_scale{1.0f};
float g_lod[4] = {};

}  // namespace

float scaleSize() {
    return g_scale.load(std::memory_order_relaxed);
}

const float* lodDistances() {
    return g_lod;
}

void setScaleSize(float size) {
    g_scale.store(size, std::memory_order_relaxed);
    const float d = std::sqrt(2.0f) * 256.0f * size;
    const double factors[4] = {1.9, 2.2, 4.0, 6.0};
    // At size 32, d is about 11585, so the distances run from about 22012 to 69511.
    for (int k = 0; k < 4; ++k) {
        g_lod[k] = float(factors[k] * double(d));
    }
}

}  // namespace land
