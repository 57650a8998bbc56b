/*
 * Builds the vertices and index chunks of the unit tube level by level, with firstVertex giving
 * each level's offset into the one shared vertex array.
 */
#include "effects3d/cord/CordTube.h"

#include <cmath>

namespace corelib {

int CordTube::firstVertex(int level) {
    int first = 0;
    for (int l = 0; l < level; ++l) {
        first += 2 * sides(l);
    }
    return first;
}

CordTube CordTube::build() {
    CordTube tube;
    tube.vertices.reserve(kVertices);
    for (int level = 0; level < kLevels; ++level) {
        const int n = sides(level);
        const int b = firstVertex(level);
        const int m = 2 * n;
        for (int k = 0; k < n; ++k) {
            const float a = 2.0f * static_cast<float>(k) * kPi / static_cast<float>(n);
            const float y = static_cast<float>(0.5 * std::sin(a)), z = static_cast<float>(0.5 * std::cos(a));
            const float u = static_cast<float>(k) / static_cast<float>(n);
            tube.vertices.push_back({1.0f, y, z, 0.0f, u, 0.0f});
            tube.vertices.push_back({0.0f, y, z, 0.0f, u, 1.0f});
        }
        std::vector<uint16_t>& side = tube.chunks[static_cast<size_t>(2 * level)];
        // Indices wrap within the level's own vertices, so the last side joins the first: with 3
        // sides, j = 5 gives 4, 5, 0 and 0, 5, 1.
        auto at = [&](int i) { return static_cast<uint16_t>(b + i % m); };
        for (int j = 1; j < m; j += 2) {
            side.insert(side.end(), {at(j - 1), at(j), at(j + 1), at(j + 1), at(j), at(j + 2)});
        }
        std::vector<uint16_t>& cap = tube.chunks[static_cast<size_t>(2 * level + 1)];
        // A fan of n - 2 triangles over the odd vertices, those at x = 0: for 3 sides the single
        // triangle 1, 3, 5.
        for (int i = 0; i + 2 < n; ++i) {
            cap.insert(cap.end(), {static_cast<uint16_t>(b + 1), at(3 + 2 * i), at(5 + 2 * i)});
        }
    }
    return tube;
}

}  // namespace corelib
