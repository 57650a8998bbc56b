#pragma once
/// The one static mesh all grass is drawn from: a disc of quads, one at each integer grid point (x, y) with
/// -128 <= y <= 127 and -s <= x <= s - 1, s = trunc(sqrt(16384 - y^2)); 51,176 quads. Quads go by rows
/// (y ascending), within a row by x ascending. A quad is four vertices of (x, y, u, v), the corners (0, 0),
/// (1, 0), (0, 1), (1, 1) in this order, and six 32-bit indices i, i + 1, i + 2, i + 1, i + 2, i + 3 with
/// i = 4 x the quad number.

#include <cstddef>
#include <cstdint>

namespace vegetation {

struct GrassDiscVertex {
    float x, y, u, v;
};
static_assert(sizeof(GrassDiscVertex) == 16);

struct GrassDisc {
    static constexpr int kRadius = 128;
    static constexpr int kVerticesPerQuad = 4;
    static constexpr int kIndicesPerQuad = 6;

    /// The number of quads of the disc.
    static int QuadCount();
    /// Writes the disc: vertices needs room for 4 x QuadCount(), indices for 6 x QuadCount(). The quad count.
    static int Build(GrassDiscVertex* vertices, uint32_t* indices);
};

}  // namespace vegetation
