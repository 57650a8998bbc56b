// The host's animation, channel and bone operations of a skinned object: channel 0 resetting the layers
// above it, replays, play modes, the dirty flag, bone overrides in both frames and refused numbers.
#include "3d/skin/SkeletonAnimator.h"

#include "3d/skeleton/AnimFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corelib;
using assetgen::AnimationWriter;

namespace {

constexpr float kPi = 3.14159265358979f;

// Each test starts with two animations loaded on one skeleton and no channel playing. The numbers
// are chosen so that results can be worked out by hand: "turn" swings Spine by 90 degrees in 1000,
// so its angle at time t is t / 1000 of a quarter turn, and "wave" moves only ArmL and lasts 500.
class SkeletonAnimatorTest : public dornel::test::AnimFixture {
protected:
    void SetUp() override {
        m_skeleton = skeleton(put("ske", figure().text()));
        ASSERT_TRUE(m_skeleton);
        m_anim.SetSkeleton(m_skeleton.get());
        m_spine = m_skeleton->FindBone("Spine");
        AnimationWriter turn;
        turn.name("turn").timeIn(120).frameTimes({0, 1000});
        // The key positions equal Spine's rest offset, so only the rotation differs from the rest
        // pose.
        turn.bone("Spine", {keyZ(0, 0, 0, 1), keyZ(kPi / 2, 0, 0, 1)});
        turn.anchor({keyZ(0, 0, 0, 0), keyZ(0, 50, 0, 0)}).timePoint(3, 400);
        m_turn = m_anim.animLoad(put("ani", turn.text()).c_str());
        AnimationWriter wave;
        wave.name("wave").frameTimes({0, 500}).bone("ArmL", {keyZ(0, 1, 0, 0.5f), keyZ(kPi / 2, 1, 0, 0.5f)});
        m_wave = m_anim.animLoad(put("ani", wave.text()).c_str());
    }
    void TearDown() override {
        // The animator was handed a raw pointer, so it lets go of the skeleton before the
        // reference to it is dropped, and both steps come before the base fixture's own teardown.
        m_anim.SetSkeleton(nullptr);
        m_skeleton.reset();
        AnimFixture::TearDown();
    }

    // Recomputes the pose first, then reads the angle from the first axis: m[0] is the cosine and
    // m[1] the sine. This holds only while Spine turns about z alone.
    float spineAngle() {
        m_anim.UpdateBones(false);
        Matrix4_<float> m;
        m_anim.boneGetLocPS(m_spine, m);
        return std::atan2(m.m[1], m.m[0]);
    }

