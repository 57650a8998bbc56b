// The text and in-memory forms: compaction, comments, sections and elements, and the refusals.

#include "file/SectFile.h"

#include "FatalError.h"
#include "SectFixtures.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using corelib::SectFile;
using dornel::test::fatalLine;

namespace {

// Loads small texts, from a temporary file or from an array of line pointers, and checks what the
// section reader makes of them. Loading compacts the lines and cuts comments, lookups then find
// sections and elements by name without regard to case, and typed readers turn data lines into
// floats, ints and words. Failures surface as fatal errors whose message is compared in part,
// mostly through tables of cases. The tests share one fixture and one file object, and a lookup
// can depend on the one before it, so the order of calls within a test matters.
class SectFileTextTest : public ::testing::Test {
protected:
    /// The element lines of the only section of a text, after compaction.
    std::vector<std::string> compacted(const std::string& body, char comment = ';') {
        // The body needs a header in front of it, since a text without one is refused and lines
        // before the first header are dropped.
        m_fixture.loadBytes(m_file, "[S]\n" + body, "data.sec", comment);
        std::vector<std::string> lines;
        for (int i = 0; i < m_file.GetNumElems(0); ++i) {
            char line[256];
            m_file.GetElemByIdx(0, i, line, sizeof line);
            lines.push_back(line);
        }
        return lines;
    }

    dornel::test::SectFixture m_fixture;
    // Declared after the fixture and so destroyed before it, while the folder and any in-memory
    // lines still exist. Some tests load into it repeatedly, which means a load has to replace
    // what the previous one left.
    SectFile m_file;
};

TEST_F(SectFileTextTest, CompactsLinesAndCutsComments) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string body;
        char comment;
        Lines lines;
    };
    // Runs of blanks shrink to one space, carriage returns vanish without leaving one ("a\r\rb"
    // gives "ab"), and 0x1A ends the text. With '%' as the comment character a ';' is kept as
    // data. Bytes from 0x80 up are data as well, not blanks. The literal after \x1A is split
    // because the hex escape would otherwise take in the "af" of "after".
    const Case cases[] = {
        {"a   b\t c\n", ';', {"a b c"}},
        {"  Width 10 // px\r\n", ';', {"Width 10"}},
        {"Path a//b\n", ';', {"Path a"}},
        {"x 1 ; note\n; whole line\n# also\ny 2#3\n", ';', {"x 1", "y 2"}},
        {"x 1 ; kept\n%dropped\nz%cut\n", '%', {"x 1 ; kept", "z"}},
        {"a\r\rb\n", ';', {"ab"}},
        {"\xE9t\xE9 \x80\n", ';', {"\xE9t\xE9 \x80"}},
        {"first\nlast without end", ';', {"first", "last without end"}},
        {"before\x1A"
         "after\n",
         ';',
         {"before"}},
        {"\n\n   \n\tv\n", ';', {"v"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compacted(c.body, c.comment), c.lines) << c.body;
    }
}

TEST_F(SectFileTextTest, SectionsAreWholeHeaderLinesFoundWithoutCase) {
    // The first line belongs to no section and disappears. "[Lights]" and "[LIGHTS]" stay two
    // sections although a lookup treats them as equal, and the text after "[General]" is part of
    // that section's name.
    m_fixture.loadBytes(m_file, "dropped before any header\n[Lights] ; notes\nA 1\n[LIGHTS]\nB 2\nC 3\n[General] x\n");
    ASSERT_EQ(m_file.GetNumSects(), 3);
    EXPECT_STREQ(m_file.GetSectName(0), "[Lights]");
    EXPECT_STREQ(m_file.GetSectName(2), "[General] x");
    EXPECT_EQ(m_file.GetNumElems(1), 2);
    // Of two names that differ just in case, the lower index wins.
    EXPECT_EQ(m_file.FindSect("[lights]"), 0);
    EXPECT_EQ(m_file.FindSect("[General]"), -1);
    // This hit is the one the file remembers for the cached lookup below. The miss in between does
    // not clear it.
    EXPECT_EQ(m_file.FindSect("[general] X"), 2);
    // The second argument limits how many sections are searched, so 0 excludes even index 0.
    // Placed right after the successful "[lights]" lookup, this call could be answered from the
    // cache instead.
    EXPECT_EQ(m_file.FindSect("[lights]", 0), -1);
    // The cached hit is answered whatever the limit.
    EXPECT_EQ(m_file.FindSect("[GENERAL] x", 1), 2);
    EXPECT_EQ(m_file.FindSect("[Missing]"), -1);
    EXPECT_NE(fatalLine([&] { m_file.FindSectMust("[Missing]"); }).find("Can't find '[Missing]' in file '"),
              std::string::npos);
}

