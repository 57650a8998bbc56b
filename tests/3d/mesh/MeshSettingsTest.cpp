// The six mesh settings: their state protocol, stored values, names and the list they join.
#include "3d/mesh/MeshSettings.h"
#include "render/GenericSlider.h"
#include "render/TSlidersList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace corelib;

namespace {

TEST(MeshSettings, StatesStoreTheirValues) {
    // The settings are globals shared with other tests, so this call puts the defaults in place
    // before the first expectation. An argument of -1 then asks for the current state without
    // changing it.
    InitMeshSliders();
    EXPECT_EQ(MeshStaticsState(-1), 3);
    EXPECT_EQ(g_meshStatics, 28672);
    EXPECT_EQ(g_drawCollisions, kDrawMeshes);
    EXPECT_EQ(g_meshShowLod, -1);
    // A state above the range is clamped to the last one: 9 becomes 6. MeshShowLod stores the
    // state less one, so state 6 stores 5, and the default -1 belongs to state 0, "AsIs".
    EXPECT_EQ(MeshShowLodState(9), 6);
    EXPECT_EQ(g_meshShowLod, 5);
    EXPECT_EQ(MeshShowLodState(-5), 1);  // availability of state 1; nothing set
    EXPECT_EQ(g_meshShowLod, 5);
    EXPECT_EQ(DecalsState(0), 0);
    EXPECT_EQ(g_meshDecals, 0);
    g_meshDecals = 11;
    EXPECT_EQ(DecalsState(-1), 2);  // a value outside the table
    // Writing the variable directly shows that a query works the state out from the stored value
    // and does not remember the last state set.
    g_meshStatics = 5;
    EXPECT_EQ(MeshStaticsState(-1), 1);
    EXPECT_EQ(MeshStaticsDetailState(2), 2);
    EXPECT_FLOAT_EQ(g_staticsDetailK, 1.2f);
    EXPECT_TRUE(g_staticsDetailFar);
    // The query has to look at the far flag as well as the factor, because two states can share a
    // factor and differ only in the flag, as states 0 and 1 do with 1.5.
    EXPECT_EQ(MeshStaticsDetailState(-1), 2);
    EXPECT_EQ(MeshStaticsDetailState(1), 1);
    EXPECT_EQ(MeshStaticsDetailState(-1), 1);
    EXPECT_EQ(DrawCollisionsState(6), 6);
    EXPECT_EQ(DrawCollisionsState(-2), 7);
    EXPECT_EQ(DrawCollisionsState(-3), 1);
    EXPECT_STREQ(DrawCollisionsName(6), "CMeshes+CSpheres");
    EXPECT_STREQ(DrawCollisionsName(8), "");
    EXPECT_STREQ(MeshShowLodName(-1), "MeshShowLod");
    EXPECT_STREQ(MeshShowLodName(0), "AsIs");
    EXPECT_EQ(MeshFirstLodState(5), 2);
    // A second call must also restore the defaults, not only register the sliders.
    InitMeshSliders();
    EXPECT_EQ(g_meshFirstLod, 0);
    EXPECT_EQ(g_meshShowLod, -1);
    EXPECT_EQ(g_meshStatics, 28672);
    EXPECT_EQ(g_meshDecals, 80);
    EXPECT_EQ(MeshStaticsDetailState(-1), 4);
}

TEST(MeshSettings, ListedOnceInOrder) {
    InitMeshSliders();
    // Calling twice shows that the sliders join the list once: a second registration would raise
    // the count below to 12.
    InitMeshSliders();
    const char* expected[] = {"MeshStaticsDetail", "DrawCollisions", "Decals", "MeshStatics", "MeshFirstLod",
                              "MeshShowLod"};
    int first = -1;
    int found = 0;
    for (int i = 0; i < SlidersList.GetCount(); ++i) {
        const char* name = SlidersList.Get(i)->name();
        for (const char* e : expected) {
            found += std::strcmp(name, e) == 0;
        }
        // Other sliders may stand earlier in the list, so the order is checked from the first of
        // these names onwards, not from index 0.
        if (first < 0 && std::strcmp(name, expected[0]) == 0) {
            first = i;
        }
    }
    EXPECT_EQ(found, 6);
    ASSERT_GE(first, 0);
    for (int k = 0; k < 6; ++k) {
        EXPECT_STREQ(SlidersList.Get(first + k)->name(), expected[k]);
    }
    GenericSlider* showLod = SlidersList.Get(first + 5);
    EXPECT_EQ(showLod->countStates(), 7);
    showLod->setState(3);
    EXPECT_EQ(g_meshShowLod, 2);
    EXPECT_EQ(showLod->getState(), 3);
    // setState(3) left g_meshShowLod at 2, which would force LOD 2 on later tests that choose a
    // LOD.
    InitMeshSliders();
}

}  // namespace
