// What particle nodes show: which systems darken the shadow, the counts of the views (a node wholly in or
// out of view as its particles' own tests give them), animation frames from the texture grid, and sprites
// stretched along their velocity that turn into caps end-on.
#include "effects3d/TParticleSystem.h"

#include "effects3d/TEffect3DInit.h"
#include "frame/RenderPassMode.h"
#include "legacy/RecordingSink.h"
#include "render/MeshMaterial.h"
#include "EffectFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corelib {
namespace {

class ParticleDrawTest : public test::EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        m_material = Ref<MeshMaterial_t>::adopt(new MeshMaterial_t());
        m_material->Rename("$fx/puff.mma");
        test::lookFrom(0, 0, 0);
    }
    void TearDown() override {
        m_material = Ref<MeshMaterial_t>();
        EffectFixture::TearDown();
    }
    Ref<TParticleSystem> make(const std::string& path, const std::string& system) {
        particleFile(path, "A", "[A]\n" + system);
        auto effect = Ref<TEffect3D>::adopt(TEffect3DInit::Load(path.c_str()));
        auto* particles = dynamic_cast<TParticleSystem*>(effect.get());
        EXPECT_NE(particles, nullptr) << path;
        return particles ? Ref<TParticleSystem>::share(particles) : Ref<TParticleSystem>();
    }
    /// A live particle 10 units ahead of the camera, flagged for the main view.
    static TParticle lone() {
        TParticle p;
        p.alive = true;
        p.age = 0.5f;
        p.life = 1.0f;
        p.size = 1.0f;
        p.pos = {10, 0, 0};
        p.colour = {1, 1, 1, 1};
        p.visibility = 1;
        return p;
    }
    /// The node's one live particle, in record 0.
    static void only(PS_Node& n, const TParticle& p) {
        n.particles.put(0, p);
        n.firstLive = n.lastLive = 0;
        n.liveCount = 1;
        n.visibleCounts[0] = 1;
    }

    Ref<MeshMaterial_t> m_material;
};

TEST_F(ParticleDrawTest, OnlyPlainSizableSystemsWithACastingMaterialCastShadows) {
    const std::string base = "ParticlesPerSec 1\nLife 1\nMaterial puff.mma\n";
    struct Case {
        const char* extra;
        bool casts;
    } cases[] = {
        {"Size 1 1\n", true},
        {"Size 1 1\nEmissive 0.5\n", false},
        {"Size 1 1\nNoCastShadow 1\n", false},
        {"Size 1 1\nAttractive 0 0 2\n", false},
        {"Size 0.1 0.2\n", false},
        {"Size 0.1 0.3\nAttractive 0 0 1\n", true},
    };
    int i = 0;
    for (const Case& c : cases) {
        auto effect = make("$fx/shadow" + std::to_string(i++) + ".eff", base + c.extra);
        ASSERT_TRUE(effect) << c.extra;
        EXPECT_EQ(effect->node(0).CastsShadow(), c.casts) << c.extra;
    }
    m_material->flags |= kMatNoCastShadow;
    auto flagged = make("$fx/flagged.eff", base + "Size 1 1\n");
    EXPECT_FALSE(flagged->node(0).CastsShadow()) << "a material flagged $nocastshadow";
    auto bare = make("$fx/bare.eff", "ParticlesPerSec 1\nLife 1\nSize 1 1\n");
    EXPECT_FALSE(bare->node(0).CastsShadow()) << "no material";
}

