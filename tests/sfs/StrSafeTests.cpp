/*
 * Pins down the text, path, matching and sorting helpers of corelib with small worked examples,
 * and checks the sorts against std::sort on generated records. A refused string operation shows up
 * as an exception, with its message kept in lastFatalLine(). Several checks work on a buffer left
 * by the call before, so their order matters. Most path and trim helpers change the text in place
 * and therefore get writable arrays or strings instead of literals.
 */
#include "sfs/StrSafe.h"

#include "core/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(StrAddSafe, JoinsWithinSizeAndStopsOtherwise) {
    char small[4] = "ab";
    EXPECT_STREQ(corelib::Str_AddSafe(small, "c", 4), "abc");
    char full[4] = "ab";
    // The size counts the terminator: "ab" + "c" needs exactly 4 bytes, "ab" + "cd" needs 5. The
    // overlay cases pass 16 so that size cannot be the reason for refusal, and full + 2, the bare
    // terminator, is refused as well.
    struct Case {
        char* dst;
        const char* src;
        int size;
        const char* line;
    } refused[] = {
        {full, "cd", 4, "INTERNAL ERROR: Str_AddSafe: Too large 'ab'+'cd'"},
        {nullptr, "x", 4, "INTERNAL ERROR: Str_AddSafe: NULL+xxx"},
        {full, nullptr, 4, "INTERNAL ERROR: Str_AddSafe: 'ab'+NULL"},
        {full, full + 1, 16, "INTERNAL ERROR: Str_AddSafe: overlay 'ab'+'b'"},
        {full, full + 2, 16, "INTERNAL ERROR: Str_AddSafe: overlay 'ab'+''"},
    };
    for (const Case& c : refused) {
        EXPECT_ANY_THROW(corelib::Str_AddSafe(c.dst, c.src, c.size));
        EXPECT_STREQ(corelib::lastFatalLine(), c.line);
        EXPECT_STREQ(full, "ab") << "nothing is written";
    }
    // Adding nothing still needs room for the existing text and its terminator, here exactly 3
    // bytes.
    EXPECT_STREQ(corelib::Str_AddSafe(full, "", 3), "ab");

    char out[512];
    EXPECT_STREQ(corelib::Str_Make3(out, "a", "b", "c"), "abc");
    EXPECT_STREQ(corelib::Str_Add3(out, "d", "e", "f"), "abcdef");
    // Make2 starts the buffer afresh while Add2 continues it. Sizes 3 and 5 are the tightest that
    // fit "xy" and "xy12".
    EXPECT_STREQ(corelib::Str_Make2(out, "x", "y", 3), "xy");
    EXPECT_STREQ(corelib::Str_Add2(out, "1", "2", 5), "xy12");
    EXPECT_STREQ(corelib::Str_CopySafe(out, "copy", 5), "copy");
    // Null parts are skipped without leaving a space; each part present is followed by one, and
    // the brace stays open.
    EXPECT_STREQ(corelib::Str_BraceJoin(out, nullptr, "Class", nullptr, "name.ext"), "{Class name.ext ");
    // 300 + 300 characters exceed the 512 bytes, although either part alone would fit.
    EXPECT_ANY_THROW(corelib::Str_Make2(out, std::string(300, 'a').c_str(), std::string(300, 'b').c_str(), 512));
}

TEST(Paths, SplittingAndCutting) {
    char out[256];
    EXPECT_STREQ(corelib::Path_Sibling(out, "maps/land/map.ini", "tex", ".dds"), "maps/land/tex.dds");
    EXPECT_STREQ(corelib::Path_Sibling(out, "map.ini", "tex", ".dds"), "tex.dds");
    char mixed[] = "a/b\\c.txt";
    EXPECT_STREQ(corelib::Path_FileName(mixed), "c.txt");
    // Both kinds of separator count and the last one wins: the backslash at index 3, not the slash
    // at index 1.
    EXPECT_EQ(corelib::Path_LastSeparator(mixed), mixed + 3);
    char bare[] = "c.txt";
    EXPECT_EQ(corelib::Path_FileName(bare), bare);
    EXPECT_EQ(corelib::Path_LastSeparator(bare), nullptr);
    EXPECT_EQ(corelib::Path_FileName(nullptr), nullptr);

    // Only a dot after the last separator starts an extension, so "dir.v2\\file" stays whole, and
    // "d.e.f" loses just ".f". Cutting the name keeps the separator.
    struct Case {
        const char* in;
        const char* cutName;
        const char* cutExtension;
    } cases[] = {
        {"name.txt", "", "name"},
        {"dir\\name.txt", "dir\\", "dir\\name"},
        {"dir.v2\\file", "dir.v2\\", "dir.v2\\file"},
        {"a/b.c/d.e.f", "a/b.c/", "a/b.c/d.e"},
    };
    for (const Case& c : cases) {
        std::string name = c.in;
        // The cut moves the terminator inside the buffer, but the std::string keeps its old size.
        // The result must be read through c_str().
        corelib::Path_CutFileName(name.data());
        EXPECT_STREQ(name.c_str(), c.cutName) << c.in;
        std::string extension = c.in;
        corelib::Path_CutExtension(extension.data());
        EXPECT_STREQ(extension.c_str(), c.cutExtension) << c.in;
    }
}

