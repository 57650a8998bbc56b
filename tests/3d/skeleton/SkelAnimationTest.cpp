// Animation files: sampling between keys against closed forms, binding to a skeleton, anchors, time
// points, the load errors and damaged files.
#include "3d/skeleton/AnimFixture.h"
#include "3d/skeleton/SkelAnimationPtr.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace corelib;
using assetgen::AnimationWriter;
using assetgen::AnimKey;

namespace {

constexpr float kPi = 3.14159265358979f;

class SkelAnimationTest : public dornel::test::AnimFixture {
protected:
    void SetUp() override {
        m_skeleton = skeleton(put("ske", figure().text()));
        ASSERT_TRUE(m_skeleton);
    }
    void TearDown() override {
        m_skeleton.reset();
        AnimFixture::TearDown();
    }

    /// Spine turning about z by 0, 90 and 0 degrees at 0, 100 and 300 ms while moving along x; HandL
    /// still; an unknown bone.
    static AnimationWriter walk() {
        AnimationWriter w;
        w.name("walk").timeIn(40).timeOut(60).frameTimes({0, 100, 300});
        w.bone("Spine", {keyZ(0, 0, 0, 1), keyZ(kPi / 2, 10, 0, 1), keyZ(0, 30, 0, 1)});
        w.bone("HandL", {keyZ(0, 2, 0, 0), keyZ(0, 2, 0, 0), keyZ(0, 2, 0, 0)});
        return w;
    }

    int bind(const std::string& name) { return m_skeleton->AddAnimation(name.c_str()); }

    Ref<Skeleton> m_skeleton;
};

TEST_F(SkelAnimationTest, SamplesInterpolateBetweenTheKeysAroundTheTime) {
    for (bool binary : {false, true}) {
        const AnimationWriter w = walk();
        const int index = bind(put("ani", binary ? w.binary() : w.text()));
        const SkelAnimationPtr& p = m_skeleton->Animation(index);
        const SkelAnimation& a = *p.GetAnimation();
        EXPECT_EQ(a.GetLength(), 300);
        EXPECT_EQ(a.GetTimeIn(), 40);
        EXPECT_EQ(a.GetName(), std::string("walk"));
        EXPECT_FLOAT_EQ(a.GetFps(), 30.0f);
        const int spine = m_skeleton->FindBone("Spine");
        struct Case {
            int t;
            float x;      // closed form of the position
            float angle;  // and of the rotation about z
        };
        for (const Case& c : {Case{0, 0, 0}, Case{50, 5, kPi / 4}, Case{100, 10, kPi / 2}, Case{200, 20, kPi / 4},
                              Case{250, 25, kPi / 8}, Case{300, 30, 0}}) {
            SkelPose pose;
            Sample(p, pose, c.t);
            ASSERT_TRUE(pose.valid[spine]) << c.t;
            EXPECT_NEAR(pose.bone[spine].pos.x, c.x, 1e-4f) << c.t;
            EXPECT_NEAR(dornel::test::quatAngleZ(pose.bone[spine].quat), c.angle, 1e-3f) << c.t;
            const Quat4_<float>& q = pose.bone[spine].quat;
            EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f) << c.t;
            EXPECT_TRUE(pose.valid[m_skeleton->FindBone("HandL")]);
            EXPECT_FALSE(pose.valid[m_skeleton->FindBone("Head")]);
        }
        SkelPose pose;
        EXPECT_ANY_THROW(Sample(p, pose, -1));
        EXPECT_ANY_THROW(Sample(p, pose, 301));
    }
}

