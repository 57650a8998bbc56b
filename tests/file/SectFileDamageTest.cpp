// Damaged binary section files: each broken table is refused at load, and no damage, planned or random,
// makes a reader leave the file's bytes.

#include "file/SectFile.h"
#include "file/SectValueReader.h"
#include "writers/SectFileWriter.h"

#include "FatalError.h"
#include "SectFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

using assetgen::PackedKind;
using assetgen::SectFileWriter;
using assetgen::SectItem;
using corelib::SectFile;
using corelib::SectValueReader;

namespace {

// Builds one small binary section file in memory, damages copies of it, and loads them through a
// temporary file. Planned damage to a table must end in the same "corrupted" error and leave no
// sections behind, while random damage may either be refused or load. Whatever loads is handed to
// a routine that calls many readers on each section and swallows their fatal errors, which arrive
// as thrown const char*. The planned cases poke at fixed offsets, so the sample's section order
// and line counts, the offsets below and the case list have to change together.
constexpr size_t kSectTable = 28;
constexpr int kSections = 5;
// The section table holds one 12-byte record per section, so with five sections the hash area
// starts at 28 + 60 = 88.
constexpr size_t kHashArea = kSectTable + 12 * kSections;
// With five sections this gives 88 + 514 + 10 = 612. The value holds just for sampleFile(): adding
// a section there moves this offset and the hash area, and kSections must follow.
constexpr size_t kLineTable = kHashArea + 514 + 2 * kSections;

// The five sections have 1, 2, 2, 2 and 1 lines, eight in total. The damage cases count on that
// total and on the order, with "[Items]" at index 1 and "[Fixed]" at index 4.
std::string sampleFile() {
    SectFileWriter writer;
    writer.section("[ClassInfo]").element("ClassName", {SectItem::str("Mesh")});
    writer.section("[Items]")
        .element("Pos", {SectItem::f32(1.5f), SectItem::i16(-2), SectItem::str("tag")})
        .line({SectItem::i16(1), SectItem::i16(2), SectItem::i16(3)});
    writer.packed("[Bytes]", PackedKind::U8, true).row({1, 2, 3}).row({4, 5, 6});
    writer.packed("[Words]", PackedKind::I16, true).row({-1, 2, 3}).row({4, 5, 6});
    writer.packed("[Fixed]", PackedKind::Fixed24).row({0.5, 1, 2, 3, 4, 5, 6});
    return writer.binary();
}

// Overwrites four bytes in place, lowest byte first, so 0x7FFFFFFF becomes FF FF FF 7F. The string
// does not grow, so at + 3 must lie inside it.
void put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<char>(v >> (8 * i));
    }
}

uint32_t get32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        // The cast through uint8_t comes first because char may be signed: a byte 0xFF would
        // otherwise widen to 0xFFFFFFFF and set the higher bytes too.
        v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    }
    return v;
}

/// Reads everything a loader of this format may ask for; fatal errors are fine, faults are not.
void readEverything(SectFile& file) {
    // Static because 128 KiB is a lot for a stack frame. The calls share it, and each element line
    // overwrites the one before.
    static char big[1 << 17];
    for (int s = 0; s < file.GetNumSects(); ++s) {
        // An error caught out here gives up the rest of this section and goes on with the next
        // one. The inner try blocks keep one failing reader from hiding the others.
        try {
            file.FindSect(file.GetSectName(s));
            int columns = file.GetNumOfColumns(s);
            int lines = file.GetNumElems(s);
            // The largest request below is 7 floats per line, or columns + 3 ints per line, so
            // columns + 7 covers both. The added line keeps the vectors non-empty for a section
            // without lines: 7 columns and 1 line give 14 * 2 * 2 = 56 values.
            std::vector<float> floats(static_cast<size_t>((columns + 7) * (lines + 1)) * 2);
            std::vector<int> ints(floats.size());
            std::vector<unsigned short> words(4 * static_cast<size_t>(lines + 1));
            for (auto call : {0, 1, 2, 3, 4}) {
                try {
                    switch (call) {
                        case 0:
                            file.GetDataBlock(s, 0, columns, lines, floats.data(), 4 * columns);
                            break;
                        case 1:
                            // A section that reports no columns is asked for 3 ints per line. The
                            // stride is in bytes and leaves a gap when there are columns: 7
                            // columns give 40 bytes, room for 10 ints.
                            file.GetDataBlock(s, columns ? columns : 3, lines, ints.data(), 4 * (columns + 3));
                            break;
                        case 2:
                            file.GetDataBlock(s, 0, lines, words.data());
                            break;
                        case 3:
                            file.GetDataSubBlock(s, 0, lines, columns ? columns : 3, 1, 0, floats.data());
                            break;
                        default:
                            // Splits seven values per line into four and three, with strides of 16
                            // and 12 bytes. The second block starts right behind the first in the
                            // same vector.
                            file.GetData2Block(s, lines, 0, floats.data(), 16, 0, floats.data() + 4 * lines, 12);
                            break;
                    }
                } catch (const char*) {
                }
            }
            for (int e = 0; e < lines; ++e) {
                try {
                    file.GetElemByIdx(s, e, big, sizeof big);
                    SectValueReader reader;
                    char* text = big;
                    // The limit of 64 ends the loop even if a damaged line keeps reporting values.
                    for (int guard = 0; guard < 64 && reader.HasValue(text); ++guard) {
                        float value = 0;
                        // Values 1, 4, 7 and so on are asked for as strings whatever they are, so
                        // type mismatches are met as well. Such an error drops the rest of this
                        // line.
                        if (guard % 3 == 1) {
                            reader.GetString("a", text);
                        } else {
                            reader.GetFloats("a", text, &value, 1);
                        }
                        // Null tells the reader to go on from where it stopped; passing big again
                        // would start over at the first value.
                        text = nullptr;
                    }
                } catch (const char*) {
                }
            }
            char out[300];
            // Comes last in the outer try, so an error here skips no other reader of this section.
            file.GetElem(s, "Pos", out, sizeof out);
        } catch (const char*) {
        }
    }
}

