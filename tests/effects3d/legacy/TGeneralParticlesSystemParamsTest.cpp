// Parameter files of the older particles: pairs, clamps, BasedOn, the load errors, reloads; and what the
// effects take from them when they are made.
#include "effects3d/legacy/TGeneralParticlesSystem.h"
#include "effects3d/legacy/TGeneralParticlesSystemParams.h"
#include "LegacyEffectFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace corelib {
namespace {

// A complete set for the cone and spiral classes, so that a test can change a key or two with
// with() and still have a file that loads. It names no material, which is allowed.
const test::Keys kParticles = {
    {"nParticles", "512"}, {"FinishTime", "0"}, {"MaxR", "1"},       {"PhiN", "1"},         {"PsiN", "0.001"},
    {"EmitFrq", "10"},     {"EmitVelocity", "5 5"}, {"EmitTheta", "0 0"}, {"LiveTime", "4"}, {"Wind", "0"},
    {"GasResist", "0"},    {"VertAccel", "0"}, {"Size", "1 1"},      {"Rnd", "0"},          {"Color0", "1 1 1 1"},
    {"Color1", "1 1 1 1"},
};

// The trail's set has a segment length and a top speed in place of the emission keys; its particle
// count is estimated from them.
const test::Keys kTrail = {
    {"nParticles", "512"}, {"FinishTime", "0"},  {"LiveTime", "10"},        {"Wind", "0"},
    {"Size", "1 1"},       {"Rnd", "0"},         {"Color0", "1 1 1 1"},     {"Color1", "1 1 1 1"},
    {"SegmentLen", "1"},   {"MaxObjectVelocity", "100"},
};

class TGeneralParticlesSystemParamsTest : public test::LegacyEffectFixture {};

TEST_F(TGeneralParticlesSystemParamsTest, PairsKeepTheirOrderAsAFlag) {
    // The pair is stored in ascending order and the flag remembers that the file gave it the other
    // way round: "2 0.5" is kept as 0.5, 2 with reversed 1. Equal numbers do not count as
    // reversed. Three words are not read as a pair, so both ends fall back to 0.3 with a warning.
    struct Case {
        const char* words;
        float min, max;
        int reversed;
        bool warned;
    } cases[] = {
        {"2 0.5", 0.5f, 2.0f, 1, false},
        {"0.5 2", 0.5f, 2.0f, 0, false},
        {"1 1", 1.0f, 1.0f, 0, false},
        {"1 2 3", 0.3f, 0.3f, 0, true},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string path = "$fx/pair" + std::to_string(i++) + ".eff";
        classFile(path, "TParticlesSystemParams", with(kParticles, {{"Size", c.words}}));
        // Opened before the file is read, since the warning is written during the load.
        dornel::test::LogCapture log;
        auto p = params<TParticlesSystemParams>(path.c_str());
        ASSERT_TRUE(p) << c.words;
        EXPECT_FLOAT_EQ(p->Size.min, c.min) << c.words;
        EXPECT_FLOAT_EQ(p->Size.max, c.max) << c.words;
        EXPECT_EQ(p->Size.reversed, c.reversed) << c.words;
        EXPECT_EQ(log.contains("SizeMin Max absent! Using defaults"), c.warned) << c.words;
    }
}

TEST_F(TGeneralParticlesSystemParamsTest, NumbersAreClampedAndCountsTruncated) {
    // Three different limits: nParticles is cut from 1000 to 512 with a log line,
    // FullRegenAtTimeout 0.9 is truncated to 0 and not rounded to 1, and the fade time of 9 is
    // held to the file's own LiveTime of 4.
    classFile("$fx/clamp.eff", "TSmokeSpiralParams",
              with(kParticles, {{"nParticles", "1000"}, {"FullRegenAtTimeout", "0.9"}, {"TranspTransitionTime", "9"}}));
    dornel::test::LogCapture log;
    auto p = params<TSmokeSpiralParams>("$fx/clamp.eff");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->nParticles, 512);
    EXPECT_TRUE(log.contains("Str2FloatClamp() - Clamped 1000"));
    EXPECT_EQ(p->FullRegenAtTimeout, 0);
    EXPECT_FLOAT_EQ(p->TranspTransitionTime, 4.0f) << "the fade time is at most one life";
    EXPECT_EQ(p->material(), nullptr);
}

