#pragma once
// Brute force for the clouds' screen coverage: a sphere's surface sampled densely and projected by hand with
// a camera's two matrices, and the 32 x 24 screen cells its points reach.

#include <algorithm>
#include <cmath>

namespace dornel::test {

struct CellRect {
    bool any = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
};

/// p (relative to the view origin) x view x projection, all read as rows, then divided by w.
inline bool projectByHand(const float* view, const float* projection, const double p[3], double* x, double* y) {
    const double q[4] = {p[0], p[1], p[2], 1.0};
    double v[4] = {0, 0, 0, 0};
    double clip[4] = {0, 0, 0, 0};
    for (int c = 0; c < 4; ++c) {
        for (int k = 0; k < 4; ++k) {
            v[c] += q[k] * view[4 * k + c];
        }
    }
    for (int c = 0; c < 4; ++c) {
        for (int k = 0; k < 4; ++k) {
            clip[c] += v[k] * projection[4 * k + c];
        }
    }
    if (clip[3] <= 0) {
        return false;
    }
    *x = clip[0] / clip[3];
    *y = clip[1] / clip[3];
    return true;
}

/// The cells that `rings` rings of 2 x `rings` points on the sphere's surface reach: column 0 at x = -1,
/// row 0 at y = 1.
inline CellRect bruteCells(const float* view, const float* projection, const float c[3], float r, int rings = 600) {
    CellRect out;
    constexpr double kPi = 3.14159265358979323846;
    for (int i = 0; i <= rings; ++i) {
        const double theta = kPi * i / rings;
        for (int j = 0; j < 2 * rings; ++j) {
            const double phi = kPi * j / rings;
            const double p[3] = {c[0] + r * std::sin(theta) * std::cos(phi), c[1] + r * std::sin(theta) * std::sin(phi),
                                 c[2] + r * std::cos(theta)};
            double x, y;
            if (!projectByHand(view, projection, p, &x, &y)) {
                continue;
            }
            out.minX = std::min(out.minX, x);
            out.maxX = std::max(out.maxX, x);
            out.minY = std::min(out.minY, y);
            out.maxY = std::max(out.maxY, y);
        }
    }
    if (out.maxX < -1 || out.minX > 1 || out.maxY < -1 || out.minY > 1) {
        return out;
    }
    auto column = [](double x) { return std::clamp(static_cast<int>(std::floor((x + 1) / 2 * 32)), 0, 31); };
    auto row = [](double y) { return std::clamp(static_cast<int>(std::floor((1 - y) / 2 * 24)), 0, 23); };
    out.any = true;
    out.x0 = column(std::max(out.minX, -1.0));
    out.x1 = column(std::min(out.maxX, 1.0));
    out.y0 = row(std::min(out.maxY, 1.0));
    out.y1 = row(std::max(out.minY, -1.0));
    return out;
}

}  // namespace dornel::test