class SectFileDamageTest : public ::testing::Test {
protected:
    dornel::test::SectFixture m_fixture;
};

// The baseline for the tests below: were the sample itself refused, every damage case would pass
// for the wrong reason. It also pins "[Fixed]" to index 4, which the kind and delta cases rely on.
TEST_F(SectFileDamageTest, TheSampleIsSound) {
    SectFile file;
    m_fixture.loadBytes(file, sampleFile());
    ASSERT_EQ(file.GetNumSects(), kSections);
    EXPECT_EQ(file.FindSect("[Fixed]"), 4);
    readEverything(file);
}

TEST_F(SectFileDamageTest, EachBrokenTableIsRefused) {
    const std::string good = sampleFile();
    // A section record begins with the offset of its name, and the name begins with a length byte.
    // So b[names] is the length and b[names + 1] the opening bracket.
    const size_t names = get32(good, kSectTable);  // the name record of section 0
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    // Offsets 4 to 24 are header fields. Within a section record, +4 is the first line, +8 the
    // line count, +10 the kind and +11 the delta flag, so "kind 5" writes byte 28 + 48 + 10 = 86.
    // Eight lines need nine offsets, the last one marking the end of the data, which is why "last
    // offset short" edits entry 8.
    const Case cases[] = {
        {"cut by one byte", [](std::string& b) { b.pop_back(); }},
        {"size field", [](std::string& b) { put32(b, 4, get32(b, 4) + 1); }},
        {"no sections", [](std::string& b) { put32(b, 8, 0); }},
        {"a billion sections", [](std::string& b) { put32(b, 8, 1000000000); }},
        {"negative line count", [](std::string& b) { put32(b, 12, 0xFFFFFFFF); }},
        {"too many lines", [](std::string& b) { put32(b, 12, 100000); }},
        {"section table outside", [](std::string& b) { put32(b, 16, static_cast<uint32_t>(b.size())); }},
        {"hash area negative", [](std::string& b) { put32(b, 20, 0xFFFFFFF0); }},
        {"line table outside", [](std::string& b) { put32(b, 24, static_cast<uint32_t>(b.size() - 8)); }},
        {"name record outside", [](std::string& b) { put32(b, kSectTable, static_cast<uint32_t>(b.size())); }},
        {"name length 1", [&](std::string& b) { b[names] = 1; }},
        {"name running past the end",
         [&](std::string& b) { put32(b, kSectTable, static_cast<uint32_t>(b.size() - 3)); }},
        {"name without '['", [&](std::string& b) { b[names + 1] = 'x'; }},
        {"negative first line", [](std::string& b) { put32(b, kSectTable + 4, 0xFFFFFFFF); }},
        {"lines beyond the table", [](std::string& b) { b[kSectTable + 12 + 8] = 60; }},
        {"kind 5", [](std::string& b) { b[kSectTable + 12 * 4 + 10] = 5; }},
        {"delta on kind 3", [](std::string& b) { b[kSectTable + 12 * 4 + 11] = 1; }},
        {"delta on items", [](std::string& b) { b[kSectTable + 11] = 1; }},
        {"bucket sizes", [](std::string& b) { b[kHashArea + 257] = static_cast<char>(b[kHashArea + 257] + 1); }},
        {"hash index", [](std::string& b) { b[kHashArea + 514 + kSections] = kSections; }},
        {"line offset past the end", [](std::string& b) { put32(b, kLineTable + 4, 0x7FFFFFFF); }},
        {"last offset short", [](std::string& b) { put32(b, kLineTable + 4 * 8, get32(b, kLineTable + 4 * 8) - 1); }},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        SectFile file;
        // The damaged bytes reach the loader as a file. A load that is wrongly accepted yields no
        // matching message, so the next check fails and prints the case name.
        std::string line = dornel::test::fatalLine([&] { m_fixture.loadBytes(file, bytes); });
        EXPECT_NE(line.find("SectFile: Binary file corrupted '"), std::string::npos) << c.what << ": " << line;
        EXPECT_EQ(file.GetNumSects(), 0) << c.what;
    }
}

