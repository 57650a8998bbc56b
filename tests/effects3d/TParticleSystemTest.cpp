// Particle effects: nodes built from the file, their timers and finishing, the radius, the host's
// parameter changes, tracer ends and the pool the effects live in.
#include "effects3d/TParticleSystem.h"

#include "effects3d/ParticlePool.h"
#include "effects3d/TEffect3DInit.h"
#include "effects3d/TParticleSystemParams.h"
#include "frame/RenderWorld.h"
#include "render/Camera.h"
#include "render/LightSource_Point.h"
#include "EffectFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace corelib {
namespace {

// Fixture that creates particle effects from files in memory through the creation record, then
// steps them frame by frame to look at their nodes.
class TParticleSystemTest : public test::EffectFixture {
protected:
    Ref<TParticleSystem> make(const char* file, float life = -1.0f) {
        TEffect3DInit::SetProcessTime(life);
        auto effect = Ref<TEffect3D>::adopt(TEffect3DInit::Load(file));
        auto* system = dynamic_cast<TParticleSystem*>(effect.get());
        // A check that does not stop, as gtest's fatal ones cannot be used in a function that
        // returns a value. Callers test the returned Ref instead.
        EXPECT_NE(system, nullptr) << file;
        // Takes a link of its own before the local Ref gives up the one from Load, so the effect
        // outlives this function.
        return system ? Ref<TParticleSystem>::share(system) : Ref<TParticleSystem>();
    }
    // Both clocks advance by the same step, so the result does not depend on which one the effect
    // uses.
    static void nextFrame(double step) {
        ++g_frameCounter;
        setClock(rts::GetGameTime() + step, rts::GetRealTime() + step);
    }
};

TEST_F(TParticleSystemTest, AFileWithoutSystemsFinishesAtItsFirstMove) {
    particleFile("$fx/empty.eff", "", "");
    auto effect = make("$fx/empty.eff");
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->nodeCount(), 0);
    EXPECT_EQ(effect->PreRender(), 0);
    // The first PreRender does not finish the effect; the move made by hand finds no nodes and
    // does.
    effect->Move();
    EXPECT_EQ(effect->state(), kEffectFinished);
}

TEST_F(TParticleSystemTest, ADelayedSystemKeepsItsEffectRunning) {
    particleFile("$fx/late.eff", "Late 5", "[Late]\nParticlesPerSec 10\nLife 1\nSystemLife 1\n");
    auto effect = make("$fx/late.eff");
    ASSERT_TRUE(effect);
    EXPECT_FLOAT_EQ(effect->lifeTime(), 6.0f) << "delay plus system life bounds the effect's life";
    EXPECT_EQ(effect->PreRender(), 0);
    for (int frame = 0; frame < 10; ++frame) {
        nextFrame(0.25);
        EXPECT_EQ(effect->PreRender(), 0) << "nothing to draw yet, frame " << frame;
        EXPECT_EQ(effect->state(), kEffectRunning) << "frame " << frame;
    }
    // The timer starts at minus the delay and counts up: -5 plus 10 frames of 0.25 is -2.5, still
    // half way from the start of emission.
    EXPECT_NEAR(effect->node(0).timer, -2.5f, 1e-5f);
    // The life of 6 has 3.5 seconds left, or 14 frames. The bound of 40 leaves room for the last
    // particles and keeps a faulty effect from looping for ever.
    for (int frame = 0; frame < 40 && effect->state() != kEffectFinished; ++frame) {
        nextFrame(0.25);
        effect->PreRender();
    }
    EXPECT_EQ(effect->state(), kEffectFinished) << "with nothing alive, the effect ends after its life";
}

