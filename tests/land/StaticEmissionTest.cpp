// The frame's statics from a block's object quadtree: nodes in reach are emitted nearest first, one object
// at a time while they fit the frame's list, and from the first node that does not fit every farther node
// through its instance group, box instances placed relative to the node's lowest corner.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "3d/mesh/LodsContainer.h"
#include "3d/mesh/MeshSettings.h"
#include "context/Context.h"
#include "frame/RenderStaticMeshObj.h"
#include "land/VisibleBlockList.h"
#include "land/blocks/BlockQuadTrees.h"
#include "land/blocks/THFBlock.h"
#include "render/LightedMesh.h"

namespace landtest {
namespace {

/// A mesh that draws as a box instance (answering its entry) or not at all instanced.
class BoxMesh : public corelib::LightedMesh {
public:
    explicit BoxMesh(bool boxed) : m_boxed(boxed) {}
    float GetVisibilityRadius() override { return 1.0f; }
    void Render(const corelib::I_Clipper*, int, int, const uint32_t*) override {}
    void* GetBoxLodInstance(corelib::Matrix4_<float>*) override { return m_boxed ? &entry : nullptr; }
    int entry = 0;

private:
    bool m_boxed;
};

constexpr int kI = 1, kJ = 2;
constexpr double kX0 = kI * 8192.0, kY0 = kJ * 8192.0, kGround = 10.0;

class StaticEmission : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<uint16_t> flat(257 * 257, uint16_t(kGround)), user(257 * 257, THFBlock::kNoUserHeight);
        m_block.LoadHeightMapFromCache(flat.data(), user.data());
        m_block.BuildQuadTrees();
        m_savedLimit = corelib::g_meshStatics;
        // Three near objects, three a little farther, two far off (block-local x, y).
        place(100, 100, *m_boxed), place(110, 100, *m_boxed), place(120, 100, *m_plain);
        place(1100, 100, *m_boxed), place(1110, 100, *m_plain), place(1120, 100, *m_boxed);
        place(4100, 4100, *m_boxed), place(4110, 4100, *m_boxed);
    }
    void TearDown() override { corelib::g_meshStatics = m_savedLimit; }
    void place(float x, float y, BoxMesh& mesh) {
        auto& o = *m_objects.emplace_back(std::make_unique<corelib::RenderStaticMeshObj>());
        o.mesh = &mesh;
        o.pos = {kX0 + x, kY0 + y, kGround};
        o.matrix.setIdentity();
        const float box[6] = {x, y, 0.0f, x, y, 0.0f};
        ASSERT_NE(m_block.staticTree().Insert(&o, box, 1000.0f), nullptr);
    }
    /// The walk and the emission of one frame, the camera over a block-local point.
    void frame(int limit, double reach, double x = 100, double y = 100) {
        corelib::g_meshStatics = limit;
        m_list.BeginBuild();
        m_list.statics.count = 0;
        const double camera[3] = {kX0 + x, kY0 + y, 50};
        m_block.staticTree().CollectVisible(nullptr, 1, reach * reach, camera, m_list);
        m_list.EmitStatics();
    }
    std::vector<corelib::RenderStaticMeshObj*> emitted() const {
        return {m_list.statics.entries, m_list.statics.entries + m_list.statics.count};
    }
    corelib::RenderStaticMeshObj* object(int k) const { return m_objects[size_t(k)].get(); }

    THFBlock m_block{nullptr, kI, kJ};
    std::unique_ptr<BoxMesh> m_boxed = std::make_unique<BoxMesh>(true), m_plain = std::make_unique<BoxMesh>(false);
    std::vector<std::unique_ptr<corelib::RenderStaticMeshObj>> m_objects;
    land::VisibleBlockList m_list;
    int m_savedLimit = 0;
};

