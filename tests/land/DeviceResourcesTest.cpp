#include <gtest/gtest.h>

#include "HAL/d3d11/VertexBuffer.h"
#include "LandDevice.h"
#include "land/HFLand.h"

namespace landtest {
namespace {

using namespace corelib;

using BlockDeviceObjects = LandDevice;

TEST_F(BlockDeviceObjects, AreMadeWithTheDeviceAndFollowItsReleaseAndRestore) {
    auto land = std::make_unique<HFLand>();
    TBlockManager& m = land->blocks();
    for (int k = 0; k < TBlockManager::kDefaultTextures; ++k) {
        ASSERT_NE(m.defaultTexture(TBlockManager::DefaultTexture(k)), nullptr) << k;
        EXPECT_EQ(TexMan->FindTexture(TBlockManager::kDefaultTextureNames[k]),
                  m.defaultTexture(TBlockManager::DefaultTexture(k)));
    }
    EXPECT_EQ(m.defaultTexture(TBlockManager::kWaterTable)->GetWidth(), 20u);
    ASSERT_NE(m.gridVertices(-1), nullptr);
    EXPECT_EQ(m.gridVertices(-1)->getSize(), 17u * 17u * 16u);
    EXPECT_EQ(m.gridVertices(0)->getSize(), 4u * 16u);
    EXPECT_EQ(m.gridIndices(-1)->getCount(), 16u * 16u * 6u);
    EXPECT_EQ(m.gridIndices(-1)->getIndexSize(), INDEX_32);
    int count = 0;
    const land::GridVertex* v = m.GetGridMeshVertices(-1, &count);
    ASSERT_EQ(count, 289);
    EXPECT_EQ(v[18].x, 512.0f);  // vertex (a, b) at index a * 17 + b
    EXPECT_EQ(v[18].y, 512.0f);
    EXPECT_EQ(v[18].packed, 0x8080);
    EXPECT_EQ(m.GetGridMeshVertices(0, &count), nullptr);
    // The device goes: everything shared goes with it; it comes back with the next device.
    d3d11context.destroy(true);
    EXPECT_EQ(m.defaultTexture(TBlockManager::kDefaultHeightMap), nullptr);
    EXPECT_EQ(m.gridVertices(-1), nullptr);
    open();
    m.RestoreDevice();
    EXPECT_NE(m.defaultTexture(TBlockManager::kDefaultRiverMap), nullptr);
    EXPECT_NE(m.gridIndices(0), nullptr);
    land.reset();  // the manager gives its objects back and leaves the list
    EXPECT_EQ(TexMan->FindTexture("default_heightMap"), nullptr);
}

}  // namespace
}  // namespace landtest
