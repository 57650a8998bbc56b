// Controllers, channels and the blender: play modes, weight and tween windows, masks, the layer
// operations and bone overrides, against closed forms.
#include "3d/skeleton/AnimFixture.h"
#include "3d/skeleton/AnimSkelController.h"
#include "3d/skeleton/Blender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace corelib;
using assetgen::AnimationWriter;

namespace {

constexpr float kPi = 3.14159265358979f;

class BlenderTest : public dornel::test::AnimFixture {
protected:
    void SetUp() override {
        m_skeleton = skeleton(put("ske", figure().text()));
        ASSERT_TRUE(m_skeleton);
        m_spine = m_skeleton->FindBone("Spine");
        m_arm = m_skeleton->FindBone("ArmL");
        // Spine: position x = t / 100 and rotation about z of t * 90 degrees / 1000, over one second.
        AnimationWriter w;
        w.frameTimes({0, 1000}).bone("Spine", {keyZ(0, 0, 0, 1), keyZ(kPi / 2, 10, 0, 1)});
        m_turn = m_skeleton->AddAnimation(put("ani", w.text()).c_str());
        // ArmL: fixed at 60 degrees, position (1, 0, 0.5); Spine fixed at 30 degrees, position (0, 0, 2).
        AnimationWriter still;
        still.frameTimes({0, 1000})
            .bone("Spine", {keyZ(kPi / 6, 0, 0, 2), keyZ(kPi / 6, 0, 0, 2)})
            .bone("ArmL", {keyZ(kPi / 3, 1, 0, 0.5f), keyZ(kPi / 3, 1, 0, 0.5f)});
        m_still = m_skeleton->AddAnimation(put("ani", still.text()).c_str());
    }
    void TearDown() override {
        m_skeleton.reset();
        AnimFixture::TearDown();
    }

    std::unique_ptr<AnimSkelController> player(int animation, int time, int mode) {
        auto c = std::make_unique<AnimSkelController>(m_skeleton->Animation(animation));
        c->SetTime(time);
        c->Play(mode);
        return c;
    }

