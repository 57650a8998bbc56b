// Single meshes without a render context: .sim files, their geometry, texture levels, position
// variation, boxes for statics, faces and hooks.
#include "3d/mesh/MeshObj.h"
#include "3d/mesh/SIM.h"
#include "3d/mesh/Skin.h"
#include "MeshFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corelib;
using assetgen::MeshDescription;
using assetgen::MeshWriter;

namespace dornel::test {
namespace {

// Hands out empty MeshObj instances that are entered in m_loaded before any Load, so TearDown
// unlinks them even when the load fails or an assertion ends the test early.
class MeshObjTest : public MeshFiles {
protected:
    MeshObj* mesh() {
        auto* made = new MeshObj;
        m_loaded.push_back(made);
        return made;
    }
};

TEST_F(MeshObjTest, SimNamesItsGeometryBesideIt) {
    MeshDescription geometry = boxMesh();
    // Twelve numbers: three rows of axes, here the identity, then the position (0, 2, 0). The 2
    // comes back as m[13] of the hook's matrix below.
    geometry.hooks.push_back({"gun", "<BASE>", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0}});
    put("$test/sim/body.msh", MeshWriter::binary(geometry));
    // The geometry is named without folder or extension; the load is expected to turn "body" into
    // $test/sim/body.msh, next to the .sim file.
    put("$test/sim/plane.sim", MeshWriter::sim("body", {2, -1, 3}));
    MeshObj* m = mesh();
    ASSERT_EQ(m->Load("$test/sim/plane.sim", nullptr), 1);
    ASSERT_NE(m->Sim(), nullptr);
    ASSERT_NE(m->Geometry(), nullptr);
    EXPECT_STREQ(m->Geometry()->Name(), "$test/sim/body.msh");
    const ArrayDynamic<int>& mips = m->Sim()->mipDegradation;
    ASSERT_EQ(mips.size(), 3u);
    EXPECT_EQ(mips[0], 2);
    // The -1 written to the file reads back as 0, while 2 and 3 are kept.
    EXPECT_EQ(mips[1], 0);
    EXPECT_EQ(mips[2], 3);
    EXPECT_EQ(m->GetLodCount(), 1);
    EXPECT_FLOAT_EQ(m->GetMaxVisibleDistance(), 90000.0f);
    m->SetScale(2.0f, 1.0f, 3.0f);
    // The unit box has a half diagonal of sqrt(3 x 0.25) = sqrt(0.75), about 0.866. The radius
    // grows with the largest of the three scales, 3, to about 2.598.
    EXPECT_NEAR(m->GetVisibilityRadius(), 3.0f * std::sqrt(0.75f), 1e-5f);
    float lo[3], hi[3];
    m->GetBoundBox(lo, hi);
    // Unlike the radius, the box scales axis by axis: -0.5 x 2 = -1 in x and 0.5 x 3 = 1.5 in z.
    EXPECT_FLOAT_EQ(lo[0], -1.0f);
    EXPECT_FLOAT_EQ(hi[2], 1.5f);
    EXPECT_STREQ(m->GetHook(0), "gun");
    // The geometry has a single hook, so 1 is the first index past the end; it and a negative
    // index both give null.
    EXPECT_EQ(m->GetHook(1), nullptr);
    EXPECT_EQ(m->GetHook(-1), nullptr);
    Matrix4_<float> hook;
    m->GetHookMatrix(0, &hook);
    EXPECT_FLOAT_EQ(hook.m[13], 2.0f);
    // An index without a hook yields the identity. The matrix still holds the 2 from the call
    // before, so the 0 in m[13] shows that it was overwritten.
    m->GetHookMatrix(5, &hook);
    EXPECT_FLOAT_EQ(hook.m[13], 0.0f);
    EXPECT_FLOAT_EQ(hook.m[0], 1.0f);
    // Loading again starts over: scale back to 1.
    ASSERT_EQ(m->Load("$test/sim/plane.sim", ""), 1);
    EXPECT_FLOAT_EQ(m->GetScaler()->largest, 1.0f);
}

TEST_F(MeshObjTest, MissingFilesFailWithTheirNames) {
    put("$test/sim/lost.sim", MeshWriter::sim("nowhere"));
    LogCapture log(1);
    MeshObj* m = mesh();
    // The .sim file itself exists and only its geometry is missing, so the log names both: first
    // the mesh that was not found, then the SIM that failed because of it.
    EXPECT_EQ(m->Load("$test/sim/lost.sim", nullptr), 0);
    EXPECT_TRUE(log.contains("MeshObj: Can't load mesh $test/sim/nowhere.msh"));
    EXPECT_TRUE(log.contains("MeshObj: Can't load SIM $test/sim/lost.sim"));
    EXPECT_EQ(m->Geometry(), nullptr);
    // The file can be read but lacks the [Body] section, a different failure from a missing file.
    // The same mesh object is used again after its failed load.
    put("$test/sim/empty.sim", "[Other]\nA 1\n");
    EXPECT_EQ(m->Load("$test/sim/empty.sim", nullptr), 0);
    EXPECT_TRUE(log.contains("Can't find '[Body]' in file '$test/sim/empty.sim'"));
}

TEST_F(MeshObjTest, SimRefusesSkinnedGeometry) {
    assetgen::SkeletonWriter writer;
    writer.bone("root", "", assetgen::identityTransform());
    Skeleton* skeleton = loadSkeleton(writer);
    ASSERT_NE(skeleton, nullptr);
    MeshDescription geometry = boxMesh();
    geometry.bones = {"root"};
    geometry.boneTransforms = {assetgen::identityTransform()};
    geometry.lods[0].groups[0].bones = {0};
    put("$test/sim/skinned.msh", MeshWriter::text(geometry));
    // Loads the geometry with its skeleton under the very path that the .sim file names. This
    // proves the geometry itself valid, so the 0 below comes from the .sim refusing it.
    ASSERT_NE(load("$test/sim/skinned.msh", skeleton), nullptr);
    put("$test/sim/skinned.sim", MeshWriter::sim("skinned"));
    LogCapture log(1);
    EXPECT_EQ(mesh()->Load("$test/sim/skinned.sim", nullptr), 0);
    EXPECT_TRUE(log.contains("names a skinned geometry"));
}

TEST(MeshObjMath, MipLevelForLod) {
    ArrayDynamic<int> list;
    // Without values the level is the LOD index plus the blend, 1 + 0.25 = 1.25; a null list
    // counts like an empty one.
    EXPECT_FLOAT_EQ(GetMipLevelForLod(&list, 0.25f, 1), 1.25f);
    EXPECT_FLOAT_EQ(GetMipLevelForLod(nullptr, 0.5f, 0), 0.5f);
    for (int v : {2, 0, 3}) {
        list.push_back(v);
    }
    // Interpolating from 2 down to 0 would give 1 here; the blend is added to the 2 instead, so
    // the level does not drop within the LOD.
    EXPECT_FLOAT_EQ(GetMipLevelForLod(&list, 0.5f, 0), 2.5f);   // falling: a + blend
    EXPECT_FLOAT_EQ(GetMipLevelForLod(&list, 0.5f, 1), 1.5f);   // rising: a + (b - a) blend
    EXPECT_FLOAT_EQ(GetMipLevelForLod(&list, 0.5f, 2), 3.0f);   // the last value from there on
    EXPECT_FLOAT_EQ(GetMipLevelForLod(&list, 0.9f, 7), 3.0f);
}

TEST(MeshObjMath, PositionVariation) {
    struct Case {
        double x, y;
        int steps;  // r = (14 (Y + Y / 31) - 21 (X / 21) + X) & 63, X and Y the positions / 8 within 8192
    };
    // Divisions by 8, 21 and 31 truncate: 8.9 / 8 gives X = 1. The mask keeps six bits, so X = -1
    // becomes 63, a variation of 1, and Y = 31 gives 14 x 32 = 448, a multiple of 64, hence 0.
    const Case cases[] = {
        {0, 0, 0},
        {8.9, 0, 1},                      // X = 1
        {0, 8, 14},                       // Y = 1
        {8192 + 16, 0, 2},                // the remainder wraps at 8192
        {-8, 0, (-1) & 63},               // X = -1
        {0, 31 * 8, (14 * 32) & 63},      // Y = 31
        {21 * 8, 0, (-21 + 21) & 63},     // X = 21
        {1e300, 0, -1},                   // no finite remainder: treated as 0
    };
    for (const Case& c : cases) {
        // A negative steps marks a case that expects exactly 0; masked values cannot be negative,
        // so the mark is unambiguous.
        const float expected = c.steps < 0 ? 0.0f : static_cast<float>(c.steps) / 63.0f;
        EXPECT_FLOAT_EQ(PositionVariation(c.x, c.y), expected) << c.x << ", " << c.y;
    }
}

TEST_F(MeshObjTest, BoxInstancesForStatics) {
    MeshDescription geometry = boxMesh();
    geometry.lods[0].groups[0] = MeshWriter::box({-2, -1, 0}, {2, 1, 11});
    // The hook sits at z = 1, so of the box's 11 units of height only the 10 above it count in the
    // instance below.
    geometry.hooks.push_back({"ground_level", "<BASE>", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1}});
    put("$test/sim/house.msh", MeshWriter::text(geometry));
    put("$test/sim/house.sim", MeshWriter::sim("house"));
    MeshObj* m = mesh();
    ASSERT_EQ(m->Load("$test/sim/house.sim", nullptr), 1);
    Matrix4_<float> placement;
    placement.setIdentity();
    EXPECT_EQ(m->GetBoxLodInstance(&placement), nullptr);  // no box LOD
    // Give the container a box LOD by hand, as the statics storage would.
    LodsContainer& container = m->Sim()->container;
    // The storage owns the LODMesh, while lods lists plain pointers to the LODs in use. Replacing
    // that list leaves the box as the only, and thus the last, LOD.
    container.storage.push_back(std::make_unique<LODMesh>());
    LODMesh& box = *container.storage.back();
    box.boxFlag = 1;
    box.boneFlag = 0;
    // Adds the one entry whose address GetBoxLodInstance is expected to return.
    box.AddFaceGroup(0, 1, 0, 0, false);
    container.lods = {&box};
    container.boxValues[0] = 5.25f;
    container.boxValues[1] = 7.5f;
    // The matrix is both input and output: a successful call writes the box's size into its
    // diagonal, so each measurement starts from a known placement.
    placement.setIdentity();
    placement.m[14] = 100.0f;
    EXPECT_EQ(m->GetBoxLodInstance(&placement), &box.entries[0]);
    // The footprint is 4 by 2, shrunk by 0.9 to 3.6 by 1.8.
    EXPECT_NEAR(placement.m[0], 4 * 0.9, 1e-5);
    EXPECT_NEAR(placement.m[5], 2 * 0.9, 1e-5);
    EXPECT_NEAR(placement.m[10], (11 - 1) * 0.8 * 0.9, 1e-5);  // height 7.2 above the ground hook
    EXPECT_NEAR(placement.m[14], 100 - 5, 1e-5);
    // An identity placement has 0 in m[3] and m[7], as its translation lies in m[12] to m[14];
    // these two places carry the container's box values along with the instance.
    EXPECT_FLOAT_EQ(placement.m[3], 5.25f);
    EXPECT_FLOAT_EQ(placement.m[7], 7.5f);
    // The same LOD with boneFlag set gives no instance, although boxFlag is still 1.
    box.boneFlag = 1;
    EXPECT_EQ(m->GetBoxLodInstance(&placement), nullptr);
    // Takes the handmade LOD out of the list of plain pointers before the fixture unlinks the
    // mesh; the storage still owns it.
    container.lods.clear();
}