TEST_F(StaticEmission, RoomyFramesTakeEveryObjectNearestFirst) {
    corelib::g_frameCounter += 5;
    frame(28672, 16000, 4100, 4100);
    EXPECT_EQ(m_boxed->lastFrame(), corelib::g_frameCounter) << "objects emitted one by one count as drawn";
    EXPECT_EQ(m_plain->lastFrame(), corelib::g_frameCounter);  // over the far pair: the nodes come in the reverse of the tree's order
    EXPECT_EQ(m_list.staticCandidates.size(), 3u);
    const std::vector<corelib::RenderStaticMeshObj*> all = emitted();
    const std::vector<int> order = {6, 7, 3, 4, 5, 0, 1, 2};  // nodes by distance, objects in filing order
    ASSERT_EQ(all.size(), order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        EXPECT_EQ(all[k], object(order[k])) << k;
    }
    EXPECT_TRUE(m_list.groups.empty());
    // A reach that ends before the two other nodes leaves them out.
    frame(28672, 3000, 4100, 4100);
    EXPECT_EQ(emitted().size(), 2u);
}

TEST_F(StaticEmission, AFullListSendsThisAndEveryFartherNodeThroughItsInstances) {
    frame(4, 16000);  // room for the first node (3) but not the second
    const std::vector<corelib::RenderStaticMeshObj*> all = emitted();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[3], object(4)) << "the second node's one object that does not draw instanced";
    ASSERT_EQ(m_list.groups.size(), 2u);
    const land::StaticInstanceGroup& second = *m_list.groups[0];
    const land::StaticInstanceGroup& far = *m_list.groups[1];
    EXPECT_EQ(second.instancedObject, &m_boxed->entry);
    ASSERT_EQ(second.instances.size(), 2u);
    ASSERT_EQ(far.instances.size(), 2u) << "farther nodes go through their groups even when they would fit";
    // The second node is the leaf [1024, 1536] x [0, 512]: instances sit relative to its lowest corner.
    const land::StaticObjectQuadTree* leaf = m_block.FindStaticNode(&object(3)->pos.x);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(second.origin[0], kX0 + 1024);
    EXPECT_EQ(second.origin[1], kY0 + 0);
    EXPECT_EQ(second.origin[2], double(leaf->box.min[2]));
    EXPECT_FLOAT_EQ(second.instances[0].m[12], 1100 - 1024);
    EXPECT_FLOAT_EQ(second.instances[0].m[13], 100);
    EXPECT_FLOAT_EQ(second.instances[1].m[12], 1120 - 1024);
    EXPECT_FLOAT_EQ(second.instances[0].m[14], float(kGround - leaf->box.min[2]));
    // Taking an object out makes the node build its instances again.
    land::StaticObjectQuadTree* node = const_cast<land::StaticObjectQuadTree*>(leaf);
    ASSERT_TRUE(node->Remove(object(5)));
    frame(4, 16000);
    EXPECT_EQ(m_list.groups[0]->instances.size(), 1u);
}

/// A mesh with a chosen level at every distance, whose levels carry ground-mask materials or not.
class LevelledMesh : public corelib::LightedMesh {
public:
    LevelledMesh(int lod, bool groundMask) : m_lod(lod) { m_lods.hasGroundMask = groundMask; }
    float GetVisibilityRadius() override { return 1.0f; }
    void Render(const corelib::I_Clipper*, int, int, const uint32_t*) override {}
    corelib::LodsContainer* GetLods() override { return &m_lods; }
    int SelectLod(float distance, float*) override {
        asked = distance;
        return m_lod;
    }
    float asked = -1.0f;

private:
    int m_lod;
    corelib::LodsContainer m_lods;
};

TEST(StaticGroundMask, NearObjectsQueueTheirFirstTwoLevelsAndGroundMaskMeshesAnyLevelAtAnyDistance) {
    const struct {
        float distance;
        int lod;
        bool groundMask;
        int queued;
    } cases[] = {
        {100, 0, false, 0},      {100, 1, false, 1},     {499, 1, false, 1},  {100, 2, false, -1},
        {100, -1, false, -1},    {501, 0, false, -1},    {5000, 0, true, 0},  {5000, 3, true, 3},
        {100, 2, true, 2},       {5000, -1, true, -1},
    };
    for (const auto& c : cases) {
        LevelledMesh mesh(c.lod, c.groundMask);
        EXPECT_EQ(land::groundMaskLod(mesh, c.distance * c.distance), c.queued)
            << c.distance << " " << c.lod << " " << c.groundMask;
        if (c.queued >= 0) {
            EXPECT_NEAR(mesh.asked, c.distance, c.distance * 0.07f) << "the level is chosen near the distance";
        }
    }
}

}  // namespace
}  // namespace landtest
