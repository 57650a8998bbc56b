#pragma once
/// One face group of a mesh LOD: the triangles drawn with one material, their own vertices and, in a
/// skinned mesh, the list of at most 16 bones their weights name.
///
/// Faces index the group's own vertices (0 is its first). Without a skeleton every face has a plane; with
/// one there are none. The group owns its device index buffer (made only for groups whose material asks
/// for a second texture-coordinate pair, while a render context exists). Render thread only.

#include "3d/mesh/MeshGeomTypes.h"
#include "3d/mesh/VertexData.h"
#include "core/Array.h"

namespace corelib {

class I_IndexBuffer;

class MeshGeomBlock {
public:
    static constexpr int kMaxBones = 16;

    MeshGeomBlock() = default;
    ~MeshGeomBlock();
    MeshGeomBlock(const MeshGeomBlock&) = delete;
    MeshGeomBlock& operator=(const MeshGeomBlock&) = delete;

    /// Makes `indexBuffer` from the faces when it does not exist yet.
    void CreateIndexBuffer();
    /// A plane for every face: the unit normal of (b - a) x (c - a), d = -(n . a); zero when degenerate.
    void ComputePlanes();

    int VertexCount() const { return vertexData.Count(); }
    int FaceCount() const { return faces.N; }
    bool HasPlanes() const { return planes.N > 0 && planes.N == faces.N; }

    int material = 0;
    int sMarker = 0;
    VertexData vertexData;
    Array<Face> faces;
    Array<FacePlane> planes;
    int boneCount = 0;
    /// Skeleton bone index of each bone slot.
    int bones[kMaxBones] = {};
    /// The group's first vertex in the LOD's blending table (unused by one-bone groups).
    int firstBlend = 0;
    I_IndexBuffer* indexBuffer = nullptr;
};

}  // namespace corelib
