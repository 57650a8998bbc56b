// Trails and tracers: points laid along the emitter's path at the segment spacing, a full ring that
// pushes out its oldest points, a long pause that empties it, the ribbon's transparent tail, and a
// tracer drawn as one quad, as a body with two caps, or not at all.
#include "effects3d/TParticleSystem.h"

#include "effects3d/TEffect3DInit.h"
#include "legacy/RecordingSink.h"
#include "EffectFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace corelib {
namespace {

class ParticleTrailTest : public test::EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        test::lookFrom(0, -200, 50, 0.0f, 1.0f, -0.2f);
    }
    Ref<TParticleSystem> make(const std::string& path, const std::string& system) {
        particleFile(path, "A", "[A]\n" + system);
        auto effect = Ref<TEffect3D>::adopt(TEffect3DInit::Load(path.c_str()));
        auto* particles = dynamic_cast<TParticleSystem*>(effect.get());
        EXPECT_NE(particles, nullptr) << path;
        return particles ? Ref<TParticleSystem>::share(particles) : Ref<TParticleSystem>();
    }
    static void frame(TParticleSystem& e, double step, Vector3<double> to) {
        ++g_frameCounter;
        setClock(rts::GetGameTime() + step, rts::GetRealTime() + step);
        e.setPos(to);
        e.PreRender();
    }
    static PS_NodeTrail& trail(TParticleSystem& e) { return static_cast<PS_NodeTrail&>(e.node(0)); }
};

TEST_F(ParticleTrailTest, PointsFollowThePathAtTheSegmentSpacing) {
    auto effect = make("$fx/trail.eff", "Type 1\nLife 20\nSegmentParams 10 0 1\nSize 1 1\nnParticles 64\n");
    ASSERT_TRUE(effect);
    effect->PreRender();
    frame(*effect, 0.1, {0, 0, 0});
    EXPECT_EQ(trail(*effect).ringCount, 1) << "a still emitter lays its first point";
    frame(*effect, 0.1, {0, 0, 0});
    EXPECT_EQ(trail(*effect).ringCount, 1) << "and no more";
    frame(*effect, 1.0, {100, 0, 0});
    PS_NodeTrail& t = trail(*effect);
    ASSERT_EQ(t.ringCount, 11) << "100 units along its motion at spacing 10";
    for (int i = 1; i <= 10; ++i) {
        EXPECT_NEAR(t.point(i).pos.x, 10.0f * i, 1e-3f) << i;
        EXPECT_FLOAT_EQ(t.point(i).alphaFactor, 1.0f) << "the texture mark";
    }
    frame(*effect, 1.0, {700, 0, 0});
    EXPECT_EQ(t.ringCount, 64) << "a full ring pushes out its oldest points";
    EXPECT_NEAR(t.point(63).pos.x, 700.0f, 1e-3f);
    EXPECT_NEAR(t.point(0).pos.x, 70.0f, 1e-3f);
    frame(*effect, 25.0, {700, 0, 0});
    EXPECT_FLOAT_EQ(effect->timeStep(), 20.0f) << "a pause beyond the points' life is cut to it";
    EXPECT_EQ(t.ringCount, 1) << "and empties the ring, which lays one point anew";
}

TEST_F(ParticleTrailTest, TheRibbonFadesToItsTail) {
    auto effect = make("$fx/ribbon.eff", "Type 1\nLife 20\nSegmentParams 5 0 1\nSize 1 1\nTrailSprite TransitionK=0.01\n");
    ASSERT_TRUE(effect);
    effect->PreRender();
    for (int f = 1; f <= 6; ++f) {
        frame(*effect, 0.5, {10.0 * f, 0, 0});
    }
    ASSERT_GT(trail(*effect).ringCount, 5);
    EXPECT_EQ(effect->bucket(0).size(), 1u) << "a trail takes part in the main pass";
    EXPECT_TRUE(effect->bucket(1).empty()) << "and not in the reflection";
    EXPECT_TRUE(effect->bucket(2).empty()) << "nor in the shadow";
    EXPECT_GT(effect->node(0).CountVisible(&Cam), 5);
    test::RecordingSink sink;
    EXPECT_EQ(effect->node(0).Draw(sink, false), 1);
    ASSERT_EQ(sink.triangleCalls, 1);
    ASSERT_GE(sink.vertices.size(), 8u);
    for (uint16_t i : sink.indices) {
        ASSERT_LT(i, sink.vertices.size());
    }
    EXPECT_EQ(test::byteOf(sink.vertices.back().colour, 3), 0) << "the oldest point is transparent";
    EXPECT_GT(test::byteOf(sink.vertices[2].colour, 3), 200) << "a ribbon seen from the side is opaque";
}

