// The cloud data file: the generator block's structure, its error paths, the noise table, and the stock file.
#include "weather/clouds/CloudDataFile.h"

#include "file/FatalError.h"
#include "support/TempFolder.h"
#include "weather/CloudNoise.h"
#include "writers/CloudDataWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace CloudsMan;

namespace {

constexpr int kTable = CNoiseGenerator::kEntries;

class CloudDataFileTest : public ::testing::Test {
protected:
    // The noise table belongs to CNoiseGenerator and not to the fixture, so a file read in one
    // test would otherwise stay visible in the next. It is refilled before each test for a known
    // start and afterwards for other suites.
    void SetUp() override { CNoiseGenerator::fillPseudoRandom(); }
    void TearDown() override { CNoiseGenerator::fillPseudoRandom(); }

    /// Writes the lines as a file and reads it into fresh records.
    void read(const std::vector<std::string>& lines) {
        // Lines end in CR LF. The records are reset before each read, but the noise table is not,
        // so a second read within one test starts from the table the first one left.
        std::string text;
        for (const std::string& line : lines) {
            text += line + "\r\n";
        }
        m_folder.write("DATA.cld", text);
        type = SCloudTypeParams{};
        for (SCloudLevelParams& level : levels) {
            level = SCloudLevelParams{};
        }
        readGeneratorTable(m_reader, m_folder.file("DATA.cld").c_str(), type, levels);
    }

