// Decals on hierarchical meshes without a render context: argument checks, clipping onto the listed chunks,
// the per-object limit, merging into LOD buffers and their limits, grabbing from one chunk and applying to
// another object's chunk.
#include "3d/decal/ObjDecals.h"
#include "3d/DecalPlacement.h"
#include "3d/hier/HierFixture.h"
#include "3d/mesh/MeshSettings.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corelib;
using assetgen::HimDescription;
using assetgen::HimWriter;

namespace dornel::test {
namespace {

class HierDecalsTest : public HierFiles {
protected:
    void SetUp() override {
        m_savedDecals = g_meshDecals;
        g_meshDecals = 80;
        part("slab", boxPart({-2.0f, -2.0f, -0.5f}, {2.0f, 2.0f, 0.5f}));
        // Brothers come out reversed: "Left" at position 1 (x = -2), "Right" at position 2 (x = 2).
        HimDescription d;
        d.visibilityRadius = 6.0f;
        d.nodes = {{"Right", "_ROOT_", "slab", HimWriter::at(2, 0, 0)}, {"Left", "_ROOT_", "slab", HimWriter::at(-2, 0, 0)}};
        m_path = him(d);
    }
    void TearDown() override {
        g_meshDecals = m_savedDecals;
        HierFiles::TearDown();
    }
    /// A decal of half width 0.5 on top of the object at x, clipped onto the chunk indices given.
    int decal(HierMeshObj* h, float x, std::vector<int> chunks, int matCode = 0, int surface = -1) {
        const int on = surface >= 0 ? surface : (x < 0 ? 0 : 1);
        return h->applyDecal(static_cast<uint8_t>(matCode), 0.5f, 0.0f, 0, downOnto(x, 0, 0.5f),
                             Vector3<float>(0, 0, 1), on, chunks.data(), static_cast<int>(chunks.size()), 4, 1);
    }
    std::string m_path;
    int m_savedDecals = 0;
};

TEST_F(HierDecalsTest, ArgumentsAreCheckedInOrder) {
    HierMeshObj* h = instance(m_path);
    const int chunks[1] = {0};
    const Matrix4_<float> place = downOnto(-2, 0, 0.5f);
    const Vector3<float> up(0, 0, 1);
    struct Case {
        int decals;
        float halfWidth;
        int surface;
        const int* list;
        int count;
        int stride;
        int result;
    };
    const Case cases[] = {
        {0, 0.0f, 0, chunks, 1, 4, 0},     // decals off wins over everything
        {80, 0.0f, 0, chunks, 1, 4, -1},   // half width
        {80, 0.5f, -1, chunks, 1, 4, -2},  // surface chunk below 1
        {80, 0.5f, 0, chunks, 0, 4, -3},   // nothing affected
        {80, 0.5f, 0, nullptr, 1, 4, -4},  // no list
        {80, 0.5f, 0, chunks, 1, 0, -5},   // stride
    };
    for (const Case& c : cases) {
        g_meshDecals = c.decals;
        EXPECT_EQ(h->applyDecal(0, c.halfWidth, 0, 0, place, up, c.surface, c.list, c.count, c.stride, 1), c.result)
            << c.result;
    }
    g_meshDecals = 80;
    // Far beside the slab no face is under the decal.
    EXPECT_EQ(h->applyDecal(0, 0.5f, 0, 0, downOnto(-20, 0, 0.5f), up, 0, chunks, 1, 4, 1), -6);
    LogCapture log(1);
    const int outside[1] = {5};
    EXPECT_ANY_THROW(h->applyDecal(0, 0.5f, 0, 0, place, up, 0, outside, 1, 4, 1));
    EXPECT_TRUE(log.contains("HierMesh: Wrong chunk idx (6, N:3)"));
    EXPECT_EQ(h->Decals().RecordsInUse(), 0);
}

TEST_F(HierDecalsTest, ClippedOntoShownListedChunksOnce) {
    HierMeshObj* h = instance(m_path);
    // Right at the seam between the slabs, listed twice: one record per chunk that took geometry.
    ASSERT_EQ(decal(h, 0.0f, {0, 1, 1}), 1);
    EXPECT_EQ(h->Decals().RecordsInUse(), 2);
    DecalLodBuffer* lod0 = h->Decals().GetLod(0);
    ASSERT_NE(lod0, nullptr);
    ASSERT_EQ(lod0->runs.size(), 2u);
    EXPECT_EQ(lod0->runs[0].chunk, 1);
    EXPECT_EQ(lod0->runs[1].chunk, 2);
    // Every triangle indexes within its own record.
    for (const DecalLodRecord& r : lod0->records) {
        for (int t = 0; t < r.triangleCount; ++t) {
            for (uint16_t i : lod0->triangles[static_cast<size_t>(r.firstTriangle + t)].i) {
                EXPECT_LT(i, r.vertexCount);
            }
        }
    }
    // With the left slab hidden, only the right one takes the next decal.
    HierMeshObj* other = instance(m_path);
    other->SetCurChunk(0);
    other->SetVisibility(0);
    ASSERT_EQ(decal(other, 0.0f, {0, 1}, 0, 1), 1);
    EXPECT_EQ(other->Decals().RecordsInUse(), 1);
    EXPECT_EQ(other->Decals().Record(0).chunk, 2);
}

TEST_F(HierDecalsTest, SameMaterialSharesARecordAndTheLimitHolds) {
    HierMeshObj* h = instance(m_path);
    ASSERT_EQ(decal(h, -2.5f, {0}), 1);
    const int first = h->Decals().GetLod(0)->records[0].vertexCount;
    ASSERT_EQ(decal(h, -1.5f, {0}), 1);
    ASSERT_EQ(h->Decals().GetLod(0)->records.size(), 1u);
    EXPECT_GT(h->Decals().GetLod(0)->records[0].vertexCount, first);
    ASSERT_EQ(decal(h, -2.0f, {0}, 3), 1);
    EXPECT_EQ(h->Decals().GetLod(0)->records.size(), 2u);
    EXPECT_EQ(h->Decals().RecordsInUse(), 3);
    g_meshDecals = 3;
    EXPECT_EQ(decal(h, -2.0f, {0}), 0);
    EXPECT_EQ(h->Decals().RecordsInUse(), 3);
}

TEST_F(HierDecalsTest, GrabbedDecalsMoveToAnotherObject) {
    HierMeshObj* source = instance(m_path);
    ASSERT_EQ(decal(source, 2.5f, {1}), 1);
    EXPECT_EQ(source->GrabDecalsFromChunk(1), 0);  // the left slab has none
    ASSERT_EQ(source->GrabDecalsFromChunk(2), 1);
    const DecalRecord& grabbed = decalBuffers().grabbed[0];
    EXPECT_NEAR(grabbed.position[0], 2.5f, 1e-5f);  // model space
    EXPECT_NEAR(grabbed.position[2], 0.5f, 1e-5f);
    // The receiving object's right slab stands 1 m higher: the decal keeps its model-space place, which
    // now lies inside the slab, and clips onto it all the same.
    HierMeshObj* target = instance(m_path);
    Matrix4_<float> lift;
    lift.setIdentity();
    lift.m[14] = 0.25f;
    target->SetCurChunk(1);
    target->SetJTM(&lift);
    ASSERT_EQ(target->applyGrabbedDecalsToChunk(2), 1);
    EXPECT_EQ(target->Decals().RecordsInUse(), 1);
    EXPECT_NEAR(target->Decals().Record(0).position[0], 0.5f, 1e-5f);  // chunk space of the right slab
    EXPECT_NEAR(target->Decals().Record(0).position[2], 0.25f, 1e-5f);
    target->SetVisibility(0);
    LogCapture log(1);
    EXPECT_ANY_THROW(target->applyGrabbedDecalsToChunk(2));
    EXPECT_TRUE(log.contains("applyGrabDecal: hidden chunk (Right)"));
}

/// One decal record of n vertices and one triangle for LOD 0 of chunk 0 with a material code.
struct SyntheticDecal {
    std::vector<DecalVertex> vertices;
    DecalTriangle triangle{{0, 1, 2}};
    DecalLodRecord record{};

