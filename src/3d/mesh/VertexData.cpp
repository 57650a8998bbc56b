/*
 * Fills the vertex arrays of one face group from a LOD's file sections and derives unit normals, a
 * box and a radius. Load empties the arrays and checks the row range first; positions must then be
 * read before normals are scaled and bounds taken. Positions and mapping are required sections,
 * while tangent frames are optional.
 */
#include "3d/mesh/VertexData.h"

#include "core/Error.h"
#include "file/SectFile.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace corelib {

namespace {

// The block reads get only the address of the first float, so the position and normal must lie
// together as six floats from x, and the tangent frame as nine from tangent[0].
constexpr int kPositionColumns = 6;
constexpr int kSpaceColumns = 9;
constexpr int kMappingColumns = 2;

/// "[<prefix><what>]" into out.
void sectionName(char (&out)[SectKey::kMaxName + 1], const char* prefix, const char* what) {
    std::snprintf(out, sizeof out, "[%s%s]", prefix, what);
}

int findOrFail(SectFile& file, const char* name) {
    const int sect = file.FindSect(name);
    if (sect < 0) {
        CoreERROR("Can't find '%s' in file '%s'", name, file.GetFileName());
    }
    return sect;
}

}  // namespace

void VertexData::Load(SectFile& file, int first, int count, const char* prefix) {
    vertices.clear();
    uv.clear();
    space.clear();
    char name[SectKey::kMaxName + 1];
    sectionName(name, prefix, "Vertices_Frame0");
    const int sect = findOrFail(file, name);
    const int rows = file.GetNumElems(sect);
    if (rows < 1) {
        CoreERROR("Missing data in section %s", name);
    }
    // The sum is made in 64 bits so that large values cannot wrap round and pass. With 10 rows,
    // first 8 and count 2 fit, while first 8 and count 3 are refused.
    if (first < 0 || count < 0 || int64_t{first} + count > rows) {
        CoreERROR("Data corrupted in section %s", name);
    }
    ReadPositions(file, sect, first, count, name);
    NormaliseNormals(name);
    TakeBounds();
    ReadSpace(file, first, count, prefix);
    ReadMapping(file, first, count, prefix);
}

void VertexData::ReadPositions(SectFile& file, int sect, int first, int count, const char*) {
    vertices.resize(static_cast<unsigned>(count));
    // An empty group has no element 0 whose address could be taken.
    if (count > 0) {
        file.GetDataBlock(sect, first, kPositionColumns, count, &vertices[0].x, sizeof(MeshVertex));
    }
}

void VertexData::NormaliseNormals(const char* name) {
    for (unsigned i = 0; i < vertices.size(); ++i) {
        MeshVertex& v = vertices[i];
        const float length = std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz);
        // Zero and NaN lengths fail the first test and an infinite one fails the second, so all of
        // them get the replacement normal. A normal of (3, 0, 4) has length 5 and becomes (0.6, 0,
        // 0.8).
        if (length > 0.0f && std::isfinite(length)) {
            v.nx /= length;
            v.ny /= length;
            v.nz /= length;
            continue;
        }
        WARNING("VertexData: Data in in section %s are corrupted (v:%i)", name, static_cast<int>(i));
        v.nx = 0.0f;
        v.ny = 0.0f;
        v.nz = 1.0f;
    }
}

void VertexData::TakeBounds() {
    for (int k = 0; k < 3; ++k) {
        // The box starts inside out so that the first vertex sets both ends. With no vertices it
        // stays that way, and the radius is 0.
        boxMin[k] = FLT_MAX;
        boxMax[k] = -FLT_MAX;
    }
    float largest = 0.0f;
    for (const MeshVertex& v : vertices) {
        const float p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) {
            boxMin[k] = p[k] < boxMin[k] ? p[k] : boxMin[k];
            boxMax[k] = p[k] > boxMax[k] ? p[k] : boxMax[k];
        }
        // Squares are compared so that one root at the end is enough. The radius is measured from
        // the origin, not from the box centre: a lone vertex at (3, 4, 0) gives 5.
        const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
        largest = squared > largest ? squared : largest;
    }
    radius = std::sqrt(largest);
}

void VertexData::ReadSpace(SectFile& file, int first, int count, const char* prefix) {
    char name[SectKey::kMaxName + 1];
    sectionName(name, prefix, "Space_Frame0");
    const int sect = file.FindSect(name);
    // Without the section, space stays empty and HasSpace answers false.
    if (sect < 0) {
        return;
    }
    space.resize(static_cast<unsigned>(count));
    if (count > 0) {
        file.GetDataBlock(sect, first, kSpaceColumns, count, &space[0].tangent[0], sizeof(MeshSpace));
    }
}

void VertexData::ReadMapping(SectFile& file, int first, int count, const char* prefix) {
    char name[SectKey::kMaxName + 1];
    sectionName(name, prefix, "MaterialMapping");
    const int sect = findOrFail(file, name);
    int columns = file.GetNumOfColumns(sect);
    // A column count of 0 is read as two columns; a count of 1 is fatal.
    if (columns == 0) {
        columns = kMappingColumns;
    } else if (columns == 1) {
        CoreERROR("VertexData: 2nd tex coords are missing in section %s of file %s", name, file.GetFileName());
    }
    // The second pair of a line with the S marker is not read: nothing keeps it.
    uv.resize(static_cast<unsigned>(count));
    if (count > 0) {
        file.GetDataSubBlock(sect, first, count, columns, 0, 0, &uv[0].u);
    }
}

}  // namespace corelib