    Ref<Skeleton> m_skeleton;
    SkeletonAnimator m_anim;
    int m_spine = 0;
    int m_turn = 0;
    int m_wave = 0;
};

TEST_F(SkeletonAnimatorTest, RestPoseBeforeAnyAnimation) {
    Matrix4_<float> m;
    // Object space adds up the offsets along the chain: Spine lifts by 1, ArmL adds (1, 0, 0.5)
    // and the hand one more in x, giving (2, 0, 1.5). No UpdateBones call is needed to read the
    // rest pose.
    m_anim.boneGetLocOS(m_skeleton->FindBone("HandL"), m);
    EXPECT_FLOAT_EQ(m.m[12], 2.0f);
    EXPECT_FLOAT_EQ(m.m[14], 1.5f);
    EXPECT_EQ(m_anim.animsCount(), 2);
    EXPECT_EQ(m_anim.animGetName(m_wave), std::string("wave"));
    EXPECT_EQ(m_anim.animGetLength(m_turn), 1000);
    // Loading a name that is already present gives back its index rather than adding a third
    // entry.
    EXPECT_EQ(m_anim.animLoad(m_skeleton->Animation(m_turn).GetAnimation()->Name()), m_turn);
}

TEST_F(SkeletonAnimatorTest, BaseChannelResetsTheLayersAboveAndTheOverrides) {
    // Two upper channels and an enabled override are set up as the state that channel 0 must wipe
    // later.
    m_anim.animPlay(m_wave, 2, 0, 0, 3);
    m_anim.animPlay(m_wave, 2, 0, 0, 5);
    m_anim.boneEnable(m_spine, true);
    m_anim.animPlay(m_turn, 1, 0, 0, 3);  // another upper channel: the others stay
    EXPECT_TRUE(m_anim.animChannelIsUsed(5));
    EXPECT_EQ(m_anim.animGetIndex(3), m_turn);
    EXPECT_TRUE(m_anim.GetBlender().GetBonesController().overrides.valid[m_spine]);

    // Playing on channel 0 empties every channel above it, switches the bone controller off and
    // drops the override's valid flag.
    m_anim.animPlay(m_turn, 1, 0, 0, 0);
    for (int ch = 1; ch < SkeletonAnimator::kChannels; ++ch) {
        EXPECT_FALSE(m_anim.animChannelIsUsed(ch)) << ch;
    }
    EXPECT_FALSE(m_anim.GetBlender().GetBonesController().enabled);
    EXPECT_FALSE(m_anim.GetBlender().GetBonesController().overrides.valid[m_spine]);
    // A negative tween takes the animation's own fade-in time.
    m_anim.animPlay(m_wave, 1, 0, -1, 0);
    // "wave" was written without a fade-in time, so -1 yields 0 here, while "turn" carries 120.
    EXPECT_EQ(m_anim.animChannelGetTweenBlendEndTime(0), 0);
    m_anim.animPlay(m_turn, 1, 0, -1, 0);
    EXPECT_EQ(m_anim.animChannelGetTweenBlendEndTime(0), 120);
}

TEST_F(SkeletonAnimatorTest, ReplayingMovesTheTimeAndModesChangeOnlyWhenStopped) {
    m_anim.animPlay(m_turn, 0, 100, 0, 0);
    m_anim.animPlay(m_turn, 2, 600, 0, 0);  // the same animation: only the time moves
    EXPECT_EQ(m_anim.animGetTime(0), 600);
    EXPECT_EQ(m_anim.animGetPlayMode(0), 0);
    // 600 + 500 = 1100 lies past the length of 1000.
    m_anim.animUpdate(500);  // past the end in mode 0: stopped and rewound
    EXPECT_EQ(m_anim.animIsPlayed(0), 0);
    EXPECT_EQ(m_anim.animGetTime(0), 0);
    m_anim.animPlay(m_turn, 7, 900, 0, 0);  // stopped now: mode 7 means loop
    EXPECT_EQ(m_anim.animGetPlayMode(0), 2);
    // In a loop the excess carries over: 900 + 250 = 1150 wraps to 150.
    m_anim.animUpdate(250);
    EXPECT_EQ(m_anim.animGetTime(0), 150);

    // animSet places a pose without running it, so the next update moves channel 0 from 150 to 250
    // and leaves channel 1 at 200.
    m_anim.animSet(m_wave, 200, 0, 1);
    m_anim.animUpdate(100);
    EXPECT_EQ(m_anim.animGetTime(1), 200);
    EXPECT_EQ(m_anim.animIsPlayed(1), 0);
    // A negative step is ignored: channel 0 stays at 250 instead of going back to 200.
    m_anim.animUpdate(-50);
    EXPECT_EQ(m_anim.animGetTime(0), 250);
}

TEST_F(SkeletonAnimatorTest, EveryStateChangeMarksTheBonesForRecomputation) {
    m_anim.animPlay(m_turn, 1, 500, 0, 0);
    EXPECT_NEAR(spineAngle(), kPi / 4, 1e-4f);
    struct Change {
        const char* what;
        void (*apply)(SkeletonAnimator&, int spine);
    };
    // The entries run in this order on one animator, so each sees what the earlier ones left
    // behind. Clearing comes last because it empties channel 0, on which the alpha, op and mask
    // entries act.
    const Change changes[] = {
        {"set time", [](SkeletonAnimator& a, int) { a.animSetTime(100, 0); }},
        {"stop", [](SkeletonAnimator& a, int) { a.animStop(0); }},
        {"override", [](SkeletonAnimator& a, int spine) {
             Matrix4_<float> m;
             m.setIdentity();
             a.boneSetLocPS(spine, m);
         }},
        {"enable", [](SkeletonAnimator& a, int spine) { a.boneEnable(spine, true); }},
        {"controller", [](SkeletonAnimator& a, int) { a.bonesEnableController(true); }},
        {"alpha", [](SkeletonAnimator& a, int) { a.animChannelSetAlpha(0, 0.5f); }},
        {"op", [](SkeletonAnimator& a, int) { a.animChannelSetOp(0, 3); }},
        {"mask", [](SkeletonAnimator& a, int) { a.animChannelSetBonesMask(0, "Spine"); }},
        {"clear", [](SkeletonAnimator& a, int) { a.animChannelClear(0); }},
    };
    for (const Change& c : changes) {
        // Updating before each change clears the flag, and the assertion makes sure that a set
        // flag comes from this change and not from the one before.
        m_anim.UpdateBones(false);
        ASSERT_FALSE(m_anim.BonesDirty());
        c.apply(m_anim, m_spine);
        EXPECT_TRUE(m_anim.BonesDirty()) << c.what;
    }
}

TEST_F(SkeletonAnimatorTest, OverridesSetInEitherFrameTurnTheBone) {
    const int arm = m_skeleton->FindBone("ArmL");
    const int hand = m_skeleton->FindBone("HandL");
    m_anim.UpdateBones(false);
    // The hand turned by 90 degrees about z in object space, standing where it rests.
    Matrix4_<float> wanted;
    wanted.setIdentity();
    // The first axis becomes (0, 1, 0) and the second (-1, 0, 0); elements 12 to 14 hold the
    // position.
    wanted.m[0] = 0;
    wanted.m[1] = 1;
    wanted.m[4] = -1;
    wanted.m[5] = 0;
    wanted.m[12] = 2;
    wanted.m[14] = 1.5f;
    m_anim.boneSetLocOS(hand, wanted);
    m_anim.boneEnable(hand, true);
    m_anim.UpdateBones(false);
    Matrix4_<float> got;
    m_anim.boneGetLocOS(hand, got);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(got.m[i], wanted.m[i], 1e-5f) << i;
    }
    m_anim.boneGetLocPS(arm, got);  // no value for the arm: its rest transform
    EXPECT_FLOAT_EQ(got.m[12], 1.0f);
    EXPECT_FLOAT_EQ(got.m[14], 0.5f);
    // With the controller off the hand falls back to its rest rotation, so m[0] goes from 0, the
    // cosine of 90 degrees, to 1.
    m_anim.bonesEnableController(false);
    m_anim.UpdateBones(false);
    m_anim.boneGetLocOS(hand, got);
    EXPECT_NEAR(got.m[0], 1.0f, 1e-6f);
}

