// Segment hits, decal normals and decal clipping on one LOD.
#include "3d/mesh/MeshMath.h"
#include "3d/mesh/MeshScratch.h"
#include "3d/mesh/SkinLOD.h"
#include "render/Materials.h"

#include <cmath>

namespace corelib {

namespace mm = meshmath;

namespace {

// Largest dot product of face normal and direction that still counts as facing the segment.
// Parallel and back faces give a larger value, so the division by that product below never sees
// zero.
constexpr float kFacingLimit = -1e-7f;
constexpr int kClipCorners = 16;  // a triangle clipped by six planes keeps at most 9; room for rounding

/// Which coordinate plane a triangle is tested in: the axis dropped and the two kept, in cyclic order so
/// that the triangle's 2D winding has the sign of the dropped normal component.
struct Projection {
    int drop, u, v;
};

// Picks the axis along which the normal is longest, since dropping that one flattens the triangle
// least and keeps its 2D area away from zero. The tests are strict, so ties fall through to a
// later axis: (1, 1, 0) drops Y and (1, 0, 1) drops Z.
Projection projectionFor(const float n[3]) {
    const float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    if (ax > ay && ax > az) {
        return {0, 1, 2};
    }
    if (ay > az) {
        return {1, 2, 0};
    }
    return {2, 0, 1};
}

// Tests h against the three edges in the 2D projection. The sign undoes the reversed winding of a
// triangle whose normal points down the dropped axis. For (0,0), (1,0), (0,1) with normal +Z, the
// point (0.25, 0.25) gives 0.25, 0.5 and 0.25 and is inside, while (1, 1) gives -1 on the second
// edge and is outside. A point exactly on an edge gives 0 and counts as inside.
bool insideTriangle(const float* corners[3], const float n[3], const float h[3]) {
    const Projection p = projectionFor(n);
    const float sign = n[p.drop] < 0.0f ? -1.0f : 1.0f;
    for (int k = 0; k < 3; ++k) {
        const float* a = corners[k];
        const float* b = corners[(k + 1) % 3];
        const float edge = (b[p.u] - a[p.u]) * (h[p.v] - a[p.v]) - (b[p.v] - a[p.v]) * (h[p.u] - a[p.u]);
        if (edge * sign < 0.0f) {
            return false;
        }
    }
    return true;
}

/// A corner of a clipped polygon: position and normal.
struct ClipCorner {
    float p[3];
    float n[3];
};

/// Keeps the part of the polygon where plane . (p, 1) >= 0; answers the new corner count.
int clipByPlane(const ClipCorner* in, int count, const float plane[4], ClipCorner* out) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const ClipCorner& a = in[i];
        const ClipCorner& b = in[(i + 1) % count];
        const float da = mm::dot(plane, a.p) + plane[3];
        const float db = mm::dot(plane, b.p) + plane[3];
        if (da >= 0.0f && kept < kClipCorners) {
            out[kept++] = a;
        }
        // The edge crosses the plane, so the two distances differ in sign and the divisor cannot
        // be zero. With da = 1 and db = -3, t is 0.25, a quarter of the way from a to b. A corner
        // lying exactly on the plane can come out twice, which adds only a triangle of no area to
        // a fan.
        if ((da >= 0.0f) != (db >= 0.0f) && kept < kClipCorners) {
            const float t = da / (da - db);
            ClipCorner& c = out[kept++];
            for (int k = 0; k < 3; ++k) {
                c.p[k] = a.p[k] + (b.p[k] - a.p[k]) * t;
                // The normal is interpolated linearly and can end up shorter than its ends, so a
                // user that needs unit length must normalise it, as ClipDecal does.
                c.n[k] = a.n[k] + (b.n[k] - a.n[k]) * t;
            }
        }
    }
    return kept;
}

/// Clips corners[0..count) by the planes in order, stopping below three corners; answers the count left.
int clipByPlanes(ClipCorner* corners, int count, const float (*planes)[4], int planeCount) {
    ClipCorner scratch[kClipCorners];
    // Each pass writes to scratch and copies back, because clipByPlane still reads its input
    // corners while it emits new ones.
    for (int i = 0; i < planeCount && count >= 3; ++i) {
        count = clipByPlane(corners, count, planes[i], scratch);
        for (int k = 0; k < count; ++k) {
            corners[k] = scratch[k];
        }
    }
    return count;
}

// Adds up the triangles of a fan around corner 0, which is correct because a triangle cut by
// planes stays convex. A unit square gives 0.5 + 0.5 = 1, and fewer than three corners give 0.
float polygonArea(const ClipCorner* corners, int count) {
    float area = 0.0f;
    for (int i = 2; i < count; ++i) {
        float e1[3], e2[3], c[3];
        mm::sub(corners[i - 1].p, corners[0].p, e1);
        mm::sub(corners[i].p, corners[0].p, e2);
        mm::cross(e1, e2, c);
        area += 0.5f * std::sqrt(mm::dot(c, c));
    }
    return area;
}