TEST(Strings, TrimAndCompare) {
    // Control characters such as 0x01 are trimmed from the ends like blanks, while the two inner
    // spaces stay.
    char padded[] = " \t\x01 text with  inner \r\n";
    corelib::Str_Trim(padded);
    EXPECT_STREQ(padded, "text with  inner");
    char blank[] = " \t ";
    corelib::Str_Trim(blank);
    EXPECT_STREQ(blank, "");

    EXPECT_EQ(corelib::Str_EndsWithNoCase("Texture.DDS", ".dds", 4), 1);
    EXPECT_EQ(corelib::Str_EndsWithNoCase("dds", ".dds", 4), 0);
    EXPECT_EQ(corelib::Str_SameNoCase("Grass", "gRASS"), 1);
    EXPECT_EQ(corelib::Str_SameNoCase("Grass", "Grasss"), 0);
    // The length decides, not the terminator: all 5 bytes are compared, including the zero and the
    // 'x' behind it.
    EXPECT_EQ(corelib::Mem_EqualNoCase("AbC\0x", "aBc\0x", 5), 1);
    EXPECT_EQ(corelib::Mem_EqualNoCase("AbC", "aBd", 3), 0);
    const unsigned char a[] = {'A', '@'};
    const unsigned char b[] = {'a', '`'};  // '@' and '`' differ only in 0x20 too
    EXPECT_EQ(corelib::Mem_DiffAsciiNoCase(a, b, 2), 0);
    const unsigned char c[] = {'A', 'B'};
    // The Diff functions answer 1 for different and 0 for equal, the reverse of Mem_EqualNoCase. A
    // length of 0 finds no difference even in unlike buffers.
    EXPECT_EQ(corelib::Mem_DiffAsciiNoCase(a, c, 2), 1);
    EXPECT_EQ(corelib::Mem_DiffAsciiNoCase(a, c, 0), 0);
    EXPECT_EQ(corelib::Mem_Diff(a, b, 1), 1);
    EXPECT_EQ(corelib::Mem_Diff(a, a, 2), 0);
}

// The whole text must match, so "a?" fails on "abc". In "abcbd" with "a*bd" the star first meets
// the 'b' at index 1, fails on 'c', and has to retry from the 'b' at index 3.
TEST(WildMatch, Patterns) {
    struct Case {
        const char* text;
        const char* pattern;
        int expected;
    } cases[] = {
        {"SomeDiffuseMap", "*diffuse*", 1},
        {"abc", "a?", 0},
        {"abc", "a*", 1},
        {"abc", "a?c", 1},
        {"abc", "ABC", 1},
        {"abc", "*", 1},
        {"", "*", 1},
        {"", "?", 0},
        {"a*c", "a*c", 1},
        {"abcbd", "a*bd", 1},
        {"abcbe", "a*bd", 0},
        {"x.dds", "*.tga", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(corelib::Str_WildMatchNoCase(c.text, c.pattern), c.expected) << c.text << " ~ " << c.pattern;
    }
}

struct Record {
    uint32_t key;
    uint32_t tag;
    uint64_t rest;
};
// The sort call passes a pointer and a count but no record size, so the layout of 4 + 4 + 8 bytes
// without padding is fixed here.
static_assert(sizeof(Record) == 16);

struct FloatRecord {
    float key;
    uint32_t tag;
    uint64_t rest;
};

// The fixed seed repeats the same data on every run. Sizes run from 0 to 69, so empty and
// single-record arrays can occur too.
TEST(QSort, IntegerKeysAgainstPlainSort) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        const size_t n = random() % 70;
        const uint32_t range = (round % 3 == 0) ? 4 : 1000;  // many equal keys in some rounds
        std::vector<Record> records(n);
        for (size_t i = 0; i < n; ++i) {
            records[i] = {uint32_t(random() % range), uint32_t(i), uint64_t(i) * 977};
        }
        std::vector<Record> expected = records;
        corelib::QSortIntKey(records.data(), n);
        auto byKeyThenTag = [](const Record& x, const Record& y) {
            return x.key != y.key ? x.key < y.key : x.tag < y.tag;
        };
        // Must come before records is sorted again below, or it would prove nothing. Only keys are
        // compared, because records with equal keys may come out in any order; the tag then puts
        // both copies into one order for comparison.
        ASSERT_TRUE(std::is_sorted(records.begin(), records.end(),
                                   [](const Record& x, const Record& y) { return x.key < y.key; }));
        std::sort(expected.begin(), expected.end(), byKeyThenTag);
        std::sort(records.begin(), records.end(), byKeyThenTag);
        for (size_t i = 0; i < n; ++i) {
            ASSERT_EQ(records[i].tag, expected[i].tag);
            ASSERT_EQ(records[i].rest, expected[i].rest) << "the payload travels with its key";
        }
    }
    Record example[4] = {{3, 0, 0}, {1, 1, 0}, {2, 2, 0}, {1, 3, 0}};
    corelib::QSortIntKey(example, 4);
    EXPECT_EQ(example[0].key, 1u);
    EXPECT_EQ(example[1].key, 1u);
    EXPECT_EQ(example[2].key, 2u);
    EXPECT_EQ(example[3].key, 3u);
}

TEST(QSort, FloatKeysAgainstPlainSort) {
    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        const size_t n = random() % 70;
        std::vector<FloatRecord> records(n);
        for (size_t i = 0; i < n; ++i) {
            // The cast to int comes before the subtraction, which would wrap around in unsigned
            // arithmetic. Keys run from -25 to 24.75 in quarter steps that a float holds exactly,
            // so negative keys are covered and comparing with == is sound.
            records[i] = {float(int(random() % 200) - 100) * 0.25f, uint32_t(i), 0};
        }
        std::vector<float> expected;
        for (const FloatRecord& r : records) {
            expected.push_back(r.key);
        }
        std::sort(expected.begin(), expected.end());
        corelib::QSortFloatKey(records.data(), n);
        for (size_t i = 0; i < n; ++i) {
            ASSERT_EQ(records[i].key, expected[i]) << "round " << round << " index " << i;
        }
    }
}

}  // namespace