TEST_F(MeshObjTest, FlatBoxHasNoInstance) {
    MeshDescription geometry = boxMesh();
    // The box is 1 unit deep but its top lies at exactly z = 0, the edge case of a height measured
    // upwards from the ground.
    geometry.lods[0].groups[0] = MeshWriter::box({-2, -1, -1}, {2, 1, 0});
    put("$test/sim/flat.msh", MeshWriter::text(geometry));
    put("$test/sim/flat.sim", MeshWriter::sim("flat"));
    MeshObj* m = mesh();
    ASSERT_EQ(m->Load("$test/sim/flat.sim", nullptr), 1);
    LodsContainer& container = m->Sim()->container;
    container.storage.push_back(std::make_unique<LODMesh>());
    container.storage.back()->boxFlag = 1;
    container.storage.back()->boneFlag = 0;
    container.lods = {container.storage.back().get()};
    Matrix4_<float> placement;
    placement.setIdentity();
    EXPECT_EQ(m->GetBoxLodInstance(&placement), nullptr);  // height max z = 0
    container.lods.clear();
}

TEST_F(MeshObjTest, NearestFaceGivesTheFaceRelativeLocation) {
    put("$test/sim/cube.msh", MeshWriter::text(boxMesh()));
    put("$test/sim/cube.sim", MeshWriter::sim("cube"));
    MeshObj* m = mesh();
    ASSERT_EQ(m->Load("$test/sim/cube.sim", nullptr), 1);
    Matrix4_<float> loc;
    loc.setIdentity();
    loc.m[12] = 0.1f;
    loc.m[14] = 0.9f;  // above the top face
    Matrix4_<float> faceToLoc;
    // Texture coordinates on this box are not negative, so the -1 start shows at the end whether
    // uv was written.
    float uv[2] = {-1, -1};
    // A code of 0 or more stands for a face and is what ComputeFaceMatrix takes to rebuild that
    // face's matrix.
    const int code = m->FindNearestFace(&faceToLoc, loc, uv);
    ASSERT_GE(code, 0);
    Matrix4_<float> face;
    m->ComputeFaceMatrix(&face, code);
    EXPECT_NEAR(face.m[14], 0.5f, 1e-6f);  // a face of the top
    // faceToLoc x face gives the location back.
    Matrix4_<float> back;
    back.mul(face, faceToLoc);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(back.m[i], loc.m[i], 1e-5f) << i;
    }
    EXPECT_GE(uv[0], 0.0f);
}

