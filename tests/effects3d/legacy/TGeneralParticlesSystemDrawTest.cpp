// Drawing of the older particles: sprite colours from the two colours and the alpha, the height cull,
// the ribbon's joints and its transparent tail, and the ground ring.
#include "effects3d/legacy/TGeneralParticlesSystem.h"
#include "effects3d/legacy/TGeneralParticlesSystemParams.h"
#include "LegacyEffectFixture.h"
#include "RecordingSink.h"

#include <gtest/gtest.h>

namespace corelib {
namespace {

using test::byteOf;

// Particles stay where they are emitted, as speed, wind, drag and fall are all 0, and a life of 40
// outlasts the few frames walked. With both colours white, a change in a drawn colour comes from
// the alpha.
const test::Keys kCone = {
    {"nParticles", "16"}, {"FinishTime", "0"}, {"MaxR", "0"},          {"PhiN", "0"},     {"PsiN", "0.001"},
    {"EmitFrq", "10"},    {"EmitVelocity", "0 0"}, {"EmitTheta", "0 0"}, {"LiveTime", "40"}, {"Wind", "0"},
    {"GasResist", "0"},   {"VertAccel", "0"}, {"Size", "1 1"},          {"Rnd", "0"},      {"Color0", "1 1 1 1"},
    {"Color1", "1 1 1 1"},
};

// A segment of 1 is shorter than the 2 units the ribbon test covers in a frame, so new points are
// laid in each frame of its walk.
const test::Keys kTrail = {
    {"nParticles", "64"}, {"FinishTime", "0"}, {"LiveTime", "10"},    {"Wind", "0"},  {"Size", "1 1"},
    {"Rnd", "0"},         {"Color0", "1 1 1 1"}, {"Color1", "1 1 1 1"}, {"SegmentLen", "1"},
    {"MaxObjectVelocity", "10"},
};

class TGeneralParticlesSystemDrawTest : public test::LegacyEffectFixture {
protected:
    // Velocity is in units per clock unit, so 20 moves the effect 2 units in a frame of 0.1. The
    // position changes before PreRender, which then sees the clock step and the move together.
    template <class T>
    void walk(T& effect, int frames, Vector3<double> velocity) {
        for (int f = 0; f < frames; ++f) {
            nextFrame(0.1);
            const Vector3<double>& p = effect.position();
            effect.setPos({p.x + velocity.x * 0.1, p.y + velocity.y * 0.1, p.z + velocity.z * 0.1});
            effect.PreRender();
        }
    }
};

TEST_F(TGeneralParticlesSystemDrawTest, ColoursFollowAlphaBetweenTheTwoColours) {
    classFile("$fx/white.eff", "TParticlesSystemParams", kCone);
    classFile("$fx/redblue.eff", "TParticlesSystemParams", with(kCone, {{"Color0", "1 0 0 1"}, {"Color1", "0 0 1 1"}}));
    auto white = make<TParticlesSystem>("$fx/white.eff");
    auto redBlue = make<TParticlesSystem>("$fx/redblue.eff");
    ASSERT_TRUE(white && redBlue);
    // Alpha is held to 0..1 before use: 1.5 draws as 255 and -0.2 as 0. Products are cut, not
    // rounded: red at 0.5 is 255 x 127 >> 8 = 126, then 126 x 255 >> 8 = 125.
    struct Case {
        const TParticlesSystem* effect;
        float alpha;
        int r, g, b, a;
    } cases[] = {
        {white.get(), 0.5f, 255, 255, 255, 127},
        {white.get(), 1.5f, 255, 255, 255, 255},
        {white.get(), -0.2f, 255, 255, 255, 0},
        // Blue moved toward red by 127/256, then times the white base of alpha 127.
        {redBlue.get(), 0.5f, 125, 0, 127, 126},
        {redBlue.get(), 1.0f, 254, 0, 0, 255},  // a white base leaves the colour as it is
    };
    for (const Case& c : cases) {
        const uint32_t colour = c.effect->colourOf(c.alpha, 255);
        EXPECT_EQ(byteOf(colour, 0), c.r) << c.alpha;
        EXPECT_EQ(byteOf(colour, 1), c.g) << c.alpha;
        EXPECT_EQ(byteOf(colour, 2), c.b) << c.alpha;
        EXPECT_EQ(byteOf(colour, 3), c.a) << c.alpha;
    }
}

TEST_F(TGeneralParticlesSystemDrawTest, SpritesBelowTheGroundAreLeftOutUnlessTheSystemIsHigh) {
    test::lookFrom(-20, 0, 0);
    classFile("$fx/cone.eff", "TParticlesSystemParams", kCone);
    auto effect = make<TParticlesSystem>("$fx/cone.eff");
    ASSERT_TRUE(effect);
    effect->PreRender();
    // Three frames of 0.1 at 10 a unit owe about 3 particles, enough for the two used below.
    walk(*effect, 3, {0, 0, 0});
    ASSERT_GE(effect->particleCount(), 2);
    LegacyParticle& low = effect->particle(0);
    LegacyParticle& high = effect->particle(1);
    ASSERT_FALSE(low.isFree() || high.isFree());
    // The drawn heights are written by hand and hold because no PreRender follows. They also mark
    // the two sprites in the sink; -10 and 3 are exact as floats, so they can be compared with ==.
    low.drawn.set(0, 0, -10);
    high.drawn.set(0, 0, 3);
    // The system's own height decides first. At -5 even the particle above the ground is left out,
    // at 500 the one below it is, and at 2000 both are drawn.
    struct Case {
        double height;
        bool low, high;
    } cases[] = {{-5.0, false, false}, {500.0, false, true}, {2000.0, true, true}};
    for (const Case& c : cases) {
        effect->setPos({0, 0, c.height});
        test::RecordingSink sink;
        effect->Draw(sink);
        bool sawLow = false, sawHigh = false;
        for (const auto& s : sink.sprites) {
            sawLow |= s.centre.z == -10.0f;
            sawHigh |= s.centre.z == 3.0f;
            EXPECT_EQ(s.mode, Context::kDrawWorldView);
            EXPECT_FLOAT_EQ(s.w, low.size);
        }
        EXPECT_EQ(sawLow, c.low) << c.height;
        EXPECT_EQ(sawHigh, c.high) << c.height;
    }
}

TEST_F(TGeneralParticlesSystemDrawTest, RibbonsBreakAtSharpTurnsUnlessTheyLieOnTheGround) {
    for (int ground = 0; ground < 2; ++ground) {
        test::lookFrom(-10, -10, 30, 0.5f, 0.5f, -0.7f);
        const std::string path = "$fx/ribbon" + std::to_string(ground) + ".eff";
        classFile(path, "TSmokeTrailParams", with(kTrail, {{"LandComplanar", std::to_string(ground)}}));
        auto trail = make<TSmokeTrail>(path.c_str());
        ASSERT_TRUE(trail);
        trail->PreRender();
        // Ten frames along x and ten along y make a path with a single right-angle turn, hence one
        // break at most.
        walk(*trail, 10, {20, 0, 0});
        walk(*trail, 10, {0, 20, 0});
        test::RecordingSink sink;
        trail->Draw(sink);
        ASSERT_EQ(sink.triangleCalls, 1);
        const auto& v = sink.vertices;
        ASSERT_EQ(v.size() % 4, 0u);
        ASSERT_EQ(sink.indices.size(), v.size() / 4 * 6);
        int breaks = 0;
        for (size_t q = 4; q < v.size(); q += 4) {
            // A joined ribbon starts each quad where the one before ended.
            const bool joined = v[q].x == v[q - 1].x && v[q].y == v[q - 1].y && v[q + 1].x == v[q - 2].x;
            breaks += joined ? 0 : 1;
        }
        EXPECT_EQ(breaks, ground ? 0 : 1) << "LandComplanar " << ground;
        EXPECT_EQ(byteOf(v[v.size() - 1].colour, 3), 0) << "the tail ends transparent";
        EXPECT_GT(byteOf(v[2].colour, 3), 200);
    }
}

TEST_F(TGeneralParticlesSystemDrawTest, AGroundRingIsDrawnUntilItFades) {
    test::lookFrom(0, 0, 50, 0.0f, 0.1f, -1.0f);
    // A speed of 1000 over a life of 2 asks for far more points than nParticles, so the count is
    // held at 64.
    classFile("$fx/ring.eff", "TSmokeTrailParams",
              with(kTrail, {{"LandComplanar", "2"}, {"EmitTheta", "1 1"}, {"Size", "3 3"}, {"LiveTime", "2"},
                            {"MaxObjectVelocity", "1000"}, {"nParticles", "64"}}));
    auto ring = make<TSmokeTrail>("$fx/ring.eff");
    ASSERT_TRUE(ring);
    ring->PreRender();
    walk(*ring, 1, {5, 0, 0});
    ASSERT_EQ(ring->trailCount(), 64);
    test::RecordingSink sink;
    ring->Draw(sink);
    ASSERT_EQ(sink.triangleCalls, 1);
    // 1 + 2 x 64 = 129: vertex 0 is the centre, 1 the first inner and 2 the first outer one.
    EXPECT_EQ(sink.vertices.size(), 129u) << "a centre, then an inner and an outer vertex for each point";
    EXPECT_EQ(sink.indices.size(), 64u * 9) << "three triangles for each point, the last closing the ring";
    // The last point has to wrap round to the first; without that its indices would run past the
    // vertices.
    for (uint16_t i : sink.indices) {
        EXPECT_LT(i, sink.vertices.size());
    }
    EXPECT_EQ(byteOf(sink.vertices[2].colour, 3), 0) << "the outer edge is transparent";
    // The points are reached through a const accessor, so the cast is needed to fade them by hand.
    // Draw runs again without PreRender, which keeps the zeros in place.
    for (int i = 0; i < ring->trailCount(); ++i) {
        const_cast<LegacyParticle&>(ring->trailPoint(i)).alpha = 0.0f;
    }
    test::RecordingSink faded;
    ring->Draw(faded);
    EXPECT_EQ(faded.triangleCalls, 0);
}

}  // namespace
}  // namespace corelib