TEST_F(TParticleSystemTest, NodesTakeCapacityAndOffsetFromTheirSystem) {
    particleFile("$fx/nodes.eff", "A\nB\nC",
                 "[A]\nParticlesPerSec 100\nLife 1 3\nnParticles 50\nOffset 0 2 0\n"
                 "[B]\nParticlesPerSec 10\nLife 2\nnParticles 0\n"
                 "[C]\nType 2\nLife 1\nSpeedMinMax 0 100\nemitterSize 0.99 1\n");
    // Must be set before the effect is made, because the node offsets are turned during creation:
    // a yaw of 90 takes (0, 2, 0) to (-2, 0, 0).
    TEffect3DInit::SetAnglesYPR(90.0f, 0.0f, 0.0f);
    // The total covers all living effects, so the test compares against the value from before its
    // own.
    const long long before = TParticleSystem::particleCount();
    {
        auto effect = make("$fx/nodes.eff");
        ASSERT_TRUE(effect);
        ASSERT_EQ(effect->nodeCount(), 3);
        // A: 3 x 100 x 1.5 + 0.5 = 450 estimated, cut to the budget of 50.
        EXPECT_EQ(effect->node(0).capacity, 50);
        EXPECT_EQ(effect->node(1).capacity, 1) << "a budget of 0 still keeps one particle";
        // C, a tracer: 1 x 1.5 x 100 / (0.99 - 1 + 0.01) would divide by zero; the spacing has a floor.
        EXPECT_EQ(effect->node(2).capacity, 1000);
        EXPECT_EQ(effect->node(2).type(), kNodeTracer);
        EXPECT_NEAR(effect->node(0).pos.x, -2.0f, 1e-5f) << "the offset turns with the effect";
        EXPECT_NEAR(effect->node(0).pos.y, 0.0f, 1e-5f);
        // The total counts the room reserved by the nodes, not the particles alive; nothing has
        // been emitted yet.
        EXPECT_EQ(TParticleSystem::particleCount(), before + 50 + 1 + 1000);
    }
    // The effect has ended with its scope and must have taken its 1051 places off the total.
    EXPECT_EQ(TParticleSystem::particleCount(), before);
}

TEST_F(TParticleSystemTest, RadiusReachesTheFarthestCornerAboutTheEffect) {
    particleFile("$fx/far.eff", "A", "[A]\nParticlesPerSec 20\nLife 1\nOffset 10 0 0\nSize 0.5 0.5\n");
    auto effect = make("$fx/far.eff");
    ASSERT_TRUE(effect);
    effect->PreRender();
    // Besides starting the effect anew, this gives its node the restart budget checked at the end.
    effect->restart();
    nextFrame(0.1);
    effect->PreRender();
    nextFrame(0.1);
    effect->PreRender();  // the box holds the particles that lived through a step
    ASSERT_GT(effect->node(0).liveCount, 0);
    float lo[3];
    float hi[3];
    ASSERT_TRUE(effect->GetBoundBox(lo, hi));
    // The particles stand at the node, 10 units out, each reaching half a unit around it.
    EXPECT_NEAR(lo[0], 9.5f, 1e-4f);
    EXPECT_NEAR(hi[0], 10.5f, 1e-4f);
    double corner = 0.0;
    for (int i = 0; i < 3; ++i) {
        // On each axis the farther side of the box decides, whichever sign it has: 10.5 along x
        // and 0.5 along y and z.
        const double reach = std::max(std::fabs(lo[i]), std::fabs(hi[i]));
        corner += reach * reach;
    }
    EXPECT_NEAR(effect->GetVisibilityRadius(), std::sqrt(corner), 1e-4);
    // The same radius from the file's numbers: 10.5 squared, plus 0.25 for y and 0.25 for z.
    EXPECT_NEAR(effect->GetVisibilityRadius(), std::sqrt(10.5 * 10.5 + 0.5), 1e-4);
    EXPECT_EQ(effect->node(0).budget, TParticleSystem::kRestartBudget);
}