// Sprites along the ribbon: quads of the ribbon's own list without a sprite material, a sprite batch of
// square sprites at world points of the path with one, leaving the ribbon list only its strip.
TEST_F(ParticleTrailTest, RibbonSpritesGoToTheirOwnBatchWhenTheyHaveAMaterial) {
    auto effect = make("$fx/sprites.eff", "Type 1\nLife 20\nSegmentParams 5 0 1\nSize 1 1\n"
                                          "TrailSprite TransitionK=1 MinSpriteAlpha=0 SpriteDiv=1\n"
                                          "TexParams2 0.25 0.5 0 0.5\n");
    ASSERT_TRUE(effect);
    effect->PreRender();
    for (int f = 1; f <= 6; ++f) {
        frame(*effect, 0.5, {10.0 * f, 0, 0});
    }
    test::lookFrom(-30, -15, 0, 0.894427f, 0.447214f, 0.0f);  // near and along the path: more sprite than ribbon
    ASSERT_GT(effect->node(0).CountVisible(&Cam), 5);
    auto& t = trail(*effect);
    test::RecordingSink quads;
    t.Draw(quads, false);
    EXPECT_TRUE(quads.sprites.empty()) << "without a sprite material the sprites are quads of the ribbon";
    test::RecordingSink ribbon;
    test::RecordingSink sprites;
    t.spriteSink = &sprites;
    t.Draw(ribbon, false);
    t.spriteSink = nullptr;
    ASSERT_FALSE(sprites.sprites.empty());
    EXPECT_EQ(sprites.batches, 1);
    EXPECT_EQ(sprites.mode, 0) << "world positions";
    EXPECT_LT(ribbon.indices.size(), quads.indices.size()) << "the sprites left the ribbon's list";
    for (const test::RecordedSprite& s : sprites.sprites) {
        EXPECT_NEAR(s.centre.y, 0.0f, 1e-3f);
        EXPECT_NEAR(s.centre.z, 0.0f, 1e-3f);
        EXPECT_GE(s.centre.x, -1e-3f);
        EXPECT_LE(s.centre.x, 60.0f + 1e-3f);
        EXPECT_FLOAT_EQ(s.w, s.h);
        EXPECT_NEAR(s.w, 1.4f * 0.5f, 1e-4f) << "1.4 times the half-width";
        EXPECT_FLOAT_EQ(s.uv[0], 0.25f);
        EXPECT_FLOAT_EQ(s.uv[2], 0.75f);
    }
}

// The ribbon ends at its oldest point on the mitre of the joint it kept: longer than the half-width where
// the path bends (1 / cos of half the turn), the half-width itself on a straight path.
TEST_F(ParticleTrailTest, TheTailEndsOnItsMitre) {
    struct Case {
        const char* path;
        double bend;  // degrees of turn between segments
    } cases[] = {{"$fx/straight.eff", 0.0}, {"$fx/bent.eff", 20.0}};
    for (const Case& c : cases) {
        auto effect = make(c.path, "Type 1\nLife 20\nSegmentParams 10 0 1\nSize 1 1\nTrailSprite TransitionK=0.01\n");
        ASSERT_TRUE(effect);
        effect->PreRender();
        Vector3<double> at{0, 0, 0};
        double heading = 0.0;
        for (int f = 1; f <= 6; ++f) {
            at.set(at.x + 10.0 * std::cos(heading * 3.14159265358979 / 180.0),
                   at.y + 10.0 * std::sin(heading * 3.14159265358979 / 180.0), 0.0);
            heading += c.bend;
            frame(*effect, 0.5, at);
        }
        // Straight down from above, north up: the ribbon lies in the view plane.
        test::lookFrom(25, 15, 200);
        const double eye[3] = {25, 15, 200};
        const float nose[3] = {0, 0, -1};
        const float up[3] = {0, 1, 0};
        Cam.SetPos(eye, nose, up, 0, nullptr);
        ASSERT_GT(effect->node(0).CountVisible(&Cam), 3) << c.path;
        test::RecordingSink sink;
        effect->node(0).Draw(sink, false);
        ASSERT_GE(sink.vertices.size(), 8u) << c.path;
        const ImmediateVertex& hi = sink.vertices[sink.vertices.size() - 2];
        const ImmediateVertex& lo = sink.vertices.back();
        const float half = 0.5f * std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.y - lo.y) * (hi.y - lo.y) +
                                            (hi.z - lo.z) * (hi.z - lo.z));
        const float expected = 0.5f / static_cast<float>(std::cos(c.bend / 2.0 * 3.14159265358979 / 180.0));
        EXPECT_NEAR(half, expected, 2e-3f) << c.path;
    }
}

