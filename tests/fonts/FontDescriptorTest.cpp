// The descriptor's size lines, the page size rule and the alpha levels of glyph pages.
#include "fonts/FontDescriptor.h"
#include "fonts/TextureBuf.h"

#include <gtest/gtest.h>

namespace {

using namespace corelib;

TEST(FontDescriptorTest, TheSizeLineNearestTheScreenHeightIsChosen) {
    const std::vector<SizeLine> lines = {{"600", "10"}, {"768", "12"}, {"1024", "16"}};
    struct Case {
        int height, line;
    };
    // 896 is as far from 768 as from 1024: a tie keeps the line that reached it.
    const Case cases[] = {{768, 1}, {700, 1}, {650, 0}, {2000, 2}, {500, 0}, {684, 1}, {896, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseSizeLine(lines, c.height), c.line) << c.height;
    }
    const std::vector<SizeLine> withText = {{"small", "8"}, {"600", "10"}};
    EXPECT_EQ(ChooseSizeLine(withText, 300), 1);  // a line without a height is passed over
    EXPECT_EQ(ChooseSizeLine({}, 600), -1);
}

TEST(FontDescriptorTest, SizeLinesTakeBlendAndTheFileInEitherOrder) {
    struct Case {
        SizeLine line;
        bool hasSize;
        int size;
        bool blend;
        const char* file;
    };
    const Case cases[] = {
        {{"600", "12", "blend", "arial.ttf"}, true, 12, true, "arial.ttf"},
        {{"600", "12", "arial.ttf", "BLEND"}, true, 12, true, "arial.ttf"},
        {{"600", "12", "arial.ttf"}, true, 12, false, "arial.ttf"},
        {{"600", "9"}, true, 9, false, ""},
        {{"600", "big"}, false, 0, false, ""},
        {{"600"}, false, 0, false, ""},
    };
    for (const Case& c : cases) {
        const SizeChoice choice = ReadSizeLine(c.line);
        EXPECT_EQ(choice.hasSize, c.hasSize);
        EXPECT_EQ(choice.size, c.size);
        EXPECT_EQ(choice.blend, c.blend);
        EXPECT_EQ(choice.file, c.file);
    }
    EXPECT_EQ(FontWords(" a\tb\x01\xE9" "c  d "), (std::vector<std::string>{"a", "b", "c", "d"}));
    int value = 0;
    EXPECT_TRUE(FontInteger("0x41", value));
    EXPECT_EQ(value, 65);
    EXPECT_TRUE(FontInteger("010", value));
    EXPECT_EQ(value, 8);
    EXPECT_FALSE(FontInteger("x", value));
}

TEST(FontDescriptorTest, PagesAreSizedByGlyphsAndByTheLargestGlyph) {
    struct Case {
        int glyphs, size;
        bool blend;
        int largest;
        int page;
    };
    const Case cases[] = {
        {96, 10, true, 12, 128},     // cell 11, area 11616: the halving stops at 64
        {96, 10, false, 12, 128},    // cell 10, area 9600
        {2000, 16, true, 20, 256},   // area over 256 x 256 / 1.6: no halving
        {20, 10, true, 12, 64},      // halved to 32, whose square is below the area, then back up
        {10, 100, true, 140, 256},   // few large glyphs: raised until the largest fits
        {10, 100, true, 300, 256},   // never beyond 256
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FontPageSize(c.glyphs, c.size, c.blend, c.largest), c.page) << c.glyphs << " " << c.size;
    }
}

TEST(FontDescriptorTest, GreyLevelsRoundToFiveAlphaSteps) {
    struct Case {
        int grey, alpha;
    };
    const Case cases[] = {{0, 0}, {31, 0}, {32, 32}, {95, 32}, {96, 64}, {159, 64}, {160, 128}, {223, 128}, {224, 255}, {255, 255}};
    for (const Case& c : cases) {
        EXPECT_EQ(FontAlpha(static_cast<uint8_t>(c.grey)), c.alpha) << c.grey;
    }
}

}  // namespace