TEST_F(TParticleSystemTest, ChangeParamReachesTheNamedSystems) {
    particleFile("$fx/change.eff", "Smoke\nFire\nTrail",
                 "[Smoke]\nParticlesPerSec 1\n[Fire]\nParticlesPerSec 2\n[Trail]\nType 1\nParticlesPerSec 3\n");
    auto effect = make("$fx/change.eff");
    ASSERT_TRUE(effect);
    const float rate[1] = {50.0f};
    // A null section name addresses all systems of the effect.
    effect->changeParam(nullptr, ParticlesPerSec, rate);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(effect->node(i).emissionRate, 50.0f) << "node " << i;
    }
    const float size[3] = {1.0f, 2.0f, 3.0f};
    // The section name is given with its brackets, and the other systems stay as they are.
    effect->changeParam("[Fire]", EmitterSize, size);
    EXPECT_FLOAT_EQ(effect->node(1).emitterSize[2], 3.0f);
    EXPECT_FLOAT_EQ(effect->node(0).emitterSize[2], 0.0f);
    effect->changeParam(nullptr, EmitterSize, size);
    // Trail has Type 1, so the size is passed over for it although no section was named.
    EXPECT_FLOAT_EQ(effect->node(2).emitterSize[2], 0.0f) << "only plain emitters take a size";

    dornel::test::LogCapture log(1);
    effect->changeParam("[Rain]", ParticlesPerSec, rate);
    EXPECT_TRUE(log.contains("TParticleSystem::ChangeParam : sect [Rain] not found"));
    // The cast makes a value that the call does not accept as a parameter, which is logged with
    // its number.
    effect->changeParam(nullptr, static_cast<EffectParameterName>(2), rate);
    EXPECT_TRUE(log.contains("TParticleSystem::ChangeParam : Invalid param [2]"));
}

TEST_F(TParticleSystemTest, TracerEndsFollowTheIndex) {
    particleFile("$fx/tracer.eff", "T", "[T]\nType 2\nLife 1\n");
    auto effect = make("$fx/tracer.eff");
    ASSERT_TRUE(effect);
    // The index chooses which end of the streak the next setData writes, so it has to be set
    // before each one.
    effect->setIndexPos(0);
    effect->setData(1, 2, 3);
    effect->setIndexPos(1);
    effect->setData(4, 5, 6);
    // The static_cast relies on Type 2 in the file, which makes the node a tracer.
    auto& tracer = static_cast<PS_NodeTracer&>(effect->node(0));
    EXPECT_FLOAT_EQ(tracer.point[0][2], 3.0f);
    EXPECT_FLOAT_EQ(tracer.point[1][0], 4.0f);
    EXPECT_EQ(effect->PreRender(), 1) << "a tracer always has its streak to draw";
    // The stamp still has its value from before a first step, although PreRender has just run.
    EXPECT_EQ(effect->frameStamp(), -1) << "a lone tracer skips the clock step";
}

TEST_F(TParticleSystemTest, FinishLetsParticlesDieOut) {
    particleFile("$fx/fin.eff", "A", "[A]\nParticlesPerSec 1\nLife 1\n");
    auto effect = make("$fx/fin.eff");
    ASSERT_TRUE(effect);
    effect->finish();
    // Finishing has no effect until the first PreRender has set the effect running.
    EXPECT_EQ(effect->state(), kEffectNew) << "a new effect stays new";
    effect->PreRender();
    effect->finish();
    EXPECT_EQ(effect->state(), kEffectLifeOver);
    nextFrame(0.1);
    effect->PreRender();
    // Life over is a state in between: emission has ended, and the effect finishes in a later step
    // once no particle is left.
    EXPECT_EQ(effect->state(), kEffectFinished);
}