TEST_F(MeshObjTest, GeometryArraysOfTheFirstGroup) {
    put("$test/sim/road.msh", MeshWriter::binary(boxMesh()));
    put("$test/sim/road.sim", MeshWriter::sim("road"));
    float* vertices = nullptr;
    uint32_t* indices = nullptr;
    int vertexCount = 0, indexCount = 0;
    ASSERT_TRUE(MeshObj::LoadMeshGeometryArrays("$test/sim/road.sim", &vertices, &indices, &vertexCount, &indexCount));
    // Each of the six sides has four vertices of its own, 6 x 4 = 24, and two triangles, 6 x 2 x 3
    // = 36 indices.
    EXPECT_EQ(vertexCount, 24);
    EXPECT_EQ(indexCount, 36);
    const assetgen::MeshGroup source = MeshWriter::box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    for (int v = 0; v < 24; ++v) {
        for (int k = 0; k < 6; ++k) {
            // A vertex takes eight floats: position and normal in 0 to 5, then the texture
            // coordinates from 6. Vertex 2 therefore starts at float 16.
            EXPECT_FLOAT_EQ(vertices[v * 8 + k], source.vertices[static_cast<size_t>(v)][static_cast<size_t>(k)]);
        }
        EXPECT_FLOAT_EQ(vertices[v * 8 + 6], source.uv[static_cast<size_t>(v)][0]);
    }
    for (int i = 0; i < 36; ++i) {
        // The indices run face by face with three corners each: i = 7 is corner 1 of face 2.
        EXPECT_EQ(indices[i], static_cast<uint32_t>(source.faces[static_cast<size_t>(i / 3)][static_cast<size_t>(i % 3)]));
    }
    // On success the arrays belong to the caller, who frees them with delete[].
    delete[] vertices;
    delete[] indices;
    EXPECT_FALSE(MeshObj::LoadMeshGeometryArrays("$test/sim/none.sim", &vertices, &indices, &vertexCount, &indexCount));
}

}  // namespace
}  // namespace dornel::test