TEST_F(SkelAnimationTest, KeysBeforeTheFirstFrameAndLargeTimesAreFound) {
    AnimationWriter late;
    late.frameTimes({100, 200}).bone("Spine", {keyZ(0, 1, 0, 0), keyZ(0, 2, 0, 0)});
    const SkelAnimationPtr& p = m_skeleton->Animation(bind(put("ani", late.text())));
    SkelPose pose;
    Sample(p, pose, 60);
    EXPECT_FLOAT_EQ(pose.bone[m_skeleton->FindBone("Spine")].pos.x, 1.0f);

    // The proportional first guess multiplies times of this size by the frame count.
    AnimationWriter longAnim;
    longAnim.frameTimes({0, 1000000, 2000000000}).bone("Spine", {keyZ(0, 0, 0, 0), keyZ(0, 1, 0, 0), keyZ(0, 3, 0, 0)});
    const SkelAnimation& a = *m_skeleton->Animation(bind(put("ani", longAnim.text()))).GetAnimation();
    const SkelAnimation::KeySpan span = a.FindKeys(1000000000);
    EXPECT_EQ(span.k0, 1);
    EXPECT_EQ(span.k1, 2);
    EXPECT_NEAR(span.fraction, 999000000.0f / 1999000000.0f, 1e-6f);
    const SkelAnimation::KeySpan exact = a.FindKeys(1000000);
    EXPECT_EQ(exact.k0, 1);
    EXPECT_EQ(exact.k1, 1);
}

TEST_F(SkelAnimationTest, BindingSkipsUnknownBonesAndRefusesBadOrders) {
    dornel::test::LogCapture log;
    AnimationWriter extra = walk();
    extra.bone("Tail", {keyZ(0, 0, 0, 0), keyZ(0, 0, 0, 0), keyZ(0, 0, 0, 0)});
    const std::string name = put("ani", extra.text());
    const int index = bind(name);
    EXPECT_EQ(m_skeleton->Animation(index).Count(), 2);
    EXPECT_TRUE(log.contains("SkelAnimation: unknown anim bone Tail"));
    EXPECT_EQ(bind(name), index);
    EXPECT_EQ(m_skeleton->AnimationsCount(), 1);
    EXPECT_EQ(m_skeleton->Animation(index).GetIndex(), index);

    struct Case {
        std::vector<std::string> bones;
        std::string message;
    };
    for (const Case& c : {Case{{"HandL", "ArmL"}, "SkelAnimation: bone ArmL is out of order or used twice"},
                          Case{{"Head", "head"}, "SkelAnimation: bone Head is out of order or used twice"},
                          Case{{"Tail", "Fin"}, "SkelAnimationPtr: all bones are unknown"}}) {
        AnimationWriter w;
        w.frameTimes({0});
        for (const std::string& bone : c.bones) {
            w.bone(bone, {AnimKey{}});
        }
        EXPECT_ANY_THROW(bind(put("ani", w.text()))) << c.message;
        EXPECT_TRUE(log.contains(c.message)) << c.message;
    }
    EXPECT_ANY_THROW(bind("$core/test/anim/absent.ani"));
    EXPECT_TRUE(log.contains("Can't load animation '$core/test/anim/absent.ani'"));
    EXPECT_EQ(m_skeleton->AnimationsCount(), 1);
}

TEST_F(SkelAnimationTest, AnchorsAndTimePointsAreReadWhereverTheirSectionsStand) {
    for (bool first : {false, true}) {
        AnimationWriter w = walk();
        w.anchor({keyZ(0, 0, 0, 0), keyZ(0, 0, 4, 0), keyZ(0, 0, 8, 0)});
        w.timePoint(7, 250).timePoint(5, 100).timePoint(6, 150).optionalSectionsFirst(first);
        Ref<SkelAnimation> a = animation(put("ani", w.text()));
        ASSERT_TRUE(a) << first;
        PosOri at;
        ASSERT_TRUE(a->SampleAnchor(200, at));
        EXPECT_NEAR(at.pos.y, 6.0f, 1e-5f);
        ASSERT_TRUE(a->SampleAnchor(5000, at));
        EXPECT_NEAR(at.pos.y, 8.0f, 1e-5f);
        struct Case {
            int t, type, time, param;
        };
        for (const Case& c : {Case{0, 1, 100, 5}, Case{100, 1, 150, 6}, Case{149, 1, 150, 6}, Case{250, 0, 300, 0},
                              Case{-1, -1, -1, 0}, Case{301, -1, -1, 0}}) {
            const SkelAnimation::Event e = a->NextTimePoint(c.t);
            EXPECT_EQ(e.eventType, c.type) << c.t;
            EXPECT_EQ(e.eventTime, c.time) << c.t;
            EXPECT_EQ(e.param, c.param) << c.t;
        }
    }
    Ref<SkelAnimation> plain = animation(put("ani", walk().fps(24).text()));
    ASSERT_TRUE(plain);
    PosOri untouched;
    untouched.pos.set(9, 9, 9);
    EXPECT_FALSE(plain->SampleAnchor(10, untouched));
    EXPECT_FLOAT_EQ(untouched.pos.x, 9.0f);
    EXPECT_EQ(plain->NextTimePoint(120).eventType, 0);
    EXPECT_FLOAT_EQ(plain->GetFps(), 24.0f);
}

