// Skeleton files: loading in both forms, bone numbering by hierarchy position, rest and posed bone
// matrices against forward kinematics, the load errors, and damaged files.
#include "3d/skeleton/AnimFixture.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace corelib;
using assetgen::SkeletonWriter;
using assetgen::translationTransform;

namespace {

using SkeletonTest = dornel::test::AnimFixture;

constexpr float kPi = 3.14159265358979f;

Vector3<float> origin(const Matrix4_<float>& m) {
    return Vector3<float>(m.m[12], m.m[13], m.m[14]);
}

void expectNear(const Vector3<float>& v, float x, float y, float z, const std::string& what) {
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
    EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

TEST_F(SkeletonTest, RestPoseGivesEachBoneItsRootTransformInBothForms) {
    for (bool binary : {false, true}) {
        const SkeletonWriter w = figure();
        Ref<Skeleton> s = skeleton(put("ske", binary ? w.binary() : w.text()));
        ASSERT_TRUE(s) << binary;
        ASSERT_EQ(s->BonesCount(), 5);
        EXPECT_EQ(s->FindBone("handl"), s->FindBone("HandL"));
        EXPECT_EQ(s->FindBone("Tail"), -1);
        EXPECT_EQ(s->FindBone(nullptr), -1);
        EXPECT_EQ(s->BoneParent(0), -1);
        EXPECT_EQ(s->BoneName(s->BoneParent(s->FindBone("HandL"))), std::string("ArmL"));

        TArray<MatrixSse_t> out;
        s->ComputeBoneMatrices(SkelPose(), out);
        ASSERT_GE(out.size(), 5);
        for (const assetgen::SkeletonBone& bone : w.bones()) {
            const Vector3<float> at = origin(out[s->FindBone(bone.name.c_str())]);
            expectNear(at, bone.toRoot[9], bone.toRoot[10], bone.toRoot[11], bone.name);
        }
    }
}

TEST_F(SkeletonTest, BonesAreNumberedByHierarchyPositionWhenTheFileIsNotDepthFirst) {
    // File order Root, A, B, A1 (A1 under A): depth first that is Root, A, A1, B.
    SkeletonWriter w;
    w.bone("Root", "", assetgen::rotationZTransform(kPi / 2, 0, 0, 0))
        .bone("A", "Root", translationTransform(0, 1, 0))
        .bone("B", "Root", translationTransform(0, -3, 0))
        .bone("A1", "a", translationTransform(5, 1, 0));
    Ref<Skeleton> s = skeleton(put("ske", w.text()));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->FindBone("A1"), 2);
    EXPECT_EQ(s->FindBone("B"), 3);
    EXPECT_EQ(s->BoneParent(2), 1);

    TArray<MatrixSse_t> out;
    s->ComputeBoneMatrices(SkelPose(), out);
    // Object matrices of the rest pose: each bone's root transform relative to the root's.
    EXPECT_NEAR(out[0].m[0], 1.0f, 1e-6f);  // the root is the identity
    struct Expected {
        const char* name;
        Vector3<float> at;  // the stored origin turned back by the root's -90 degrees about z
    };
    for (const Expected& e : {Expected{"A", {1, 0, 0}}, Expected{"A1", {1, -5, 0}}, Expected{"B", {-3, 0, 0}}}) {
        const Vector3<float> at = origin(out[s->FindBone(e.name)]);
        expectNear(at, e.at.x, e.at.y, e.at.z, e.name);
    }
}

TEST_F(SkeletonTest, PosedBonesComposeWithTheirParents) {
    Ref<Skeleton> s = skeleton(put("ske", figure().text()));
    ASSERT_TRUE(s);
    const int spine = s->FindBone("Spine");
    const int arm = s->FindBone("ArmL");
    const int hand = s->FindBone("HandL");
    SkelPose pose;
    // Spine turned by 90 degrees about z: the arm and the hand, left at rest, swing round with it.
    pose.valid[spine] = 1;
    pose.bone[spine].pos.set(0, 0, 1);
    pose.bone[spine].quat.set(0, 0, std::sin(kPi / 4), std::cos(kPi / 4));
    TArray<MatrixSse_t> out;
    s->ComputeBoneMatrices(pose, out);
    expectNear(origin(out[arm]), 0, 1, 1.5f, "arm");
    expectNear(origin(out[hand]), 0, 2, 1.5f, "hand");
    expectNear(origin(out[s->FindBone("Head")]), 0, 0, 2, "head");
    // A point one unit along the hand's x axis lies along the world y axis.
    EXPECT_NEAR(out[hand].m[1], 1.0f, 1e-5f);
}

TEST_F(SkeletonTest, BoneCountCanComeFromCommonAndBadFilesAreRefused) {
    const std::string name31(31, 'b');
    const std::string name30(30, 'b');
    struct Case {
        std::string what;
        SkeletonWriter writer;
        std::string message;  // empty: loads
    };
    std::vector<Case> cases;
    cases.push_back({"count in [Common]", figure().countInCommon(true), ""});
    cases.push_back({"no bones", figure().declaredCount(0), "Skeleton: No bones in file"});
    cases.push_back({"511 bones", figure().declaredCount(511), "Skeleton: Too many bones (511, max is 510)"});
    cases.push_back({"missing section", figure().declaredCount(6), "Can't find '[Bone5]'"});
    cases.push_back({"name of 30", SkeletonWriter().bone(name30, "", assetgen::identityTransform()), ""});
    cases.push_back({"name of 31", SkeletonWriter().bone(name31, "", assetgen::identityTransform()),
                     "Str_AddSafe: Too large ''+'" + name31 + "'"});
    cases.push_back({"later parent",
                     SkeletonWriter().bone("R", "", {}).bone("A", "B", {}).bone("B", "R", {}),
                     "Hierarchy: Unknown parent node: 'B'"});
    cases.push_back({"own parent", SkeletonWriter().bone("R", "", {}).bone("A", "A", {}),
                     "Hierarchy: Unknown parent node: 'A'"});
    for (const Case& c : cases) {
        dornel::test::LogCapture log;
        Ref<Skeleton> s = skeleton(put("ske", c.writer.text()));
        EXPECT_EQ(static_cast<bool>(s), c.message.empty()) << c.what;
        if (!c.message.empty()) {
            EXPECT_TRUE(log.contains(c.message)) << c.what;
        }
    }
    dornel::test::LogCapture log;
    EXPECT_FALSE(skeleton(put("ske", "[General]\r\nOther 1\r\n")));
    EXPECT_TRUE(log.contains("Can't find '[Common]'"));
}

TEST_F(SkeletonTest, FiveHundredTenBonesLoad) {
    SkeletonWriter w;
    w.bone("b0", "", assetgen::identityTransform());
    for (int i = 1; i < Skeleton::kMaxBones; ++i) {
        w.bone("b" + std::to_string(i), "b" + std::to_string(i - 1), translationTransform(0, 0, static_cast<float>(i)));
    }
    Ref<Skeleton> s = skeleton(put("ske", w.binary()));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->BonesCount(), 510);
    TArray<MatrixSse_t> out;
    s->ComputeBoneMatrices(SkelPose(), out);
    EXPECT_NEAR(out[509].m[14], 509.0f, 1e-3f);
}