TEST_F(SectFileTextTest, ElementsMatchByNameAndKeepWhatFollows) {
    // The line indexes used below are key 0, Color 1, color 2, Colorful 3 and Bare 4.
    m_fixture.loadBytes(m_file, "[S]\nkey=5\nColor 1 2 3\ncolor   4\nColorful 9\nBare\n");
    char out[64];
    // The index goes both ways: in, it is the first line to look at; out, the line that matched.
    int index = 0;
    ASSERT_TRUE(m_file.GetElem(0, "key", out, sizeof out, &index));
    // A name ends at '=' as well as at a blank, but the '=' stays in the value while a blank is
    // dropped.
    EXPECT_STREQ(out, "=5");
    EXPECT_FALSE(m_file.GetElem(0, "ke", out, sizeof out));

    index = 0;
    ASSERT_TRUE(m_file.GetElem(0, "COLOR", out, sizeof out, &index));
    EXPECT_STREQ(out, "1 2 3");
    EXPECT_EQ(index, 1);
    index = 2;
    ASSERT_TRUE(m_file.GetElem(0, "Color", out, sizeof out, &index));
    EXPECT_STREQ(out, "4");
    EXPECT_EQ(index, 2);
    index = 3;
    EXPECT_FALSE(m_file.GetElem(0, "Color", out, sizeof out, &index));

    ASSERT_TRUE(m_file.GetElem(0, "Bare", out, sizeof out));
    EXPECT_STREQ(out, "");
    // An index outside the sections reads as "not found" here, whereas GetElemByIdx treats it as a
    // fatal error.
    EXPECT_FALSE(m_file.GetElem(1, "key", out, sizeof out));
    EXPECT_FALSE(m_file.GetElem(-1, "key", out, sizeof out));

    EXPECT_EQ(m_file.GetSectElemMust("[s]", "colorful", out), 3);
    EXPECT_STREQ(out, "9");
    // Returns true although the element is missing: the result says that a value was delivered,
    // not that it came from the file.
    EXPECT_TRUE(m_file.GetSectElemOr("[S]", "Nothing", "fallback", out));
    EXPECT_STREQ(out, "fallback");
    for (const char* section : {"[S]", "[Missing]"}) {  // no fallback reads as an empty one
        EXPECT_TRUE(m_file.GetSectElemOr(section, "Nothing", nullptr, out));
        EXPECT_STREQ(out, "");
    }
    EXPECT_EQ(m_file.GetNumOfColumns(0), 0);
}

TEST_F(SectFileTextTest, RefusesWhatItCannotHold) {
    // The first line has 265 characters and its value would fit the 300-byte buffer, so that case
    // meets the 255-character line limit and not the buffer size. The value "1234567" needs 8
    // bytes with its terminator, more than the 4 of the small buffer.
    m_fixture.loadBytes(m_file, "[S]\nName " + std::string(260, 'v') + "\nShort 1234567\n");
    char out[300];
    char small[4];
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string message;
    };
    const Case cases[] = {
        {"element line over 255", [&] { m_file.GetElem(0, "Name", out, sizeof out); },
         "StrF: Too long string in file '"},
        {"value over the buffer", [&] { m_file.GetElem(0, "Short", small, sizeof small); },
         "SectFile GetElem: Too long string in element 'Short'"},
        {"missing element", [&] { m_file.GetElemMust(0, "None", out, sizeof out); },
         "GetElem: No element 'None' in section #0"},
        {"whole line over the buffer", [&] { m_file.GetElemByIdx(0, 1, small, sizeof small); },
         "StrF: Too long string in file '"},
        {"bad section index", [&] { m_file.GetElemByIdx(1, 0, out, sizeof out); },
         "GetElemByIdx: Wrong section index: 1"},
        {"bad element index", [&] { m_file.GetElemByIdx(0, 2, out, sizeof out); },
         "GetElemByIdx: Wrong element index (2) in section #0"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(fatalLine(c.call).find(c.message), std::string::npos) << c.what;
    }
}

