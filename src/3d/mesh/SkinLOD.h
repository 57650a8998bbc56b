#pragma once
/// One level of detail of a mesh geometry: its face groups, the bone weights of its blended vertices, the
/// map from its material lines to the file's material names, its far distances, box and radius; and the
/// queries the mesh objects run on it.
///
/// A LOD is skinned when its first group has bones: its vertices are then blended on the CPU (into the
/// shared scratch, with the skinning palette) whenever a query or a dynamic draw needs them. A one-bone
/// group follows its bone with weight 1 and needs no blending entries. Matrices are row-vector matrices
/// (p' = p x M, translation in the fourth row). Render thread only: results read from the scratch or the
/// segment-hit record hold until the next call.

#include "3d/mesh/MeshGeomBlock.h"
#include "3d/mesh/MeshGeomTypes.h"
#include "core/Array.h"
#include "core/Matrix4.h"

namespace corelib {

class Materials;
class MeshMaterial_t;
class PersonalParams;
class SectFile;

class SkinLOD {
public:
    /// Decides whether the groups of a material take part in a segment test: non-zero to test.
    using SegmentFilter = int (*)(MeshMaterial_t* material, int materialIndex, const SkinLOD* lod, int group,
                                  void* context);

    struct GroupVertices {
        int count = 0;
        const MeshVertex* vertices = nullptr;
        const MeshUV* uv = nullptr;
    };

    /// Reads "[<prefix>VertexBlending_4Bones]"; an absent section empties the table.
    void LoadVertexBlending(SectFile& file, const char* prefix);

    bool IsSkinned() const { return groups.N > 0 && groups[0].boneCount > 0; }
    bool HasPlanes() const { return groups.N > 0 && groups[0].HasPlanes(); }
    int GroupCount() const { return groups.N; }

    /// The group's vertices, blended into the scratch when the LOD is skinned.
    GroupVertices GetGroupVertices(int group) const;
    /// One vertex with its texture coordinates, blended when the group has bones.
    void GetVertex(int group, int index, MeshVertexUV* out) const;
    /// count vertices of the group into out, blended with the palette.
    void BlendVertices(const MeshGeomBlock& block, int count, const MeshVertex* in, MeshVertex* out) const;
    /// One vertex of the group (index within it), blended in place.
    void BlendVertex(const MeshGeomBlock& block, int index, MeshVertex* vertex) const;

    /// The face whose centroid is nearest to the location's translation carried through rotation (its
    /// translation included): its face code, or -1; outDistSq gets the squared distance when given.
    int FindNearestFace(float* outDistSq, const Matrix4_<float>& location, const Matrix4_<float>& rotation) const;
    /// The frame of a face: X to its first corner, Z = normalise(X x (c - g)), Y = Z x X, origin at the
    /// centroid. A face code outside the LOD is fatal.
    void ComputeFaceMatrix(Matrix4_<float>* out, int faceCode) const;
    /// The mean texture coordinates of a face; a face code outside the LOD is fatal.
    void ComputeFaceUV(float out[2], int faceCode) const;
    /// The first face in storage order, facing the segment, hit at a t in [tmin, tmax]; the hit goes to
    /// the segment-hit record. Groups whose material the filter refuses are skipped.
    int IntersectSegment(const float origin[3], const float direction[3], float tmin, float tmax,
                         const Materials* materials, SegmentFilter filter, void* context) const;
    /// The area-weighted normal of the faces, facing direction, inside the cube of half-size around point;
    /// false, leaving out alone, for a skinned LOD, a LOD without planes or when no face contributed.
    bool GetDecalNormal(const float direction[3], const float point[3], float halfSize, float out[3]) const;
    /// Clips the faces to the decal box of frame and size, adding vertices and triangles (their corners
    /// counted from recordFirstVertex) to the decal lists: 1 when any was added, 0 when none or the LOD
    /// cannot carry decals, -101 / -102 when the lists would overflow.
    int ClipDecal(const Matrix4_<float>& frame, const Matrix4_<float>& texture, float size, bool mirror,
                  int recordFirstVertex) const;

    /// Writes a group into the current draw bucket (vertices transformed by matrix, or by the camera's view
    /// for a skinned LOD, which passes null).
    void RenderGroupDynamic(MeshMaterial_t* material, float mipBias, int group, const Matrix4_<float>* matrix,
                            const PersonalParams* personal) const;

    Array<MeshGeomBlock> groups;
    Array<BlendEntry> blending;
    Array<int> materialMap;
    float farDistance = 0.0f;
    float effectiveFarDistance = 0.0f;
    float boxMin[3] = {};
    float boxMax[3] = {};
    float radius = 0.0f;

private:
    bool ValidFaceCode(int faceCode) const;
    void FaceCorners(int group, int face, MeshVertexUV corners[3]) const;
};

/// The face-group index of a face code (upper 16 bits, arithmetic) and its face index (lower 16 bits).
inline int FaceCodeGroup(int faceCode) {
    return faceCode >> 16;
}
inline int FaceCodeFace(int faceCode) {
    return faceCode & 0xFFFF;
}
inline int MakeFaceCode(int group, int face) {
    return static_cast<int>((static_cast<unsigned>(group) << 16) | static_cast<unsigned>(face & 0xFFFF));
}

}  // namespace corelib