TEST_F(SkelAnimationTest, BadFilesAreRefusedWithTheirMessages) {
    auto bones = [](int n) {
        AnimationWriter w;
        w.frameTimes({0});
        for (int i = 0; i < n; ++i) {
            w.bone("b" + std::to_string(i), {AnimKey{}});
        }
        return w;
    };
    struct Case {
        std::string what;
        AnimationWriter writer;
        std::string message;  // empty: loads
    };
    std::vector<Case> cases = {
        {"510 bones", bones(510), ""},
        {"511 bones", bones(511), "Too many animated bones in"},
        {"no bones", bones(0), "No animated bones in"},
        {"same time", walk().frameTimes({0, 100, 100}), "same time detected (frames:1,2; time:100; ntot:3,nfil:3)"},
        {"decreasing", walk().frameTimes({0, 200, 100}), "decreasing time detected (frames:1,2; times:200,100"},
        {"no frames", walk().declaredFrames(0), "Bad # of frames in animation file"},
        {"negative time in", walk().timeIn(-1), "SkinAnim: time data are damaged"},
        {"negative length", walk().frameTimes({-30, -20, -10}), "SkinAnim: time data are damaged"},
        {"short time list", walk().declaredFrames(4), "GetElemByIdx: Wrong element index (3)"},
        {"short track", walk().frameTimes({0, 100, 300, 400}).declaredFrames(4), "SectFile: GetDataBlock float (4 < 3)"},
    };
    for (const Case& c : cases) {
        dornel::test::LogCapture log;
        Ref<SkelAnimation> a = animation(put("ani", c.writer.text()));
        EXPECT_EQ(static_cast<bool>(a), c.message.empty()) << c.what;
        if (!c.message.empty()) {
            EXPECT_TRUE(log.contains(c.message)) << c.what;
        }
    }
    dornel::test::LogCapture log;
    EXPECT_FALSE(animation(put("ani", "[Common]\r\nNumFrames 1\r\n")));
    EXPECT_TRUE(log.contains("Can't find '[AnimatedBones]'"));
}

TEST_F(SkelAnimationTest, TruncatedAndBitFlippedFilesLoadOrFailCleanly) {
    AnimationWriter w = walk();
    w.anchor({keyZ(0, 0, 0, 0), keyZ(0, 0, 4, 0), keyZ(0, 0, 8, 0)}).timePoint(1, 50);
    for (const std::string& bytes : {w.text(), w.binary()}) {
        uint32_t seed = 777;
        for (int round = 0; round < 600; ++round) {
            std::string damaged = bytes;
            if (round % 2 == 0) {
                damaged.resize((round * 7) % bytes.size());
            } else {
                seed = seed * 1103515245u + 12345u;
                damaged[(seed >> 8) % damaged.size()] ^= static_cast<char>(1u << ((seed >> 4) % 8));
            }
            const std::string name = put("ani", damaged);
            Ref<SkelAnimation> a = animation(name);
            if (!a) {
                continue;
            }
            // Whatever loaded is consistent: it binds or refuses, and samples over its whole length.
            try {
                const SkelAnimationPtr& p = m_skeleton->Animation(bind(name));
                SkelPose pose;
                for (int t = 0; t <= a->GetLength(); t += std::max(1, a->GetLength() / 8)) {
                    Sample(p, pose, t);
                }
                PosOri anchor;
                a->SampleAnchor(a->GetLength() / 2, anchor);
                a->NextTimePoint(0);
            } catch (...) {
            }
        }
    }
}

}  // namespace
