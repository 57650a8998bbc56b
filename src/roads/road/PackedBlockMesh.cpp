/*
 * Turns a block's mesh into little-endian bytes and back, quantising positions, normals and
 * texture coordinates on the way. Encoding sizes its buffer with packedBytes and then writes
 * through a bare pointer, so the two must agree on the layout. Decoding walks the same order and
 * checks each count before it allocates or reads. Both directions need the same block numbers,
 * because positions are stored relative to the block. The unpack buffer functions only add, or
 * step over, the leading size word.
 */
#include "roads/road/PackedBlockMesh.h"

#include "sfs/ByteReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace roadpack {

namespace {

constexpr float kUnitsPerMetre = 128.0f;
constexpr float kNormalScale = 511.0f;
constexpr float kTexScale = 4095.0f;
// Sixteen repeats still fit a u16: 16 x 4095 = 65520, just under 65535.
constexpr double kTexWrap = 16.0;
constexpr uint32_t kPlanarMask = 0x3FFFFF;
constexpr uint32_t kHeightMask = 0xFFFFFF;
constexpr int kNormalShift = 22;
constexpr uint32_t kNormalMask = 0x3FF;
constexpr uint32_t kFadeShift = 24;
constexpr uint32_t kColourBase = 0xFFFF00FF;
// A mesh with no vertices and 32 empty lists: 4 + 4 x 32 = 132 bytes.
constexpr size_t kMinMesh = 4 + 4 * kTypes;

// Block 0 is centred on the world's zero point and starts at -4096; block 1 starts at 4096.
float origin(int block) { return (float(block) - 0.5f) * kBlockSide; }

/// Truncation toward zero that cannot overflow: out-of-range and non-finite values become 0 or the limit.
int64_t trunc64(double v) {
    if (!std::isfinite(v)) {
        return 0;
    }
    // The limits lie well inside int64_t; converting a double beyond that type's range would be
    // undefined behaviour.
    return int64_t(std::clamp(v, -9.0e15, 9.0e15));
}

void put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        at[i] = uint8_t(v >> (8 * i));
    }
}

void put16(uint8_t* at, uint16_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

uint32_t get32(const uint8_t* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24; }

}  // namespace

size_t BlockMeshData::packedBytes() const {
    size_t n = 4 + vertices.size() * kPackedVertexBytes + 4 * kTypes;
    for (const auto& list : indices) {
        n += 4 * list.size();
    }
    return n;
}

void PackVertex(const RoadVert& v, int blockX, int blockY, uint8_t out[kPackedVertexBytes]) {
    // In block 1, x = 4100 lies 4 m past the origin and packs to 512. The 22 bits cover offsets
    // from 0 to just under 32768 m.
    const uint32_t px = uint32_t(trunc64((double(v.x - origin(blockX))) * kUnitsPerMetre)) & kPlanarMask;
    const uint32_t py = uint32_t(trunc64((double(v.y - origin(blockY))) * kUnitsPerMetre)) & kPlanarMask;
    const uint32_t pz = uint32_t(trunc64(double(v.z * kUnitsPerMetre))) & kHeightMask;
    // A negative normal keeps the low bits of its two's complement form: -1 gives -511, stored as
    // 0x201.
    const uint32_t nx = uint32_t(trunc64(double(v.nx * kNormalScale))) & kNormalMask;
    const uint32_t ny = uint32_t(trunc64(double(v.ny * kNormalScale))) & kNormalMask;
    const uint32_t fade = (v.colour >> 8) & 0xFF;
    double u = v.u, w = v.v;
    // Per vertex, 17.25 becomes 1.25 and is stored as 5118. Exactly 16 stays as it is unless the
    // other coordinate is larger, in which case it becomes 0.
    if (u > kTexWrap || w > kTexWrap) {
        u = std::fmod(u, kTexWrap);
        w = std::fmod(w, kTexWrap);
    }
    put32(out, px | nx << kNormalShift);
    put32(out + 4, py | ny << kNormalShift);
    put32(out + 8, pz | fade << kFadeShift);
    put16(out + 12, uint16_t(trunc64(double(float(u) * kTexScale))));
    put16(out + 14, uint16_t(trunc64(double(float(w) * kTexScale))));
}

