// Parallel moves of particle effects: every entry waits for the pending move, the result equals the inline
// run, and an effect destroyed while its move is pending goes cleanly.
#include "effects3d/TParticleSystem.h"

#include "effects3d/TEffect3DInit.h"
#include "EffectFixture.h"
#include "render/RenderSettings.h"
#include "render/TFlagStates.h"

#include <gtest/gtest.h>

#include <vector>

namespace corelib {
namespace {

class ParallelMoveTest : public test::EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        renderManagerSettings().InitSliders();
        ASSERT_NE(renderManagerSettings().TexFlags, nullptr);
        particleFile("$fx/par.eff", "A\nB 0.5", "[A]\nParticlesPerSec 1\nLife 1\nOffset 3 0 0\n"
                                                "[B]\nParticlesPerSec 1\nLife 1\nOffset 0 -7 0\n");
    }
    void TearDown() override {
        setParallel(false);
        EffectFixture::TearDown();
    }
    static void setParallel(bool on) { renderManagerSettings().TexFlags->SetFlag(kTexAsyncLoadFlag, on ? 1 : 0); }
    static Ref<TParticleSystem> make() {
        auto effect = Ref<TEffect3D>::adopt(TEffect3DInit::Load("$fx/par.eff"));
        return Ref<TParticleSystem>::share(dynamic_cast<TParticleSystem*>(effect.get()));
    }
    /// Timers and radius of a few effects after some frames, moved in parallel or inline.
    std::vector<float> run(bool parallel) {
        setParallel(parallel);
        std::vector<Ref<TParticleSystem>> effects;
        for (int i = 0; i < 8; ++i) {
            effects.push_back(make());
            effects.back()->PreRender();
            effects.back()->restart();
        }
        for (int frame = 0; frame < 6; ++frame) {
            ++g_frameCounter;
            setClock(rts::GetGameTime() + 0.125, rts::GetRealTime() + 0.125);
            for (auto& e : effects) {
                e->PreRender();
            }
        }
        std::vector<float> out;
        for (auto& e : effects) {
            float lo[3];
            float hi[3];
            e->GetBoundBox(lo, hi);
            EXPECT_GE(e->moveMark(), 0) << "a box query waits for the move";
            out.insert(out.end(), {e->GetVisibilityRadius(), e->node(0).timer, e->node(1).timer, lo[1], hi[0]});
        }
        return out;
    }
    static constexpr int kTexAsyncLoadFlag = 2;
};

TEST_F(ParallelMoveTest, ParallelMovesGiveTheInlineResult) {
    const std::vector<float> inline_ = run(false);
    const std::vector<float> parallel = run(true);
    EXPECT_EQ(parallel, inline_);
}

TEST_F(ParallelMoveTest, AnEffectDestroyedDuringItsMoveWaitsForIt) {
    setParallel(true);
    for (int i = 0; i < 50; ++i) {
        auto effect = make();
        effect->PreRender();
        ++g_frameCounter;
        setClock(rts::GetGameTime() + 0.125, rts::GetRealTime() + 0.125);
        effect->PreRender();  // schedules the move; the effect goes at once
    }
    TParticleSystem::waitAllMoves();
}

}  // namespace
}  // namespace corelib