TEST_F(SectFileTextTest, RefusesFilesThatAreNotSectionFiles) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    // "[A]" is a proper header, yet three bytes count as empty; four blanks pass that check and
    // fail for want of a header. The binary mark counts only beyond 28 bytes: at 28 the file is
    // taken as text, at 43 the bytes after the mark are examined. The literals are split after
    // \x01 because the B would be read as another hex digit.
    const Case cases[] = {
        {"three bytes", "[A]", "is empty"},
        {"four blanks", "    ", "Non-section file: '"},
        {"no header", "a 1\nb 2\n", "Non-section file: '"},
        {"binary look, 28 bytes",
         std::string("\x01"
                     "BS") +
             std::string(25, 'x'),
         "Non-section file: '"},
        {"binary mark without BS",
         std::string("\x01"
                     "XS") +
             std::string(40, 'x'),
         "unsupported binary format"},
    };
    for (const Case& c : cases) {
        SectFile file;
        EXPECT_NE(fatalLine([&] { m_fixture.loadBytes(file, c.bytes); }).find(c.message), std::string::npos) << c.what;
        EXPECT_EQ(file.GetNumSects(), 0) << c.what;
    }
    // 3 + 20 + 5 = 28 bytes again, this time with a header line, so the text reading succeeds
    // despite the binary mark.
    SectFile file;
    m_fixture.loadBytes(file, std::string("\x01"
                                          "BS") +
                                  std::string(20, 'x') + "\n[A]\n");
    EXPECT_FALSE(file.IsBinary());
    EXPECT_EQ(file.FindSect("[A]"), 0);
}

TEST_F(SectFileTextTest, InMemoryLinesLoadAsText) {
    // The lines pass through the same compaction as a file: the double blank shrinks and the
    // comment goes.
    m_fixture.loadLines(m_file, {"[ClassInfo]", "ClassName  Mesh ; type", "[Body]", "Mesh a.msh"});
    char out[256];
    m_file.GetSectElemMust("[ClassInfo]", "ClassName", out);
    EXPECT_STREQ(out, "Mesh");
    EXPECT_EQ(m_file.FindSect("[BODY]"), 1);

    SectFile other;
    EXPECT_NE(fatalLine([&] { m_fixture.loadLines(other, {}); }).find("is empty"), std::string::npos);
    // The first name has a number but no closing bracket, the second a bracket but no number. Both
    // are refused before anything is read through an address.
    EXPECT_NE(fatalLine([&] { other.Load("text*123", ';'); }).find("strange filename with '*'"), std::string::npos);
    EXPECT_NE(fatalLine([&] { other.Load("text*)", ';'); }).find("strange filename with '*'"), std::string::npos);
    // A number that reads as 0 names an ordinary path.
    m_fixture.folder().write("a*0).sec", "[Plain]\n");
    other.Load(m_fixture.folder().file("a*0).sec").c_str(), ';');
    EXPECT_EQ(other.FindSect("[Plain]"), 0);
}

TEST_F(SectFileTextTest, ValueBufferAndWords) {
    corelib::TSectFile2 file;
    m_fixture.loadBytes(file, "[A]\nList one \"two words\" three\nColor 1 2\n[B]\n");
    // With false as the second argument a missing element, or a missing current section, reads as
    // an empty string. With true a missing element is a fatal error, as checked below.
    EXPECT_STREQ(file.GetElemStr("List", false), "");  // no current section yet
    file.GetOrWarn("[a]");
    EXPECT_EQ(file.currentSect, 0);
    EXPECT_STREQ(file.GetElemStr("Missing", false), "");
    EXPECT_NE(fatalLine([&] { file.GetElemStr("Missing", true); }).find("No element 'Missing' in section #0"),
              std::string::npos);
    // Leaves the element's text in file.value, which is what SplitWords works on. Further down the
    // test fills that buffer directly.
    file.GetElemStr("List", true);
    ASSERT_EQ(corelib::SplitWords(&file), 3);
    EXPECT_STREQ(file.words[0], "one");
    EXPECT_STREQ(file.words[1], "two words");
    EXPECT_STREQ(file.words[2], "three");
    // A null pointer follows the last word, so the list can be walked without the count.
    EXPECT_EQ(file.words[3], nullptr);
    EXPECT_NE(fatalLine([&] { file.GetOrWarn("[C]"); }).find("Can't find '[C]' in file '"), std::string::npos);
    corelib::SectFile::FindSectOrDie(&file, "[B]");
    EXPECT_EQ(file.currentSect, 1);
    EXPECT_NE(fatalLine([&] { corelib::SectFile::FindSectOrDie(&file, "[D]"); }).find("Can't find '[D]' in file '"),
              std::string::npos);
    EXPECT_EQ(file.currentSect, 1);  // a failed lookup leaves the current section

    std::strcpy(file.value, "a \"b c");
    ASSERT_EQ(corelib::SplitWords(&file), 2);
    EXPECT_STREQ(file.words[1], "b c");  // an open quote runs to the end

    std::string many;
    for (int i = 0; i < 70; ++i) {
        many += "w" + std::to_string(i) + " ";
    }
    std::strcpy(file.value, many.c_str());
    // The list holds 64 words. The first 63 are split as usual and the last entry keeps the whole
    // remaining text, so w63 to w69 end up together in it.
    ASSERT_EQ(corelib::SplitWords(&file), 64);
    EXPECT_STREQ(file.words[62], "w62");
    EXPECT_EQ(std::string(file.words[63]).substr(0, 8), "w63 w64 ");
}