    SyntheticDecal(int n, int matCode) : vertices(static_cast<size_t>(n)) {
        record.vertexCount = static_cast<uint16_t>(n);
        record.triangleCount = 1;
        record.materialCode = static_cast<uint16_t>(matCode);
    }
    int addTo(ObjDecals& decals) const {
        Matrix4_<float> frame;
        frame.setIdentity();
        return decals.AddDecal(frame, 1.0f, false, nullptr, 0, &record, 1, vertices.data(), &triangle);
    }
};

TEST(ObjDecalsTest, BufferLimitsRefuseAndKeepTheRecordCount) {
    const int saved = g_meshDecals;
    g_meshDecals = 80;
    ObjDecals decals;
    const SyntheticDecal big(2900, 0);
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(big.addTo(decals), 1) << i;
    }
    EXPECT_EQ(decals.GetLod(0)->VertexCount(), 17400);
    EXPECT_EQ(decals.GetLod(0)->records.size(), 6u);  // 2900 + 2900 exceeds one record's 3000
    EXPECT_EQ(big.addTo(decals), -101);
    EXPECT_EQ(decals.RecordsInUse(), 6);
    EXPECT_EQ(decals.GetLod(0)->VertexCount(), 17400);
    EXPECT_EQ(SyntheticDecal(3001, 0).addTo(decals), -101);
    // Small decals of one material merge into the chunk's last record; another material starts its own.
    ObjDecals small;
    ASSERT_EQ(SyntheticDecal(10, 1).addTo(small), 1);
    ASSERT_EQ(SyntheticDecal(10, 1).addTo(small), 1);
    ASSERT_EQ(small.GetLod(0)->records.size(), 1u);
    EXPECT_EQ(small.GetLod(0)->records[0].vertexCount, 20);
    EXPECT_EQ(small.GetLod(0)->triangles[1].i[0], 10);  // the merged triangle counts from the record
    ASSERT_EQ(SyntheticDecal(10, 2).addTo(small), 1);
    EXPECT_EQ(small.GetLod(0)->records.size(), 2u);
    small.RemoveChunk(0);
    EXPECT_EQ(small.RecordsInUse(), 0);
    EXPECT_EQ(small.GetLod(0)->VertexCount(), 0);
    g_meshDecals = saved;
}

TEST(DecalFrameTest, AxisTurnsThePlacementAndRollTurnsAboutIt) {
    const Matrix4_<float> place = downOnto(0, 0, 0);
    const float up[3] = {0, 0, 1};
    Matrix4_<float> f;
    ASSERT_TRUE(DecalFrame(place, up, up, 0.5f, 0.0f, &f));
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(f.m[i], place.m[i], 1e-6f) << i;
    }
    ASSERT_TRUE(DecalFrame(place, up, up, 0.5f, 90.0f, &f));
    EXPECT_NEAR(f.m[2], -1.0f, 1e-6f);  // the axis stays
    EXPECT_NEAR(std::fabs(f.m[4]), 1.0f, 1e-5f);  // the y axis turns onto x
    const float zero[3] = {0, 0, 0};
    Matrix4_<float> none;
    none.setIdentity();
    none.m[0] = 0;  // no x axis either
    EXPECT_FALSE(DecalFrame(none, zero, zero, 0.5f, 0.0f, &f));
}

}  // namespace
}  // namespace dornel::test