    dornel::test::TempFolder m_folder;
    CPropFileReader m_reader;
    SCloudTypeParams type;
    SCloudLevelParams levels[CPropFileReader::kMaxLevels];
};

// Short on purpose: it sets entries 0 to 2 and leaves the rest of the noise table as it was.
const std::vector<std::string> kTable3 = {"[GEN_TABLE]", "0.25", "0.5", "0.75", "END_GEN_TABLE"};

// Wraps the lines of a general section into a complete file. The list is taken by value, so the
// case it came from stays unchanged.
std::vector<std::string> withTable(std::vector<std::string> general) {
    general.insert(general.begin(), "[GENERAL]");
    general.insert(general.end(), kTable3.begin(), kTable3.end());
    return general;
}

TEST_F(CloudDataFileTest, StockFileReadsBackEveryValueTheWriterGave) {
    writers::CloudDataOut stock = writers::stockCloudData();
    m_folder.write("DATA.cld", writers::writeCloudData(stock));
    // Bypasses read() because the writer supplies the whole text. The fixture is new for each
    // test, so the records still hold their defaults.
    readGeneratorTable(m_reader, m_folder.file("DATA.cld").c_str(), type, levels);

    EXPECT_EQ(type.marker, 1);
    EXPECT_EQ(type.levels, static_cast<int>(stock.levels.size()));
    EXPECT_FLOAT_EQ(type.matDensity, stock.matDensity);
    EXPECT_FLOAT_EQ(type.neighbourAbsorption, stock.neighbourAbsorption);
    EXPECT_EQ(type.planeDisp, stock.planeDisp);
    EXPECT_EQ(type.intersect, stock.intersect);
    EXPECT_EQ(type.perSquare, stock.perSquare);
    EXPECT_FLOAT_EQ(type.zToX, stock.zToX);
    EXPECT_FLOAT_EQ(type.dzZRatio, stock.dzZRatio);
    EXPECT_FLOAT_EQ(type.baseRDisp, stock.baseRDisp);
    EXPECT_EQ(type.tier, stock.tier);
    for (size_t i = 0; i < stock.levels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(levels[i].level, static_cast<int>(i));
        EXPECT_EQ(levels[i].density, stock.levels[i].density);
        EXPECT_EQ(levels[i].fUp, stock.levels[i].fUp);
        EXPECT_EQ(levels[i].fDown, stock.levels[i].fDown);
        EXPECT_EQ(levels[i].fCen, stock.levels[i].fCen);
        EXPECT_EQ(levels[i].fSide, stock.levels[i].fSide);
        EXPECT_EQ(levels[i].fDir, stock.levels[i].fDir);
        EXPECT_EQ(levels[i].kFade, stock.levels[i].kFade);
        EXPECT_EQ(levels[i].kThin, stock.levels[i].kThin);
    }
    // The stock cumulus stays within its 40 parts: 6 x density + at most 11.
    EXPECT_GE(levels[0].density, 1);
    // A density of 4 gives at most 6 x 4 + 11 = 35 parts; 5 could already give 41.
    EXPECT_LE(levels[0].density, 4);
    ASSERT_EQ(stock.table.size(), static_cast<size_t>(kTable));
    for (int i = 0; i < kTable; ++i) {
        // Compared exactly: the written text must carry enough digits to restore the same float.
        // Entries must also stay below 1, since they are turned into indexes.
        ASSERT_EQ(CNoiseGenerator::entry(i), stock.table[static_cast<size_t>(i)]) << i;
        ASSERT_GE(CNoiseGenerator::entry(i), 0.0f);
        ASSERT_LT(CNoiseGenerator::entry(i), 1.0f);
    }
}

// For the cumulus the general values and the level count are taken, but its level blocks are
// passed over: the densities 3 and 4 and the F_UP of 5 must not arrive. The records keep their
// defaults, density 0 and factors of 1 or 0.
TEST_F(CloudDataFileTest, OnlyTheCirrocumulusHasItsLevelsRead) {
    read(withTable({"CLOUDS_GENERATOR 1", "TYPE CUMULUS", "MAT_DENSITY 0.7", "NGHBR_ABSRB 0.4", "LEVELS 2",
                    "LEVEL 0", "DENSITY 3", "F_UP 5", "END_LEVEL", "LEVEL 1", "DENSITY 4", "END_LEVEL",
                    "END_GENERATOR"}));
    EXPECT_FLOAT_EQ(type.matDensity, 0.7f);
    EXPECT_FLOAT_EQ(type.neighbourAbsorption, 0.4f);
    EXPECT_EQ(type.levels, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(levels[i].density, 0);
        EXPECT_EQ(levels[i].fUp, 1.0f);
        EXPECT_EQ(levels[i].fDown, 1.0f);
        EXPECT_EQ(levels[i].fCen, 0.0f);
        EXPECT_EQ(levels[i].fSide, 1.0f);
        EXPECT_EQ(levels[i].fDir, 1.0f);
    }
    // Skipping the levels must not keep the noise table from being read.
    EXPECT_FLOAT_EQ(CNoiseGenerator::entry(2), 0.75f);
}

TEST_F(CloudDataFileTest, AnotherTypeAfterEndTypeOverwritesTheRecords) {
    // The second block writes over the first without clearing it, so a key it leaves out keeps the
    // earlier value.
    read(withTable({"CLOUDS_GENERATOR 1", "TYPE CIRROCUMULUS", "TIER 1", "N_PER_SQ 3", "LEVELS 2", "LEVEL 0",
                    "DENSITY 2", "END_LEVEL", "LEVEL 1", "DENSITY 5", "K_FADE 0.4", "END_LEVEL", "END_TYPE",
                    "TYPE CIRROCUMULUS", "TIER 3", "LEVELS 1", "LEVEL 7", "DENSITY 9", "END_LEVEL",
                    "END_GENERATOR"}));
    EXPECT_EQ(type.tier, 3);
    EXPECT_EQ(type.perSquare, 3);  // not in the second block: kept
    EXPECT_EQ(type.levels, 1);
    // Level blocks fill the records in the order they appear, not by their number: LEVEL 7 is the
    // first block, so it goes into record 0, which stores the 7.
    EXPECT_EQ(levels[0].level, 7);
    EXPECT_EQ(levels[0].density, 9);
    // The second block gives one level, so record 1 still holds the first block's values.
    // type.levels tells how many records belong to the current type.
    EXPECT_EQ(levels[1].density, 5);
    EXPECT_FLOAT_EQ(levels[1].kFade, 0.4f);
}

TEST_F(CloudDataFileTest, BlockStructureCases) {
    struct Case {
        const char* what;
        std::vector<std::string> general;
        int levels, density0, density1;
        float matDensity, fUp0;
    };
    std::vector<std::string> thirtyKeys = {"CLOUDS_GENERATOR 1", "TYPE CIRROCUMULUS", "LEVELS 2", "LEVEL 0"};
    // 29 filler lines make DENSITY 6 the thirtieth. It must still be stored, and LEVEL 1 must then
    // be recognised as the next block.
    for (int i = 0; i < 29; ++i) {
        thirtyKeys.push_back("K_THIN 0.5");
    }
    thirtyKeys.push_back("DENSITY 6");  // the 30th line ends the block without END_LEVEL
    thirtyKeys.insert(thirtyKeys.end(), {"LEVEL 1", "DENSITY 8", "END_LEVEL", "END_GENERATOR"});
    // A wrong head or type line leaves the records at their defaults. A number that does not parse
    // leaves MAT_DENSITY at 0 and F_UP at 1. With its LEVEL line missing, the second block's
    // DENSITY 4 is not stored. The level count is held between 0 and 5: 9 becomes 5 and -3 becomes
    // 0.
    const std::vector<Case> cases = {
        {"head missing", {"GENERATOR 1", "TYPE CIRROCUMULUS", "MAT_DENSITY 2", "LEVELS 1"}, 0, 0, 0, 0, 1},
        {"TYPE missing", {"CLOUDS_GENERATOR 1", "KIND CIRROCUMULUS", "MAT_DENSITY 2", "LEVELS 1"}, 0, 0, 0, 0, 1},
        {"unknown keys and a bad number",
         {"CLOUDS_GENERATOR 1", "TYPE CIRROCUMULUS", "COLOUR 3", "MAT_DENSITY x", "LEVELS 1", "LEVEL 0",
          "SHAPE 2", "DENSITY 4", "F_UP oops", "END_LEVEL", "END_GENERATOR"},
         1, 4, 0, 0, 1},
        {"level line missing",
         {"CLOUDS_GENERATOR 1", "TYPE CIRROCUMULUS", "LEVELS 2", "LEVEL 0", "DENSITY 3", "END_LEVEL", "DENSITY 4",
          "END_LEVEL", "END_GENERATOR"},
         2, 3, 0, 0, 1},
        {"LEVELS above five", {"CLOUDS_GENERATOR 1", "TYPE CIRROCUMULUS", "LEVELS 9", "LEVEL 0"}, 5, 0, 0, 0, 1},
        {"LEVELS negative", {"CLOUDS_GENERATOR 1", "TYPE CIRROCUMULUS", "LEVELS -3", "END_GENERATOR"}, 0, 0, 0, 0,
         1},
        {"level of thirty lines", thirtyKeys, 2, 6, 8, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> general = c.general;
        // This row is completed here, as five whole level blocks would be long to spell out. They
        // go on the end, so the placeholder is still at index 3 when it is erased.
        if (std::string(c.what) == "LEVELS above five") {
            for (int i = 0; i < 5; ++i) {
                general.insert(general.end(), {"LEVEL " + std::to_string(i), "DENSITY 1", "END_LEVEL"});
            }
            general.erase(general.begin() + 3);  // the LEVEL 0 placeholder
            general.push_back("END_GENERATOR");
        }
        read(withTable(general));
        EXPECT_EQ(type.levels, c.levels);
        // The generated levels have a density of 1, which replaces the zeros given in that row.
        EXPECT_EQ(levels[0].density, std::string(c.what) == "LEVELS above five" ? 1 : c.density0);
        EXPECT_EQ(levels[1].density, std::string(c.what) == "LEVELS above five" ? 1 : c.density1);
        EXPECT_EQ(type.matDensity, c.matDensity);
        EXPECT_EQ(levels[0].fUp, c.fUp0);
        EXPECT_FLOAT_EQ(CNoiseGenerator::entry(0), 0.25f);  // the table is read whatever the block did
    }
}

TEST_F(CloudDataFileTest, TableKeepsWhatTheFileDoesNotGiveAndStopsAfterItsSize) {
    // Taken before the read, as the point is that entries past the file's last value do not move.
    float before3 = CNoiseGenerator::entry(3);
    float before498 = CNoiseGenerator::entry(498);
    read({"[GENERAL]", "END", "[GEN_TABLE]", "0.1", "word", "0.3", "END_GEN_TABLE"});
    EXPECT_FLOAT_EQ(CNoiseGenerator::entry(0), 0.1f);
    EXPECT_NE(CNoiseGenerator::entry(1), 0.0f);  // a line that is no number leaves its entry
    // The line that is no number still uses up its place, so 0.3 goes to entry 2 and not to entry
    // 1.
    EXPECT_FLOAT_EQ(CNoiseGenerator::entry(2), 0.3f);
    EXPECT_EQ(CNoiseGenerator::entry(3), before3);
    EXPECT_EQ(CNoiseGenerator::entry(498), before498);

    // 600 value lines without an end word: 499 stored, reading stops after the 500th line.
    std::vector<std::string> lines = {"[GENERAL]", "END", "[GEN_TABLE]"};
    // The values repeat every hundred lines: entry 57 gets 0.57 and entry 498, the last one
    // stored, gets 0.98.
    for (int i = 0; i < 600; ++i) {
        lines.push_back(std::to_string((i % 100) / 100.0));
    }
    read(lines);
    for (int i : {0, 57, 498}) {
        EXPECT_FLOAT_EQ(CNoiseGenerator::entry(i), static_cast<float>((i % 100) / 100.0)) << i;
    }

    // Values become indexes: they stay within [0, 1).
    read({"[GENERAL]", "END", "[GEN_TABLE]", "1.5", "-2", "END_GEN_TABLE"});
    // 1.5 is pulled down to just under 1 and not to 1 itself, which would index one past the end;
    // -2 is raised to 0.
    EXPECT_LT(CNoiseGenerator::entry(0), 1.0f);
    EXPECT_GE(CNoiseGenerator::entry(0), 0.99f);
    EXPECT_EQ(CNoiseGenerator::entry(1), 0.0f);
}

TEST_F(CloudDataFileTest, DamagedFilesGiveTheirErrors) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"no general section", kTable3, "Can't find '[GENERAL]' in file '"},
        {"no table section", {"[GENERAL]", "END"}, "Can't find '[GEN_TABLE]' in file '"},
        {"level block cut short",
         {"[GENERAL]", "CLOUDS_GENERATOR 1", "TYPE CIRROCUMULUS", "LEVELS 1", "LEVEL 0", "DENSITY 3"},
         "GetElemByIdx: Wrong element index (5) in section #0"},
        {"table without its end", {"[GENERAL]", "END", "[GEN_TABLE]", "0.5"},
         "GetElemByIdx: Wrong element index (1) in section #1"},
        {"overlong line", {"[GENERAL]", "CLOUDS_GENERATOR " + std::string(1100, '7'), "[GEN_TABLE]", "END_GEN_TABLE"},
         "StrF: Too long string in file '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // fatalLine hands back the error text, so one test can go through several fatal cases.
        // Part of the message is searched for, because some messages go on with the file's path,
        // which depends on the temporary folder.
        std::string line = dornel::test::fatalLine([&] { read(c.lines); });
        EXPECT_NE(line.find(c.error), std::string::npos) << line;
    }
}

}  // namespace
