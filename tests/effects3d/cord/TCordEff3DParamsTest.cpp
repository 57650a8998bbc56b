// Cord parameter files: their keys with limits and defaults, the distances of the levels of detail, and
// the files that must not load.
#include "effects3d/cord/TCordEff3DParams.h"

#include "CordFixture.h"

#include <gtest/gtest.h>

namespace corelib {
namespace {

// Checks how cord parameter files turn into TCordEff3DParams objects, and which files are refused.
// Each test writes small files to memory, loads them by path through FObj::Get and compares the
// resulting fields. The reload test instead swaps the file beneath a live object and steps
// g_frameCounter, on which reading it again depends.
class TCordEff3DParamsTest : public test::CordFixture {
protected:
    Ref<TCordEff3DParams> load(const std::string& path) {
        // A refused file and an object of another class both end as an empty Ref, which
        // BadFilesDoNotLoad relies on.
        return Ref<TCordEff3DParams>::adopt(dynamic_cast<TCordEff3DParams*>(FObj::Get(path.c_str())));
    }
};

TEST_F(TCordEff3DParamsTest, KeysAreClampedAndDefaulted) {
    cordFile("$t/plain.eff", "m_fTotalLen 12\nm_nSegments 6\nm_fToughness 50\n");
    auto p = load("$t/plain.eff");
    ASSERT_TRUE(p);
    EXPECT_FLOAT_EQ(p->m_fTotalLen, 12.0f);
    EXPECT_EQ(p->m_nSegments, 6);
    EXPECT_FLOAT_EQ(p->m_fToughness, -50.0f) << "stored negated";
    // From here on the fields are absent from the file, so these are the defaults.
    EXPECT_FLOAT_EQ(p->m_fTickness, 0.01f);
    EXPECT_EQ(p->m_nMaxSegments, 500);
    EXPECT_EQ(p->m_nFacetes, 3);
    EXPECT_EQ(p->m_spline, 0);
    EXPECT_FLOAT_EQ(p->uvScale[0], 1.0f);

    struct Case {
        const char* key;
        const char* value;
        int facets, maxSegments;
        float thickness, toughness;
    };
    // Facets drop to the nearest of 3, 6 and 9 that is not above the value: 4 gives 3, 8 gives 6
    // and 20 gives 9. The others are raised to a minimum, and toughness is limited before its sign
    // is turned, so 0.01 becomes 0.1 and is stored as -0.1.
    const Case cases[] = {
        {"m_nFacetes", "4", 3, 500, 0.01f, -50.0f},      {"m_nFacetes", "8", 6, 500, 0.01f, -50.0f},
        {"m_nFacetes", "20", 9, 500, 0.01f, -50.0f},     {"m_nMaxSegments", "0", 3, 1, 0.01f, -50.0f},
        {"m_fTickness", "0", 3, 500, 0.001f, -50.0f},    {"m_fToughness", "0.01", 3, 500, 0.01f, -0.1f},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = "$t/case" + std::to_string(n++) + ".eff";
        std::string general = "m_fTotalLen 12\nm_nSegments 6\n";
        general += std::string(c.key) + " " + c.value + "\n";
        // Toughness is a required key, so each case needs it, but the case that tests it must not
        // have it twice.
        if (std::string(c.key) != "m_fToughness") {
            general += "m_fToughness 50\n";
        }
        cordFile(path, general);
        auto q = load(path);
        ASSERT_TRUE(q) << c.key;
        EXPECT_EQ(q->m_nFacetes, c.facets) << c.key << " " << c.value;
        EXPECT_EQ(q->m_nMaxSegments, c.maxSegments) << c.key << " " << c.value;
        EXPECT_FLOAT_EQ(q->m_fTickness, c.thickness) << c.key << " " << c.value;
        EXPECT_FLOAT_EQ(q->m_fToughness, c.toughness) << c.key << " " << c.value;
    }
}

TEST_F(TCordEff3DParamsTest, LodDistancesAreRightAligned) {
    struct Case {
        const char* text;
        unsigned d0, d1, d2;
    };
    // The last number always lands in lodDist[2] and missing ones leave zeros in front, so "100
    // 300" gives 0, 100, 300. Numbers follow C prefixes: 0x64 is 100 and 010 is octal 8. Text
    // before a number, as in "d=200", is skipped.
    const Case cases[] = {
        {"300", 0, 0, 300},          {"100 300", 0, 100, 300},   {"50 100 300", 50, 100, 300},
        {"0x64 300", 0, 100, 300},   {"d=200", 0, 0, 200},       {"010 20 30", 8, 20, 30},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = "$t/lod" + std::to_string(n++) + ".eff";
        cordFile(path, std::string("m_fTotalLen 1\nm_nSegments 1\nm_fToughness 1\nLOD_Dist ") + c.text + "\n");
        auto p = load(path);
        ASSERT_TRUE(p) << c.text;
        EXPECT_EQ(p->lodDist[0], c.d0) << c.text;
        EXPECT_EQ(p->lodDist[1], c.d1) << c.text;
        EXPECT_EQ(p->lodDist[2], c.d2) << c.text;
    }
}

TEST_F(TCordEff3DParamsTest, BadFilesDoNotLoad) {
    // Each of these three files lacks one required key: the length, the segment count or the
    // toughness.
    cordFile("$t/nolen.eff", "m_nSegments 6\nm_fToughness 50\n");
    cordFile("$t/noseg.eff", "m_fTotalLen 12\nm_fToughness 50\n");
    cordFile("$t/notough.eff", "m_fTotalLen 12\nm_nSegments 6\n");
    file("$t/noinfo.eff", "[General]\nm_fTotalLen 12\nm_nSegments 6\nm_fToughness 50\n");
    file("$t/other.eff", "[ClassInfo]\nClassName TCordEff3DParams\n");
    // The two files name each other as base, so loading has to notice the circle and give up
    // rather than recurse for ever.
    cordFile("$t/loopA.eff", "m_fTotalLen 1\nm_nSegments 1\nm_fToughness 1\n", "BasedOn loopB.eff\n");
    cordFile("$t/loopB.eff", "m_fTotalLen 1\nm_nSegments 1\nm_fToughness 1\n", "BasedOn loopA.eff\n");
    // A particle file, to show that a cord file cannot be based on parameters of another kind.
    particleFile("$t/puff.eff", "Puff", "[Puff]\nParticlesPerSec 1\n");
    cordFile("$t/onpuff.eff", "m_fTotalLen 1\nm_nSegments 1\nm_fToughness 1\n", "BasedOn puff.eff\n");
    for (const char* path : {"$t/nolen.eff", "$t/noseg.eff", "$t/notough.eff", "$t/other.eff", "$t/loopA.eff",
                             "$t/onpuff.eff"}) {
        EXPECT_FALSE(load(path)) << path;
    }
    // A refused load must also leave no half-made object registered under its path.
    EXPECT_FALSE(FObj::Exist("$t/loopA.eff"));
}

TEST_F(TCordEff3DParamsTest, ReloadReadsTheFileAgainOncePerFrame) {
    cordFile("$t/re.eff", "m_fTotalLen 12\nm_nSegments 6\nm_fToughness 50\n");
    auto p = load("$t/re.eff");
    ASSERT_TRUE(p);
    SFS_delMemFile("$t/re.eff");
    cordFile("$t/re.eff", "m_fTotalLen 20\nm_nSegments 6\nm_fToughness 50\n");
    // The file is read at most once per counter value, so a new frame is started before the reload
    // that should see 20.
    ++g_frameCounter;
    EXPECT_EQ(p->reLoad(), 1);
    EXPECT_FLOAT_EQ(p->m_fTotalLen, 20.0f);
    SFS_delMemFile("$t/re.eff");
    cordFile("$t/re.eff", "m_fTotalLen 30\nm_nSegments 6\nm_fToughness 50\n");
    // The result is 1 although the file now says 30 and the length stays 20, so a return of 1 does
    // not prove that the file was read.
    EXPECT_EQ(p->reLoad(), 1) << "already reloaded this frame";
    EXPECT_FLOAT_EQ(p->m_fTotalLen, 20.0f);
}

}  // namespace
}  // namespace corelib
