/*
 * Converts text between UTF-16 and UTF-8 in both directions, then feeds each converter broken
 * input, which must yield U+FFFD and not stop the conversion.
 */
#include "core/Utf16.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf16, RoundTripsEveryPlaneAndReplacesBrokenText) {
    struct Case {
        std::u16string wide;
        std::string narrow;
    };
    const Case cases[] = {
        {u"", ""},
        {u"plain", "plain"},
        {u"\u00e9t\u00e9", "\xc3\xa9t\xc3\xa9"},
        {u"\u20ac", "\xe2\x82\xac"},
        {u"\U0001F6E9", "\xf0\x9f\x9b\xa9"},  // a surrogate pair
    };
    for (const Case& c : cases) {
        EXPECT_EQ(corelib::Utf16ToUtf8(c.wide.c_str()), c.narrow);
        EXPECT_EQ(corelib::Utf8ToUtf16(c.narrow.c_str()), c.wide);
    }
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
    // The literal is split because b is a hex digit and would be read as part of \xbd.
    EXPECT_EQ(corelib::Utf16ToUtf8(lone), "a\xef\xbf\xbd" "b\xef\xbf\xbd");
    EXPECT_EQ(corelib::Utf8ToUtf16("x\xc3"), u"x\ufffd");           // cut sequence at the end
    EXPECT_EQ(corelib::Utf8ToUtf16("\xc0\xaf"), u"\ufffd\ufffd");   // overlong form
    // Three bytes give one replacement here, while the two bytes of the overlong form give one
    // each.
    EXPECT_EQ(corelib::Utf8ToUtf16("\xed\xa0\x80"), u"\ufffd");     // an encoded surrogate
    EXPECT_EQ(corelib::Utf8ToUtf16("\xf8\x88"), u"\ufffd\ufffd");  // no such lead
    EXPECT_EQ(corelib::Utf16ToUtf8(nullptr), "");
}

}  // namespace
