#pragma once
/// The unit tube every cord is drawn from: three levels of 3, 6 and 9 sides along +X from 0 to 1 with
/// radius 0.5, each a ring at x = 1 (v = 0) and one at x = 0 (v = 1), and for each level a tube chunk and an
/// end cap at x = 0. The chunks come in the order tube 3, cap 3, tube 6, cap 6, tube 9, cap 9, so a LOD
/// level l draws chunks 2 l and 2 l + 1. Also the ring template of the spline cords (with normals).

#include <array>
#include <cstdint>
#include <vector>

namespace corelib {

/// A vertex of the cord tube: position (x, y, z, 0) and texture coordinates.
struct CordTubeVertex {
    float x, y, z, w;
    float u, v;
};
static_assert(sizeof(CordTubeVertex) == 24, "the cord tube vertex is format 1");

struct CordTube {
    static constexpr int kLevels = 3;
    static constexpr int kChunks = 6;
    static constexpr int kVertices = 36;
    static constexpr float kPi = 3.1415925f;

    std::vector<CordTubeVertex> vertices;
    std::array<std::vector<uint16_t>, kChunks> chunks;

    /// The side count of a level (3, 6, 9).
    static int sides(int level) { return 3 * (level + 1); }
    /// The first vertex of a level (0, 6, 18).
    static int firstVertex(int level);
    static CordTube build();
};

}  // namespace corelib
