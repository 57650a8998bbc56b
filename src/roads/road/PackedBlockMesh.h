#pragma once
/// The packed block mesh: the road or river-bank geometry of one landscape block as it travels between
/// the map's block files, the host's editor and the road geometry file. Little-endian:
///   u32 V; V packed vertices of 16 bytes; then for each road type 0 .. 31: u32 N, N u32 indices.
/// A packed vertex holds x and y relative to the block origin ((bx - 0.5) x 8192, (by - 0.5) x 8192) in
/// 1/128 m (22 bits each) with nx and ny x 511 in the top 10 bits, z in 1/128 m (signed 24 bits) with the
/// fade byte above, and u and v x 4095 as u16. nz is rebuilt from nx and ny.
///
/// The unpack buffer is the same mesh behind one u32 that gives the buffer's whole size in bytes (that
/// word included). Decoding checks every count and index against the bytes at hand and refuses a mesh
/// that does not fit; it never reads past them.

#include "roads/road/RoadVert.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace roadpack {

inline constexpr int kTypes = 32;
inline constexpr float kBlockSide = 8192.0f;
inline constexpr size_t kPackedVertexBytes = 16;

/// The decoded form: vertices and each type's indices (triangle lists, or segment pairs of profile types).
struct BlockMeshData {
    std::vector<RoadVert> vertices;
    std::vector<uint32_t> indices[kTypes];
    /// The bytes of the packed form: 4 + 16 V + 4 x 32 + 4 x all indices.
    size_t packedBytes() const;
};

void PackVertex(const RoadVert& vertex, int blockX, int blockY, uint8_t out[kPackedVertexBytes]);
RoadVert UnpackVertex(const uint8_t in[kPackedVertexBytes], int blockX, int blockY);

/// Decodes size bytes of a packed mesh (no leading size word); false, out emptied, when a count runs past
/// the bytes or an index names no vertex.
bool DecodeBlockMesh(const uint8_t* data, size_t size, int blockX, int blockY, BlockMeshData& out);
/// The packed mesh (no leading size word) of the data for block (blockX, blockY).
std::vector<uint8_t> EncodeBlockMesh(const BlockMeshData& data, int blockX, int blockY);
/// The unpack buffer: the whole size, then the packed mesh.
std::vector<uint8_t> EncodeUnpackBuffer(const BlockMeshData& data, int blockX, int blockY);
/// The packed mesh inside an unpack buffer: its start and size, from the leading word bounded by
/// available (the bytes the caller knows to be there; SIZE_MAX when only the word is known). False when
/// the word is smaller than a mesh can be.
bool MeshOfUnpackBuffer(const uint32_t* buffer, size_t available, const uint8_t** mesh, size_t* size);

}  // namespace roadpack