// Where the ribbon turns too sharply it breaks: the new strip starts at the corner with the width of the
// segment's older end, so its first edge and its far edge are equally wide.
TEST_F(ParticleTrailTest, ABreakStartsWithTheWidthOfItsSegment) {
    auto effect = make("$fx/corner.eff", "Type 1\nLife 4\nSegmentParams 10 0 1\nSize 1 3\nTrailSprite TransitionK=0.01\n");
    ASSERT_TRUE(effect);
    effect->PreRender();
    for (const Vector3<double>& at : {Vector3<double>{10, 0, 0}, Vector3<double>{20, 0, 0}, Vector3<double>{30, 0, 0},
                                      Vector3<double>{30, 10, 0}, Vector3<double>{30, 20, 0}, Vector3<double>{30, 30, 0}}) {
        frame(*effect, 0.5, at);
    }
    const double eye[3] = {20, 15, 200};
    const float nose[3] = {0, 0, -1};
    const float up[3] = {0, 1, 0};
    Cam.SetPos(eye, nose, up, 0, nullptr);
    ASSERT_GT(effect->node(0).CountVisible(&Cam), 4);
    test::RecordingSink sink;
    effect->node(0).Draw(sink, false);
    auto half = [](const ImmediateVertex& a, const ImmediateVertex& b) {
        return 0.5f * std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    };
    int breaks = 0;
    const std::vector<ImmediateVertex>& v = sink.vertices;
    for (size_t q = 4; q + 4 <= v.size() - 4; q += 4) {  // the quads between the first and the tail
        const bool joined = v[q].x == v[q - 1].x && v[q].y == v[q - 1].y;
        if (!joined) {
            ++breaks;
            EXPECT_NEAR(half(v[q], v[q + 1]), half(v[q + 2], v[q + 3]), 1e-3f) << "quad " << q / 4;
        }
    }
    EXPECT_GE(breaks, 1) << "the corner breaks the strip";
}

// The ribbon shows each point's animation frame: with a grid of one column and four rows run once over a
// point's life, older points take lower rows.
TEST_F(ParticleTrailTest, TheRibbonShowsEachPointsFrame) {
    auto effect = make("$fx/frames.eff", "Type 1\nLife 4\nSegmentParams 5 0 1\nSize 1 1\nTexParams 1 4 -1 0 1\n"
                                         "TrailSprite TransitionK=0.01\n");
    ASSERT_TRUE(effect);
    effect->PreRender();
    for (int f = 1; f <= 6; ++f) {
        frame(*effect, 0.5, {10.0 * f, 0, 0});
    }
    ASSERT_GT(effect->node(0).CountVisible(&Cam), 4);
    test::RecordingSink sink;
    effect->node(0).Draw(sink, false);
    ASSERT_GE(sink.vertices.size(), 8u);
    std::set<int> rows;
    for (const ImmediateVertex& v : sink.vertices) {
        const int row = std::min(static_cast<int>(v.v * 4.0f - 1e-4f), 3);
        EXPECT_GE(v.v, row / 4.0f - 1e-5f);
        EXPECT_LE(v.v, (row + 1) / 4.0f + 1e-5f);
        rows.insert(row);
    }
    EXPECT_GE(rows.size(), 3u) << "points of several ages";
}

// A trail whose size starts at 0 still ends its sprite walk: the step is at least the least particle size.
TEST_F(ParticleTrailTest, ATrailOfNoWidthEndsItsSpriteWalk) {
    auto effect = make("$fx/thin.eff", "Type 1\nLife 20\nSegmentParams 5 0 1\nSize 0 0\n"
                                       "TrailSprite TransitionK=1 MinSpriteAlpha=0 SpriteDiv=1\n");
    ASSERT_TRUE(effect);
    effect->PreRender();
    for (int f = 1; f <= 4; ++f) {
        frame(*effect, 0.5, {10.0 * f, 0, 0});
    }
    test::lookFrom(-3, -1.5, 0, 0.894427f, 0.447214f, 0.0f);
    ASSERT_GT(effect->node(0).CountVisible(&Cam), 3);
    auto& t = trail(*effect);
    test::RecordingSink ribbon;
    test::RecordingSink sprites;
    t.spriteSink = &sprites;
    t.Draw(ribbon, false);
    t.spriteSink = nullptr;
    const int segments = t.ringCount;
    EXPECT_GT(sprites.sprites.size(), 0u);
    EXPECT_LE(static_cast<int>(sprites.sprites.size()), segments * (static_cast<int>(5.0f / 0.01f) + 2));
}

TEST_F(ParticleTrailTest, TracersDrawAQuadABodyWithCapsOrNothing) {
    struct Case {
        Vector3<float> head, tail;
        int calls, triangles;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 0, 0},    // the two points coincide
        {{0.2f, 0, 0}, {0, 0, 0}, 1, 2},  // shorter than its width: one quad
        {{30, 0, 0}, {0, 0, 0}, 2, 6},    // a body and two caps
    };
    int i = 0;
    for (const Case& c : cases) {
        auto effect = make("$fx/tracer" + std::to_string(i++) + ".eff", "Type 2\nLife 1\nSize 1 1\n");
        ASSERT_TRUE(effect);
        effect->setIndexPos(0);
        effect->setData(c.head.x, c.head.y, c.head.z);
        effect->setIndexPos(1);
        effect->setData(c.tail.x, c.tail.y, c.tail.z);
        test::RecordingSink sink;
        auto& tracer = static_cast<PS_NodeTracer&>(effect->node(0));
        EXPECT_EQ(tracer.Draw(sink, false), c.calls ? 1 : 0);
        EXPECT_EQ(sink.triangleCalls, c.calls);
        if (c.calls) {
            EXPECT_EQ(static_cast<int>(sink.indices.size()), 3 * (c.calls == 1 ? 2 : 4));
        }
    }
}

}  // namespace
}  // namespace corelib
