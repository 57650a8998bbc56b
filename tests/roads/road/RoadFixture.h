#pragma once
// The file system with "$core" on the built stock assets, and helpers that write road meshes.

#include "roads/road/PackedBlockMesh.h"
#include "sfs/SFS.h"
#include "support/OffscreenContext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace roadtest {

class RoadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SFS_Init(), 1);
        dornel::test::mapStockAssets();
    }
    void TearDown() override {
        SFS_ClearPathMap();
        SFS_Done();
    }
};

inline RoadVert vertex(float x, float y, float z = 0.0f, float u = 0.0f) {
    RoadVert v{};
    v.x = x;
    v.y = y;
    v.z = z;
    v.u = u;
    v.colour = 0xFFFFFFFF;
    v.nz = 1.0f;
    return v;
}

}  // namespace roadtest
