/*
 * Pins when a string with inline room moves to the heap, how its capacity grows, and how it
 * searches, appends and moves. Capacities count characters without the terminator, so 32 inline
 * characters give 31.
 */
#include "core/String.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Str = corelib::String_<char, 32>;

TEST(String, MovesToTheHeapPastItsInlineRoom) {
    Str s;
    EXPECT_EQ(s.capacity(), 31u);
    EXPECT_STREQ(s.c_str(), "");
    s = std::string(31, 'a').c_str();
    EXPECT_FALSE(s.onHeap());
    EXPECT_EQ(s.capacity(), 31u);
    // One character too many for the inline room: 32 | 15 is 47, and the terminator makes 48.
    s = std::string(32, 'b').c_str();
    EXPECT_TRUE(s.onHeap());
    EXPECT_EQ(s.capacity(), 47u);  // a heap buffer of 48 bytes
    EXPECT_TRUE(s == std::string(32, 'b').c_str());
    s = static_cast<const char*>(nullptr);  // null leaves the string unchanged
    EXPECT_EQ(s.length(), 32u);
    s.reset();
    EXPECT_EQ(s.capacity(), 31u);
    corelib::String_<char, 256> big;
    EXPECT_EQ(big.capacity(), 255u);
}

TEST(String, ReserveGrowsByHalfOrToTheRequest) {
    Str s("abc");
    s.reserve(40);
    EXPECT_EQ(s.capacity(), 47u);  // 40 | 15
    s.reserve(50);
    EXPECT_EQ(s.capacity(), 70u);  // 47 + 47 / 2 beats 50 | 15 = 63
    EXPECT_STREQ(s.c_str(), "abc");
}

TEST(String, FindsWithinTheCurrentText) {
    struct Case {
        const char* text;
        const char* sub;
        unsigned start;
        int expected;
    };
    // A start equal to the length is still valid: the empty text is found at 3 in "abc", but not
    // from 4.
    for (Case c : {Case{"abc", "c", 0, 2}, Case{"abc", "c", 3, -1}, Case{"abc", "", 3, 3}, Case{"abc", "", 4, -1},
                   Case{"abcabc", "bc", 2, 4}, Case{"abc", "abcd", 0, -1}, Case{"", "", 0, 0}}) {
        EXPECT_EQ(Str(c.text).find(Str(c.sub), c.start), c.expected) << c.text << " / " << c.sub << " @" << c.start;
    }
    // The search must stop at the new length of 2, whatever the buffer holds beyond it.
    Str shortened("abcdef");
    shortened.assign("ab", 2);
    EXPECT_EQ(shortened.find(Str("de")), -1);
}

TEST(String, AppendsAndJoins) {
    Str s("left");
    s.append(nullptr);
    s.append("");
    s += Str("-right");
    EXPECT_STREQ(s.c_str(), "left-right");
    // The first copied character lands on the old terminator, so a copy that ran until it met a
    // terminator would not end.
    s.append(s.c_str());  // its own text
    EXPECT_STREQ(s.c_str(), "left-rightleft-right");
    std::string longText(100, 'z');
    Str joined = "pre:" + Str(longText.c_str()) + ":post";
    EXPECT_EQ(std::string(joined.c_str()), "pre:" + longText + ":post");
    Str copy(joined);
    Str moved(std::move(joined));
    EXPECT_TRUE(copy == moved);
    EXPECT_EQ(joined.length(), 0u);
}

}  // namespace
