// The values the tree drawing hands its shaders, against their closed forms, and the species' draw table.
#include <gtest/gtest.h>

#include <cmath>

#include "render/Camera.h"
#include "vegetation/trees/CLodRenderInfo.h"
#include "vegetation/trees/TreeShaderConstants.h"

using namespace SpeedTree;

namespace {

constexpr float kPi = 3.14159265f;

// Five azimuths cover zero, a right angle and both signs, so a swapped sine or a lost sign shows
// up. At azimuth 0 the rows are r = (-1, 0, 0), u = (0, 0, 1) and n = (0, -1, 0), which is u x r.
TEST(TreeShaderConstants, BillboardTangentsFaceBackAlongTheAzimuth) {
    for (float a : {0.0f, 0.5f, kPi / 2, -2.0f, 3.0f}) {
        const std::array<Float4, 3> t = BillboardTangents(a);
        // r points back along the azimuth, u is z, n = u x r lies across.
        EXPECT_NEAR(t[0][0], -std::cos(a), 1e-6f) << a;
        EXPECT_NEAR(t[0][1], -std::sin(a), 1e-6f) << a;
        EXPECT_EQ(t[0][2], 0.0f);
        EXPECT_EQ(t[1], (Float4{0, 0, 1, 0}));
        EXPECT_NEAR(t[2][0], std::sin(a), 1e-6f) << a;
        EXPECT_NEAR(t[2][1], -std::cos(a), 1e-6f) << a;
        EXPECT_EQ(t[2][3], 0.0f);
    }
}

TEST(TreeShaderConstants, AzimuthAndElevationOfADirection) {
    struct Case {
        Vec3 d;
        float azimuth, elevation;
    };
    // The directions need not be of unit length: (0, 1, -1) has a horizontal length of 1 and a
    // drop of 1, giving -45 degrees. Straight down has no horizontal part, and its azimuth is
    // pinned to 0.
    const Case cases[] = {{{1, 0, 0}, 0, 0}, {{0, 1, -1}, kPi / 2, -kPi / 4}, {{-1, 0, 1}, kPi, kPi / 4},
                          {{0, 0, -1}, 0, -kPi / 2}};
    for (const Case& c : cases) {
        EXPECT_NEAR(DirectionAzimuth(c.d), c.azimuth, 1e-6f);
        EXPECT_NEAR(HorzBillboardFade(c.d), c.elevation, 1e-6f);
        // The sine appears twice with opposite signs around the cosine; at an azimuth of pi/2 the
        // vector is about (-1, 0, 1, 0).
        const Float4 trig = CameraAzimuthTrig(c.azimuth);
        EXPECT_NEAR(trig[0], -std::sin(c.azimuth), 1e-6f);
        EXPECT_NEAR(trig[1], std::cos(c.azimuth), 1e-6f);
        EXPECT_NEAR(trig[2], std::sin(c.azimuth), 1e-6f);
        EXPECT_EQ(trig[3], 0.0f);
    }
}

TEST(TreeShaderConstants, MaterialVectorsAndProfiles) {
    SMaterial m;
    m.ambient = {0.1f, 0.2f, 0.3f, 0.4f};
    m.diffuse = {0.5f, 0.6f, 0.7f, 0.8f};
    m.specular = {0.9f, 0.8f, 0.7f, 0.6f};
    m.emissive = {0.1f, 0.0f, 0.2f, 1.0f};
    m.scalars = {12.0f, 2.0f, 0.5f, 0.25f, 0.3f, 0.4f};
    const MaterialValues v = MaterialParamValues(m);
    // Ambient and specular pass through unchanged, while diffuse is doubled (0.5 becomes 1.0) and
    // emissive tripled. The factor reaches the fourth component too: 0.8 becomes 1.6 and 1.0
    // becomes 3.0.
    EXPECT_EQ(v.ambient, (Float4{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(v.diffuse, (Float4{1.0f, 1.2f, 1.4f, 1.6f}));
    EXPECT_EQ(v.specular, (Float4{0.9f, 0.8f, 0.7f, 0.6f}));
    // The expected values are written as products because the comparison is exact: 0.1f * 3 rounds
    // as a float product does, which a decimal literal need not match.
    EXPECT_EQ(v.emissive, (Float4{0.1f * 3, 0.0f, 0.2f * 3, 3.0f}));
    EXPECT_EQ(v.transmission[0], 0.3f);
    EXPECT_EQ(v.transmission[1], 0.4f);
    EXPECT_EQ(v.transmission[2], 1.0f);
    // The scalars change places here: the second comes first, the third follows scaled by 0.57,
    // and the first, 12, lands in the third slot.
    EXPECT_EQ(v.extras, (Float4{2.0f, 0.5f * 0.57f, 12.0f, 0.75f}));

    // The last field is the validity flag. The 300 and 700 before it show up in neither profile
    // vector.
    SLodProfile p{100, 400, 900, 1600, 300, 700, true};
    EXPECT_EQ(GeometryLodProfile(p), (Float4{100, 400, 900, 1600}));
    p.valid = false;
    // An invalid profile is replaced by distances rising from 0 in steps of 999999, so the held
    // 100 to 1600 must not leak through.
    EXPECT_EQ(GeometryLodProfile(p), (Float4{0, 999999, 1999998, 2999997})) << "geometry passes test validity";
    EXPECT_EQ(RawLodProfile(p), (Float4{100, 400, 900, 1600})) << "billboards take the profile as held";
}

TEST(TreeShaderConstants, InstanceValuesRelativeToTheVirtualOrigin) {
    corelib::Camera camera;
    const double position[3] = {123456.75, -2000.25, 310.5};
    const float nose[3] = {0, 1, 0}, up[3] = {0, 0, 1}, right[3] = {1, 0, 0};
    camera.SetPos(position, nose, up, 0, right);
    CInstance tree;
    tree.SetPos({123500.0f, -1990.0f, 300.0f});
    tree.SetScale(1.1f);
    const Float4 p = TreePosAndScale(tree, camera);
    // The virtual origin is the camera's whole metres: (123456, -2000, 310).
    EXPECT_NEAR(p[0], 44.0f, 0.01f);
    // The origin is truncated towards zero: -2000.25 gives -2000, so -1990 lies 10 above it.
    // Rounding down would give -2001 and a result of 11.
    EXPECT_NEAR(p[1], 10.0f, 0.01f);
    EXPECT_NEAR(p[2], -10.0f, 0.01f);
    EXPECT_EQ(p[3], 1.1f);

    struct Case {
        int8_t sine, cosine;
        float s, c;
    };
    // Heading bytes are divided by 127, so -127 and 127 reach exactly -1 and 1. The two further
    // arguments of TreeRotation fill the last components untouched.
    for (const Case& c : {Case{-127, 127, -1.0f, 1.0f}, Case{0, -127, 0.0f, -1.0f}, Case{89, 89, 89 / 127.0f, 89 / 127.0f}}) {
        tree.SetHeadingBytes(c.sine, c.cosine, 0);
        EXPECT_EQ(TreeRotation(tree, 0.25f, -0.5f), (Float4{c.s, c.c, 0.25f, -0.5f}));
    }
}

TEST(TreeDrawTable, RecordsByLevelAndMaterialWithTheSortedMaterialSet) {
    CLodRenderInfo info;
    // Three levels and four materials: valid levels are 0 to 2 and valid materials 0 to 3, so the
    // refused records below each lie one past an end.
    info.Init(3, 4);
    EXPECT_TRUE(info.AddRef(0, {3, 0, 30, 0, 10}));
    EXPECT_TRUE(info.AddRef(0, {1, 30, 12, 10, 4}));
    EXPECT_TRUE(info.AddRef(2, {3, 42, 6, 14, 3}));
    EXPECT_FALSE(info.AddRef(3, {0, 0, 3, 0, 3})) << "a level outside the table";
    EXPECT_FALSE(info.AddRef(0, {4, 0, 3, 0, 3})) << "a material outside the table";
    // Material 3 was recorded at two levels but is listed once, before it comes material 1
    // although that was added later, and the refused records leave no 0 or 4 behind.
    EXPECT_EQ(info.Materials(), (std::vector<uint32_t>{1, 3}));
    ASSERT_NE(info.GetRef(0, 1), nullptr);
    EXPECT_EQ(info.GetRef(0, 1)->firstIndex, 30u);
    EXPECT_EQ(info.GetRef(2, 3)->vertexCount, 3u);
    EXPECT_EQ(info.GetRef(1, 3), nullptr) << "material 3 has no record at level 1";
    EXPECT_EQ(info.GetRef(-1, 3), nullptr);
    EXPECT_TRUE(info.LodHasRecords(0));
    EXPECT_FALSE(info.LodHasRecords(1));
    EXPECT_TRUE(info.LodHasRecords(2));
}

}  // namespace
