// The sample's skinned figure as the asset generator writes it: the skeleton loads, both animations bind
// every bone they name, and the walk moves its anchor one stride a cycle with a time point at each step.
#include "3d/skeleton/AnimFixture.h"
#include "3d/skeleton/SkelAnimationPtr.h"
#include "3d/mesh/Skin.h"
#include "3d/skin/SkinedObj.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace corelib;

namespace {

using StockFigureTest = dornel::test::AnimFixture;

std::string stock(const char* file) {
    return (std::filesystem::current_path() / "assets" / "core" / "3do" / "figure" / file).string();
}

TEST_F(StockFigureTest, WalkAndWaveBindToTheFigure) {
    Ref<Skeleton> s = skeleton(stock("figure.ske"));
    ASSERT_TRUE(s) << stock("figure.ske");
    EXPECT_EQ(s->BonesCount(), 12);
    const SkelAnimationPtr& walk = s->Animation(s->AddAnimation(stock("figure_walk.ani").c_str()));
    const SkelAnimationPtr& wave = s->Animation(s->AddAnimation(stock("figure_wave.ani").c_str()));
    EXPECT_EQ(walk.Count(), walk.GetAnimation()->BonesCount());
    EXPECT_EQ(wave.Count(), wave.GetAnimation()->BonesCount());

    const SkelAnimation& a = *walk.GetAnimation();
    PosOri start, end;
    ASSERT_TRUE(a.SampleAnchor(0, start));
    ASSERT_TRUE(a.SampleAnchor(a.GetLength(), end));
    EXPECT_NEAR(end.pos.y - start.pos.y, 1.4f, 1e-5f);
    EXPECT_EQ(a.NextTimePoint(0).eventTime, 250);
    EXPECT_EQ(a.NextTimePoint(250).eventTime, 750);

    // The walk's first and last frames meet, so the loop has no jump.
    SkelPose first, last;
    Sample(walk, first, 0);
    Sample(walk, last, a.GetLength());
    for (int b = 0; b < s->BonesCount(); ++b) {
        ASSERT_EQ(first.valid[b], last.valid[b]);
        if (first.valid[b]) {
            EXPECT_NEAR(first.bone[b].quat.x, last.bone[b].quat.x, 1e-5f) << s->BoneName(b);
            EXPECT_NEAR(first.bone[b].pos.z, last.bone[b].pos.z, 1e-5f) << s->BoneName(b);
        }
    }
}

TEST_F(StockFigureTest, TheFigureLoadsAsASkinnedObjectWithItsHook) {
    Ref<SkinedObj> figure = Ref<SkinedObj>::adopt(new SkinedObj);
    ASSERT_EQ(figure->Load(stock("figure.ske").c_str(), stock("figure.msh").c_str()), 1);
    EXPECT_EQ(figure->bonesCount(), 12);
    EXPECT_GT(figure->radius(), 1.0f);
    EXPECT_EQ(figure->GetSkin()->FindHook("GRIP"), 0);
    Matrix4_<float> grip;
    ASSERT_EQ(figure->GetHookMatrix(0, &grip), 1);
    EXPECT_NEAR(grip.m[12], -0.68f, 1e-5f);
    EXPECT_NEAR(grip.m[14], 1.5f, 1e-5f);
    EXPECT_EQ(figure->animLoad(stock("figure_walk.ani").c_str()), 0);
}

}  // namespace
