#pragma once
/// The writer of the road and river-bank geometry a map's block files carry ("gen_roads", "gen_river_bank"):
/// one block's vertices in the packed form of 16 bytes each, then for each of the 32 road types its count and
/// its triangle indices, all behind one u32 that gives the whole size in bytes (that word included).
/// A packed vertex holds x and y from the block origin ((bx - 0.5) x 8192, (by - 0.5) x 8192) in 1/128 m
/// (22 bits) with nx and ny x 511 in the top 10 bits, z in 1/128 m (signed 24 bits) with the fade byte above,
/// and u and v x 4095. Shares no code with the readers.

#include <array>
#include <cstdint>
#include <vector>

namespace assetgen::roads {

using Bytes = std::vector<uint8_t>;

constexpr int kRoadTypes = 32;
constexpr double kBlockSize = 8192.0;

/// A road vertex in world metres; fade 255 is opaque, 0 a faded road end.
struct RoadVertex {
    double x = 0, y = 0, z = 0;
    double u = 0, v = 0;
    double nx = 0, ny = 0;
    uint8_t fade = 255;
};

/// One block's geometry: its vertices and, for each road type, its triangle indices; for a profile type
/// (marked in `pairs`) the list holds pairs of centre-line points instead, whose u is the distance along.
struct BlockRoadMesh {
    std::vector<RoadVertex> vertices;
    std::array<std::vector<uint32_t>, kRoadTypes> indices;
    std::array<bool, kRoadTypes> pairs{};
    bool empty() const;
};

/// The 16 packed bytes of a vertex of block (bx, by), appended to out. Positions outside the block's reach
/// (0 .. 32768 m from its origin, |z| below 65536 m) and u or v outside 0 .. 16 are refused.
void packVertex(const RoadVertex& vertex, int bx, int by, Bytes& out);

/// The block file: the whole size, the vertex count, the packed vertices and the 32 index lists.
/// An index that names no vertex, or a list that is not whole triangles (whole pairs for a profile type), is
/// refused.
Bytes blockRoadFile(const BlockRoadMesh& mesh, int bx, int by);

/// One node of a linear object's Bezier spline: the incoming arm, the point the line passes, the outgoing arm.
struct SplineNode {
    double cp1x, cp1y, x, y, cp2x, cp2y;
};
/// A linear object of the splines file: its road type and its nodes (two at least).
struct LinearObject {
    int32_t type = 0;
    std::vector<SplineNode> nodes;
};

/// The splines file's element chunk: an unread word, the record count, then each record's 32-byte header
/// (kind 1 at 8, the type at 20, the node count at 28) and its nodes, the first as six doubles (position,
/// incoming, outgoing) and the others as six floats measured from the first node's counterparts.
Bytes elementChunk(const std::vector<LinearObject>& objects);

/// The splines file's crossroad chunk: the count, then each crossing's x and y as doubles and 4 spare bytes.
Bytes crossroadChunk(const std::vector<std::array<double, 2>>& points);

}  // namespace assetgen::roads
