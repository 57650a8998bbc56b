// Particle files: the system list, the keys and their checks, BasedOn, and reloads that leave running
// effects their records.
#include "effects3d/TParticleSystemParams.h"

#include "context/ContextEvents.h"
#include "effects3d/TParticleSystem.h"
#include "EffectFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corelib {
namespace {

// Fixture for the parameter files themselves: the tests write a file to memory, load it and read
// the records made from its sections, mostly without creating an effect.
class TParticleSystemParamsTest : public test::EffectFixture {
protected:
    /// The loaded file, or an empty Ref when it did not load.
    static Ref<TParticleSystemParams> load(const char* name) {
        FObj* object = FObj::Get(name);
        auto* params = dynamic_cast<TParticleSystemParams*>(object);
        if (!params) {
            // An object of another class still carries the link that came with Get. It is given
            // back here because the Ref returned below does not take it over.
            GObj::UnlinkB(object);
        }
        return Ref<TParticleSystemParams>::adopt(params);
    }
};

TEST_F(TParticleSystemParamsTest, GeneralListsTheSystemsWithTheirDelays) {
    // A line holds a section name and an optional start delay; Fire has none and gets 0.
    std::string general = "Smoke 0.5\nNoSuchSection\nFire\n";
    std::string sections = "[Smoke]\nParticlesPerSec 5\n[Fire]\nParticlesPerSec 5\n";
    particleFile("$fx/list.eff", general, sections);
    auto params = load("$fx/list.eff");
    ASSERT_TRUE(params);
    ASSERT_EQ(params->systemCount(), 2) << "a line without its section is skipped";
    EXPECT_STREQ(params->system(0).name.c_str(), "Smoke");
    EXPECT_FLOAT_EQ(params->system(0).startDelay, 0.5f);
    EXPECT_STREQ(params->system(1).name.c_str(), "Fire");
    EXPECT_FLOAT_EQ(params->system(1).startDelay, 0.0f);

    std::string many;
    std::string manySections;
    // Makes one system more than fit, S0 to S32, each with its own section so that nothing is
    // skipped for want of one.
    for (int i = 0; i < 33; ++i) {
        many += "S" + std::to_string(i) + "\n";
        manySections += "[S" + std::to_string(i) + "]\nParticlesPerSec 1\n";
    }
    particleFile("$fx/many.eff", many, manySections);
    // The capture has to exist before the load, as the message is written during it.
    dornel::test::LogCapture log(1);
    auto full = load("$fx/many.eff");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->systemCount(), 32);
    // S0 to S31 fill the 32 places. The message names S31, the last one that fits, and the file
    // still loads.
    EXPECT_TRUE(log.contains("'$fx/many.eff.[S31]' Too many systems in file (max is 32)!"));
}

