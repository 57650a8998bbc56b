// The road manager without a device: block records and their unpacking, moving editor meshes into blocks,
// roads from the landscape's linear objects, and the draw order and steep-view rule of the renderer.

#include "roads/road/RoadManager.h"

#include "RoadFixture.h"
#include "land/blocks/THFBlock.h"
#include "roads/linear/LinearObjectManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using roadpack::BlockMeshData;
using roadtest::vertex;

class RoadManagerTest : public roadtest::RoadFixture {
protected:
    void SetUp() override {
        RoadFixture::SetUp();
        manager = std::make_unique<RoadManager>(nullptr);
    }
    void TearDown() override {
        manager.reset();
        RoadFixture::TearDown();
    }

    /// The unpack buffer of a mesh for block (3, 4) with one triangle for each listed type.
    static std::vector<uint8_t> buffer(std::initializer_list<int> typesWithTriangles) {
        BlockMeshData d;
        const float ox = 2.5f * 8192, oy = 3.5f * 8192;
        for (int k = 0; k < 4; ++k) {
            d.vertices.push_back(vertex(ox + 10.0f * float(k), oy + 5.0f, 1.0f, 0.1f * float(k)));
        }
        for (int t : typesWithTriangles) {
            d.indices[t] = {0, 1, 2};
        }
        d.indices[2] = {0, 1, 1, 3};  // the stock "Rail" is a profile type: point pairs
        return roadpack::EncodeUnpackBuffer(d, 3, 4);
    }

    std::unique_ptr<RoadManager> manager;
};

TEST_F(RoadManagerTest, UnpackedLayersListTheTypesThatGaveTriangles) {
    THFBlock block(nullptr, 3, 4);
    const std::vector<uint8_t> data = buffer({5, 1, 30});
    dornel::test::LogCapture log(1);
    manager->UnpackBlockRoads(&block, reinterpret_cast<const uint32_t*>(data.data()), false, data.size());
    ASSERT_TRUE(block.roads);
    EXPECT_EQ(block.roads->blockX, 3);
    EXPECT_EQ(block.roads->blockY, 4);
    const RoadLayer& layer = block.roads->block;
    // The rail has no profile mesh without the device: left out with the warning, and the next type takes
    // the next set number.
    EXPECT_EQ(layer.types, (std::vector<int>{1, 5, 30}));
    ASSERT_TRUE(layer.mesh);
    EXPECT_EQ(layer.mesh->setCount(), 3);
    EXPECT_TRUE(log.contains("RoadManager::UnpackMeshRoad : Road mesh is NULL"));
    ASSERT_EQ(layer.mesh->vertices().size(), 4u);
    EXPECT_NEAR(layer.mesh->vertices()[1].x, 2.5f * 8192 + 10.0f, 1.0 / 128);
    EXPECT_EQ(layer.mesh->vertices()[0].colour, 0xFFFFFFFFu);
    EXPECT_TRUE(block.roads->editor.types.empty());

    // A profile mesh of the rail turns its pairs into a strip behind the block's vertices.
    auto rail = std::make_shared<RoadProfileMesh>();
    rail->vertices = {{-1, -1, 0.2f, 0, 0, 1, 0, 0}, {-1, 1, 0.2f, 0, 0, 1, 1, 0},
                      {1, -1, 0.2f, 0, 0, 1, 0, 0},  {1, 1, 0.2f, 0, 0, 1, 1, 0}};
    rail->vertexCount = 4;
    rail->indices = {0, 1, 2, 2, 1, 3};
    rail->indexCount = 6;
    manager->types.types[2].profile = rail;
    manager->UnpackBlockRoads(&block, reinterpret_cast<const uint32_t*>(data.data()), true, data.size());
    const RoadLayer& editor = block.roads->editor;
    EXPECT_EQ(editor.types, (std::vector<int>{1, 2, 5, 30}));
    ASSERT_EQ(editor.mesh->vertices().size(), 4u + 8u);
    EXPECT_EQ(editor.mesh->set(1).baseVertex, 4u);
    EXPECT_EQ(editor.mesh->set(1).indices.size(), 12u);
    EXPECT_EQ(block.roads->block.types, (std::vector<int>{1, 5, 30}));  // the other layer stays
}

TEST_F(RoadManagerTest, DamagedOrEmptyMeshesLeaveEmptyLayers) {
    THFBlock block(nullptr, 3, 4);
    const std::vector<uint8_t> none = roadpack::EncodeUnpackBuffer(BlockMeshData{}, 3, 4);
    manager->UnpackBlockRiverBank(&block, reinterpret_cast<const uint32_t*>(none.data()), none.size());
    ASSERT_TRUE(block.riverBanks);
    EXPECT_TRUE(block.riverBanks->block.types.empty());
    EXPECT_EQ(block.riverBanks->block.mesh->setCount(), 0);

    std::vector<uint8_t> data = buffer({5});
    manager->UnpackBlockRoads(&block, reinterpret_cast<const uint32_t*>(data.data()), false, data.size());
    ASSERT_EQ(block.roads->block.types.size(), 1u);
    dornel::test::LogCapture log(1);
    data.resize(data.size() - 8);  // the stored size now promises more than there is
    manager->UnpackBlockRoads(&block, reinterpret_cast<const uint32_t*>(data.data()), false, data.size());
    EXPECT_TRUE(block.roads->block.types.empty());
    EXPECT_FALSE(block.roads->block.mesh);
    EXPECT_TRUE(log.contains("damaged mesh"));
    manager->UnpackBlockRoads(&block, nullptr, false);
    manager->UnpackBlockRoads(nullptr, reinterpret_cast<const uint32_t*>(data.data()), false, data.size());
}

