/*
 * Turns road geometry and spline data into byte vectors. blockRoadFile packs the vertices in list
 * order through packVertex, then appends index lists that refer to them by position; planeWord and
 * texWord do the fixed-point conversion and refuse coordinates that do not fit. elementChunk and
 * crossroadChunk stand apart from that path. Broken input rules end in a std::runtime_error, and
 * the file and chunk builders fill a local vector, so their caller gets no partial result.
 */
#include "RoadWriters.h"

#include "LandWriters.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace assetgen::roads {
namespace {

constexpr double kPositionScale = 128.0;
// The reaches follow from the field widths: 22 bits at 128 steps per metre cover 4194304 / 128 =
// 32768 m, and a signed 24-bit height covers 8388608 / 128 = 65536 m either way.
constexpr double kReach = 32768.0;
constexpr double kHeightReach = 65536.0;
// At the upper limit of 16 this scale gives 65520, which fits 16 bits; 4096 would give 65536 and
// wrap to 0.
constexpr double kTexScale = 4095.0;
constexpr double kTexReach = 16.0;
constexpr double kNormalScale = 511.0;
constexpr uint32_t kLow22 = 0x3FFFFF, kLow24 = 0xFFFFFF, kLow10 = 0x3FF;

/// A horizontal coordinate from the block origin, with a normal component in the top 10 bits.
uint32_t planeWord(double metres, double normal) {
    // The negated comparison also refuses NaN, for which both tests are false.
    if (!(metres >= 0.0 && metres < kReach)) {
        throw std::runtime_error("road vertex lies outside its block's reach");
    }
    const auto fixed = uint32_t(std::trunc(metres * kPositionScale)) & kLow22;
    // A normal beyond -1 .. 1 is clamped, not refused. The mask keeps ten bits of two's
    // complement: -1 becomes -511, stored as 0x201.
    const auto n = uint32_t(int32_t(std::trunc(std::clamp(normal, -1.0, 1.0) * kNormalScale))) & kLow10;
    return fixed | n << 22;
}

uint16_t texWord(double value) {
    if (!(value >= 0.0 && value <= kTexReach)) {
        throw std::runtime_error("road texture coordinate outside 0 .. 16");
    }
    return uint16_t(std::trunc(value * kTexScale));
}

}  // namespace

bool BlockRoadMesh::empty() const {
    for (const auto& list : indices) {
        if (!list.empty()) {
            return false;
        }
    }
    return true;
}

void packVertex(const RoadVertex& vertex, int bx, int by, Bytes& out) {
    if (!(std::fabs(vertex.z) < kHeightReach)) {
        throw std::runtime_error("road vertex height out of reach");
    }
    land::putU32(out, planeWord(vertex.x - (bx - 0.5) * kBlockSize, vertex.nx));
    land::putU32(out, planeWord(vertex.y - (by - 0.5) * kBlockSize, vertex.ny));
    // Negative heights keep their low 24 bits, so -1.5 m becomes -192 and is stored as 0xFFFF40,
    // leaving the top byte free for the fade.
    const auto z = uint32_t(int32_t(std::trunc(vertex.z * kPositionScale))) & kLow24;
    land::putU32(out, z | uint32_t(vertex.fade) << 24);
    land::putU16(out, texWord(vertex.u));
    land::putU16(out, texWord(vertex.v));
}

Bytes blockRoadFile(const BlockRoadMesh& mesh, int bx, int by) {
    Bytes out;
    land::putU32(out, 0);  // the whole size, set below
    land::putU32(out, uint32_t(mesh.vertices.size()));
    for (const RoadVertex& v : mesh.vertices) {
        packVertex(v, bx, by, out);
    }
    for (size_t type = 0; type < mesh.indices.size(); ++type) {
        const std::vector<uint32_t>& list = mesh.indices[type];
        // An empty list passes and still writes its zero count; the lists carry no type number, so
        // their order alone identifies them.
        if (list.size() % (mesh.pairs[type] ? 2 : 3) != 0) {
            throw std::runtime_error(mesh.pairs[type] ? "road point list is not whole pairs"
                                                      : "road index list is not whole triangles");
        }
        land::putU32(out, uint32_t(list.size()));
        for (uint32_t index : list) {
            if (index >= mesh.vertices.size()) {
                throw std::runtime_error("road index names no vertex");
            }
            land::putU32(out, index);
        }
    }
    // The size is known only now, so it replaces the placeholder, low byte first. Three vertices
    // and one triangle give 8 + 48 + 128 + 12 = 196 bytes.
    const auto size = uint32_t(out.size());
    for (int k = 0; k < 4; ++k) {
        out[size_t(k)] = uint8_t(size >> (8 * k));
    }
    return out;
}

Bytes elementChunk(const std::vector<LinearObject>& objects) {
    constexpr uint32_t kLinearObject = 1;
    Bytes out;
    land::putU32(out, 0);
    land::putU32(out, uint32_t(objects.size()));
    for (const LinearObject& object : objects) {
        if (object.nodes.size() < 2) {
            throw std::runtime_error("a linear object needs two nodes");
        }
        land::putU32(out, 0);
        land::putU32(out, 0);
        land::putU32(out, kLinearObject);
        land::putU32(out, 0);
        land::putU32(out, 0);
        land::putU32(out, uint32_t(object.type));
        land::putU32(out, 0);
        land::putU32(out, uint32_t(object.nodes.size()));
        const SplineNode& first = object.nodes.front();
        // Position comes first here, although SplineNode declares the incoming arm first.
        for (double v : {first.x, first.y, first.cp1x, first.cp1y, first.cp2x, first.cp2y}) {
            land::putF64(out, v);
        }
        for (size_t k = 1; k < object.nodes.size(); ++k) {
            const SplineNode& n = object.nodes[k];
            // Subtracting as doubles before narrowing keeps small offsets precise in a float. Each
            // arm is relative to the same arm of the first node, not to its position.
            for (double v : {n.x - first.x, n.y - first.y, n.cp1x - first.cp1x, n.cp1y - first.cp1y,
                             n.cp2x - first.cp2x, n.cp2y - first.cp2y}) {
                land::putF32(out, float(v));
            }
        }
    }
    return out;
}

Bytes crossroadChunk(const std::vector<std::array<double, 2>>& points) {
    Bytes out;
    land::putU32(out, uint32_t(points.size()));
    for (const auto& p : points) {
        land::putF64(out, p[0]);
        land::putF64(out, p[1]);
        land::putU32(out, 0);
    }
    return out;
}

}  // namespace assetgen::roads
