/*
 * Counts and writes the grass quads row by row. Both functions walk the same rows with the same
 * half width, so buffers sized from QuadCount() fit exactly what Build() writes.
 */
#include "vegetation/grass/GrassDisc.h"

#include <cmath>

namespace vegetation {
namespace {

/// Half the width of row y, in quads.
int rowHalfWidth(int y) {
    // Row -128 gets width 0 and so no quads, row 0 gets 256, and row 127 gets 30, as sqrt(255) is
    // cut to 15.
    const int r = GrassDisc::kRadius;
    return int(std::sqrt(double(r * r - y * y)));
}

}  // namespace

int GrassDisc::QuadCount() {
    int count = 0;
    for (int y = -kRadius; y < kRadius; ++y) {
        count += 2 * rowHalfWidth(y);
    }
    return count;
}

int GrassDisc::Build(GrassDiscVertex* vertices, uint32_t* indices) {
    static constexpr float kCorners[kVerticesPerQuad][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // The triangles share the edge 1-2 but wind in opposite directions, so culling by winding
    // would drop one of them.
    static constexpr uint32_t kOrder[kIndicesPerQuad] = {0, 1, 2, 1, 2, 3};
    int quad = 0;
    for (int y = -kRadius; y < kRadius; ++y) {
        const int s = rowHalfWidth(y);
        for (int x = -s; x < s; ++x, ++quad) {
            for (int k = 0; k < kVerticesPerQuad; ++k) {
                vertices[quad * kVerticesPerQuad + k] = {float(x), float(y), kCorners[k][0], kCorners[k][1]};
            }
            const uint32_t first = uint32_t(quad * kVerticesPerQuad);
            for (int k = 0; k < kIndicesPerQuad; ++k) {
                indices[quad * kIndicesPerQuad + k] = first + kOrder[k];
            }
        }
    }
    return quad;
}

}  // namespace vegetation