RoadVert UnpackVertex(const uint8_t in[kPackedVertexBytes], int blockX, int blockY) {
    const uint32_t w0 = get32(in), w1 = get32(in + 4), w2 = get32(in + 8);
    const uint16_t u = uint16_t(in[12] | in[13] << 8), v = uint16_t(in[14] | in[15] << 8);
    RoadVert r{};
    r.x = origin(blockX) + float(w0 & kPlanarMask) / kUnitsPerMetre;
    r.y = origin(blockY) + float(w1 & kPlanarMask) / kUnitsPerMetre;
    // Shifting up pushes the fade byte out, and the signed shift down copies bit 23 of z into the
    // top, restoring heights below zero.
    r.z = float(int32_t(w2 << 8) >> 8) / kUnitsPerMetre;
    r.u = float(u) / kTexScale;
    r.v = float(v) / kTexScale;
    // The shift returns the fade byte to bits 8 to 15, where PackVertex took it from. Bits of z
    // land in the low byte, which the base overwrites with 0xFF.
    r.colour = (w2 >> 16) | kColourBase;
    r.nx = float(int32_t(w0) >> kNormalShift) / kNormalScale;
    r.ny = float(int32_t(w1) >> kNormalShift) / kNormalScale;
    const double planar = double(r.nx) * r.nx + double(r.ny) * r.ny;
    // Rounded components can square to slightly more than 1, hence the floor at 0. The root has no
    // sign, so a normal that pointed down comes back pointing up.
    r.nz = float(std::sqrt(std::max(0.0, 1.0 - planar)));
    return r;
}

bool DecodeBlockMesh(const uint8_t* data, size_t size, int blockX, int blockY, BlockMeshData& out) {
    out = BlockMeshData{};
    sfslib::ByteReader r(data, data ? size : 0);
    const uint32_t vertexCount = r.u32();
    // The reader's state is tested first, so size is at least 4 when 4 is subtracted. Dividing the
    // bytes left, rather than multiplying the count, cannot overflow.
    if (!r.ok() || vertexCount > (size - 4) / kPackedVertexBytes) {
        return false;
    }
    out.vertices.resize(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        out.vertices[i] = UnpackVertex(data + 4 + size_t(i) * kPackedVertexBytes, blockX, blockY);
    }
    // The vertices were read straight from data, so the reader still stands behind the first word
    // and must be moved to the index lists.
    r.seek(4 + size_t(vertexCount) * kPackedVertexBytes);
    for (auto& list : out.indices) {
        const uint32_t n = r.u32();
        if (!r.ok() || n > (size - r.position()) / 4) {
            out = BlockMeshData{};
            return false;
        }
        list.resize(n);
        for (uint32_t& index : list) {
            index = r.u32();
            if (index >= vertexCount) {
                out = BlockMeshData{};
                return false;
            }
        }
    }
    return r.ok();
}

std::vector<uint8_t> EncodeBlockMesh(const BlockMeshData& data, int blockX, int blockY) {
    // Three vertices and one triangle need 4 + 48 + 128 + 12 = 192 bytes.
    std::vector<uint8_t> out(data.packedBytes());
    uint8_t* at = out.data();
    put32(at, uint32_t(data.vertices.size()));
    at += 4;
    for (const RoadVert& v : data.vertices) {
        PackVertex(v, blockX, blockY, at);
        at += kPackedVertexBytes;
    }
    for (const auto& list : data.indices) {
        put32(at, uint32_t(list.size()));
        at += 4;
        for (uint32_t index : list) {
            put32(at, index);
            at += 4;
        }
    }
    return out;
}

std::vector<uint8_t> EncodeUnpackBuffer(const BlockMeshData& data, int blockX, int blockY) {
    std::vector<uint8_t> mesh = EncodeBlockMesh(data, blockX, blockY);
    std::vector<uint8_t> out(mesh.size() + 4);
    put32(out.data(), uint32_t(out.size()));
    std::memcpy(out.data() + 4, mesh.data(), mesh.size());
    return out;
}

bool MeshOfUnpackBuffer(const uint32_t* buffer, size_t available, const uint8_t** mesh, size_t* size) {
    if (!buffer || available < 4) {
        return false;
    }
    uint32_t whole;
    std::memcpy(&whole, buffer, 4);
    const size_t total = std::min<size_t>(whole, available);
    // An empty mesh behind its size word takes 136 bytes; anything shorter fails and leaves both
    // outputs untouched. On success the mesh pointer refers into buffer and is valid only as long
    // as buffer is.
    if (total < 4 + kMinMesh) {
        return false;
    }
    *mesh = reinterpret_cast<const uint8_t*>(buffer) + 4;
    *size = total - 4;
    return true;
}

}  // namespace roadpack
