// Point lights: the pool hands out 1024 blocks from the top down, the next lights come from the general
// allocator and go back there, released blocks are reused; the render world's list stops at 31.

#include "render/LightSource_Point.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using corelib::LightSource_Point;

TEST(LightSourcePoint, PoolThenGeneralAllocator) {
    LightSource_Point::initPool();
    LightSource_Point::initPool();  // a second start-up leaves the pool alone
    // Lights may already be alive here, so the expectations below are relative to this count.
    const int before = LightSource_Point::liveCount();
    std::vector<LightSource_Point*> lights;
    int pooled = 0;
    for (int i = 0; i < LightSource_Point::kPoolSize + 3; ++i) {
        lights.push_back(new LightSource_Point());
        pooled += LightSource_Point::inPool(lights.back());
    }
    EXPECT_EQ(LightSource_Point::liveCount(), before + LightSource_Point::kPoolSize + 3);
    // This takes each light alive at the start to occupy a pool block. With none alive, the loop
    // makes 1027 lights, of which 1024 lie in the pool and 3 do not.
    EXPECT_EQ(pooled, LightSource_Point::kPoolSize - before);
    EXPECT_FALSE(LightSource_Point::inPool(lights.back()));
    // The address order is predictable only when no block was in use at the start.
    if (before == 0) {
        EXPECT_GT(lights[0], lights[1]);  // from the top down
    }
    EXPECT_EQ(lights.back()->LinkCount(), 1);
    EXPECT_EQ(lights.back()->intensity, 0.0f);
    EXPECT_FALSE(lights.back()->spot);
    // Released pool blocks are handed out again.
    LightSource_Point* first = lights[0];
    // A result of 0 means the last reference is gone, so from here first serves only as an address
    // to compare.
    EXPECT_EQ(first->Unlink(), 0);
    LightSource_Point* again = new LightSource_Point();
    EXPECT_EQ(again, first);
    lights[0] = again;
    for (LightSource_Point* l : lights) {
        l->Unlink();
    }
    EXPECT_EQ(LightSource_Point::liveCount(), before);
}

TEST(LightSourcePoint, FieldsAndChain) {
    auto* a = new LightSource_Point();
    auto* b = new LightSource_Point();
    a->setSpotParams({0, 0, -1}, 30);
    a->setSpotParams({1, 0, 0}, 45);
    EXPECT_TRUE(a->spot);
    EXPECT_EQ(a->spotDirection.x, 1.0f);
    EXPECT_EQ(a->spotAngle, 45.0f);
    a->setNext(b);
    EXPECT_EQ(a->next, b);
    a->setNext(nullptr);
    EXPECT_EQ(a->next, nullptr);
    a->setPos(1e7, 2, 3);
    a->setEmit(2.0f, 50.0f);
    EXPECT_EQ(a->position.x, 1e7);
    EXPECT_EQ(a->range, 50.0f);
    EXPECT_STREQ(a->GetCppClass()->Name(), "LightSource_Point");
    EXPECT_STREQ(a->GetWrapClass()->Name(), "dornel.core.LightPoint");
    a->Unlink();
    b->Unlink();
}

TEST(LightSourcePoint, RenderListStopsAt31) {
    corelib::jmesh_lightCount = 0;
    auto* light = new LightSource_Point();
    // The same light is offered for each slot and is not filtered as a duplicate; the count still
    // stops at 31 and the entry at index 31 stays null.
    for (int i = 0; i < corelib::kRenderLightSlots; ++i) {
        corelib::addLightToRender(light);
    }
    EXPECT_EQ(corelib::jmesh_lightCount, 31);
    EXPECT_EQ(corelib::jmesh_lightPoints[31], nullptr);
    // The global list is emptied before the light is released, so no later user finds a pointer to
    // it.
    corelib::jmesh_lightCount = 0;
    for (auto*& slot : corelib::jmesh_lightPoints) {
        slot = nullptr;
    }
    light->Unlink();
}

TEST(LightSourcePoint, FrameListGrowsByHalfPlusTwo) {
    corelib::FrameLightList list;
    EXPECT_EQ(list.capacity(), 32u);
    for (int i = 0; i < 33; ++i) {
        // Null entries are stored and counted like any other.
        list.add(nullptr);
    }
    // The 33rd add finds 32 entries full and grows the list to 32 + 16 + 2 = 50.
    EXPECT_EQ(list.capacity(), 32u + 16u + 2u);
    EXPECT_EQ(list.size(), 33u);
    list.clear();
    EXPECT_EQ(list.size(), 0u);
}

}  // namespace