ClipCorner cornerOf(const MeshVertex& v) {
    return {{v.x, v.y, v.z}, {v.nx, v.ny, v.nz}};
}

}  // namespace

int SkinLOD::IntersectSegment(const float origin[3], const float direction[3], float tmin, float tmax,
                              const Materials* materials, SegmentFilter filter, void* context) const {
    SegmentHit& hit = LastSegmentHit();
    // The record is cleared before any test, so a miss cannot leave the previous call's hit
    // behind.
    hit = SegmentHit{};
    hit.lod = this;
    const bool withPlanes = HasPlanes();
    MeshMaterial_t* previous = nullptr;
    bool decided = false;
    bool testGroup = false;
    for (int g = 0; g < groups.N; ++g) {
        const MeshGeomBlock& block = groups[g];
        // Two lookups lead to the material: the group holds a line number of its LOD, and
        // materialMap turns that into an index into materials. A number out of range at either
        // step gives a null material, and the group is then skipped.
        const int index = block.material >= 0 && block.material < materialMap.N ? materialMap[block.material] : -1;
        MeshMaterial_t* material = materials && index >= 0 && index < materials->N() ? materials->Get(index) : nullptr;
        // The filter's answer is reused while consecutive groups share a material, so the filter
        // sees only the first group of such a run and must not decide by group number.
        if (!decided || material != previous) {
            testGroup = material && (!filter || filter(material, index, this, g, context) != 0);
            previous = material;
            decided = true;
        }
        if (!testGroup) {
            continue;
        }
        // Vertices are fetched only after the filter has agreed, which spares the blending of
        // refused groups on a skinned LOD.
        const GroupVertices gv = GetGroupVertices(g);
        for (int f = 0; f < block.faces.N; ++f) {
            const Face& face = block.faces[f];
            const float* corners[3];
            for (int k = 0; k < 3; ++k) {
                corners[k] = &gv.vertices[face.v[k]].x;
            }
            float n[3];
            // Without stored planes the normal comes from the current, possibly blended, corners.
            // It stays unnormalised, because its length cancels out in the division that yields t.
            if (withPlanes) {
                n[0] = block.planes[f].a;
                n[1] = block.planes[f].b;
                n[2] = block.planes[f].c;
            } else {
                float e1[3], e2[3];
                mm::sub(corners[1], corners[0], e1);
                mm::sub(corners[2], corners[0], e2);
                mm::cross(e1, e2, n);
            }
            const float facing = mm::dot(n, direction);
            // Written as a negated comparison so that a NaN from a degenerate face is skipped too;
            // the range test on t below does the same.
            if (!(facing <= kFacingLimit)) {
                continue;
            }
            float toA[3];
            mm::sub(corners[0], origin, toA);
            // Ray parameter of the face's plane, in units of direction's length. For a face in z =
            // 0 with normal +Z, origin z = 2 and direction z = -4, this is -2 / -4 = 0.5.
            const float t = mm::dot(toA, n) / facing;
            if (!(t >= tmin && t <= tmax)) {
                continue;
            }
            const float h[3] = {origin[0] + t * direction[0], origin[1] + t * direction[1],
                                origin[2] + t * direction[2]};
            if (!insideTriangle(corners, n, h)) {
                continue;
            }
            hit.found = 1;
            hit.t = t;
            hit.point[0] = h[0];
            hit.point[1] = h[1];
            hit.point[2] = h[2];
            hit.group = g;
            hit.face = f;
            return 1;
        }
    }
    return 0;
}

bool SkinLOD::GetDecalNormal(const float direction[3], const float point[3], float halfSize, float out[3]) const {
    if (IsSkinned() || !HasPlanes()) {
        return false;
    }
    // Inward planes of the cube, in the form clipByPlane expects. With point x = 10 and halfSize =
    // 2 the first pair keeps x - 8 >= 0 and 12 - x >= 0, that is 8 to 12.
    const float cube[6][4] = {
        {1, 0, 0, halfSize - point[0]}, {-1, 0, 0, halfSize + point[0]}, {0, 1, 0, halfSize - point[1]},
        {0, -1, 0, halfSize + point[1]}, {0, 0, 1, halfSize - point[2]}, {0, 0, -1, halfSize + point[2]},
    };
    // From here on out is overwritten, so a false result after this point leaves a zero vector in
    // it.
    out[0] = out[1] = out[2] = 0.0f;
    bool any = false;
    for (int g = 0; g < groups.N; ++g) {
        const MeshGeomBlock& block = groups[g];
        if (!block.HasPlanes()) {
            continue;
        }
        for (int f = 0; f < block.faces.N; ++f) {
            const FacePlane& plane = block.planes[f];
            const float n[3] = {plane.a, plane.b, plane.c};
            // Cheap rejection before clipping: faces turned along direction, and faces whose plane
            // does not pass close enough to point.
            if (mm::dot(n, direction) > 0.0f || !(std::fabs(mm::dot(n, point) + plane.d) < halfSize)) {
                continue;
            }
            ClipCorner corners[kClipCorners];
            for (int k = 0; k < 3; ++k) {
                corners[k] = cornerOf(block.vertexData.vertices[block.faces[f].v[k]]);
            }
            const int count = clipByPlanes(corners, 3, cube, 6);
            if (count < 3) {
                continue;
            }
            const float area = polygonArea(corners, count);
            for (int k = 0; k < 3; ++k) {
                // Only the part inside the cube counts as weight. The sum is not normalised, so
                // its length depends on the areas found.
                out[k] += area * n[k];
            }
            any = true;
        }
    }
    return any;
}