TEST_F(TParticleSystemTest, LightsFollowTheirVisibleParticles) {
    particleFile("$fx/lamp.eff", "Lamp\nFlicker",
                 "[Lamp]\nParticlesPerSec 10\nLife 1\nOffset 0 4 0\nAlpha 0 0\n"
                 "LightSource Color=1 0.5 0 Range=20 Intencity=2 Offset=3\n"
                 "[Flicker]\nParticlesPerSec 10\nLife 1\nAlpha 0 0\nLightSource Color=1 1 1 Range=5 Intencity=1 Freq=-2\n");
    TEffect3DInit::SetPos(100, 0, 0);
    auto effect = make("$fx/lamp.eff");
    ASSERT_TRUE(effect);
    EXPECT_TRUE(effect->synchronous()) << "effects with lights always move inline";
    // 10 a second for a life of 1, with a factor of 1.5, gives 15. The expected intensity below
    // divides by this number.
    ASSERT_EQ(effect->node(0).capacity, 15);
    effect->PreRender();
    effect->setIntensity(0.0f);  // no new particles: only the two below shine
    Cam.SetViewport(1.0f, 64, 64, 0, 0, 64, 64, 0, 0, 64, 64, 0.0f, 1.0f);
    Cam.SetProjection_Perspective(60.0f, 0.5f, 5000.0f);
    const double eye[3] = {0, 0, 0};
    const float nose[3] = {1, 0, 0};
    const float up[3] = {0, 0, 1};
    // The camera stands at the origin and looks along x, so a particle at x = 100 is in view and
    // one at x = -100 is not.
    Cam.SetPos(eye, nose, up, 0, nullptr);  // the particles are in view
    for (int i = 0; i < 2; ++i) {
        PS_Node& n = effect->node(i);
        for (int k = 0; k < 2; ++k) {
            TParticle p = n.particles.get(k);
            // behind the camera, the second particle of the first node does not light the lamp
            p.pos = i == 0 && k == 1 ? Vector3<float>{-100, 0, 0} : Vector3<float>{100, 0, 0};
            p.alive = true;
            // Long enough for the particles to outlive the step below.
            p.life = 10.0f;
            // The file sets alpha to 0 at both ends, so the whole alpha of a particle comes from
            // this offset.
            p.colourOffset = {0, 0, 0, k == 0 ? 0.6f : 0.9f};
            n.particles.put(k, p);
        }
        // The particles were written straight into the node's storage, so the count must be set by
        // hand to match.
        n.liveCount = 2;
    }
    nextFrame(0.1);
    EXPECT_EQ(effect->PreRender(), 1);
    const LightSource_Point& lamp = *effect->node(0).light;
    // The visible alpha of 0.6 over 15 places, times the file's 2, gives 0.08. Counting the hidden
    // particle's 0.9 as well would give 0.2.
    EXPECT_NEAR(lamp.intensity, 2.0f * 0.6f / 15.0f, 1e-6f) << "the light's share of the visible alpha";
    EXPECT_FLOAT_EQ(lamp.range, 20.0f);
    EXPECT_DOUBLE_EQ(lamp.position.x, 103.0) << "moved by the light's offset along the effect's heading";
    EXPECT_DOUBLE_EQ(lamp.position.y, 4.0) << "at the node";
    const LightSource_Point& flicker = *effect->node(1).light;
    EXPECT_GE(flicker.intensity, 0.8f) << "a negative frequency gives the flicker alone";
    EXPECT_LE(flicker.intensity, 1.0f);
    EXPECT_LE(std::fabs(TParticleSystem::lightFlicker()), 2.0f);
    // The render world is shared between tests, so its dynamic contents are cleared before this
    // one ends.
    RenderWorld::ClearDynamic();
}

TEST_F(TParticleSystemTest, ThePoolServesThenTheGeneralAllocator) {
    particleFile("$fx/pool.eff", "A", "[A]\nParticlesPerSec 1\n");
    std::vector<Ref<TParticleSystem>> effects;
    while (ParticlePool::InUse() < ParticlePool::kSlots) {
        // The Ref is kept in the vector because dropping it would free the slot, and the loop
        // would not reach its end.
        effects.push_back(make("$fx/pool.eff"));
        ASSERT_TRUE(ParticlePool::Owns(effects.back().get()));
    }
    auto extra = make("$fx/pool.eff");
    ASSERT_TRUE(extra);
    EXPECT_FALSE(ParticlePool::Owns(extra.get()));
    // This effect came from the general allocator, so its release must leave the pool's count
    // alone; only the next line frees a slot.
    extra.reset();
    effects.pop_back();
    EXPECT_EQ(ParticlePool::InUse(), ParticlePool::kSlots - 1);
    auto again = make("$fx/pool.eff");
    EXPECT_TRUE(ParticlePool::Owns(again.get())) << "a freed slot is used again";
}

TEST_F(TParticleSystemTest, AFailingConstructionGivesItsSlotBack) {
    // Compared with the count from before, so the check does not depend on an empty pool.
    const int inUse = ParticlePool::InUse();
    TEffect3DInit::SetParamFileName("$fx/gone.eff");
    // The file does not exist, so the error leaves Create as an exception and no effect is there
    // to release the slot later.
    EXPECT_THROW(TParticleSystem::Create(), const char*);
    EXPECT_EQ(ParticlePool::InUse(), inUse);
}

}  // namespace
}  // namespace corelib