    Ref<Skeleton> m_skeleton;
    int m_spine = 0;
    int m_arm = 0;
    int m_turn = 0;
    int m_still = 0;
};

TEST_F(BlenderTest, PlayModesStopHoldOrWrapAtTheEnd) {
    struct Case {
        int mode, start, step;
        int time;
        bool stopped;
    };
    for (const Case& c : {Case{0, 900, 250, 0, true}, Case{1, 900, 250, 1000, true}, Case{2, 900, 250, 150, false},
                          Case{7, 900, 2250, 150, false}, Case{2, 900, 100, 1000, false}, Case{0, 0, 2000000000, 0, true}}) {
        auto c2 = player(m_turn, c.start, c.mode == 7 ? 2 : c.mode);
        c2->Advance(c.step);
        EXPECT_EQ(c2->GetTime(), c.time) << c.mode << " " << c.step;
        EXPECT_EQ(c2->IsStopped(), c.stopped) << c.mode << " " << c.step;
    }
    auto running = player(m_turn, 0, 2);
    running->Play(0);  // a running controller keeps its mode
    EXPECT_EQ(running->GetPlayMode(), 2);
    running->SetTime(5000);
    EXPECT_EQ(running->GetTime(), 1000);
    running->Pause();
    running->Advance(10);
    EXPECT_EQ(running->GetTime(), 1000);
    running->Stop();
    EXPECT_EQ(running->GetTime(), 0);
}

TEST_F(BlenderTest, WeightAndTweenWindowsRunOverChannelTime) {
    BlenderChannel ch;
    ch.SetController(player(m_turn, 0, 2), SkelPose(), 0);
    ch.AlphaBlend(0.0f, 500);
    ch.Update(250);
    EXPECT_FLOAT_EQ(ch.GetAlpha(), 0.5f);
    EXPECT_EQ(ch.GetAlphaBlendEnd(), 500);
    ch.Update(250);
    EXPECT_FLOAT_EQ(ch.GetAlpha(), 0.0f);
    EXPECT_EQ(ch.GetAlphaBlendEnd(), 0);
    ch.AlphaBlend(0.7f, 0);
    ch.Update(1);
    EXPECT_FLOAT_EQ(ch.GetAlpha(), 0.7f);
    ch.SetAlpha(3.0f);
    EXPECT_FLOAT_EQ(ch.GetAlpha(), 1.0f);

    ch.Update(499);  // channel time 1000
    ASSERT_EQ(ch.GetTime(), 1000);
    ch.SetController(player(m_still, 0, 1), SkelPose(), 300);
    EXPECT_FLOAT_EQ(ch.GetTween(), 0.0f);  // no flash of the new pose before the next update
    EXPECT_EQ(ch.GetTweenEnd(), 1300);
    ch.Update(150);
    EXPECT_FLOAT_EQ(ch.GetTween(), 0.5f);
    ch.Update(150);
    EXPECT_FLOAT_EQ(ch.GetTween(), 1.0f);
    EXPECT_FALSE(ch.IsTweening());
    EXPECT_EQ(ch.GetTweenEnd(), 0);
}

TEST_F(BlenderTest, ANewLayerFadesInFromWhatTheChannelShowed) {
    BlenderChannel ch;
    ch.SetController(player(m_turn, 500, 1), SkelPose(), 0);  // Spine at 45 degrees, x 5
    ch.StartFromCurrent(player(m_still, 0, 1), 100);         // towards 30 degrees, x 0
    SkelPose pose;
    ch.Evaluate(pose);
    EXPECT_NEAR(dornel::test::quatAngleZ(pose.bone[m_spine].quat), kPi / 4, 1e-4f);
    EXPECT_NEAR(pose.bone[m_spine].pos.x, 5.0f, 1e-5f);
    ch.Update(50);
    ch.Evaluate(pose);
    EXPECT_NEAR(dornel::test::quatAngleZ(pose.bone[m_spine].quat), (kPi / 4 + kPi / 6) / 2, 1e-3f);
    EXPECT_NEAR(pose.bone[m_spine].pos.x, 2.5f, 1e-5f);
    EXPECT_TRUE(pose.valid[m_arm]);  // only the new controller drives the arm: taken whole
}

TEST_F(BlenderTest, BoneMaskClearsTheBoneAndItsSubtree) {
    BlenderChannel ch;
    ch.SetBonesMask(*m_skeleton, "spine");  // Spine with Head, ArmL and HandL below it
    int cleared = 0;
    for (int b = 0; b < SkelPose::kMaxBones; ++b) {
        cleared += ch.MaskAllows(b) ? 0 : 1;
    }
    EXPECT_EQ(cleared, 4);
    ch.ResetBonesMask();
    ch.SetBonesMask(*m_skeleton, "Tail");
    ch.SetBonesMask(*m_skeleton, "ArmL");
    EXPECT_FALSE(ch.MaskAllows(m_arm));
    EXPECT_FALSE(ch.MaskAllows(m_skeleton->FindBone("HandL")));
    EXPECT_TRUE(ch.MaskAllows(m_spine));
    EXPECT_TRUE(ch.MaskAllows(m_skeleton->FindBone("Head")));

    ch.SetController(player(m_still, 0, 1), SkelPose(), 0);
    SkelPose pose;
    ch.Evaluate(pose);
    EXPECT_TRUE(pose.valid[m_spine]);
    EXPECT_FALSE(pose.valid[m_arm]);
}

TEST_F(BlenderTest, LayersCombineByTheirOperationFromTheTopDown) {
    // turn at 500 ms: Spine at 45 degrees, position (5, 0, 1); still: Spine at 30 degrees, (0, 0, 2), and ArmL.
    struct Case {
        int upper, upperOp;
        float upperW;
        int base, baseOp;
        float baseW;
        float angle, x, z;
        bool arm;
    };
    const int turn = m_turn, still = m_still;
    for (const Case& c : {Case{still, BlenderChannel::Add, 1, turn, BlenderChannel::Add, 1, kPi / 4 + kPi / 6, 5, 3, true},
                          Case{still, BlenderChannel::Add, 0.5f, turn, BlenderChannel::Add, 1, kPi / 4 + kPi / 12, 5, 2, true},
                          Case{turn, BlenderChannel::Add, 1, still, BlenderChannel::Subtract, 1, kPi / 4 - kPi / 6, 5, -1, true},
                          Case{still, BlenderChannel::Add, 1, turn, BlenderChannel::Lerp, 0.25f,
                               kPi / 6 + (kPi / 4 - kPi / 6) * 0.25f, 1.25f, 1.75f, true},
                          Case{still, 3, 1, turn, BlenderChannel::Add, 1, kPi / 4, 5, 1, false}}) {
        Blender blender;
        BlenderChannel& upper = blender.GetChannel(1);
        BlenderChannel& base = blender.GetChannel(0);
        upper.SetController(player(c.upper, c.upper == turn ? 500 : 0, 1), SkelPose(), 0);
        upper.SetOp(c.upperOp);
        upper.SetAlpha(c.upperW);
        base.SetController(player(c.base, c.base == turn ? 500 : 0, 1), SkelPose(), 0);
        base.SetOp(c.baseOp);
        base.SetAlpha(c.baseW);
        SkelPose pose;
        blender.Blend(pose, false);
        const std::string what = std::to_string(c.upperOp) + "/" + std::to_string(c.baseOp);
        ASSERT_TRUE(pose.valid[m_spine]) << what;
        EXPECT_NEAR(dornel::test::quatAngleZ(pose.bone[m_spine].quat), c.angle, 1e-3f) << what;
        EXPECT_NEAR(pose.bone[m_spine].pos.x, c.x, 1e-4f) << what;
        EXPECT_NEAR(pose.bone[m_spine].pos.z, c.z, 1e-4f) << what;
        EXPECT_EQ(static_cast<bool>(pose.valid[m_arm]), c.arm) << what;  // a bone one layer has is copied
    }
}

TEST_F(BlenderTest, PoseArithmeticIdentities) {
    SkelPose a;
    a.valid[3] = 1;
    a.bone[3].pos.set(1, 2, 3);
    a.bone[3].quat.set(0, 0, std::sin(0.3f), std::cos(0.3f));
    SkelPose neutral;
    neutral.valid[3] = 1;
    neutral.bone[3].pos.set(0, 0, 0);
    neutral.bone[3].quat.set(0, 0, 0, 1);
    SkelPose sum = a;
    PoseAdd(sum, neutral);
    EXPECT_FLOAT_EQ(sum.bone[3].pos.y, 2.0f);
    EXPECT_NEAR(dornel::test::quatAngleZ(sum.bone[3].quat), 0.6f, 1e-6f);
    SkelPose rest = a;
    PoseSubtract(rest, a);
    EXPECT_FLOAT_EQ(rest.bone[3].pos.z, 0.0f);
    EXPECT_NEAR(rest.bone[3].quat.w, 1.0f, 1e-6f);
    SkelPose zero = a;
    PoseScale(zero, 0.0f);
    EXPECT_FLOAT_EQ(zero.bone[3].pos.x, 0.0f);
    EXPECT_NEAR(zero.bone[3].quat.w, 1.0f, 1e-6f);
    SkelPose same = a;
    PoseScale(same, 1.0f);
    EXPECT_FLOAT_EQ(same.bone[3].quat.z, a.bone[3].quat.z);

    Quat4_<float> q(0.1f, 0.2f, 0.3f, 0.927362f);
    const Quat4_<float> copy = q;
    EXPECT_EQ(Slerp(q, copy, 0.4f), 1);
    EXPECT_EQ(Slerp(q, Quat4_<float>(-copy.x, -copy.y, -copy.z, -copy.w), 0.4f), 1);
    EXPECT_FLOAT_EQ(q.x, copy.x);
    EXPECT_FLOAT_EQ(q.w, copy.w);
}

TEST_F(BlenderTest, OverridesReplaceRotationsAndKeepAnimatedPositions) {
    Blender blender;
    blender.GetBonesController().SetSkeleton(m_skeleton.get());
    blender.GetChannel(0).SetController(player(m_turn, 500, 1), SkelPose(), 0);
    SkelPose& overrides = blender.GetBonesController().overrides;
    const int head = m_skeleton->FindBone("Head");
    for (int bone : {m_spine, head}) {
        overrides.valid[bone] = 1;
        overrides.bone[bone].pos.set(99, 99, 99);
        overrides.bone[bone].quat.set(0, 0, std::sin(kPi / 10), std::cos(kPi / 10));
    }
    SkelPose pose;
    blender.Blend(pose, false);
    EXPECT_NEAR(dornel::test::quatAngleZ(pose.bone[m_spine].quat), kPi / 5, 1e-4f);
    EXPECT_NEAR(pose.bone[m_spine].pos.x, 5.0f, 1e-5f);  // the animated position stays
    ASSERT_TRUE(pose.valid[head]);                          // no layer drives the head: the override, at rest
    EXPECT_NEAR(dornel::test::quatAngleZ(pose.bone[head].quat), kPi / 5, 1e-4f);
    EXPECT_NEAR(pose.bone[head].pos.z, 1.0f, 1e-5f);
    blender.Blend(pose, true);  // the base only: no overrides
    EXPECT_NEAR(dornel::test::quatAngleZ(pose.bone[m_spine].quat), kPi / 4, 1e-4f);
    EXPECT_FALSE(pose.valid[head]);
}

}  // namespace