TEST_F(TGeneralParticlesSystemParamsTest, ABaseGivesEveryKeyTheFileLeavesOut) {
    file("$fx/res/puff.mma", "[Common]\nPainter Missing\n");
    classFile("$fx/base.eff", "TParticlesSystemParams",
              with(kParticles, {{"Size", "2 0.5"}, {"GasResist", "0.25"}, {"MatName", "res/puff.mma"}}));
    // The derived file has one key of its own, which wins over the base's LiveTime of 4. BasedOn
    // is written without "$fx/" and still finds the file there.
    classFile("$fx/derived.eff", "TParticlesSystemParams", {{"BasedOn", "base.eff"}, {"LiveTime", "7"}});
    auto base = params<TParticlesSystemParams>("$fx/base.eff");
    auto derived = params<TParticlesSystemParams>("$fx/derived.eff");
    ASSERT_TRUE(base);
    ASSERT_TRUE(derived);
    EXPECT_FLOAT_EQ(derived->LiveTime, 7.0f);
    EXPECT_FLOAT_EQ(derived->GasResist, 0.25f);
    // The order flag comes over with the pair: the base's "2 0.5" is inherited as reversed, not
    // just as 0.5 and 2.
    EXPECT_EQ(derived->Size.reversed, 1);
    EXPECT_EQ(derived->Color0, base->Color0);
    EXPECT_EQ(derived->material(), base->material()) << "the base's material, shared";
}

TEST_F(TGeneralParticlesSystemParamsTest, BadFilesAreNotLoaded) {
    // Each file stops at a different stage: section, class name, missing key, unreadable value, or
    // base. The empty text marks the colour case, which is built from the full key set with three
    // numbers where four are needed.
    struct Case {
        const char* path;
        std::string text;
        const char* message;
    } cases[] = {
        {"$fx/noinfo.eff", "[General]\nLiveTime 1\n", "Can't find '[ClassInfo]' in file '$fx/noinfo.eff'"},
        {"$fx/wrongclass.eff", "[ClassInfo]\nClassName TSmokeTrailParams\n[General]\n",
         "Class name does not match to TParticlesSystemParams"},
        {"$fx/nogeneral.eff", "[ClassInfo]\nClassName TParticlesSystemParams\n",
         "Can't find '[General]' in file '$fx/nogeneral.eff'"},
        {"$fx/missing.eff", "[ClassInfo]\nClassName TParticlesSystemParams\n[General]\nnParticles 3\n",
         "No element 'FinishTime'"},
        {"$fx/colour.eff", "", "Color read error"},
        {"$fx/cycle.eff", "[ClassInfo]\nClassName TParticlesSystemParams\nBasedOn cycle2.eff\n[General]\n",
         "Can't load BasedOn cycle2.eff"},
        {"$fx/mixed.eff", "[ClassInfo]\nClassName TParticlesSystemParams\nBasedOn spiral.eff\n[General]\n",
         "BasedOn spiral.eff is of class 'TSmokeSpiralParams', not TParticlesSystemParams"},
    };
    // Closes the circle: cycle.eff is based on cycle2.eff, which is based on cycle.eff. The load
    // has to end with an error and not go round for ever.
    file("$fx/cycle2.eff", "[ClassInfo]\nClassName TParticlesSystemParams\nBasedOn cycle.eff\n[General]\n");
    // Complete in itself, so the mixed case can fail on the class of its base alone.
    classFile("$fx/spiral.eff", "TSmokeSpiralParams", kParticles);
    for (const Case& c : cases) {
        if (c.text.empty()) {
            classFile(c.path, "TParticlesSystemParams", with(kParticles, {{"Color1", "1 0 0"}}));
        } else {
            file(c.path, c.text);
        }
        dornel::test::LogCapture log;
        // Built by hand and not through params(), so that the answer of Load() can be checked. The
        // name has to be set first, as it tells Load() which file to read.
        auto object = Ref<TParticlesSystemParams>::adopt(new TParticlesSystemParams());
        object->SetName(c.path);
        EXPECT_EQ(object->Load(), 0) << c.path;
        EXPECT_TRUE(log.contains(c.message)) << c.path << " should say: " << c.message;
    }
}

TEST_F(TGeneralParticlesSystemParamsTest, AFailedReloadKeepsTheValuesInUse) {
    classFile("$fx/reload.eff", "TParticlesSystemParams", with(kParticles, {{"LiveTime", "3"}}));
    auto p = params<TParticlesSystemParams>("$fx/reload.eff");
    ASSERT_TRUE(p);
    SFS_delMemFile("$fx/reload.eff");
    // LiveTime 9 is readable here and Color0 is not. LiveTime must still stay at 3, so values may
    // be taken over just when the whole file has been read.
    classFile("$fx/reload.eff", "TParticlesSystemParams", with(kParticles, {{"LiveTime", "9"}, {"Color0", "1"}}));
    // reLoad() reads at most once per frame, so the counter has to move on before a new read can
    // be expected.
    ++g_frameCounter;
    EXPECT_EQ(p->reLoad(), 0);
    EXPECT_FLOAT_EQ(p->LiveTime, 3.0f);
    SFS_delMemFile("$fx/reload.eff");
    classFile("$fx/reload.eff", "TParticlesSystemParams", with(kParticles, {{"LiveTime", "9"}}));
    // The failed attempt has used up this frame. An answer of 1 therefore does not prove that the
    // new values are in; LiveTime is still 3 until the counter moves.
    EXPECT_EQ(p->reLoad(), 1) << "once a frame: the second call answers 1 without reading";
    EXPECT_FLOAT_EQ(p->LiveTime, 3.0f);
    ++g_frameCounter;
    EXPECT_EQ(p->reLoad(), 1);
    EXPECT_FLOAT_EQ(p->LiveTime, 9.0f);
}