TEST_F(ParticleDrawTest, CountsFlagWhatEachViewSees) {
    auto effect = make("$fx/count.eff", "ParticlesPerSec 1\nLife 1\n");
    ASSERT_TRUE(effect);
    PS_Node& n = effect->node(0);
    only(n, lone());
    TParticle behind = lone();
    behind.pos = {-10, 0, 0};  // behind the camera
    n.particles.put(1, behind);
    n.lastLive = 1;
    n.liveCount = 2;
    EXPECT_EQ(n.CountVisible(&Cam), 1);
    EXPECT_EQ(n.visibleCounts[0], 1);
    EXPECT_EQ(n.particles.get(0).visibility, 1);
    EXPECT_EQ(n.particles.get(1).visibility, 0);
    EXPECT_FLOAT_EQ(n.visibleAlpha(), 1.0f);
    n.liveCount = 0;
    n.liveChildren = 3;
    EXPECT_EQ(n.CountVisible(&Cam), 3) << "dead particles whose children live keep the node in its buckets";
    EXPECT_EQ(n.visibleCounts[0] + n.visibleCounts[1] + n.visibleCounts[2], 0);
}

TEST_F(ParticleDrawTest, FramesRunThroughTheTextureGrid) {
    struct Case {
        const char* grid;
        float age, phase;
        float u0, v0;
    } cases[] = {
        {"4 2 -1 0 1", 0.5f, 0.0f, 0.0f, 0.5f},    // once through 8 frames a life: frame 4
        {"4 2 10 0 1", 0.45f, 1.0f, 0.25f, 0.5f},  // 10 a clock unit from phase 1: frame 1 + 4
        {"4 2 10 0 1", 0.8f, 0.0f, 0.0f, 0.0f},    // frame 8 wraps to 0
    };
    int i = 0;
    for (const Case& c : cases) {
        auto effect = make("$fx/grid" + std::to_string(i++) + ".eff",
                           std::string("ParticlesPerSec 1\nLife 1\nTexParams ") + c.grid + "\n");
        ASSERT_TRUE(effect);
        TParticle p = lone();
        p.age = c.age;
        p.animPhase = c.phase;
        only(effect->node(0), p);
        test::RecordingSink sink;
        EXPECT_EQ(effect->node(0).Draw(sink, false), 1);
        ASSERT_EQ(sink.sprites.size(), 1u) << c.grid;
        EXPECT_FLOAT_EQ(sink.sprites[0].uv[0], c.u0) << c.grid << " age " << c.age;
        EXPECT_FLOAT_EQ(sink.sprites[0].uv[1], c.v0) << c.grid << " age " << c.age;
        EXPECT_FLOAT_EQ(sink.sprites[0].uv[2] - sink.sprites[0].uv[0], 0.25f);
        EXPECT_FLOAT_EQ(sink.sprites[0].uv[3] - sink.sprites[0].uv[1], 0.5f);
        EXPECT_FLOAT_EQ(sink.sprites[0].w, 1.0f / 0.707f) << "a square sprite is drawn larger";
    }
}

TEST_F(ParticleDrawTest, StreaksTurnIntoCapsEndOn) {
    struct Case {
        const char* aspect;
        Vector3<float> velocity;
        int sprites;
        int capAlpha;  // of the last sprite, -1 when there is none
    } cases[] = {
        {"2 0.5", {-5, 0, 0}, 1, 255},  // straight at the camera: the cap alone, at full alpha
        {"2", {-5, 0, 0}, 0, -1},       // without a cap nothing is drawn
        {"2 0.5", {0, 0, 0}, 0, -1},    // no velocity, no axis
        {"2 0.5", {0, 5, 0}, 1, 255},   // across the view: the streak alone
    };
    int i = 0;
    for (const Case& c : cases) {
        auto effect = make("$fx/streak" + std::to_string(i++) + ".eff",
                           std::string("ParticlesPerSec 1\nLife 1\nAttractive 0 0 1\nAspect ") + c.aspect + "\n");
        ASSERT_TRUE(effect);
        TParticle p = lone();
        p.vel = c.velocity;
        only(effect->node(0), p);
        test::RecordingSink sink;
        effect->node(0).Draw(sink, false);
        ASSERT_EQ(static_cast<int>(sink.sprites.size()), c.sprites) << c.aspect;
        if (c.capAlpha >= 0) {
            EXPECT_EQ(test::byteOf(sink.sprites.back().colour, 3), c.capAlpha) << c.aspect;
        }
    }
}

