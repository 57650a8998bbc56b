// Questions about chunks: hook indices in both forms, hook matrices after a joint moved, nearest faces,
// the segment-sphere test and visual rays.
#include "3d/hier/Geome.h"
#include "3d/hier/HierFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corelib;
using assetgen::HimDescription;
using assetgen::HimWriter;
using assetgen::MeshHook;

namespace dornel::test {
namespace {

MeshHook hookAt(const std::string& name, float x, float y, float z) {
    return {name, "<BASE>", {1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z}};
}

class HierQueriesTest : public HierFiles {
protected:
    void SetUp() override {
        assetgen::MeshDescription three = boxPart({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
        three.hooks = {hookAt("gun", 0, 0, 1), hookAt("light", 1, 0, 0), hookAt("tip", 0, 1, 0)};
        assetgen::MeshDescription two = boxPart({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
        two.hooks = {hookAt("gun", 0, 0, 2), hookAt("exhaust", 0, -1, 0)};
        part("three", three);
        part("two", two);
        // Brothers come out reversed: "First" (three hooks) at position 1, "Second" (two hooks) at 2.
        HimDescription d;
        d.visibilityRadius = 5.0f;
        d.nodes = {{"Second", "_ROOT_", "two", HimWriter::at(0, 3, 0)}, {"First", "_ROOT_", "three", HimWriter::at(2, 0, 0)}};
        m_path = him(d);
    }
    std::string m_path;
};

TEST_F(HierQueriesTest, HookIndicesFlatAndPacked) {
    HierMeshObj* h = instance(m_path);
    ASSERT_EQ(h->ChunkCount(), 3);
    ASSERT_EQ(h->GetChunkIdxByName("First"), 0);
    EXPECT_EQ(h->HookTotal(), 5);
    struct Case {
        int index;
        const char* name;
    };
    const Case cases[] = {{0, "gun"},     {2, "tip"},      {3, "gun"},   {4, "exhaust"},
                          {5, nullptr},   {0x10001, "light"}, {0x20001, "exhaust"}, {0x20002, nullptr}};
    for (const Case& c : cases) {
        const char* got = h->GetHook(c.index);
        if (c.name) {
            EXPECT_STREQ(got, c.name) << c.index;
        } else {
            EXPECT_EQ(got, nullptr) << c.index;
        }
    }
    EXPECT_EQ(h->HookIndexToPacked(3), 0x20000);
    EXPECT_EQ(h->HookIndexToPacked(4), 0x20001);
    EXPECT_EQ(h->HookIndexToPacked(5), -1);
    EXPECT_EQ(h->FindHook("GUN"), 0x10000);
    EXPECT_EQ(h->FindHook("exhaust"), 0x20001);
    EXPECT_EQ(h->FindHook("none"), -1);
    Matrix4_<float> m;
    EXPECT_EQ(h->GetHookMatrix(5, &m), 0);
    LogCapture log(1);
    EXPECT_ANY_THROW(h->GetHook(-1));
    EXPECT_ANY_THROW(h->GetHookMatrix(0x30000, &m));
    EXPECT_TRUE(log.contains("HierMesh: Wrong chunk idx (3, N:3)"));
}

TEST_F(HierQueriesTest, HookMatrixFollowsAJointThatJustMoved) {
    HierMeshObj* h = instance(m_path);
    Matrix4_<float> m;
    ASSERT_EQ(h->GetHookMatrix(0, &m), 1);
    EXPECT_FLOAT_EQ(m.m[12], 2.0f);
    EXPECT_FLOAT_EQ(m.m[14], 1.0f);
    // Turn "First" by 90 degrees about x: the hook at (0, 0, 1) goes to (0, -1, 0) in the chunk's frame.
    Matrix4_<float> jtm;
    jtm.setIdentity();
    jtm.m[5] = 0;
    jtm.m[6] = 1;
    jtm.m[9] = -1;
    jtm.m[10] = 0;
    h->SetCurChunk(0);
    h->SetJTM(&jtm);
    ASSERT_EQ(h->GetHookMatrix(0x10000, &m), 1);
    EXPECT_NEAR(m.m[12], 2.0f, 1e-6f);
    EXPECT_NEAR(m.m[13], -1.0f, 1e-6f);
    EXPECT_NEAR(m.m[14], 0.0f, 1e-6f);
}

TEST_F(HierQueriesTest, NearestFaceSkipsHiddenAndSlipperyChunks) {
    HierMeshObj* h = instance(m_path);
    Matrix4_<float> loc;
    loc.setIdentity();
    loc.m[12] = 2.0f;  // beside the top of "First"
    loc.m[14] = 0.9f;
    Matrix4_<float> faceToLoc;
    int chunk = -5;
    const int code = h->FindNearestFace(&chunk, &faceToLoc, loc, nullptr);
    ASSERT_NE(code, -1);
    EXPECT_EQ(chunk, 0);
    // The location in the face's frame lies on the face normal's line: its offset from the face centroid is
    // along the frame's Z (pointing into the surface), so x and y stay within the face.
    EXPECT_LT(std::fabs(faceToLoc.m[12]) + std::fabs(faceToLoc.m[13]), 0.5f);
    int untouched = 77;
    EXPECT_EQ(h->FindNearestFace(&untouched, nullptr, loc, nullptr), code);
    EXPECT_EQ(untouched, 77);
    h->SetCurChunk(0);
    EXPECT_EQ(h->ChunkFindNearestFace(&faceToLoc, loc, nullptr), code);
    h->SetVisibility(0);
    EXPECT_EQ(h->ChunkFindNearestFace(&faceToLoc, loc, nullptr), -1);
    EXPECT_EQ(h->FindNearestFace(&chunk, &faceToLoc, loc, nullptr), h->FindNearestFace(&chunk, nullptr, loc, nullptr));
    EXPECT_EQ(chunk, 1);  // only "Second" is left
}

TEST(GeomeTest, SegmentSphereIsGenerousAtTheEnds) {
    struct Case {
        float cx, cy, cz, r;
        int hit;
    };
    const Case cases[] = {
        {-0.5f, 0, 0, 1.0f, 1},   // behind the start, within r
        {-1.5f, 0, 0, 1.0f, 0},   // farther than r behind
        {5, 1.01f, 0, 1.0f, 0},   // beside the middle, just out
        {5, 0.99f, 0, 1.0f, 1},   // beside the middle, just in
        {10.5f, 0, 0, 1.0f, 1},   // past the end, within r
        {11.5f, 0.0f, 0, 1.0f, 0},
    };
    const Vector3<float> o(0, 0, 0), d(1, 0, 0);
    const Vector3<double> od(0, 0, 0), dd(1, 0, 0);
    for (const Case& c : cases) {
        EXPECT_EQ(Geome::isIntersectsEdgeSphere(o, d, 0.0f, 10.0f, Vector3<float>(c.cx, c.cy, c.cz), c.r), c.hit)
            << c.cx << " " << c.cy;
        EXPECT_EQ(Geome::isIntersectsEdgeSphere(od, dd, 0.0, 10.0, Vector3<double>(c.cx, c.cy, c.cz), c.r), c.hit)
            << c.cx << " " << c.cy;
    }
}

TEST_F(HierQueriesTest, VisualRayMissesWithoutMaterialsAndOutsideTheSphere) {
    // Without a render context no chunk has materials, and faces without a material never stop a ray.
    HierMeshObj* h = instance(m_path);
    const Vector3<float> down(0, 0, -1);
    EXPECT_EQ(h->isVisualRayHit(Vector3<float>(2, 0, 3), down, 0.0f, 10.0f, nullptr), 0);
    EXPECT_EQ(h->isVisualRayHit(Vector3<float>(100, 0, 3), down, 0.0f, 10.0f, nullptr), 0);
}

}  // namespace
}  // namespace dornel::test
