#pragma once
/// One convex part of a collision mesh: a closed convex polyhedron given by its vertices (per animation
/// frame), its triangles with outward unit planes (per frame) and a vertex neighbour graph for the support
/// search. Coordinates are those of the block's owner (bone, chunk or whole mesh).
///
/// Loaded from the part's sections of a mesh geometry file; every fault in them is fatal (CoreERROR) and
/// leaves the part unusable, which aborts the file's load. Read-only once loaded; no lock.

#include "3d/collision/Bounds.h"
#include "core/Array.h"

#include <cstdint>

namespace corelib {

class SectFile;

struct CollVertex {
    float x, y, z;
};

/// A face plane: outward unit normal and d; a point p is outside when n . p + d > 0.
struct CollFace {
    float nx, ny, nz, d;
};

struct CollFaceVerts {
    uint16_t a, b, c;
};

/// The neighbours of one vertex: entries first .. first + count - 1 of the neighbour list.
struct NeighboursReference {
    int first;
    int count;
};

/// Bit 0 of a part's type puts it in the EXTERNAL list, bit 1 in the INTERNAL list.
enum CollPartType : int { kCollExternal = 1, kCollInternal = 2, kCollBoth = 3 };

struct CollPart {
    static constexpr int kNameSize = 16;
    static constexpr int kMaxVertices = 160;
    static constexpr int kMinVertices = 4;
    static constexpr int kMaxNeighbours = 3000;
    static constexpr int kMinNeighbours = 12;
    static constexpr int kMaxFaces = 700;
    static constexpr int kMinFaces = 4;

    char name[kNameSize] = {};
    Array<Bounds> frameBounds;
    Array<Array<CollVertex>> vertices;
    Array<NeighboursReference> neighbourRefs;
    Array<int> neighbours;
    Array<Array<CollFace>> planes;
    Array<CollFaceVerts> faces;
    int type = kCollBoth;

    int frameCount() const { return vertices.size(); }
    int vertexCount() const { return neighbourRefs.size(); }
    int faceCount() const { return faces.size(); }

    /// Reads part p of block b (the sections "[CoCommon_b<b>p<p>]" and the vertex, neighbour and face
    /// sections of the same suffix).
    void Load(SectFile& file, int p, int b);

private:
    void ReadCommon(SectFile& file, const char* suffix, int& frames);
    void ReadFrames(SectFile& file, const char* suffix, int frames, int vertexCount);
    void ReadNeighbours(SectFile& file, int countSect, int listSect, int vertexCount, int neighbourCount);
    void ReadFaces(SectFile& file, int sect, int faceCount);
};

}  // namespace corelib
