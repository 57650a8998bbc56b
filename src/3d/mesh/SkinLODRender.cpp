// Writing a face group into a draw bucket as immediate geometry.
#include "3d/mesh/MeshMath.h"
#include "3d/mesh/SkinLOD.h"
#include "frame/RenderQueue.h"
#include "render/Camera.h"
#include "render/MatPainter.h"
#include "render/MeshMaterial.h"

#include <cstring>

namespace corelib {

namespace mm = meshmath;

namespace {

// Maps a unit normal's components to signed 16 bits; the cast drops the fraction, so 0.5 becomes
// 16383.
constexpr float kNormalScale = 32767.0f;

/// The 32-byte vertex of mesh groups in a draw bucket.
struct BucketVertex {
    float x, y, z;
    uint32_t zero;
    float u, v;
    int16_t nx, ny, nz;
    int16_t unused;
};
static_assert(sizeof(BucketVertex) == 32);

// Normalises n in place, so the caller's array changes. This keeps each component within the range
// the 16-bit cast can hold, and a zero-length normal becomes +Z.
void writeVertex(const float p[3], float n[3], const MeshUV& uv, BucketVertex* out) {
    if (!mm::normalise(n)) {
        n[0] = n[1] = 0.0f;
        n[2] = 1.0f;
    }
    out->x = p[0];
    out->y = p[1];
    out->z = p[2];
    out->zero = 0;
    out->u = uv.u;
    out->v = uv.v;
    out->nx = static_cast<int16_t>(n[0] * kNormalScale);
    out->ny = static_cast<int16_t>(n[1] * kNormalScale);
    out->nz = static_cast<int16_t>(n[2] * kNormalScale);
}

}  // namespace

// Gets the vertices first, blended if need be, then opens a batch of that many vertices in the
// pass's bucket and fills it. A missing pass, an empty group or a refused batch ends the call
// without geometry.
void SkinLOD::RenderGroupDynamic(MeshMaterial_t* material, float mipBias, int group, const Matrix4_<float>* matrix,
                                 const PersonalParams* personal) const {
    if (!material || group < 0 || group >= groups.N) {
        return;
    }
    const GroupVertices gv = GetGroupVertices(group);
    const MeshGeomBlock& block = groups[group];
    // Requested before the early return below, so the mip levels are asked for even when nothing
    // gets drawn.
    material->params.RequestMipLevels(mipBias);
    MatPainterPass* pass = material->GetCurrentPass();
    if (!pass || gv.count == 0) {
        return;
    }
    RenderQueue& queue = GetRenderQueue();
    const int bucketIndex = pass->GetDrawBucket();
    queue.currentBatchBucket = bucketIndex;
    DrawBucket& bucket = queue.bucket(bucketIndex);
    auto* out = static_cast<BucketVertex*>(bucket.BeginBatch(material->Queued(), personal, gv.count));
    if (!out) {
        return;
    }
    const Matrix4_<float>& m = matrix ? *matrix : Cam.GetMatrix();
    for (int i = 0; i < gv.count; ++i) {
        const MeshVertex& v = gv.vertices[i];
        const float position[3] = {v.x, v.y, v.z};
        const float normal[3] = {v.nx, v.ny, v.nz};
        float p[3], n[3];
        mm::transformPoint(m, position, p);
        mm::transformNormal(m, normal, n);
        writeVertex(p, n, gv.uv[i], &out[i]);
    }
    // Face corners are indices within the group, which match the order in which the vertices were
    // just written.
    for (int f = 0; f < block.faces.N; ++f) {
        const Face& face = block.faces[f];
        bucket.AddTriangle(face.v[0], face.v[1], face.v[2]);
    }
}

}  // namespace corelib