TEST_F(SectFileTextTest, TextDataBlocks) {
    // Section 0 has three lines of seven values, section 1 a single line with two, and section 2
    // one line of 520 digits.
    m_fixture.loadBytes(m_file,
                        "[Anim]\n1 2 3 4 5 6 7\nH3f800000 0.5 -1 2e1 .25 6 7 extra\n1 2 3 4 5 6 7\n"
                        "[Short]\n1 2\n[Wide]\n" +
                            std::string(520, '1') + "\n");
    float first[8] = {};
    float second[6] = {};
    {
        dornel::test::LogCapture log(1);
        m_file.GetData2Block(0, 2, 0, first, 16, 0, second, 12);
        EXPECT_TRUE(log.contains("WARNING: SectFile: GetDataBlock float (2 < 3) '"));
    }
    // The digits after H are the bits of the float, and 3f800000 is 1.0. The word "extra" behind
    // the seventh value is ignored.
    EXPECT_EQ(first[4], 1.0f);
    EXPECT_EQ(first[7], 20.0f);
    EXPECT_EQ(second[3], 0.25f);
    EXPECT_EQ(second[5], 7.0f);

    float pairs[4] = {};
    m_file.GetDataSubBlock(0, 1, 2, 7, 5, 0, pairs);
    EXPECT_EQ(pairs[0], 6.0f);
    EXPECT_EQ(pairs[3], 7.0f);

    unsigned short words[12] = {};
    m_file.GetDataBlock(0, 0, 3, words);
    EXPECT_EQ(words[5], 0);  // "0.5" reads as the integer 0
    EXPECT_EQ(words[6], 65535);

    struct Case {
        const char* what;
        std::function<void()> call;
        std::string message;
    };
    // The readers differ in strictness. GetData2Block merely warns about fewer lines than the
    // section has but fails on more, and the int reader wants the exact count. The float block and
    // sub-block readers take a range, refused when it starts below 0 or when start plus count
    // passes the end: 2 + 2 is more than 3.
    const Case cases[] = {
        {"more lines than the section", [&] { m_file.GetData2Block(0, 4, 0, first, 16, 0, second, 12); },
         "INTERNAL ERROR: SectFile: GetDataBlock float (4 < 3) '"},
        {"a short line", [&] { m_file.GetData2Block(1, 1, 0, first, 16, 0, second, 12); },
         "SectFile: Missing a float value in sect #1"},
        {"floats past the lines", [&] { m_file.GetDataBlock(0, 2, 7, 2, first, 28); },
         "SectFile: GetDataBlock float (#:3, 2,2) '"},
        {"a negative first line", [&] { m_file.GetDataBlock(0, -1, 1, 1, first, 4); },
         "SectFile: GetDataBlock float (#:3, -1,1) '"},
        {"a short float line", [&] { m_file.GetDataBlock(1, 0, 3, 1, first, 12); },
         "GetDataBlock float: Missing a value in sect #1"},
        {"ints: count differs",
         [&] {
             int i[9];
             m_file.GetDataBlock(1, 2, 2, i, 8);
         },
         "SectFile: GetDataBlock int '"},
        {"ints: a short line",
         [&] {
             int i[9];
             m_file.GetDataBlock(1, 3, 1, i, 12);
         },
         "SectFile: GetDataBlock int: Missing a value in sect #1"},
        {"words: a short line", [&] { m_file.GetDataBlock(1, 0, 1, words); },
         "SectFile: Missing an uword value in sect #1"},
        {"sub-block past the lines", [&] { m_file.GetDataSubBlock(0, 2, 2, 7, 0, 0, pairs); },
         "SectFile: GetDataSubBlock float (#:3, 2,2) '"},
        {"a data line over 511", [&] { m_file.GetDataBlock(2, 0, 1, 1, first, 4); }, "StrF: Too long string in file '"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(fatalLine(c.call).find(c.message), std::string::npos) << c.what;
    }
}

}  // namespace