TEST_F(TParticleSystemParamsTest, KeysFillTheirFields) {
    // System A holds the keys with few values or with values that get adjusted, and B the variants
    // of the same keys with other value counts.
    particleFile("$fx/keys.eff", "A\nB",
                 "[A]\nParticlesPerSec 10\nColors0 0.5 1 0 0 1\nColors1 1 0 0 1 1\nSpeed 5\nGravity -9.8\n"
                 "StartAngle 10 30\nTheta 90 45\nnParticles 7\nAttractive 1 2 4.7\nSpeedMinMax 1 9000\n"
                 "Lighted 1\nEmissive 0.5\nType 1\nSizeTable 0.5 3\nSize 1 2\n"
                 "[B]\nParticlesPerSec 10\nGravity 0 0 -9.8\nColor 0x80FF0000\nTexParams 4 2 0\n"
                 "LightSource Color=1 0.5 0 Range=20 Intencity=2 Local\nAlpha 0.5 0.25 0.1\n");
    auto params = load("$fx/keys.eff");
    ASSERT_TRUE(params);
    const PS_Params& a = params->system(0);
    // Colors: a copy of the first entry at t 0, the first entry as the only inner key, the last at t 1.
    ASSERT_EQ(a.colour.keyTimes.size(), 3u);
    EXPECT_FLOAT_EQ(a.colour.keyTimes[1], 0.5f);
    // The entry for time 0.5 is red and is repeated at time 0, so the colour is constant up to 0.5
    // and then runs to blue.
    EXPECT_EQ(a.colour.keyColours[0], (Colour4{1, 0, 0, 1}));
    EXPECT_EQ(a.colour.keyColours[2], (Colour4{0, 0, 1, 1}));
    EXPECT_FLOAT_EQ(a.Speed[0], 5.0f);
    // Speed was given one number, and the second stays at 0 instead of repeating the first.
    EXPECT_FLOAT_EQ(a.Speed[1], 0.0f);
    // A single gravity number is the z part, for the start and the end alike.
    EXPECT_FLOAT_EQ(a.GravityStart[2], -9.8f);
    EXPECT_FLOAT_EQ(a.GravityEnd[2], -9.8f);
    // The range 10 to 30 is stored as its middle, 20, and its half width, 10, both turned into
    // radians.
    EXPECT_NEAR(a.StartAngle[0], 20.0 * M_PI / 180.0, 1e-6);
    EXPECT_NEAR(a.StartAngle[1], 10.0 * M_PI / 180.0, 1e-6);
    EXPECT_NEAR(a.Theta[1], M_PI / 4.0, 1e-6);
    // One number fills both places here, unlike Speed above.
    EXPECT_EQ(a.nParticles[0], 7);
    EXPECT_EQ(a.nParticles[1], 7);
    EXPECT_EQ(a.Align, 5) << "the third value of Attractive, rounded up from .6";
    // The file asks for 9000, and the upper speed is cut to 2500.
    EXPECT_FLOAT_EQ(a.SpeedMinMax[1], 2500.0f);
    // The file sets Lighted to 1, but the Emissive value on the next line wins.
    EXPECT_FALSE(a.Lighted) << "emissive particles are not lighted";
    EXPECT_EQ(a.Type, kNodeTrail);
    // Size is read before SizeTable wherever the lines stand: (0, 1), (0.5, 3), (1, 2).
    ASSERT_EQ(a.size.keyTimes.size(), 3u);
    // Time 0.75 lies halfway between the keys (0.5, 3) and (1, 2), which gives 2.5.
    EXPECT_FLOAT_EQ(a.size.evaluate(0.75f), 2.5f);

    const PS_Params& b = params->system(1);
    EXPECT_FLOAT_EQ(b.GravityStart[2], -9.8f);
    EXPECT_FLOAT_EQ(b.GravityEnd[2], 0.0f) << "three gravity values leave the end alone";
    EXPECT_FLOAT_EQ(b.colour.start[0], 1.0f);
    // The 0x80 in Color would give 128 / 255, about 0.502, which this comparison tells apart from
    // 0.5.
    EXPECT_FLOAT_EQ(b.colour.start[3], 0.5f) << "Alpha replaces the alpha of Color";
    EXPECT_FLOAT_EQ(b.colour.end[3], 0.25f);
    EXPECT_FLOAT_EQ(b.colour.variation[3], 0.1f);
    EXPECT_FLOAT_EQ(b.texParams.v[0], 4.0f);
    EXPECT_FLOAT_EQ(b.texParams.v[4], 1.0f) << "fewer than four numbers: one frame a second";
    EXPECT_FLOAT_EQ(b.light.Color[1], 0.5f);
    EXPECT_FLOAT_EQ(b.light.Range, 20.0f);
    EXPECT_FLOAT_EQ(b.light.Intencity, 2.0f);
    // Local stands in the line without a value, and its presence alone sets the flag.
    EXPECT_EQ(b.light.Local, 1);
}

