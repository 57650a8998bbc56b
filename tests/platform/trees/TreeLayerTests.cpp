// The tree layer's pure parts: level snapshots, wind values, heading bytes, views and the array.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/trees/SpeedTree.h"

using namespace SpeedTree;

TEST(TreeLodSnapshot, LevelsFollowTheValue) {
    struct Case {
        float lod;
        int levels;
        int expected;
    };
    const Case cases[] = {
        {1.0f, 4, 0},   {1.5f, 4, 0},  {0.76f, 4, 0}, {0.74f, 4, 1}, {0.5f, 4, 2},  {0.26f, 4, 2},
        {0.01f, 4, 3},  {0.0f, 4, 3},  {-0.5f, 4, 3}, {-0.99f, 4, 3}, {-1.0f, 4, -1}, {-2.0f, 4, -1},
        {0.5f, 1, 0},   {0.0f, 1, 0},  {1.0f, 0, -1}, {-0.5f, 0, -1}, {NAN, 3, -1},   {0.5f, 5, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CCore::LevelForValue(c.lod, c.levels), c.expected) << c.lod << " with " << c.levels;
    }
}

TEST(TreeLodSnapshot, AnEmptySpeciesDrawsNoKind) {
    CCore empty;
    SLodSnapshot snapshot;
    // Starts from levels that would be wrong, so the -1 found afterwards must have been written by
    // the call.
    snapshot.levels = {3, 3, 3, 3};
    empty.ComputeLodSnapshot(1.0f, snapshot);
    for (int k = 0; k < kMeshKindCount; ++k) {
        EXPECT_EQ(snapshot.levels[k], -1);
    }
}

TEST(TreeWind, ValuesDependOnlyOnTimeAndStrength) {
    CWind a;
    CWind b;
    a.SetStrength(0.4f);
    b.SetStrength(0.4f);
    // One wind passes through time 1 on its way to 7.25 and the other goes there directly. Equal
    // values show that nothing accumulates between steps.
    a.Advance(true, 1.0f);
    a.Advance(true, 7.25f);
    b.Advance(true, 7.25f);
    EXPECT_EQ(a.GetShaderValues(), b.GetShaderValues());
    EXPECT_EQ(a.GetShaderValues(), CWind::ComputeShaderValues(a.GetParams(), 7.25f, 0.4f));

    b.Advance(true, 7.5f);
    EXPECT_NE(a.GetShaderValues(), b.GetShaderValues()) << "time moves the phases";
    b.SetStrength(0.8f);
    // Goes back to the earlier time, so that strength is the only difference left between the two.
    b.Advance(true, 7.25f);
    EXPECT_NE(a.GetShaderValues(), b.GetShaderValues()) << "strength moves the distances";

    // Still air: no sway at all, and a strength above 1 is clamped.
    const CWind::ShaderValues still = CWind::ComputeShaderValues(a.GetParams(), 3.0f, 0.0f);
    for (int i = 7; i <= 10; ++i) {
        EXPECT_EQ(still[i], 0.0f) << i;
    }
    b.SetStrength(3.0f);
    EXPECT_EQ(b.GetStrength(), 1.0f);
    // The strength is 1 here, yet switching the wind off must give the same values as a strength
    // of 0.
    b.Advance(false, 3.0f);
    EXPECT_EQ(b.GetShaderValues(), still);
}

TEST(TreeWind, AFollowerTakesTheLeadersParameters) {
    CWind leader;
    CWind::SParams params;
    params.direction = {0.0f, 1.0f, 0.0f};
    params.trunkDistance = 2.0f;
    leader.SetParams(params);
    CWind follower;
    follower.SetWindLeader(&leader);
    // Only the parameters come from the leader; the strength and the time are the follower's own.
    // The leader is declared first and so outlives the follower that was given its address.
    follower.SetStrength(0.5f);
    follower.Advance(true, 2.0f);
    EXPECT_EQ(follower.GetShaderValues(), CWind::ComputeShaderValues(params, 2.0f, 0.5f));
    // Entry 1 is the y of the wind direction, which the leader set to 1.
    EXPECT_FLOAT_EQ(follower.GetShaderTable()[1], 1.0f);
}

