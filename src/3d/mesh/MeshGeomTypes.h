#pragma once
/// The plain records of mesh geometry: vertices, texture coordinates, tangent frames, faces, face planes,
/// bone weights and hooks, laid out as the vertex packers and the queries read them.

#include <cstdint>

namespace corelib {

/// Position and unit normal.
struct MeshVertex {
    float x, y, z;
    float nx, ny, nz;
};
static_assert(sizeof(MeshVertex) == 24);

struct MeshUV {
    float u, v;
};

/// The tangent frame of a vertex: tangent, binormal and a third vector whose side of the normal gives the
/// handedness.
struct MeshSpace {
    float tangent[3];
    float binormal[3];
    float third[3];
};
static_assert(sizeof(MeshSpace) == 36);

/// Three vertex indices, local to the face group.
struct Face {
    uint16_t v[3];
};

/// A face plane: unit normal (a, b, c) and d = -(n . first corner); all zero for a degenerate face.
struct FacePlane {
    float a, b, c, d;
};

/// The bone weights of one blended vertex: weights w0..w3, then the bone slots (positions in the face
/// group's bone list). Unused weights are 0 and unused slots 0.
struct BlendEntry {
    float w[4];
    uint8_t s[4];
};

/// A named attachment frame of a mesh.
struct HookData {
    static constexpr int kNameSize = 16;
    char name[kNameSize];
    /// The skeleton bone the hook hangs on, or -1 for object space.
    int bone;
};

/// The position, normal and texture coordinates of one vertex (32 bytes).
struct MeshVertexUV {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(MeshVertexUV) == 32);

}  // namespace corelib
