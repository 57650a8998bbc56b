#pragma once
/// The road vertex every road mesh uses, and the eight scratch sets in which the editor's per-block
/// builders assemble their meshes.
///
/// `RoadVert` (also `tVertex`) is 36 bytes: position (world metres, z up), texture u and v, a packed
/// colour (byte 0 and byte 2 the heading or 255, byte 1 the fade byte: 255 drawn, 0 faded out, byte 3
/// 255) and the normal. The road shaders read it as POSITION float3, TEXCOORD0 float2, COLOR and NORMAL
/// float3 from one stream.
///
/// Scratch set k serves the builder of worker slot k only; two builds into one set must not overlap. Sets
/// are made on first use and live for the process; their arrays only grow.

#include <cstdint>
#include <vector>

struct RoadVert {
    float x, y, z;
    float u, v;
    uint32_t colour;
    float nx, ny, nz;
};
static_assert(sizeof(RoadVert) == 36);
using tVertex = RoadVert;

/// The colour of a road vertex: a in the lowest byte (the render context's vertex-colour order).
constexpr uint32_t RoadColour(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return (a & 0xFF) | (b & 0xFF) << 8 | (c & 0xFF) << 16 | (d & 0xFF) << 24;
}

/// A vertex array and its triangle indices: the output of a strip or mesh build.
struct RoadMeshArrays {
    std::vector<RoadVert> vertices;
    std::vector<int> indices;
    void clear() {
        vertices.clear();
        indices.clear();
    }
};

struct RoadScratchSet {
    static constexpr int kSets = 8;
    /// The compact copy of the last road built in the set.
    RoadMeshArrays compact;
    /// The build area.
    RoadMeshArrays build;
};

/// Scratch set k (0 .. 7); any other k is an internal error.
RoadScratchSet& roadScratchSet(int k);