// Sine and cosine are scaled by 127 and cut to a signed byte. The angle is the share of a full
// turn times 255, also cut: a quarter turn gives 63.75 and so 63, and -pi/2 wraps to three
// quarters, 191.25 and so 191.
TEST(TreeInstance, HeadingPacksIntoThreeBytes) {
    struct Case {
        float radians;
        int sine, cosine, angle;
    };
    const float pi = 3.14159265f;
    const Case cases[] = {
        {0.0f, 0, 127, 0},
        {pi / 2, 127, 0, 63},
        {pi, 0, -127, 127},
        {-pi / 2, -127, 0, 191},
        {2 * pi + pi / 2, 127, 0, 63},
    };
    for (const Case& c : cases) {
        CInstance instance;
        instance.SetHeading(c.radians);
        // fmod keeps the sign of its first operand, so a turn is added and the remainder taken
        // again to bring negative headings into 0 to 2 pi.
        const float a = std::fmod(std::fmod(c.radians, CInstance::kTwoPi) + CInstance::kTwoPi, CInstance::kTwoPi);
        EXPECT_EQ(instance.GetHeadingSin(), static_cast<std::int8_t>(std::sin(a) * 127.0f)) << c.radians;
        EXPECT_EQ(instance.GetHeadingCos(), static_cast<std::int8_t>(std::cos(a) * 127.0f)) << c.radians;
        // Cutting a sine just under 1 gives 126 instead of 127, hence the tolerance of one.
        EXPECT_NEAR(instance.GetHeadingSin(), c.sine, 1) << c.radians;
        EXPECT_NEAR(instance.GetHeadingCos(), c.cosine, 1) << c.radians;
        EXPECT_EQ(instance.GetHeadingAngle(), c.angle) << c.radians;
    }
}

TEST(TreeView, DirectionAnglesAndFacingComeFromTheModelview) {
    // Eye at the origin looking along +x with z up: eye -z is world +x, eye x is world -y, eye y world z.
    Mat4x4 modelview;
    const float rows[3][3] = {{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            modelview(r, c) = rows[r][c];
        }
    }
    Mat4x4 projection;
    projection(0, 0) = 2.0f;
    CView view;
    // Set reports whether anything changed, so the same values a second time give false.
    EXPECT_TRUE(view.Set({1, 2, 3}, projection, modelview, 0.5f, 8192.0f));
    EXPECT_FALSE(view.Set({1, 2, 3}, projection, modelview, 0.5f, 8192.0f));
    EXPECT_EQ(view.GetCameraDir(), Vec3(1, 0, 0));
    EXPECT_FLOAT_EQ(view.GetCameraAngles()[0], 0.0f);
    EXPECT_FLOAT_EQ(view.GetCameraAngles()[1], 0.0f);
    // The composite is projection times modelview: 2 x -1 in this cell. The opposite order would
    // leave -1 here.
    EXPECT_EQ(view.GetComposite()(0, 1), -2.0f);
    // The facing matrix holds the eye axes as columns, the transpose of the modelview's rotation.
    EXPECT_EQ(view.GetCameraFacingMatrix()(1, 0), -1.0f);  // right is world -y
    EXPECT_EQ(view.GetCameraFacingMatrix()(2, 1), 1.0f);   // up is world z
    EXPECT_FLOAT_EQ(view.GetFarClip(), 8192.0f);
}

TEST(TreeArray, FixedCapacityDropsAndGrowingDoubles) {
    CArray<int> fixed;
    fixed.SetFixedCapacity(3);
    for (int i = 0; i < 5; ++i) {
        // At a fixed capacity push_back returns false and drops the value instead of growing.
        EXPECT_EQ(fixed.push_back(i), i < 3);
    }
    EXPECT_EQ(fixed.size(), 3u);
    fixed.clear();
    EXPECT_EQ(fixed.capacity(), 3u);

    CArray<int> growing;
    growing.push_back(1);
    EXPECT_EQ(growing.capacity(), 17u);
    // These 17 make 18 elements with the first, one more than fits, so the array grows exactly
    // once: 2 x 17 + 1 = 35.
    for (int i = 0; i < 17; ++i) {
        growing.push_back(i);
    }
    EXPECT_EQ(growing.capacity(), 35u);
}

TEST(TreeErrors, QueueGivesTextsOldestFirst) {
    CCore::ShutDown();
    CCore::SetError("first");
    CCore::SetError("second");
    EXPECT_STREQ(CCore::GetError(), "first");
    EXPECT_STREQ(CCore::GetError(), "second");
    // Reading a text also removes it, and an empty queue gives null.
    EXPECT_EQ(CCore::GetError(), nullptr);
}

TEST(TreeLoad, AFileWithoutOurSignatureIsRefused) {
    CCore::ShutDown();
    const std::uint8_t other[] = {'S', 'R', 'T', ' ', 1, 0, 0, 0, 0, 0, 0, 0};
    CCore core;
    EXPECT_FALSE(core.LoadTree(other, sizeof other, true, 0.3048f));
    EXPECT_FALSE(core.IsLoaded());
    const char* error = CCore::GetError();
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error).find("signature"), std::string::npos) << error;
    // A null pointer must be refused both with a size of 0 and with a size that claims bytes to
    // read.
    EXPECT_FALSE(core.LoadTree(nullptr, 0, true, 1.0f));
    EXPECT_FALSE(core.LoadTree(nullptr, 64, true, 1.0f));
    EXPECT_FALSE(core.LoadTree(other, sizeof other, false, 0.0f)) << "a scale must be positive";
    CCore::ShutDown();
}
