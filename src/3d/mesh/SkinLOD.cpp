/*
 * Answers geometry queries on one LOD in its current pose. Skinned vertices are transformed on the
 * CPU with matrices from the shared palette, which must therefore be filled beforehand: singly for
 * face look-ups, or a whole group at a time into the shared scratch. The nearest-face search
 * yields a code that packs group and face into one integer. The frame and texture queries take
 * such a code back and check it before they touch any vertex.
 */
#include "3d/mesh/SkinLOD.h"

#include "3d/mesh/MeshMath.h"
#include "3d/mesh/MeshScratch.h"
#include "core/Error.h"
#include "file/SectFile.h"
#include "file/SectValueReader.h"

#include <cfloat>
#include <cstdio>

namespace corelib {

namespace mm = meshmath;

namespace {

constexpr int kMaxWeights = 4;
constexpr int kMaxSlot = 15;
constexpr float kThird = 0.33333334f;
constexpr int kLineSize = 256;

/// The palette matrix of a skeleton bone; the identity when the palette does not reach it.
const Matrix4_<float>& paletteMatrix(int bone) {
    // Static because the function returns a reference. A reference into the palette, by contrast,
    // holds only until the palette is resized.
    static const Matrix4_<float> identity = [] {
        Matrix4_<float> m;
        m.setIdentity();
        return m;
    }();
    const ArrayDynamic<Matrix4_<float>>& palette = SkinPalette();
    if (bone < 0 || static_cast<unsigned>(bone) >= palette.size()) {
        return identity;
    }
    return palette[static_cast<unsigned>(bone)];
}

/// Adds weight x (p M, n R) to the sums.
void accumulate(const Matrix4_<float>& m, float weight, const MeshVertex& in, float p[3], float n[3]) {
    const float position[3] = {in.x, in.y, in.z};
    const float normal[3] = {in.nx, in.ny, in.nz};
    float tp[3], tn[3];
    mm::transformPoint(m, position, tp);
    mm::transformNormal(m, normal, tn);
    for (int k = 0; k < 3; ++k) {
        p[k] += weight * tp[k];
        n[k] += weight * tn[k];
    }
}

void storeVertex(const float p[3], const float n[3], MeshVertex* out) {
    *out = {p[0], p[1], p[2], n[0], n[1], n[2]};
}

}  // namespace

void SkinLOD::LoadVertexBlending(SectFile& file, const char* prefix) {
    char name[SectKey::kMaxName + 1];
    std::snprintf(name, sizeof name, "[%sVertexBlending_4Bones]", prefix);
    const int sect = file.FindSect(name);
    if (sect < 0) {
        // An empty table is a valid state: BlendVertex then leaves the vertices of blocks with
        // several bones as they are.
        blending.Alloc(0);
        return;
    }
    const int count = file.GetNumElems(sect);
    blending.Alloc(count);
    SectValueReader reader;
    char line[kLineSize];
    for (int e = 0; e < count; ++e) {
        file.GetElemByIdx(sect, e, line, sizeof line);
        BlendEntry& entry = blending[e];
        // Cleared so that weights the line does not give stay 0, which BlendVertex takes as the
        // end of the list.
        entry = {};
        int n = 0;
        reader.GetInt("blending", line, &n);
        if (n < 1 || n > kMaxWeights) {
            CoreERROR("Strange number of bones in blended vertex");
        }
        // The line holds a count and then pairs of slot and weight; null continues in the same
        // line. The values 2, 0, 0.75, 3, 0.25 give slots 0 and 3 with weights 0.75 and 0.25.
        for (int k = 0; k < n; ++k) {
            int slot = 0;
            float weight = 0.0f;
            reader.GetInt("blending", nullptr, &slot);
            reader.GetFloats("blending", nullptr, &weight, 1);
            if (slot < 0 || slot > kMaxSlot) {
                CoreERROR("Wrong bone's index in 4-blended vertex");
            }
            // The slot counts within the bone list of a block, not within the skeleton. The check
            // above keeps it small enough for the byte.
            entry.s[k] = static_cast<uint8_t>(slot);
            entry.w[k] = weight;
        }
    }
}

void SkinLOD::BlendVertex(const MeshGeomBlock& block, int index, MeshVertex* vertex) const {
    float p[3] = {0, 0, 0};
    float n[3] = {0, 0, 0};
    const MeshVertex in = *vertex;
    // A block with one bone needs no blending entry: its vertices follow that bone with full
    // weight.
    if (block.boneCount == 1) {
        accumulate(paletteMatrix(block.bones[0]), 1.0f, in, p, n);
        storeVertex(p, n, vertex);
        return;
    }
    // The table runs over the whole LOD, and firstBlend is where this block starts in it. A vertex
    // without an entry keeps its unblended position.
    const int entryIndex = block.firstBlend + index;
    if (entryIndex < 0 || entryIndex >= blending.N) {
        return;
    }
    const BlendEntry& e = blending[entryIndex];
    // Goes from the entry's slot to the block's bone number and on to the palette. A slot beyond
    // the block's bones falls back to its first bone.
    auto bone = [&](int k) { return paletteMatrix(block.bones[e.s[k] < block.boneCount ? e.s[k] : 0]); };
    // The list of weights ends at the first one that is not above 0. A lone weight is replaced by
    // 1, so an entry with just 0.8 still follows its bone fully. Two or more weights are used as
    // they stand and are not rescaled, so they need to add up to 1.
    if (e.w[1] <= 0.0f) {
        accumulate(bone(0), 1.0f, in, p, n);
    } else {
        accumulate(bone(0), e.w[0], in, p, n);
        accumulate(bone(1), e.w[1], in, p, n);
        if (e.w[2] > 0.0f) {
            accumulate(bone(2), e.w[2], in, p, n);
            if (e.w[3] > 0.0f) {
                accumulate(bone(3), e.w[3], in, p, n);
            }
        }
    }
    storeVertex(p, n, vertex);
}

void SkinLOD::BlendVertices(const MeshGeomBlock& block, int count, const MeshVertex* in, MeshVertex* out) const {
    for (int i = 0; i < count; ++i) {
        // Copied first because BlendVertex works in place and may return without writing; the
        // output is then the input vertex.
        out[i] = in[i];
        BlendVertex(block, i, &out[i]);
    }
}

SkinLOD::GroupVertices SkinLOD::GetGroupVertices(int group) const {
    GroupVertices result;
    if (group < 0 || group >= groups.N) {
        return result;
    }
    const MeshGeomBlock& block = groups[group];
    result.count = block.VertexCount();
    result.uv = block.vertexData.uv.data();
    result.vertices = block.vertexData.vertices.data();
    if (IsSkinned() && result.count > 0) {
        MeshVertex* scratch = BlendedScratch(result.count);
        BlendVertices(block, result.count, result.vertices, scratch);
        // From here the positions lie in the shared scratch, while the texture coordinates still
        // point into the block. The next skinned group overwrites the scratch or may reallocate
        // it.
        result.vertices = scratch;
    }
    return result;
}

void SkinLOD::GetVertex(int group, int index, MeshVertexUV* out) const {
    const MeshGeomBlock& block = groups[group];
    // A local copy, so that blending does not alter the stored vertices. Neither index is checked
    // here; the face queries below validate their code before they come this way.
    MeshVertex v = block.vertexData.vertices[static_cast<unsigned>(index)];
    if (block.boneCount > 0) {
        BlendVertex(block, index, &v);
    }
    const MeshUV& uv = block.vertexData.uv[static_cast<unsigned>(index)];
    *out = {v.x, v.y, v.z, v.nx, v.ny, v.nz, uv.u, uv.v};
}

void SkinLOD::FaceCorners(int group, int face, MeshVertexUV corners[3]) const {
    const Face& f = groups[group].faces[face];
    for (int k = 0; k < 3; ++k) {
        GetVertex(group, f.v[k], &corners[k]);
    }
}

int SkinLOD::FindNearestFace(float* outDistSq, const Matrix4_<float>& location,
                             const Matrix4_<float>& rotation) const {
    const float t[3] = {location.m[12], location.m[13], location.m[14]};
    float q[3];
    // The vertices are compared with q, so the second matrix must carry the origin of location
    // into the mesh's own frame.
    mm::transformPoint(rotation, t, q);
    int best = -1;
    float bestSq = FLT_MAX;
    for (int g = 0; g < groups.N; ++g) {
        // Fetched once per group and used up before the next group's call replaces the scratch
        // contents.
        const GroupVertices gv = GetGroupVertices(g);
        const MeshGeomBlock& block = groups[g];
        for (int f = 0; f < block.faces.N; ++f) {
            const Face& face = block.faces[f];
            float c[3] = {0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                const MeshVertex& v = gv.vertices[face.v[k]];
                c[0] += v.x;
                c[1] += v.y;
                c[2] += v.z;
            }
            float d[3];
            for (int k = 0; k < 3; ++k) {
                // Measures to the face's centre, not to its closest point. For corners (0,0,0),
                // (3,0,0), (0,3,0) and q at the origin the centre is (1,1,0), so the squared
                // distance is 2 although q touches a corner.
                d[k] = c[k] * kThird - q[k];
            }
            const float sq = mm::dot(d, d);
            // The first face is taken whatever its distance, so -1 can only mean that there are no
            // faces. On equal distances the face found first stays.
            if (best < 0 || sq < bestSq) {
                best = MakeFaceCode(g, f);
                bestSq = sq;
            }
        }
    }
    // Without a face the caller's distance is left untouched.
    if (best >= 0 && outDistSq) {
        *outDistSq = bestSq;
    }
    return best;
}

bool SkinLOD::ValidFaceCode(int faceCode) const {
    const int group = FaceCodeGroup(faceCode);
    // The group is checked first, because the face count is read from that group.
    return group >= 0 && group < groups.N && FaceCodeFace(faceCode) < groups[group].faces.N;
}

void SkinLOD::ComputeFaceMatrix(Matrix4_<float>* out, int faceCode) const {
    if (!ValidFaceCode(faceCode)) {
        CoreERROR("CFM: Face group/code (%i/%i)", FaceCodeGroup(faceCode), faceCode);
    }
    MeshVertexUV c[3];
    FaceCorners(FaceCodeGroup(faceCode), FaceCodeFace(faceCode), c);
    float g[3];
    for (int k = 0; k < 3; ++k) {
        // Reads x, y and z as consecutive floats, so these members must stay adjacent and in this
        // order.
        g[k] = ((&c[0].x)[k] + (&c[1].x)[k] + (&c[2].x)[k]) * kThird;
    }
    const float a[3] = {c[0].x, c[0].y, c[0].z};
    const float cc[3] = {c[2].x, c[2].y, c[2].z};
    float x[3], toC[3], z[3], y[3];
    // X points from the centre to corner 0, Z is perpendicular to the face, and Y completes the
    // frame. Corners (2,0,0), (-1,-1,0) and (-1,1,0) have their centre at the origin and give X =
    // (1,0,0), Z = (0,0,1) and Y = (0,1,0).
    mm::sub(a, g, x);
    mm::sub(cc, g, toC);
    bool ok = mm::normalise(x);
    mm::cross(x, toC, z);
    ok = ok && mm::normalise(z);
    mm::cross(z, x, y);
    ok = ok && mm::normalise(y);
    // If an axis could not be normalised, this identity rotation stays. The translation is written
    // in either case, so such a face still gets an unrotated frame at its centre.
    out->setIdentity();
    if (ok) {
        for (int k = 0; k < 3; ++k) {
            out->m[k] = x[k];
            out->m[4 + k] = y[k];
            out->m[8 + k] = z[k];
        }
    }
    out->m[12] = g[0];
    out->m[13] = g[1];
    out->m[14] = g[2];
}

void SkinLOD::ComputeFaceUV(float out[2], int faceCode) const {
    if (!ValidFaceCode(faceCode)) {
        CoreERROR("CFUV: Face group/code (%i/%i)", FaceCodeGroup(faceCode), faceCode);
    }
    MeshVertexUV c[3];
    FaceCorners(FaceCodeGroup(faceCode), FaceCodeFace(faceCode), c);
    // The mean of the corners is the texture coordinate at the same centre point that
    // ComputeFaceMatrix uses as its origin.
    out[0] = (c[0].u + c[1].u + c[2].u) * kThird;
    out[1] = (c[0].v + c[1].v + c[2].v) * kThird;
}

}  // namespace corelib