TEST_F(SectFileDamageTest, HostileItemsGiveTheReadersOwnErrors) {
    SectFileWriter writer;
    writer.section("[S]").element("e", {SectItem::str("abc")});
    std::string bytes = writer.binary();
    // The file ends with the count byte and "abc". The count is one more than the number of
    // characters, as 60 for 59 shows. The tables stay intact, so the load succeeds and the value
    // reader has to notice the overrun.
    bytes[bytes.size() - 4] = 60;  // the string item claims 59 characters
    SectFile file;
    m_fixture.loadBytes(file, bytes);
    char value[64];
    ASSERT_TRUE(file.GetElem(0, "e", value, sizeof value));
    EXPECT_NE(dornel::test::fatalLine([&] {
                  SectValueReader().GetString("s", value);
              }).find("Missing a string value in file (s data)"),
              std::string::npos);
}

TEST_F(SectFileDamageTest, RandomBitFlipsNeverLeaveTheFile) {
    const std::string good = sampleFile();
    // The seed is fixed and mt19937 gives the same sequence everywhere, so a failing round can be
    // repeated.
    std::mt19937 random(7);
    int loaded = 0;
    constexpr int kRounds = 1500;
    for (int round = 0; round < kRounds; ++round) {
        std::string bytes = good;
        int flips = 1 + static_cast<int>(random() % 3);
        for (int k = 0; k < flips; ++k) {
            size_t at = random() % bytes.size();
            bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
        }
        // About one round in eight also cuts the file to a random shorter length, possibly to
        // nothing.
        if (random() % 8 == 0) {
            bytes.resize(random() % bytes.size());
        }
        SectFile file;
        try {
            m_fixture.loadBytes(file, bytes);
        } catch (const char*) {
            // A refusal is a valid outcome here. The test asserts nothing about single reads: one
            // outside the bytes shows up as a crash or as a memory checker's report.
            continue;
        }
        ++loaded;
        readEverything(file);
    }
    // Flips inside the data leave loadable files, so the readers were exercised too.
    EXPECT_GT(loaded, kRounds / 10);
}

TEST_F(SectFileDamageTest, RandomTextsStayInsideTheirBuffer) {
    // An array of characters rather than a string, so the zero byte is an ordinary entry and
    // sizeof gives exactly 20 with no terminator counted. The set favours characters the loader
    // treats specially: brackets, comment marks, line ends, the 0x1A end mark and the H of hex
    // floats.
    const char alphabet[] = {'[', ']', '/', '#', ';', ' ', '\t', '\r',   '\n',   0x1A,
                             0,   'a', 'b', '=', '1', '.', 'H',  '\x80', '\x01', '\x02'};
    std::mt19937 random(3);
    int loaded = 0;
    for (int round = 0; round < 400; ++round) {
        // Odd rounds start with a valid header, which gives 200 of the 400 texts a section.
        // Without it a text loads only if the random characters happen to form one.
        std::string text = round % 2 ? "[S]\n" : "";
        size_t length = random() % 700;
        for (size_t i = 0; i < length; ++i) {
            text += alphabet[random() % sizeof alphabet];
        }
        SectFile file;
        try {
            m_fixture.loadBytes(file, text);
        } catch (const char*) {
            continue;
        }
        ++loaded;
        readEverything(file);
    }
    EXPECT_GT(loaded, 100);
}

}  // namespace
