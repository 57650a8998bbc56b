/*
 * Builds a rock wall as a regular grid over a depth formula. cliffTemplateDepth() gives the
 * surface at a sample, and cliffTemplateMesh() turns samples into vertices, takes slopes from
 * neighbouring samples for normals and tangents, then joins the grid into triangles. Vertices,
 * texture coordinates and tangent frames are pushed together, so one index serves the three lists.
 */
#include "writers/CliffTemplateWriter.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

constexpr int kHeights = 21;
constexpr int kRuns = 41;
constexpr float kSpacing = 10.0f;
constexpr double kTwoPi = 6.283185307179586;

void normalise(float v[3]) {
    const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (n > 0.0f) {
        v[0] /= n;
        v[1] /= n;
        v[2] /= n;
    }
}

}  // namespace

// The waves make whole turns along u, three and one, so r = 0 and r = 40 meet at the same depth; a
// fractional count would open a seam. Both wave terms stay in 0 to 1, which keeps the result
// within 4 to 16. Sample (0, 0) gives 4 + 4.5 + 3 = 11.5.
float cliffTemplateDepth(int h, int r) {
    const double u = double(r) / (kRuns - 1);
    const double v = double(h) / (kHeights - 1);
    const double ridges = 0.5 + 0.5 * std::sin(kTwoPi * 3.0 * u + 1.7 * v);
    const double ledges = 0.5 + 0.5 * std::cos(kTwoPi * 2.0 * v + std::sin(kTwoPi * u));
    return float(4.0 + 9.0 * ridges * (0.6 + 0.4 * ledges) + 3.0 * ledges);
}

MeshDescription cliffTemplateMesh() {
    MeshGroup group;
    auto depth = [](int h, int r) { return cliffTemplateDepth(std::clamp(h, 0, kHeights - 1), std::clamp(r, 0, kRuns - 1)); };
    for (int h = 0; h < kHeights; ++h) {
        for (int r = 0; r < kRuns; ++r) {
            // Central differences of the surface (10 d, 10 r, 10 h) along the run and up the wall.
            const float a = kSpacing * (depth(h, r + 1) - depth(h, r - 1)) * 0.5f;
            const float b = kSpacing * (depth(h + 1, r) - depth(h - 1, r)) * 0.5f;
            // The cross product of along and up as set below, before scaling to length 1. Where
            // the wall is flat, a and b are 0 and it points straight along x.
            float normal[3] = {kSpacing * kSpacing, -kSpacing * a, -kSpacing * b};
            float along[3] = {a, kSpacing, 0.0f};
            float up[3] = {b, 0.0f, kSpacing};
            normalise(normal);
            normalise(along);
            normalise(up);
            group.vertices.push_back({kSpacing * cliffTemplateDepth(h, r), kSpacing * float(r), kSpacing * float(h),
                                      normal[0], normal[1], normal[2]});
            group.uv.push_back({float(r) / (kRuns - 1), float(h) / (kHeights - 1)});
            group.space.push_back({along[0], along[1], along[2], up[0], up[1], up[2], normal[0], normal[1], normal[2]});
        }
    }
    for (int h = 0; h + 1 < kHeights; ++h) {
        for (int r = 0; r + 1 < kRuns; ++r) {
            // Two triangles share the diagonal from k to k + 42: cell 0 gives 0, 1, 42 and 0, 42,
            // 41. This corner order turns about the outward normal, so swapping two corners would
            // flip the face.
            const int k = h * kRuns + r;
            group.faces.push_back({k, k + 1, k + kRuns + 1});
            group.faces.push_back({k, k + kRuns + 1, k + kRuns});
        }
    }
    MeshDescription mesh;
    mesh.lods.resize(1);
    mesh.lods[0].materials = {{"Body"}};
    mesh.lods[0].groups.push_back(group);
    return mesh;
}

}  // namespace assetgen
