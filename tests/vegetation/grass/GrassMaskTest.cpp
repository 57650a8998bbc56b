// The ground contact for the grass mask: which meshes count, which triangles and heights they give, the
// 16-bit lists and the frame's queue.

#include "vegetation/grass/GrassMask.h"

#include <gtest/gtest.h>

#include <vector>

#include "3d/mesh/Skin.h"
#include "3d/mesh/SkinLOD.h"
#include "core/Ref.h"

namespace {

using namespace vegetation;
using corelib::Matrix4_;
using corelib::Vector3;

Matrix4_<float> translation(float x, float y, float z) {
    Matrix4_<float> m;
    m.setIdentity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

struct List {
    std::vector<Vertex_P4T> vertices;
    std::vector<uint16_t> indices;
};

ContactListBuilder::Emit collect(std::vector<List>& out) {
    return [&out](const Vertex_P4T* v, int vc, const uint16_t* i, int ic) {
        out.push_back({std::vector<Vertex_P4T>(v, v + vc), std::vector<uint16_t>(i, i + ic)});
    };
}

TEST(GrassContact, WhichMeshesMayTouchTheGround) {
    struct Case {
        Vector3<float> camera, mesh;
        float radius, ground;
        bool want;
        const char* what;
    };
    const Case cases[] = {
        {{0, 0, 300}, {0, 0, 54}, 1, 55, false, "246 m below the camera"},
        {{0, 0, 300}, {0, 0, 55}, 1, 55, true, "245 m below"},
        {{0, 0, 10}, {74.9f, 0, 0}, 11, 0, true, "within r + 64 across"},
        {{0, 0, 10}, {75.1f, 0, 0}, 11, 0, false, "beyond r + 64"},
        {{0, 0, 10}, {0, 0, 2.0f}, 1.9f, 0.05f, false, "the sphere is above the ground"},
        {{0, 0, 10}, {0, 0, 2.0f}, 1.95f, 0.05f, true, "the sphere reaches it"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MayTouchGround(c.camera, c.mesh, c.radius, c.ground), c.want) << c.what;
    }
}

TEST(GrassContact, LoweredVerticesKeepClearOfTheGround) {
    std::vector<List> lists;
    ContactListBuilder builder(collect(lists));
    const float ground = 1.05f;  // the ground at 1 m, plus the clearance
    const float positions[3][3] = {{0, 0, 0.1f}, {1, 0, 1.0f}, {0, 1, -0.5f}};
    const uint16_t triangle[3] = {0, 1, 2};
    builder.AddPart(&positions[0][0], 12, 3, triangle, 1, translation(5, 6, 1), true, ground);
    builder.Finish();
    ASSERT_EQ(lists.size(), 1u);
    const std::vector<Vertex_P4T>& v = lists[0].vertices;
    ASSERT_EQ(v.size(), 3u);
    EXPECT_FLOAT_EQ(v[0].z, 1.1f);  // 0.1 m above the ground: lowered below g, raised to g + 0.05
    EXPECT_FLOAT_EQ(v[1].z, 1.8f);  // 1 m above: drawn 0.8 m above
    EXPECT_FLOAT_EQ(v[2].z, 1.1f);
    EXPECT_FLOAT_EQ(v[0].x, 5.0f);
    EXPECT_FLOAT_EQ(v[1].y, 6.0f);
    EXPECT_EQ(v[0].w, 1.0f);
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[0].v, 0.5f);
}

TEST(GrassContact, ListsStartAfreshBeforeSixteenBitIndicesWrap) {
    std::vector<List> lists;
    {
        ContactListBuilder builder(collect(lists));
        std::vector<float> positions(40000 * 3, 0.0f);
        const uint16_t last[3] = {39997, 39998, 39999};
        for (int part = 0; part < 3; ++part) {
            builder.AddPart(positions.data(), 12, 40000, last, 1, translation(0, 0, 0), false, 0);
        }
        const uint16_t wrong[3] = {0, 1, 3};  // names a vertex the part lacks: the part is dropped
        builder.AddPart(positions.data(), 12, 3, wrong, 1, translation(0, 0, 0), false, 0);
    }  // the builder hands on its last list when it ends
    ASSERT_EQ(lists.size(), 3u);
    for (const List& l : lists) {
        EXPECT_EQ(l.vertices.size(), 40000u);
        ASSERT_EQ(l.indices.size(), 3u);
        EXPECT_EQ(l.indices[2], 39999);
    }
}

/// A skin of LODs, each one part: a triangle from z = low to z = high, its box the same.
corelib::Ref<corelib::Skin> skinOfLods(int lods, float low, float high) {
    auto skin = corelib::Ref<corelib::Skin>::adopt(new corelib::Skin);
    skin->lodArray.Alloc(lods);
    for (int k = 0; k < lods; ++k) {
        corelib::SkinLOD& lod = skin->lodArray[k];
        lod.groups.Alloc(1);
        corelib::MeshGeomBlock& part = lod.groups[0];
        const float x = float(k);  // tells the LODs apart
        part.vertexData.vertices.push_back({x, 0, low, 0, 0, 1});
        part.vertexData.vertices.push_back({x, 1, high, 0, 0, 1});
        part.vertexData.vertices.push_back({x, 2, low, 0, 0, 1});
        part.faces.Alloc(1);
        part.faces[0] = {{0, 1, 2}};
        lod.boxMin[0] = x;
        lod.boxMin[2] = low;
        lod.boxMax[0] = x;
        lod.boxMax[2] = high;
    }
    return skin;
}

TEST(GrassContact, SingleMeshesGiveTheirSecondLodAndChunksTheirThird) {
    struct Case {
        int lods;
        bool chunk;
        float low, high, ground;
        int wantLod;  // -1: nothing
    };
    const Case cases[] = {
        {3, false, 0, 4, 0.05f, 1}, {1, false, 0, 4, 0.05f, 0}, {0, false, 0, 4, 0.05f, -1},
        {3, false, 1, 4, 0.05f, -1},  // standing 0.95 m above the ground
        {4, true, 0, 4, 0.05f, 2},   {2, true, 0, 4, 0.05f, 1},   {4, true, 0.1f, 4, 0.05f, -1},
    };
    for (const Case& c : cases) {
        std::vector<List> lists;
        {
            ContactListBuilder builder(collect(lists));
            auto skin = skinOfLods(c.lods, c.low, c.high);
            if (c.chunk) {
                AddChunkContact(*skin, translation(0, 0, 0), c.ground, builder);
            } else {
                AddSingleMeshContact(*skin, translation(0, 0, 0), c.ground, builder);
            }
        }
        if (c.wantLod < 0) {
            EXPECT_TRUE(lists.empty()) << c.lods << " " << c.chunk << " " << c.low;
            continue;
        }
        ASSERT_EQ(lists.size(), 1u) << c.lods << " " << c.chunk;
        EXPECT_EQ(lists[0].vertices[0].x, float(c.wantLod));
        // A single mesh's vertices are lowered, a chunk's are not.
        EXPECT_FLOAT_EQ(lists[0].vertices[1].z, c.chunk ? c.high : c.high - 0.2f);
    }
}

TEST(GrassTriLists, QueueKeepsOneFrameAndReusesItsEntries) {
    TriListQueue queue;
    const Vertex_P4T v[3] = {};
    const uint16_t i[3] = {0, 1, 2};
    for (int k = 0; k < 5; ++k) {
        queue.Queue(7, v, 3, i, 3);
    }
    EXPECT_EQ(queue.used(), 5);
    EXPECT_GE(queue.capacity(), 5);
    queue.Queue(8, v, 2, i, 2);  // a new frame: the lists of frame 7 are dropped
    EXPECT_EQ(queue.used(), 1);
    EXPECT_EQ(queue.entry(0).vertexCount, 2);
    EXPECT_EQ(queue.entry(0).indexCount, 2);
    const int capacity = queue.capacity();
    queue.Reset();
    queue.Queue(8, v, 3, i, 3);
    EXPECT_EQ(queue.capacity(), capacity);  // entries stay allocated
}

}  // namespace