TEST_F(TParticleSystemParamsTest, BasedOnTakesTheBaseAndOverrides) {
    // Far is not listed under General, so it is no system of its own file, yet another file can
    // still use it as a base.
    file("$fx/base.eff",
         "[ClassInfo]\nClassName TParticleSystemParams\n[General]\n[Far]\nLife 3 5\nParticlesPerSec 2\n");
    // Big takes its base from the same file by section name, while Remote names a file without its
    // extension, then a dot and the section.
    particleFile("$fx/derived.eff", "Smoke\nBig\nRemote",
                 "[Smoke]\nParticlesPerSec 10\nSize 1 2\nWindK 3\n[Big]\nBasedOn Smoke\nSize 4 8\n"
                 "[Remote]\nBasedOn base.Far\n");
    auto params = load("$fx/derived.eff");
    ASSERT_TRUE(params);
    const PS_Params& smoke = params->system(0);
    const PS_Params& big = params->system(1);
    EXPECT_FLOAT_EQ(big.ParticlesPerSec, smoke.ParticlesPerSec);
    EXPECT_FLOAT_EQ(big.WindK, 3.0f);
    EXPECT_FLOAT_EQ(big.size.start, 4.0f);
    // The override in Big must not write through to the record it was copied from.
    EXPECT_FLOAT_EQ(smoke.size.start, 1.0f);
    // The name is not taken over from the base.
    EXPECT_STREQ(big.name.c_str(), "Big");
    // Far has Life 3 5, stored as the middle value 4.
    EXPECT_FLOAT_EQ(params->system(2).Life[0], 4.0f) << "a base in another file beside this one";
}

// Runs a table of broken files. Each must give an empty Ref and leave its own message in the log,
// so a failure can be traced to its file and section.
TEST_F(TParticleSystemParamsTest, BadFilesFailWithTheirMessage) {
    struct Case {
        const char* name;
        std::string general;
        std::string sections;
        const char* message;
    };
    // The class of this file is not the particle one, which the BasedOn of other.eff runs into.
    file("$fx/mesh.eff", "[ClassInfo]\nClassName TCordEff3DParams\n[General]\n[X]\nSize 1\n");
    const Case cases[] = {
        {"$fx/speed.eff", "A", "[A]\nParticlesPerSec 1\nSpeed 5 3\n",
         "Particle '$fx/speed.eff.A' : Speed Max must be great then Min"},
        {"$fx/theta.eff", "A", "[A]\nParticlesPerSec 1\nTheta 200\n",
         "Particle '$fx/theta.eff.A' : Theta.x must be in [0..180] range and Theta.x > Theta.y"},
        {"$fx/rate.eff", "A", "[A]\nLife 1\n", "'$fx/rate.eff.A' ParticlesPerSec = 0"},
        {"$fx/cycle.eff", "A", "[A]\nBasedOn B\n[B]\nBasedOn A\n", "BasedOn leads back to"},
        {"$fx/other.eff", "A", "[A]\nBasedOn mesh.X\n", "is not a particle file"},
        {"$fx/self.eff", "A", "[A]\nParticlesPerSec 1\nEffectName self.eff\n", "leads back to a file being loaded"},
        {"$fx/nogeneral.eff", "", "", "Can't find '[General]' in file '$fx/nogeneral.eff'"},
    };
    for (const Case& c : cases) {
        // An empty general text marks the case that needs a file with no General section at all,
        // which the helper for particle files is not used for.
        if (c.general.empty()) {
            file(c.name, "[ClassInfo]\nClassName TParticleSystemParams\n[Other]\n");
        } else {
            particleFile(c.name, c.general, c.sections);
        }
        // A new capture per case keeps a message of an earlier file from passing for this one.
        dornel::test::LogCapture log(1);
        EXPECT_FALSE(load(c.name)) << c.name;
        EXPECT_TRUE(log.contains(c.message)) << c.name;
        // The cycle and the file without General are held to their own message alone; the others
        // must also name the system and file that failed.
        if (c.general == "A" && std::string(c.name) != "$fx/cycle.eff") {
            EXPECT_TRUE(log.contains(std::string("Error loading effect 'A' from file '") + c.name + "'")) << c.name;
        }
    }
}