/// The camera's own tests, one particle at a time: a clipper that is not the camera itself.
class EachParticle : public I_Clipper {
public:
    bool IsSphereVisible(const float c[3], float r) const override { return Cam.IsSphereVisible(c, r); }
    bool IsSphereVisibleRel(const float c[3], float r) const override { return Cam.IsSphereVisibleRel(c, r); }
    bool IsSegmentVisible(const float a[3], const float b[3], float r) const override { return Cam.IsSegmentVisible(a, b, r); }
    ClipResult ClipBoxD(const float lo[3], const float hi[3]) const override { return Cam.ClipBoxD(lo, hi); }
    ClipResult ClipBox(const float lo[3], const float hi[3]) const override { return Cam.ClipBox(lo, hi); }
};

// The camera answers for a whole node at once when it lies wholly in view or wholly out of it; every
// particle must come out flagged as the camera's test of its own sphere flags it, near the world's origin
// and far from it, and for a node across the edge of the view. A particle that died amid the live ones
// keeps its last alpha in its record: neither the flags nor the sum may take it.
TEST_F(ParticleDrawTest, ANodeWhollyInOrOutOfViewIsFlaggedAsItsParticlesWouldBe) {
    struct Case {
        const char* name;
        double eye[3];
        double at[3];
    } cases[] = {
        {"ahead", {0, 0, 0}, {60, 0, 0}},
        {"behind", {0, 0, 0}, {-60, 0, 0}},
        {"across the edge", {0, 0, 0}, {30, 30, 0}},
        {"ahead, far out", {150000, -90000, 300}, {150060, -90000, 300}},
        {"behind, far out", {150000, -90000, 300}, {149940, -90000, 300}},
    };
    int round = 0;
    for (const Case& c : cases) {
        test::lookFrom(c.eye[0], c.eye[1], c.eye[2]);
        TEffect3DInit::SetPos(c.at[0], c.at[1], c.at[2]);
        auto effect = make("$fx/whole" + std::to_string(round++) + ".eff",
                           "ParticlesPerSec 200\nLife 2\nSpeed 4 8\nTheta 90\nSize 0.05 1\nDistMinMax 0 1000000\n");
        ASSERT_TRUE(effect) << c.name;
        effect->PreRender();
        for (int f = 0; f < 30; ++f) {
            ++g_frameCounter;
            setClock(rts::GetGameTime() + 1.0 / 30.0, rts::GetRealTime() + 1.0 / 30.0);
            effect->PreRender();
        }
        PS_Node& n = effect->node(0);
        ASSERT_GT(n.liveCount, 100) << c.name;
        const int middle = (n.firstLive + n.lastLive) / 2;
        TParticle dead = n.particles.get(middle);
        ASSERT_TRUE(dead.alive && dead.colour[3] > 0.0f) << c.name;
        dead.alive = false;
        n.particles.put(middle, dead);
        --n.liveCount;
        n.CountVisible(&Cam);
        std::vector<int> whole;
        for (int i = 0; i < n.particles.size(); ++i) {
            whole.push_back(n.particles.get(i).visibility);
        }
        const int seen = n.visibleCounts[0];
        const float alpha = n.visibleAlpha();
        const EachParticle each;
        n.CountVisible(&each);
        for (int i = 0; i < n.particles.size(); ++i) {
            ASSERT_EQ(whole[static_cast<size_t>(i)], n.particles.get(i).visibility) << c.name << " particle " << i;
        }
        EXPECT_EQ(seen, n.visibleCounts[0]) << c.name;
        EXPECT_EQ(alpha, n.visibleAlpha()) << c.name;
        const bool ahead = std::string(c.name).rfind("ahead", 0) == 0;
        const bool behind = std::string(c.name).rfind("behind", 0) == 0;
        EXPECT_TRUE(!ahead || seen == n.liveCount) << c.name;
        EXPECT_TRUE(!behind || seen == 0) << c.name;
        EXPECT_TRUE(ahead || behind || (seen > 0 && seen < n.liveCount)) << c.name;
    }
}

}  // namespace
}  // namespace corelib
