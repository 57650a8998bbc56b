// What the render world asks of listed effects through the frame's hooks: a shared tracer gets both its
// points before it draws, and an effect without a shadow is left out of the effect-shadow pass.
#include "effects3d/EffectHooks.h"

#include "effects3d/TEffect3DInit.h"
#include "effects3d/TParticleSystem.h"
#include "frame/FrameHooks.h"
#include "frame/RenderWorld.h"
#include "render/Camera.h"
#include "EffectFixture.h"

#include <gtest/gtest.h>

namespace corelib {
namespace {

class EffectHooksTest : public test::EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        m_saved = frameHooks();
        InstallEffectHooks();
    }
    void TearDown() override {
        RenderWorld::ClearDynamic();
        frameHooks() = m_saved;
        EffectFixture::TearDown();
    }
    FrameHooks m_saved;
};

TEST_F(EffectHooksTest, ASharedTracerGetsBothPointsAndAnEffectItsPlace) {
    particleFile("$fx/tracer.eff", "A", "[A]\nType 2\nLife 1\nSize 1 1\n");
    TEffect3DInit::SetPos(5, 6, 7);
    auto effect = Ref<TEffect3D>::adopt(TEffect3DInit::Load("$fx/tracer.eff"));
    auto* tracer = dynamic_cast<TParticleSystem*>(effect.get());
    ASSERT_NE(tracer, nullptr);
    const double head[3] = {10, 20, 30}, tail[3] = {-1, -2, -3};
    RenderWorld::AddDynamicSharedEffObj(tracer, head, tail);
    RenderWorld::RenderDynamic(&Cam, false);
    const float* p = static_cast<PS_NodeTracer&>(tracer->node(0)).point[0];
    const float* q = static_cast<PS_NodeTracer&>(tracer->node(0)).point[1];
    EXPECT_EQ((std::vector<float>{p[0], p[1], p[2], q[0], q[1], q[2]}),
              (std::vector<float>{10, 20, 30, -1, -2, -3}));
    double at[3] = {};
    frameHooks().effectPosition(tracer, at);
    EXPECT_EQ((std::vector<double>{at[0], at[1], at[2]}), (std::vector<double>{5, 6, 7}));
    EXPECT_FALSE(frameHooks().effectCastsShadow(tracer)) << "no material: no shadow";
}

}  // namespace
}  // namespace corelib
