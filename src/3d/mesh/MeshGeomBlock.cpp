/*
 * Uploads a face group's triangles to a device index buffer and derives a plane from each
 * triangle. Both read `faces`, which must be filled beforehand, as must the vertices for the
 * planes.
 */
#include "3d/mesh/MeshGeomBlock.h"

#include "HAL/d3d11/VertexArrayManager.h"
#include "core/Error.h"

#include <cmath>

namespace corelib {

namespace {

constexpr uint32_t kIndexBufferKind = 0x200000;
constexpr int kFaceBytes = 3 * sizeof(uint16_t);

}  // namespace

MeshGeomBlock::~MeshGeomBlock() {
    if (!indexBuffer) {
        return;
    }
    if (VAMan) {
        VAMan->DeleteIndexBuffer(indexBuffer);
    } else {
        WARNING("~MeshGeomBlock : VAMan == NULL");
    }
    indexBuffer = nullptr;
}

void MeshGeomBlock::CreateIndexBuffer() {
    // An existing buffer is kept, so faces changed afterwards do not reach the device.
    if (indexBuffer || !VAMan || faces.N == 0) {
        return;
    }
    indexBuffer = VAMan->CreateIndexBuffer("meshIB", kIndexBufferKind, INDEX_16);
    if (indexBuffer) {
        indexBuffer->Create(faces.data, static_cast<uint32_t>(faces.N) * kFaceBytes, 0);
    }
}

void MeshGeomBlock::ComputePlanes() {
    planes.Alloc(faces.N);
    for (int f = 0; f < faces.N; ++f) {
        const MeshVertex& a = vertexData.vertices[faces[f].v[0]];
        const MeshVertex& b = vertexData.vertices[faces[f].v[1]];
        const MeshVertex& c = vertexData.vertices[faces[f].v[2]];
        const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        float nx = uy * vz - uz * vy;
        float ny = uz * vx - ux * vz;
        float nz = ux * vy - uy * vx;
        const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
        FacePlane& plane = planes[f];
        // Written as a negation so that a NaN length is treated as degenerate too.
        if (!(length > 0.0f)) {
            plane = {0.0f, 0.0f, 0.0f, 0.0f};
            continue;
        }
        nx /= length;
        ny /= length;
        nz /= length;
        // Corners (0,0,2), (1,0,2) and (0,1,2) give the normal (0,0,1) and d = -2.
        plane = {nx, ny, nz, -(nx * a.x + ny * a.y + nz * a.z)};
    }
}

}  // namespace corelib