TEST_F(TParticleSystemParamsTest, ReloadLeavesEffectsTheirRecordsAndAFailedOneKeepsTheOld) {
    particleFile("$fx/live.eff", "A", "[A]\nParticlesPerSec 4\nLife 2\n");
    auto params = load("$fx/live.eff");
    ASSERT_TRUE(params);
    // Create takes the file name from the creation record. It is called directly here, so the test
    // does the reset itself.
    TEffect3DInit::SetParamFileName("$fx/live.eff");
    auto effect = Ref<TParticleSystem>::adopt(TParticleSystem::Create());
    TEffect3DInit::Reset();
    ASSERT_EQ(effect->nodeCount(), 1);

    SFS_delMemFile("$fx/live.eff");
    particleFile("$fx/live.eff", "A", "[A]\nParticlesPerSec 40\nLife 2\n");
    // A file is read again at most once per frame number, so the counter must move before a reload
    // can have any effect.
    g_frameCounter += 1;
    EXPECT_EQ(params->reLoad(), 1);
    EXPECT_EQ(params->reLoad(), 1) << "once a frame";
    EXPECT_FLOAT_EQ(params->system(0).ParticlesPerSec, 40.0f);
    EXPECT_FLOAT_EQ(effect->node(0).params().ParticlesPerSec, 4.0f) << "the effect keeps its records";
    // Reloading the file object does not touch running effects; this call makes the effect take up
    // the new records, and its rate goes from 4 to 40.
    EXPECT_EQ(effect->Reload(), 1);
    EXPECT_FLOAT_EQ(effect->node(0).params().ParticlesPerSec, 40.0f);

    SFS_delMemFile("$fx/live.eff");
    // Speed 9 1 has its maximum below its minimum, so the reload fails its check.
    particleFile("$fx/live.eff", "A", "[A]\nParticlesPerSec 40\nSpeed 9 1\n");
    g_frameCounter += 1;
    EXPECT_EQ(params->reLoad(), 0);
    EXPECT_FLOAT_EQ(params->system(0).ParticlesPerSec, 40.0f) << "a failed reload keeps the old records";
    // The rate is 40 in the broken file too, so this is the check that tells the records apart:
    // the old file had Life 2 and the broken one has no Life.
    EXPECT_FLOAT_EQ(params->system(0).Life[0], 2.0f);
}

TEST_F(TParticleSystemParamsTest, WhileShadersReloadAFileWaitsForOneOfItsMaterials) {
    particleFile("$fx/mode.eff", "A", "[A]\nParticlesPerSec 4\nLife 2\n");
    auto params = load("$fx/mode.eff");
    ASSERT_TRUE(params);
    SFS_delMemFile("$fx/mode.eff");
    particleFile("$fx/mode.eff", "A", "[A]\nParticlesPerSec 40\nLife 2\n");
    g_frameCounter += 1;
    // A global flag that other tests would see as well, so it is cleared again below.
    g_bReloadShaders = true;
    EXPECT_EQ(params->reLoad(), 2) << "no material of the file was loaded again";
    EXPECT_FLOAT_EQ(params->system(0).ParticlesPerSec, 4.0f);
    g_bReloadShaders = false;
    // The frame number is the same as for the refused call, so a result of 2 does not use up the
    // reload of the frame.
    EXPECT_EQ(params->reLoad(), 1);
    EXPECT_FLOAT_EQ(params->system(0).ParticlesPerSec, 40.0f);
}

TEST_F(TParticleSystemParamsTest, VisibilityByDistance) {
    particleFile("$fx/dist.eff", "A\nB", "[A]\nParticlesPerSec 1\nDistMinMax 0 100\n[B]\nParticlesPerSec 1\n"
                                         "DistMinMax 0 300\n");
    auto params = load("$fx/dist.eff");
    ASSERT_TRUE(params);
    // The file counts as visible while one of its systems is: 299 is beyond A's 100 but within B's
    // 300. The distance is passed squared.
    EXPECT_TRUE(params->CheckVisByDistSq(299.0 * 299.0));
    // The limit itself is already out of range.
    EXPECT_FALSE(params->CheckVisByDistSq(300.0 * 300.0));
    particleFile("$fx/none.eff", "", "");
    auto none = load("$fx/none.eff");
    ASSERT_TRUE(none);
    // With no systems there is nothing to see, even at distance 0.
    EXPECT_FALSE(none->CheckVisByDistSq(0.0));
}

}  // namespace
}  // namespace corelib
