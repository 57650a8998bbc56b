#pragma once
/// A height-map mesh: the look-up structures that answer, for one static mesh, which face lies under a point
/// (x, y), how high the surface is there, and where a segment first meets the surface. Object space, z up.
///
/// Built from one face group: its vertices, its faces and its face planes (one per face, unit normals).
/// Faces and planes are not copied: the owner keeps them alive and unchanged for the life of the structure. Every face
/// must look up (c > 0.0001). Two structures share the faces: a grid of x-y cells, each listing the faces
/// that overlap it (or naming the one face that covers it whole), for the vertical queries; and a kd-tree of
/// clipped face boxes (depth at most 11, leaves of up to 4 faces) for segments.
///
/// The build ends with a fatal error on bad input ("HMM: 0", "HMM: vertical", "HMM: bb 0") or an internal
/// error on an inconsistency. The queries never fail and allocate nothing; they may run from any one thread
/// at a time once the structure is built.

#include "3d/mesh/MeshGeomTypes.h"
#include "core/Array.h"
#include "core/Vector3.h"

#include <cstdint>

namespace corelib {

class HeightMapMesh {
public:
    /// A node of the tree. In a leaf axis is -1 and right indexes the leaf's list in `leafLists`.
    struct Node {
        int axis;
        float plane[4];
        float boxMin[3];
        float boxMax[3];
        int left;
        int right;
    };

    HeightMapMesh(int pointCount, const MeshVertex* vertices, int faceCount, const Face* faceList,
                  const FacePlane* facePlanes);
    HeightMapMesh(const HeightMapMesh&) = delete;
    HeightMapMesh& operator=(const HeightMapMesh&) = delete;

    /// The face under (x, y), or -1.
    int findFace2D(float x, float y) const;
    /// 1 and the face plane's height at (x, y); 0 and `boxMin` z when no face lies under the point.
    int getHeight(float x, float y, float& h) const;
    /// The parameter t in [0, 1] of the nearest hit along from + t (to - from) on an upward-facing side,
    /// or -1.
    float getRayHit(const Vector3<float>& from, const Vector3<float>& to) const;

    Array<Vector3<float>> points;
    int faceCount = 0;
    const Face* faces = nullptr;
    const FacePlane* planes = nullptr;
    Vector3<float> boxMin{0.0f, 0.0f, 0.0f};
    Vector3<float> boxMax{0.0f, 0.0f, 0.0f};
    int cellsX = 0;
    int cellsY = 0;
    float cellW = 0.0f;
    float cellH = 0.0f;
    float invCellW = 0.0f;
    float invCellH = 0.0f;
    Array<int> grid;
    Array<int> lists;
    Array<Node> nodes;
    Array<int> leafLists;

private:
    /// The nodes as the segment walk reads them, two to a cache line: the box, and for an inner node its
    /// children and axis (right child << 2 | axis), for a leaf -1 and the start of its list.
    struct WalkNode {
        float boxMin[3];
        float boxMax[3];
        int left;
        int info;
    };
    Array<WalkNode> walkNodes;

    class TreeBuilder;
    struct CellFace;

    void CheckInput(int pointCount, const MeshVertex* vertices, int count, const Face* faceList,
                    const FacePlane* facePlanes);
    void TakePoints(int pointCount, const MeshVertex* vertices);
    void SizeGrid();
    void BuildGrid();
    void AddFaceCells(int f, ArrayDynamic<CellFace>& pairs) const;
    /// Whether face f covers the whole of the widened cell.
    bool CoversCell(int f, int cell) const;
    int64_t PlaceCellEntries(const ArrayDynamic<CellFace>& pairs, Array<uint8_t>& covered);
    void WriteCellEntries(const ArrayDynamic<CellFace>& pairs, const Array<uint8_t>& covered);
    static unsigned RunEnd(const ArrayDynamic<CellFace>& pairs, unsigned at, int cell);
    void BuildTree();
    bool InsideFace2D(int f, float x, float y) const;
    /// Tests the faces of a leaf; a hit nearer than best becomes best and result.
    inline void TestLeaf(int listStart, const Vector3<float>& from, const Vector3<float>& direction, float& best,
                         float& result) const;
    void Corner(int f, int k, Vector3<float>& out) const { out = points[faces[f].v[k]]; }
};

}  // namespace corelib
