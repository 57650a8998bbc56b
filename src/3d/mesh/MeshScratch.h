#pragma once
/// The module-wide scratch of mesh geometry: the skinning palette, the blended vertices, the record of the
/// last segment hit and the decal lists that clipping fills.
///
/// All of it belongs to the render thread and is not reentrant: a result read from the scratch or the hit
/// record holds until the next blending or query. The blended scratch only grows.

#include "3d/mesh/MeshGeomTypes.h"
#include "core/Array.h"
#include "core/Matrix4.h"

#include <cstdint>

namespace corelib {

class SkinLOD;

/// The first face a segment met.
struct SegmentHit {
    int found = 0;
    const SkinLOD* lod = nullptr;
    float t = 0.0f;
    float point[3] = {};
    int group = -1;
    int face = -1;
};

/// One decal vertex (64 bytes): position, unit normal, texture coordinates, two unused floats, then the
/// decal frame's Z and Y axes.
struct DecalVertex {
    float position[3];
    float normal[3];
    float u, v;
    float unused[2];
    float axisZ[3];
    float axisY[3];
};
static_assert(sizeof(DecalVertex) == 64);

/// Three corners of a decal triangle, counted from the first vertex of its record.
struct DecalTriangle {
    uint16_t i[3];
};

/// The part of the decal lists that one LOD of one chunk received.
struct DecalLodRecord {
    uint16_t lod;
    uint16_t chunk;
    uint16_t materialCode;
    uint16_t firstVertex;
    uint16_t vertexCount;
    uint16_t firstTriangle;
    uint16_t triangleCount;
};
static_assert(sizeof(DecalLodRecord) == 14);

struct DecalLists {
    static constexpr int kMaxVertices = 20000;
    static constexpr int kMaxTriangles = 6000;
    static constexpr int kMaxRecordVertices = 3000;
    static constexpr int kTooManyVertices = -101;
    static constexpr int kTooManyTriangles = -102;

    ArrayDynamic<DecalVertex> vertices;
    ArrayDynamic<DecalTriangle> triangles;
    ArrayDynamic<DecalLodRecord> records;

    void Clear() {
        vertices.clear();
        triangles.clear();
        records.clear();
    }
};

/// One matrix per skeleton bone, filled by a skinned object before its LODs are drawn or queried.
ArrayDynamic<Matrix4_<float>>& SkinPalette();
/// Room for count blended vertices; grows to exactly count when smaller (content not kept).
MeshVertex* BlendedScratch(int count);
SegmentHit& LastSegmentHit();
DecalLists& DecalScratch();

}  // namespace corelib