int SkinLOD::ClipDecal(const Matrix4_<float>& frame, const Matrix4_<float>& texture, float size, bool mirror,
                       int recordFirstVertex) const {
    if (IsSkinned() || !HasPlanes()) {
        return 0;
    }
    const float* X = &frame.m[0];
    const float* Y = &frame.m[4];
    const float* Z = &frame.m[8];
    const float* o = &frame.m[12];
    // Inward planes along the frame's axes: a point p is kept while its offset from the origin o
    // along each axis stays within plus or minus size.
    const float planes[6][4] = {
        {Y[0], Y[1], Y[2], size - mm::dot(Y, o)},    {-Y[0], -Y[1], -Y[2], size + mm::dot(Y, o)},
        {Z[0], Z[1], Z[2], size - mm::dot(Z, o)},    {-Z[0], -Z[1], -Z[2], size + mm::dot(Z, o)},
        {X[0], X[1], X[2], size - mm::dot(X, o)},    {-X[0], -X[1], -X[2], size + mm::dot(X, o)},
    };
    DecalLists& lists = DecalScratch();
    bool added = false;
    for (int g = 0; g < groups.N; ++g) {
        const MeshGeomBlock& block = groups[g];
        if (block.VertexCount() < 3 || !block.HasPlanes()) {
            continue;
        }
        for (int f = 0; f < block.faces.N; ++f) {
            const FacePlane& plane = block.planes[f];
            const float n[3] = {plane.a, plane.b, plane.c};
            if (!(std::fabs(mm::dot(n, o) + plane.d) < size)) {
                continue;
            }
            ClipCorner corners[kClipCorners];
            for (int k = 0; k < 3; ++k) {
                corners[k] = cornerOf(block.vertexData.vertices[block.faces[f].v[k]]);
            }
            const int k = clipByPlanes(corners, 3, planes, 6);
            if (k < 3) {
                continue;
            }
            // Both limits are checked before anything is pushed, so a face is added whole or not
            // at all. Faces added earlier in the call stay in the lists when an overflow code is
            // returned.
            if (static_cast<int>(lists.vertices.size()) + k > DecalLists::kMaxVertices) {
                return DecalLists::kTooManyVertices;
            }
            // A polygon of k corners becomes k - 2 triangles, so five corners need three.
            if (static_cast<int>(lists.triangles.size()) - 2 + k > DecalLists::kMaxTriangles) {
                return DecalLists::kTooManyTriangles;
            }
            // Taken before the pushes, as the index of the polygon's first corner within the
            // record. With 40 vertices in the list and a record starting at 30, base is 10.
            const int base = static_cast<int>(lists.vertices.size()) - recordFirstVertex;
            for (int i = 0; i < k; ++i) {
                DecalVertex dv{};
                for (int c = 0; c < 3; ++c) {
                    dv.position[c] = corners[i].p[c];
                    dv.normal[c] = corners[i].n[c];
                    dv.axisZ[c] = Z[c];
                    dv.axisY[c] = Y[c];
                }
                // Interpolating between opposed normals can cancel them to zero length; +Z then
                // stands in.
                if (!mm::normalise(dv.normal)) {
                    dv.normal[0] = dv.normal[1] = 0.0f;
                    dv.normal[2] = 1.0f;
                }
                const float* p = corners[i].p;
                // The texture matrix's second and third output coordinates, scaled by size, run
                // from -1 to 1 across the decal. They are flipped into texture space: -1 becomes
                // 1, 0 becomes 0.5 and 1 becomes 0. Mirroring reverses u alone.
                const float a = (p[0] * texture.m[1] + p[1] * texture.m[5] + p[2] * texture.m[9] + texture.m[13]) / size;
                const float b = (p[0] * texture.m[2] + p[1] * texture.m[6] + p[2] * texture.m[10] + texture.m[14]) / size;
                const float u = 0.5f - 0.5f * a;
                dv.u = mirror ? 1.0f - u : u;
                dv.v = 0.5f - 0.5f * b;
                lists.vertices.push_back(dv);
            }
            // Fan around the first corner: k = 4 gives (0, 1, 2) and (0, 2, 3), offset by base.
            for (int i = 2; i < k; ++i) {
                lists.triangles.push_back({{static_cast<uint16_t>(base), static_cast<uint16_t>(base + i - 1),
                                            static_cast<uint16_t>(base + i)}});
            }
            added = true;
        }
    }
    return added ? 1 : 0;
}

}  // namespace corelib
