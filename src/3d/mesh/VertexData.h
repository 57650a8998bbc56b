#pragma once
/// The vertices of one face group: positions with unit normals, texture coordinates and, when the file has
/// them, tangent frames, with the box and radius of the positions.
///
/// `Load` reads rows first .. first + count - 1 of the vertex sections of one file LOD ("[%sVertices_Frame0]",
/// "[%sSpace_Frame0]", "[%sMaterialMapping]"). A zero normal is logged and becomes (0, 0, 1). Every read
/// error is fatal with the section's name. Render thread only.

#include "3d/mesh/MeshGeomTypes.h"
#include "core/Array.h"

namespace corelib {

class SectFile;

class VertexData {
public:
    /// Rows first .. first + count - 1 of the LOD whose sections carry prefix.
    void Load(SectFile& file, int first, int count, const char* prefix);
    int Count() const { return static_cast<int>(vertices.size()); }
    bool HasSpace() const { return space.size() == vertices.size() && !space.empty(); }

    int hasSkeleton = 0;
    float boxMin[3] = {};
    float boxMax[3] = {};
    float radius = 0.0f;
    ArrayDynamic<MeshVertex> vertices;
    ArrayDynamic<MeshUV> uv;
    ArrayDynamic<MeshSpace> space;

private:
    void ReadPositions(SectFile& file, int sect, int first, int count, const char* name);
    void NormaliseNormals(const char* name);
    void TakeBounds();
    void ReadSpace(SectFile& file, int first, int count, const char* prefix);
    void ReadMapping(SectFile& file, int first, int count, const char* prefix);
};

}  // namespace corelib