TEST_F(SkeletonTest, TruncatedAndBitFlippedFilesLoadOrFailCleanly) {
    for (const std::string& bytes : {figure().text(), figure().binary()}) {
        for (size_t cut = 0; cut < bytes.size(); cut += 3) {
            Ref<Skeleton> s = skeleton(put("ske", bytes.substr(0, cut)));
            if (s) {
                EXPECT_LE(s->BonesCount(), 5);
            }
        }
        uint32_t seed = 12345;
        for (int round = 0; round < 300; ++round) {
            std::string damaged = bytes;
            seed = seed * 1103515245u + 12345u;
            damaged[(seed >> 8) % damaged.size()] ^= static_cast<char>(1u << ((seed >> 4) % 8));
            Ref<Skeleton> s = skeleton(put("ske", damaged));
            if (s) {
                TArray<MatrixSse_t> out;
                s->ComputeBoneMatrices(SkelPose(), out);
                EXPECT_LE(s->BonesCount(), Skeleton::kMaxBones);
            }
        }
    }
}

TEST_F(SkeletonTest, BoundAnimationsKeepTheirSkeletonUntilTheCycleIsBroken) {
    const std::string ske = put("ske", figure().text());
    assetgen::AnimationWriter w;
    w.frameTimes({0}).bone("Spine", {assetgen::AnimKey{}});
    const std::string ani = put("ani", w.text());
    {
        Ref<Skeleton> s = skeleton(ske);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->AddAnimation(ani.c_str()), 0);
    }
    // No user holds either object now; the skeleton's list still does, so indices stay valid.
    EXPECT_TRUE(FObj::Exist(ske.c_str()));
    EXPECT_TRUE(FObj::Exist(ani.c_str()));
    Skeleton::ReleaseAllAnimations();
    EXPECT_FALSE(FObj::Exist(ske.c_str()));
    EXPECT_FALSE(FObj::Exist(ani.c_str()));
}

}  // namespace