TEST_F(TGeneralParticlesSystemParamsTest, EffectsSizeTheirParticlesFromTheFile) {
    classFile("$fx/trail.eff", "TSmokeTrailParams", kTrail);
    classFile("$fx/cone.eff", "TParticlesSystemParams", with(kParticles, {{"Size", "0.5 1"}, {"nParticles", "100"}}));
    // The estimate for this spiral, 24, is well under the nParticles of 512, so the count comes
    // from the estimate and not from the limit.
    classFile("$fx/spiral.eff", "TSmokeSpiralParams", with(kParticles, {{"EmitFrq", "2"}, {"LiveTime", "4"}}));
    {
        dornel::test::LogCapture log;
        auto trail = make<TSmokeTrail>("$fx/trail.eff");
        ASSERT_TRUE(trail);
        EXPECT_EQ(trail->particleCount(), 512);
        // 100 x 10 / 1 x 1.5 = 1500: top speed times life over segment length, with half as much
        // again to spare.
        EXPECT_TRUE(log.contains("[$fx/trail.eff]: Estimated number of particles 1500 was clamped to (1 .. 512)"));
        EXPECT_EQ(trail->kind(), kSmokeTrail);
    }
    auto spiral = make<TSmokeSpiral>("$fx/spiral.eff");
    ASSERT_TRUE(spiral);
    EXPECT_EQ(spiral->particleCount(), 24) << "2 x 1.5 x 4 x 2";
    // At scale 1 the count is 10 x 1.5 x 4 = 60. The larger box has a scale of 20 and would need
    // far more, so it is held to the file's nParticles of 100.
    struct Box {
        double x, y, z;
        int count;
        float scale;
    } boxes[] = {{10, 10, 10, 100, 20.0f}, {1, 1, 0.5, 60, 1.0f}};
    for (const Box& b : boxes) {
        // The box is shared start-up state that the constructor takes in, so it has to be set
        // before make().
        TEffect3DInit::SetBoundBox(0, 0, 0, b.x, b.y, b.z);
        auto cone = make<TParticlesSystem>("$fx/cone.eff");
        ASSERT_TRUE(cone);
        EXPECT_EQ(cone->particleCount(), b.count) << b.x;
        EXPECT_FLOAT_EQ(cone->boxScale(), b.scale) << b.x;
    }
}

TEST_F(TGeneralParticlesSystemParamsTest, FinishTimeBoundsTheLife) {
    classFile("$fx/finish.eff", "TParticlesSystemParams", with(kParticles, {{"FinishTime", "5"}}));
    // The given time can shorten the file's 5 but not extend it: 3 is used as it is, 8 is cut to
    // 5, and a negative time leaves the file's value.
    const std::pair<float, float> cases[] = {{-1.0f, 5.0f}, {8.0f, 5.0f}, {3.0f, 3.0f}};
    for (const auto& [given, expected] : cases) {
        TEffect3DInit::SetProcessTime(given);
        auto effect = make<TParticlesSystem>("$fx/finish.eff");
        ASSERT_TRUE(effect);
        EXPECT_FLOAT_EQ(effect->lifeTime(), expected) << given;
    }
}

TEST_F(TGeneralParticlesSystemParamsTest, AnEffectNeedsParametersOfItsOwnKind) {
    classFile("$fx/spiral.eff", "TSmokeSpiralParams", kParticles);
    // The file is valid for a spiral, so what fails is the trail's demand for its own parameter
    // class.
    TEffect3DInit::SetParamFileName("$fx/spiral.eff");
    try {
        TSmokeTrail trail;
        ADD_FAILURE() << "made a trail from spiral parameters";
    } catch (...) {
        EXPECT_STREQ(lastFatalLine(), "ERROR: TSmokeTrail::TSmokeTrail can't get parameters from $fx/spiral.eff");
    }
}

}  // namespace
}  // namespace corelib