TEST_F(SkeletonAnimatorTest, AnchorsAndEventsOfAChannel) {
    PosOri at;
    EXPECT_EQ(m_anim.animGetAnchorPos(0, at, 0), -1);
    // Starting from 9 shows that all three outputs are written even when the channel is empty.
    int type = 9, time = 9, param = 9;
    m_anim.animGetNextEvent(0, &type, &time, &param, 0);
    EXPECT_EQ(type, -1);
    EXPECT_EQ(time, -1);
    EXPECT_EQ(param, 0);
    m_anim.animPlay(m_turn, 1, 0, 0, 2);
    // The time asked for is the argument, not the channel's own time, which is still 0: 250 / 1000
    // of 50 is 12.5.
    ASSERT_EQ(m_anim.animGetAnchorPos(250, at, 2), 1);
    EXPECT_NEAR(at.pos.x, 12.5f, 1e-4f);
    m_anim.animGetNextEvent(100, &type, &time, &param, 2);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(time, 400);
    EXPECT_EQ(param, 3);
    m_anim.animPlay(m_wave, 1, 0, 0, 4);
    // A playing animation without an anchor track answers like an empty channel.
    EXPECT_EQ(m_anim.animGetAnchorPos(100, at, 4), -1);
}

TEST_F(SkeletonAnimatorTest, NumbersOutOfRangeGiveTheNeutralAnswer) {
    m_anim.animPlay(m_turn, 1, 100, 0, 0);
    // Channels run from 0 to 7, so 8 is the first number past the end.
    for (int ch : {-1, 8, 1000}) {
        m_anim.animPlay(m_turn, 1, 0, 0, ch);
        m_anim.animStop(ch);
        m_anim.animSetTime(10, ch);
        m_anim.animChannelSetAlpha(ch, 0.5f);
        m_anim.animChannelSetBonesMask(ch, "Spine");
        EXPECT_FALSE(m_anim.animChannelIsUsed(ch));
        EXPECT_EQ(m_anim.animGetIndex(ch), -1);
        EXPECT_EQ(m_anim.animGetTime(ch), 0);
        EXPECT_EQ(m_anim.animChannelGetAlpha(ch), 0.0f);
        EXPECT_EQ(m_anim.animChannelGetOp(ch), 0);
    }
    for (int animation : {-1, 2, 99}) {
        m_anim.animPlay(animation, 1, 0, 0, 0);
        EXPECT_EQ(m_anim.animGetName(animation), nullptr);
        EXPECT_EQ(m_anim.animGetLength(animation), 0);
    }
    // Neither loop may disturb channel 0: a refused channel or animation number leaves "turn" at
    // time 100.
    EXPECT_EQ(m_anim.animGetIndex(0), m_turn);
    EXPECT_EQ(m_anim.animGetTime(0), 100);
    for (int bone : {-1, 5, 510}) {
        Matrix4_<float> m;
        m_anim.boneGetLocOS(bone, m);
        EXPECT_EQ(m.m[0], 1.0f);
        EXPECT_EQ(m.m[12], 0.0f);
        m_anim.boneSetLocOS(bone, m);
        m_anim.boneEnable(bone, true);
        EXPECT_EQ(m_anim.boneGetName(bone), nullptr);
        EXPECT_EQ(m_anim.boneGetParent(bone), -1);
    }
    EXPECT_EQ(m_anim.boneGetIndex("Tail"), -1);
    EXPECT_EQ(m_anim.boneGetIndex(nullptr), -1);
}

}  // namespace