namespace dornel::test {
namespace {

/// A ramp of two faces over x, y in 0 .. 10 rising to z = 2 at y = 10, placed at (100, 200, 30).
class RampTest : public MeshFiles {
protected:
    MeshObj* ramp() {
        MeshDescription geometry;
        geometry.lods.resize(1);
        geometry.lods[0].materials = {{"ground"}};
        assetgen::MeshGroup g;
        // The surface z = 0.2 y has the upward normal (0, -0.2, 1), whose length is sqrt(0.04 + 1)
        // = sqrt(1.04).
        const float n[3] = {0.0f, -0.2f / std::sqrt(1.04f), 1.0f / std::sqrt(1.04f)};
        for (auto [x, y] : {std::pair{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 10.0f}, {0.0f, 10.0f}}) {
            g.vertices.push_back({x, y, 0.2f * y, n[0], n[1], n[2]});
            g.uv.push_back({x / 10, y / 10});
        }
        // Both faces share the diagonal from (0, 0) to (10, 10), so points with y below x lie on
        // the first and points with y above x on the second.
        g.faces = {{0, 1, 2}, {0, 2, 3}};
        geometry.lods[0].groups.push_back(g);
        put("$test/sim/ramp.msh", MeshWriter::text(geometry));
        put("$test/sim/ramp.sim", MeshWriter::sim("ramp"));
        auto* made = new MeshObj;
        m_loaded.push_back(made);
        // An ASSERT macro cannot be used here, since it returns without a value and this method
        // returns a pointer.
        EXPECT_EQ(made->Load("$test/sim/ramp.sim", nullptr), 1);
        made->location().setPos(Vector3<double>(100.0, 200.0, 30.0));
        const float ypr[3] = {0, 0, 0};
        made->location().setRotYPR(ypr);
        // Comes after the position and the rotation, so that the matrix is taken from the final
        // placement before the tests query it.
        made->RefreshLocationMatrix();
        return made;
    }
};

TEST_F(RampTest, HeightsNormalsPlanesAndRays) {
    MeshObj* m = ramp();
    // Queries take world coordinates: (105, 205) is (5, 5) on the ramp, right on the shared
    // diagonal, with height 30 + 0.2 x 5 = 31. The next point, (1, 9) on the ramp, lies on the
    // second face at 30 + 1.8.
    EXPECT_NEAR(m->hmm_getHeight(105.0, 205.0), 31.0f, 1e-4f);
    EXPECT_NEAR(m->hmm_getHeight(101.0, 209.0), 31.8f, 1e-4f);
    // x = 120 is 20 on the ramp, past its edge at 10; the lowest finite float reports that there
    // is no ground.
    EXPECT_EQ(m->hmm_getHeight(120.0, 205.0), -3.4028235e+38f);
    float n[3];
    ASSERT_EQ(m->hmm_getNormal(105.0, 205.0, n), 1);
    EXPECT_NEAR(n[1], -0.2f / std::sqrt(1.04f), 1e-5f);
    EXPECT_NEAR(n[2], 1.0f / std::sqrt(1.04f), 1e-5f);
    EXPECT_EQ(m->hmm_getNormal(90.0, 205.0, n), 0);
    // A miss still writes the normal: z becomes exactly 1, where the hit above had left about
    // 0.98.
    EXPECT_EQ(n[2], 1.0f);
    double plane[4];
    ASSERT_EQ(m->hmm_getPlane(105.0, 205.0, plane), 1);
    // The world point (105, 205, 31) lies on the world plane.
    EXPECT_NEAR(plane[0] * 105 + plane[1] * 205 + plane[2] * 31 + plane[3], 0.0, 1e-3);
    const double from[3] = {105, 205, 40};
    const double to[3] = {105, 205, 20};
    // The result is the fraction of the way from the first point to the second: from z = 40 down
    // to the surface at 31 is 9 of 20, or 0.45.
    EXPECT_NEAR(m->hmm_getRayHit(from, to), 0.45f, 1e-4f);
    const double away[3] = {150, 205, 20};
    const double awayFrom[3] = {150, 205, 40};
    // At x = 150 the ray passes beside the ramp; -1 lies outside the range of fractions and so
    // marks a miss.
    EXPECT_EQ(m->hmm_getRayHit(awayFrom, away), -1.0f);
}

}  // namespace
}  // namespace dornel::test
