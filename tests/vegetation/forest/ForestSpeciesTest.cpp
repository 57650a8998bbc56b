// The species list: default paths, the map's "[TREES]" slots, and the numbers species get when some fail.
#include <string>
#include <vector>

#include "ForestFixture.h"
#include "support/LogCapture.h"

namespace foresttest {
namespace {

// The position in this list is the slot number, so Tree3 in an ini replaces Oreshnik.
const std::vector<std::string> kDefaults = {
    "$core/Trees/FinForest/Yasen.srt",      "$core/Trees/FinForest/Bush.srt",
    "$core/Trees/FinForest/EngDub.srt",     "$core/Trees/FinForest/Oreshnik.srt",
    "$core/Trees/FinForest/Scots_Pine.srt", "$core/Trees/FinForest/LondonPlane.srt",
    "$core/Trees/FinForest/Buk.srt",
};

// Drops the unused slots and keeps the order, so the results compare as plain lists whatever gaps
// lie between slot numbers.
std::vector<std::string> nonEmpty(const std::vector<std::string>& slots) {
    std::vector<std::string> out;
    for (const std::string& s : slots) {
        if (!s.empty()) {
            out.push_back(s);
        }
    }
    return out;
}

// One forest serves all the cases, because SpeciesPaths reads the current ini on each call. A slot
// named in the ini replaces or adds just that one; the other defaults stay.
TEST_F(ForestTest, TheTreeListFillsTheSlots) {
    makeForest();
    struct Case {
        const char* name;
        bool ini;
        bool section;
        std::string lines;
        std::vector<std::string> expected;
        // Null means that the log must stay empty.
        const char* warning;
    };
    std::vector<std::string> slot3 = kDefaults;
    slot3[3] = "$core/other/Three.srt";
    std::vector<std::string> slot12 = kDefaults;
    // Slot 12 lands at index 7 here, because the empty slots 7 to 11 are filtered out before the
    // comparison.
    slot12.push_back("$core/other/Twelve.srt");
    const Case cases[] = {
        {"no load.ini", false, false, "", kDefaults, "SpeedTree: no load.ini"},
        {"no [TREES] section", true, false, "", kDefaults, nullptr},
        {"only slot 3", true, true, "Tree3 $core/other/Three.srt\n", slot3, nullptr},
        {"only slot 12, loaded after Buk", true, true, "Tree12 $core/other/Twelve.srt\n", slot12, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ini) {
            useTreeList(c.lines, c.section);
        } else {
            // SetUp has already loaded an ini, so it must be dropped to reach the case without
            // one.
            corelib::LandConf::Shutdown();
        }
        // Opened after the ini is in place, so that it holds only what SpeciesPaths logs.
        dornel::test::LogCapture log(1);
        EXPECT_EQ(nonEmpty(forest->SpeciesPaths()), c.expected);
        if (c.warning) {
            EXPECT_TRUE(log.contains(c.warning));
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
    }
}

// Species numbers count the files that loaded, not the slots. Slot 1 is missing and slot 3 is
// damaged, so slot 0 becomes species 0 and slot 2 becomes species 1. The two heights, 20 m and 2
// m, tell which file got which number.
TEST_F(ForestTest, SpeciesThatFailShiftTheLaterNumbers) {
    putFile("$core/tests/forest/Damaged.srt", "not a species file");
    useTreeList("Tree0 " + std::string(kTall) + "\nTree1 $core/tests/forest/Missing.srt\nTree2 " + kBush +
                "\nTree3 $core/tests/forest/Damaged.srt\n" + emptySlots(4, 7));
    // The capture must exist before makeForest, since the species load during construction.
    dornel::test::LogCapture log(1);
    makeForest();
    ASSERT_EQ(forest->Forest().SpeciesCount(), 2);
    EXPECT_NEAR(forest->Forest().GetSpecies(0)->GetExtents().Max().z, 20.0f, 1e-3f);
    EXPECT_NEAR(forest->Forest().GetSpecies(1)->GetExtents().Max().z, 2.0f, 1e-3f);  // the bush of slot 2
    EXPECT_TRUE(log.contains("SpeedTree: file not found [$core/tests/forest/Missing.srt]"));
    EXPECT_TRUE(log.contains("Failed to register tree [$core/tests/forest/Damaged.srt]"));
    EXPECT_TRUE(log.contains("SpeedTree Error (loadSRT()): "));
    // The cull results are sized by the loaded species too, so the same numbers index both.
    EXPECT_EQ(forest->CullResults().SpeciesCount(), 2u);
}

// The leader wind takes its parameters from species 0, and each species, that one included, points
// to the leader.
TEST_F(ForestTest, EverySpeciesWindFollowsTheLeaderAtTheFixedStrength) {
    makeForest();
    const MyForest& f = forest->Forest();
    EXPECT_TRUE(f.IsWindEnabled());
    EXPECT_FLOAT_EQ(f.GetStrength(), 0.1f);
    EXPECT_EQ(f.GetLeaderWind().GetParams(), f.GetSpecies(0)->GetWind().GetParams());
    for (int s = 0; s < f.SpeciesCount(); ++s) {
        EXPECT_EQ(f.GetSpecies(s)->GetWind().GetWindLeader(), &f.GetLeaderWind());
        EXPECT_FLOAT_EQ(f.GetSpecies(s)->GetWind().GetStrength(), 0.1f);
    }
    // The leader itself follows nobody, so the chain ends here.
    EXPECT_EQ(f.GetLeaderWind().GetWindLeader(), nullptr);
}

}  // namespace
}  // namespace foresttest

namespace foresttest {
namespace {

// Exercises the global forest made by createSpeedTree, which is separate from the fixture's own
// member. A failed creation returns null and leaves the global null; destroying it then is allowed
// and changes nothing.
TEST_F(ForestTest, AFailingConstructionLeavesNoForest) {
    useTreeList("Tree0 " + std::string(kTall) + "\nTree1 $core/" + std::string(300, 'x') + ".srt\n");
    EXPECT_EQ(createSpeedTree(nullptr), nullptr);  // the ini's overlong line is refused while the list is read
    EXPECT_EQ(getSpeedTree(), nullptr);
    destroySpeedTree();
    EXPECT_EQ(getSpeedTree(), nullptr);

    // A failed attempt does not block a later one. Slots 1 to 6 are cleared, so only the tall
    // species loads and the count is 1.
    useTreeList("Tree0 " + std::string(kTall) + "\n" + emptySlots(1, 7));
    SpeedTree_Wrapper* made = createSpeedTree(nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(getSpeedTree(), made);
    EXPECT_EQ(made->Forest().SpeciesCount(), 1);
    destroySpeedTree();
    EXPECT_EQ(getSpeedTree(), nullptr);
}

}  // namespace
}  // namespace foresttest