TEST_F(RoadManagerTest, EditorMeshesMoveIntoBlocksAlsoWithoutARecord) {
    THFBlock block(nullptr, 7, 8);
    RoadBlockMesh source;
    source.editor.mesh = std::make_unique<RoadLayerMesh>();
    RoadLayerMesh* mesh = source.editor.mesh.get();
    source.editor.types = {4, 9};
    THFBlock::SetSecondRoadMesh(&block, &source);
    ASSERT_TRUE(block.roads);
    EXPECT_EQ(block.roads->editor.mesh.get(), mesh);
    EXPECT_EQ(block.roads->editor.types, (std::vector<int>{4, 9}));
    EXPECT_FALSE(source.editor.mesh);
    EXPECT_TRUE(source.editor.types.empty());
    THFBlock::ReleaseSecondRoadMesh(&block);
    EXPECT_FALSE(block.roads->editor.mesh);
    EXPECT_TRUE(block.roads->editor.types.empty());

    RoadLayer full;
    for (int t = 0; t < 33; ++t) {
        full.PushType(t);
    }
    EXPECT_EQ(full.typeCount(), 32);
    EXPECT_EQ(full.types.back(), 32);  // a push onto a full list overwrites the last entry
}

corelib::NodeBezier2<double> node(double x, double y) { return {{x - 10, y}, {x, y}, {x + 10, y}}; }

TEST_F(RoadManagerTest, RoadsStandAtTheirParentIDsUpToTheHighest) {
    EXPECT_EQ(manager->IsAvailable(), 1);
    {
        dornel::test::LogCapture log(1);
        manager->Create(0, -1);  // no landscape manager: a message box, nothing built
        EXPECT_EQ(manager->roadCount(), 0);
        EXPECT_TRUE(log.contains("There is no LinearObjectManager interface."));
    }
    TLinearObjectManager objects;
    setLandscapeLinearObjectManager(&objects);
    const corelib::NodeBezier2<double> nodes[2] = {node(0, 0), node(100, 0)};
    for (int id : {0, 1, 2, 3, 6, 7, 8}) {
        I_BaseElement* e = objects.CreateElement2(id, nodes, 2);
        TPrivateData data = *e->GetElementPrivateData();
        data.Type = id == 3 ? 2 : id == 8 ? 40 : 0;
        e->SetElementPrivateData(&data);
    }
    objects.DestroyElement(objects.GetFirstElement(2));  // one fewer element than the highest id
    dornel::test::LogCapture log(1);
    manager->Create(0, -1);
    EXPECT_EQ(manager->roadCount(), 8);
    for (int id : {0, 1, 3, 6, 7}) {
        ASSERT_NE(manager->road(id), nullptr) << id;
    }
    EXPECT_EQ(manager->road(2), nullptr);
    EXPECT_EQ(manager->road(8), nullptr);  // type 40 is not loaded: a warning, no road
    EXPECT_TRUE(log.contains("type 40"));
    EXPECT_TRUE(manager->road(3)->type().isProfileType());
    EXPECT_FLOAT_EQ(objects.GetFirstElement(3)->GetElementPrivateData()->Width, 4.0f);
    EXPECT_FALSE(manager->editorFlag());

    const corelib::NodeBezier2<double> third = node(200, 50);
    for (int id : {1, 6, 7}) {
        objects.GetFirstElement(id)->GetTrajectory()->AddNode(&third, 1);
    }
    manager->Create(5, 6);
    EXPECT_TRUE(manager->editorFlag());
    EXPECT_EQ(manager->road(1)->spline().count(), 2);  // below the range: kept
    EXPECT_EQ(manager->road(6)->spline().count(), 3);  // in the range: rebuilt
    EXPECT_EQ(manager->road(7)->spline().count(), 2);  // above the range: kept

    // The road keeps its own spline: clearing the linear objects takes nothing from it.
    const int nodesBefore = manager->road(6)->spline().count();
    objects.Clear();
    EXPECT_EQ(manager->road(6)->spline().count(), nodesBefore);
    setLandscapeLinearObjectManager(nullptr);
    manager->Destroy();
    EXPECT_EQ(manager->roadCount(), 0);
}

TEST(RoadDraw, KeysOrderByPriorityWidthAndHeight) {
    struct Case {
        int priority;
        float width;
        float zOffset;
        bool profile;
        int key;
    };
    const Case cases[] = {{2, 6.5f, 0.05f, false, 85}, {0, 3.0f, 0.0f, true, 1000}, {1, 4.0f, 0.0f, false, 50},
                          {2, 4.0f, 0.0f, false, 60}, {0, 0.0f, 0.35f, false, 3}};
    for (const Case& c : cases) {
        XMLRoadData t;
        t.Priority = c.priority;
        t.Width = c.width;
        t.ZOffset = c.zOffset;
        t.meshFileName = c.profile ? "rail.sim" : "";
        EXPECT_EQ(RoadManager::DrawKey(t), c.key) << c.priority << " " << c.width;
    }
}

TEST(RoadDraw, SteepViewsDrawWithoutDepthTest) {
    // s = sqrt(q / (q + 1)) for q = (tan 30 deg + d)^2, approximated through the float's bits.
    EXPECT_FALSE(RoadManager::SteepView(0.0f, 100.0f, 0.0f, false));
    EXPECT_TRUE(RoadManager::SteepView(0.0f, 100.0f, -0.9f, false));
    EXPECT_FALSE(RoadManager::SteepView(0.0f, 100.0f, -0.9f, true));  // the cabin view is never steep
    EXPECT_FALSE(RoadManager::SteepView(100000.0f, 10.0f, -0.9f, false));  // far blocks: s near 1
}

}  // namespace
