// The stock stand-in and the sample's propeller aircraft as the asset generator writes them: they load,
// their control surfaces turn about their hinge lines, their hooks sit on the parts that carry them and
// every solid part has a collision box.
#include "3d/hier/HierFixture.h"
#include "3d/mesh/Skin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace corelib;

namespace dornel::test {
namespace {

std::string stock(const char* folder, const char* file) {
    return (std::filesystem::current_path() / "assets" / "core" / "3do" / folder / file).string();
}

class StockAircraftTest : public HierFiles {};

TEST_F(StockAircraftTest, StandInIsOneBoxWithAHook) {
    HierMeshObj* h = instance(stock("DefaultMesh", "hier.him"));
    ASSERT_EQ(h->ChunkCount(), 2);
    EXPECT_EQ(h->HookTotal(), 1);
    Matrix4_<float> top;
    ASSERT_EQ(h->GetHookMatrix(0, &top), 1);
    EXPECT_FLOAT_EQ(top.m[14], 1.0f);
}

TEST_F(StockAircraftTest, AircraftPartsHooksAndCollision) {
    HierMeshObj* h = instance(stock("plane", "plane.him"));
    ASSERT_EQ(h->ChunkCount(), 20);
    EXPECT_EQ(h->GetLodCount(), 0);  // the LOD count is kept only with a render context
    EXPECT_GT(h->Collision().radius, 0.0f);
    // The propeller hook is on the fuselage; the propeller chunk sits on it.
    const int prop = h->FindHook("_Prop");
    ASSERT_GE(prop, 0);
    EXPECT_EQ((prop >> 16) - 1, h->GetChunkIdxByName("CF_D0"));
    Matrix4_<float> hook;
    ASSERT_EQ(h->GetHookMatrix(prop, &hook), 1);
    const Matrix4_<float> propLtm = h->GetChunkLTM(h->GetChunkIdxByName("Prop1_D0") + 1);
    for (int k = 12; k < 15; ++k) {
        EXPECT_NEAR(hook.m[k], propLtm.m[k], 1e-5f) << k;
    }
    // Solid chunks collide; the spinning disc, hidden at start, does not.
    for (const char* name : {"CF_D0", "WingLOut_D0", "AroneL_D0", "Rudder1_D0", "GearR3_D0"}) {
        EXPECT_EQ(h->Collision().getPartCount(h->GetChunkIdxByName(name)), 1) << name;
    }
    h->SetCurChunk(h->GetChunkIdxByName("Prop1Rot"));
    EXPECT_EQ(h->GetVisibility(), 0);
    for (int k = 1; k < h->ChunkCount(); ++k) {
        EXPECT_EQ(h->Chunk(k).mesh->GetLodCount(), 2) << k;
    }
}

TEST_F(StockAircraftTest, ControlSurfacesTurnAboutTheirHinges) {
    HierMeshObj* h = instance(stock("plane", "plane.him"));
    const int aileron = h->GetChunkIdxByName("AroneL_D0");
    const Matrix4_<float> before = h->GetChunkLTM(aileron + 1);
    // 20 degrees about the hinge (the chunk's y axis): the hinge stays, the trailing edge moves down.
    const float a = 20.0f * static_cast<float>(M_PI) / 180.0f;
    Matrix4_<float> jtm;
    jtm.setIdentity();
    jtm.m[0] = std::cos(a);
    jtm.m[2] = std::sin(a);
    jtm.m[8] = -std::sin(a);
    jtm.m[10] = std::cos(a);
    h->SetCurChunk(aileron);
    h->SetJTM(&jtm);
    const Matrix4_<float> after = h->GetChunkLTM(aileron + 1);
    for (int k = 12; k < 15; ++k) {
        EXPECT_NEAR(after.m[k], before.m[k], 1e-5f);
    }
    // A trailing-edge point (-0.35, 1, 0) of the aileron.
    auto at = [](const Matrix4_<float>& m, float x, float y, float z) {
        return x * m.m[2] + y * m.m[6] + z * m.m[10] + m.m[14];
    };
    EXPECT_NEAR(at(after, -0.35f, 1, 0) - at(before, -0.35f, 1, 0), -0.35f * std::sin(a), 1e-5f);
}

}  // namespace
}  // namespace dornel::test
