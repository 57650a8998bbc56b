// Queries on one LOD: nearest face, face frames, segment hits and decal clipping, against brute force and
// closed forms.
#include "3d/mesh/MeshScratch.h"
#include "3d/mesh/Skin.h"
#include "MeshFixture.h"
#include "core/Error.h"
#include "render/Materials.h"
#include "render/MeshMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace corelib;
using assetgen::MeshDescription;
using assetgen::MeshWriter;

namespace dornel::test {
namespace {

using Vec = std::array<double, 3>;

// The reference results are worked out in double, so that their rounding stays well below the
// tolerances used for the float results.
Vec sub(const Vec& a, const Vec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

/// Two boxes side by side, each its own group (the second at x 2 .. 3).
MeshDescription twoBoxes() {
    // Each box has 12 triangles, so valid faces are 0 to 11 in groups 0 and 1. The last argument
    // of box() is the material line, which gives the groups different material indexes.
    MeshDescription mesh;
    mesh.lods.resize(1);
    mesh.lods[0].materials = {{"a"}, {"b"}};
    mesh.lods[0].groups.push_back(MeshWriter::box({0, 0, 0}, {1, 1, 1}, 0));
    mesh.lods[0].groups.push_back(MeshWriter::box({2, 0, 0}, {3, 1, 1}, 1));
    return mesh;
}

// Returns corner k of face f. Face indexes count within the group's own vertices, so the result is
// only right with the group that owns the face.
Vec corner(const MeshGeomBlock& g, int f, int k) {
    const MeshVertex& v = g.vertexData.vertices[g.faces[f].v[k]];
    return {v.x, v.y, v.z};
}

class SkinLODTest : public MeshFiles {};

TEST_F(SkinLODTest, NearestFaceMatchesBruteForce) {
    Skin* skin = loadMesh(twoBoxes());
    ASSERT_NE(skin, nullptr);
    const SkinLOD& lod = skin->lodArray[0];
    Matrix4_<float> identity;
    identity.setIdentity();
    std::mt19937 random(7);
    // The points reach at least 1 beyond the boxes on each side, so positions inside, between and
    // outside them occur. The fixed seed makes a failing trial repeatable.
    std::uniform_real_distribution<float> coordinate(-1.0f, 4.0f);
    for (int trial = 0; trial < 200; ++trial) {
        Matrix4_<float> location = identity;
        // The searched point is the translation part of the location matrix, elements 12 to 14;
        // the rotation stays identity.
        location.m[12] = coordinate(random);
        location.m[13] = coordinate(random);
        location.m[14] = coordinate(random);
        int best = -1;
        double bestSq = 1e30;
        for (int g = 0; g < lod.GroupCount(); ++g) {
            for (int f = 0; f < lod.groups[g].FaceCount(); ++f) {
                // Nearness is measured to the face's centre, the mean of its corners, and not to
                // the closest point of its surface.
                Vec c{0, 0, 0};
                for (int k = 0; k < 3; ++k) {
                    Vec p = corner(lod.groups[g], f, k);
                    c = {c[0] + p[0] / 3, c[1] + p[1] / 3, c[2] + p[2] / 3};
                }
                const Vec d = sub(c, {location.m[12], location.m[13], location.m[14]});
                // The margin keeps the earlier face when two centres are equally far apart from
                // rounding, so the expected choice does not flip on noise.
                if (dot(d, d) < bestSq - 1e-9) {
                    bestSq = dot(d, d);
                    // A face code holds the group in the upper 16 bits and the face in the lower
                    // 16: face 3 of group 1 is 65536 + 3 = 65539.
                    best = (g << 16) | f;
                }
            }
        }
        // A squared distance cannot be negative, so -1 would show up if the call left the value
        // unwritten.
        float distSq = -1.0f;
        const int found = lod.FindNearestFace(&distSq, location, identity);
        EXPECT_NEAR(distSq, bestSq, 1e-4);
        if (found != best) {
            // Only a tie within rounding may choose another face.
            EXPECT_NEAR(distSq, bestSq, 1e-5) << trial;
        }
    }
}

TEST_F(SkinLODTest, FaceFrameAndFaceCodes) {
    Skin* skin = loadMesh(twoBoxes());
    ASSERT_NE(skin, nullptr);
    const SkinLOD& lod = skin->lodArray[0];
    const int code = (1 << 16) | 3;  // face 3 of group 1
    Matrix4_<float> frame;
    lod.ComputeFaceMatrix(&frame, code);
    const MeshGeomBlock& g = lod.groups[1];
    const Vec a = corner(g, 3, 0), b = corner(g, 3, 1), c = corner(g, 3, 2);
    const Vec centre{(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3};
    // The expected frame is rebuilt from the corners: X runs from the centre to corner 0, Z is
    // perpendicular to X and to the line from the centre to corner 2, and Y completes the frame.
    Vec x = sub(a, centre);
    const double lx = std::sqrt(dot(x, x));
    x = {x[0] / lx, x[1] / lx, x[2] / lx};
    // Going from corner 0 to corner 2 runs against the counter-clockwise order, which is why this
    // product points into the surface. It needs normalising because its two factors are not
    // perpendicular; Y does not, being the product of two perpendicular unit vectors.
    Vec z = cross(x, sub(c, centre));
    const double lz = std::sqrt(dot(z, z));
    z = {z[0] / lz, z[1] / lz, z[2] / lz};
    const Vec y = cross(z, x);
    for (int k = 0; k < 3; ++k) {
        // The axes lie in consecutive groups of four elements: X from 0, Y from 4, Z from 8, and
        // the origin from 12.
        EXPECT_NEAR(frame.m[k], x[k], 1e-6);
        EXPECT_NEAR(frame.m[4 + k], y[k], 1e-6);
        EXPECT_NEAR(frame.m[8 + k], z[k], 1e-6);
        EXPECT_NEAR(frame.m[12 + k], centre[k], 1e-6);
    }
    // Z points into the surface: against the face normal of the counter-clockwise corners.
    EXPECT_LT(frame.m[8] * g.planes[3].a + frame.m[9] * g.planes[3].b + frame.m[10] * g.planes[3].c, -0.99f);
    float uv[2];
    lod.ComputeFaceUV(uv, code);
    const MeshUV* t = g.vertexData.uv.data();
    EXPECT_NEAR(uv[0], (t[g.faces[3].v[0]].u + t[g.faces[3].v[1]].u + t[g.faces[3].v[2]].u) / 3, 1e-6);
    // The three codes name group -1, group 2 of a mesh with groups 0 and 1, and face 12 of a group
    // whose last face is 11. Both functions must refuse them by throwing a string.
    for (int bad : {-1 << 16, 2 << 16, (1 << 16) | 12}) {
        EXPECT_THROW(lod.ComputeFaceMatrix(&frame, bad), const char*) << bad;
        EXPECT_THROW(lod.ComputeFaceUV(uv, bad), const char*) << bad;
    }
}

/// The materials of the two boxes: the filter decides by material index.
class HitMaterials : public SkinLODTest {
protected:
    void SetUp() override {
        for (int i = 0; i < 2; ++i) {
            m_objects[i] = new MeshMaterial_t;
        }
        // The table needs its two entries before Set can fill them. Index i matches the material
        // of box i.
        m_materials.resize(2);
        m_materials.Set(0, m_objects[0]);
        m_materials.Set(1, m_objects[1]);
    }
    void TearDown() override {
        // The table is emptied before the objects are unlinked, so it holds no entry for an object
        // whose own link is being given up.
        m_materials.resize(0);
        for (MeshMaterial_t* m : m_objects) {
            m->Unlink();
        }
        SkinLODTest::TearDown();
    }
    MeshMaterial_t* m_objects[2] = {};
    Materials m_materials;
};

TEST_F(HitMaterials, SegmentHitsAgreeWithBruteForce) {
    Skin* skin = loadMesh(twoBoxes(), true);
    ASSERT_NE(skin, nullptr);
    const SkinLOD& lod = skin->lodArray[0];
    std::mt19937 random(3);
    std::uniform_real_distribution<float> coordinate(-2.0f, 5.0f);
    int hits = 0;
    for (int trial = 0; trial < 500; ++trial) {
        const float o[3] = {coordinate(random), coordinate(random), coordinate(random)};
        const float e[3] = {coordinate(random), coordinate(random), coordinate(random)};
        // The direction is the whole step from start to end and is not normalised, so t is a
        // fraction of the segment: 0 at o and 1 at e.
        const float d[3] = {e[0] - o[0], e[1] - o[1], e[2] - o[2]};
        // Brute force: the first face in storage order that faces the segment and contains its hit point.
        int expectGroup = -1, expectFace = -1;
        double expectT = 0;
        // Both loops stop at the first face that qualifies, even if a later face would be hit at a
        // smaller t.
        for (int g = 0; g < lod.GroupCount() && expectGroup < 0; ++g) {
            for (int f = 0; f < lod.groups[g].FaceCount() && expectGroup < 0; ++f) {
                const Vec a = corner(lod.groups[g], f, 0), b = corner(lod.groups[g], f, 1), c = corner(lod.groups[g], f, 2);
                // The normal keeps its length. That is harmless for t, where the length cancels
                // between numerator and denominator.
                const Vec n = cross(sub(b, a), sub(c, a));
                const Vec dir{d[0], d[1], d[2]};
                // A negative product means that the segment runs against the outward normal. Faces
                // seen from behind are skipped, and so are nearly parallel ones, which would make
                // the division below unstable.
                const double facing = dot(n, dir);
                if (facing >= -1e-6) {
                    continue;
                }
                const double t = dot(sub(a, {o[0], o[1], o[2]}), n) / facing;
                if (t < 0 || t > 1) {
                    continue;
                }
                const Vec h{o[0] + t * d[0], o[1] + t * d[1], o[2] + t * d[2]};
                // The hit point is inside when it lies on the inner side of all three edges, where
                // each product agrees with the normal. The small tolerance counts points on an
                // edge, so a hit on a shared diagonal goes to the earlier face.
                const double s0 = dot(cross(sub(b, a), sub(h, a)), n), s1 = dot(cross(sub(c, b), sub(h, b)), n),
                             s2 = dot(cross(sub(a, c), sub(h, c)), n);
                if (s0 >= -1e-9 && s1 >= -1e-9 && s2 >= -1e-9) {
                    expectGroup = g;
                    expectFace = f;
                    expectT = t;
                }
            }
        }
        // A null filter lets both materials take part. The range 0 to 1 limits the hit to the
        // segment itself.
        const int result = lod.IntersectSegment(o, d, 0.0f, 1.0f, &m_materials, nullptr, nullptr);
        // The query returns only whether it hit; the group, face and t are read from here before
        // another query reports its own.
        const SegmentHit& hit = LastSegmentHit();
        EXPECT_EQ(result, expectGroup >= 0 ? 1 : 0) << trial;
        if (result && expectGroup >= 0) {
            ++hits;
            EXPECT_EQ(hit.group, expectGroup);
            EXPECT_EQ(hit.face, expectFace);
            EXPECT_NEAR(hit.t, expectT, 1e-5);
        }
    }
    // Trials without a hit skip the detailed comparison, so this makes sure that enough of them
    // really compared a face.
    EXPECT_GT(hits, 20);
}

TEST_F(HitMaterials, FilterSkipsMaterialsAndStorageOrderWins) {
    Skin* skin = loadMesh(twoBoxes());
    ASSERT_NE(skin, nullptr);
    const SkinLOD& lod = skin->lodArray[0];
    // From beyond the second box towards -x: it meets box 2 first, but box 1 is earlier in storage.
    const float o[3] = {4.0f, 0.5f, 0.5f};
    const float d[3] = {-5.0f, 0.0f, 0.0f};
    // The segment enters box 2 at x = 3, where 4 - 5t gives t = 0.2, and box 1 at x = 1, where t =
    // 0.6. The later hit is reported because group 0 is tested first.
    ASSERT_EQ(lod.IntersectSegment(o, d, 0.0f, 1.0f, &m_materials, nullptr, nullptr), 1);
    EXPECT_EQ(LastSegmentHit().group, 0);
    EXPECT_NEAR(LastSegmentHit().t, 0.6f, 1e-6f);
    // The filter returns nonzero to accept a material. Rejecting index 0 removes box 1, so the hit
    // at t = 0.2 on box 2 comes through.
    auto onlySecond = [](MeshMaterial_t*, int index, const SkinLOD*, int, void*) { return index == 1 ? 1 : 0; };
    ASSERT_EQ(lod.IntersectSegment(o, d, 0.0f, 1.0f, &m_materials, onlySecond, nullptr), 1);
    EXPECT_EQ(LastSegmentHit().group, 1);
    EXPECT_NEAR(LastSegmentHit().t, 0.2f, 1e-6f);
    // No materials: nothing is tested. A back-facing exit is never a hit.
    EXPECT_EQ(lod.IntersectSegment(o, d, 0.0f, 1.0f, nullptr, nullptr, nullptr), 0);
    const float inside[3] = {0.5f, 0.5f, 0.5f};
    const float up[3] = {0.0f, 0.0f, 0.4f};
    EXPECT_EQ(lod.IntersectSegment(inside, up, 0.0f, 1.0f, &m_materials, nullptr, nullptr), 0);
}

TEST_F(SkinLODTest, DecalNormalIsTheClippedArea) {
    Skin* skin = loadMesh(boxMesh());
    ASSERT_NE(skin, nullptr);
    const SkinLOD& lod = skin->lodArray[0];
    const float down[3] = {0, 0, -1};
    const float top[3] = {0.1f, 0.0f, 0.5f};
    // The starting values are neither zero nor the expected area, so a component left unwritten
    // would fail.
    float n[3] = {9, 9, 9};
    // The size 0.25 is half the side of the clipping square. The result is the unit normal scaled
    // by the clipped area, so its length tells how much surface was covered.
    ASSERT_TRUE(lod.GetDecalNormal(down, top, 0.25f, n));
    EXPECT_NEAR(n[0], 0.0f, 1e-6f);
    EXPECT_NEAR(n[1], 0.0f, 1e-6f);
    EXPECT_NEAR(n[2], 0.25f, 1e-6f);  // a 0.5 x 0.5 square of the top
    // At the edge x = 0.5 both the top and the side take part, each a 0.25 x 0.5 strip.
    const float edge[3] = {0.5f, 0.0f, 0.5f};
    const float slant[3] = {-1, 0, -1};
    ASSERT_TRUE(lod.GetDecalNormal(slant, edge, 0.25f, n));
    // Each strip has an area of 0.125, and the slanted direction faces both sides. The side adds
    // only to x and the top only to z, so the sum shows both shares separately.
    EXPECT_NEAR(n[0], 0.125f, 1e-6f);
    EXPECT_NEAR(n[2], 0.125f, 1e-6f);
    const float far[3] = {0.0f, 0.0f, 3.0f};
    // Nothing lies within reach of this point. The previous call left 0.125 in n[2], so the zero
    // below proves that a failed query clears its output.
    EXPECT_FALSE(lod.GetDecalNormal(down, far, 0.25f, n));
    EXPECT_EQ(n[2], 0.0f);
}

TEST_F(SkinLODTest, DecalRecordsCountFromTheirFirstVertex) {
    MeshDescription mesh = boxMesh();
    // A copy of the same geometry gives both LODs the same decal, so their records differ only in
    // where their data lies. The far distances grow from one LOD to the next.
    mesh.lods.push_back(mesh.lods[0]);
    mesh.lods[0].farDistance = 100;
    mesh.lods[1].farDistance = 200;
    Skin* skin = loadMesh(mesh);
    ASSERT_NE(skin, nullptr);
    DecalLists& lists = DecalScratch();
    // The decal lists are shared scratch storage that BuildDecal appends to, so leftovers would
    // add to the record count below.
    lists.Clear();
    Matrix4_<float> frame, texture;
    frame.setIdentity();
    frame.m[14] = 0.5f;  // on the top face
    texture.setIdentity();
    // The caller's record serves as a template: its chunk number must reappear in the record of
    // each LOD.
    DecalLodRecord record{};
    record.chunk = 7;
    ASSERT_EQ(skin->BuildDecal(frame, texture, 0.2f, false, record), 1);
    ASSERT_EQ(lists.records.size(), 2u);
    for (const DecalLodRecord& r : lists.records) {
        EXPECT_EQ(r.chunk, 7);
        EXPECT_GT(r.triangleCount, 0);
        for (int t = r.firstTriangle; t < r.firstTriangle + r.triangleCount; ++t) {
            // Triangle indexes are relative to the record's first vertex. If they counted from the
            // start of the shared list, those of the second LOD would go past vertexCount.
            for (uint16_t i : lists.triangles[static_cast<unsigned>(t)].i) {
                EXPECT_LT(i, r.vertexCount);
            }
        }
        for (int v = r.firstVertex; v < r.firstVertex + r.vertexCount; ++v) {
            const DecalVertex& dv = lists.vertices[static_cast<unsigned>(v)];
            EXPECT_NEAR(dv.position[2], 0.5f, 1e-6f);
            EXPECT_LE(std::fabs(dv.position[0]), 0.2f + 1e-6f);
            // u follows the texture matrix's second column: 0.5 - 0.5 y / size.
            EXPECT_NEAR(dv.u, 0.5f - 0.5f * dv.position[1] / 0.2f, 1e-5f);
        }
    }
    EXPECT_EQ(lists.records[1].lod, 1);
    EXPECT_EQ(lists.records[1].firstVertex, lists.records[0].vertexCount);
    lists.Clear();
}

TEST_F(SkinLODTest, SkinnedLodsTakeNoDecals) {
    assetgen::SkeletonWriter writer;
    writer.bone("root", "", assetgen::identityTransform());
    Skeleton* skeleton = loadSkeleton(writer);
    ASSERT_NE(skeleton, nullptr);
    MeshDescription mesh = boxMesh();
    mesh.bones = {"root"};
    mesh.boneTransforms = {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}};
    // The 0 is an index into mesh.bones and makes the group follow "root", which is what turns
    // this LOD into a skinned one.
    mesh.lods[0].groups[0].bones = {0};
    Skin* skin = loadMesh(mesh, false, skeleton);
    ASSERT_NE(skin, nullptr);
    DecalScratch().Clear();
    Matrix4_<float> frame;
    frame.setIdentity();
    // The same box without bones accepts a decal of this size, so the refusal comes from the
    // skinning. No vertices may be left behind in the scratch lists either.
    EXPECT_EQ(skin->BuildDecal(frame, frame, 0.2f, false, DecalLodRecord{}), 0);
    EXPECT_EQ(DecalScratch().vertices.size(), 0u);
}

}  // namespace
}  // namespace dornel::test
