// Text on the device: glyphs drawn where the face puts them and as the face renders them, clipping that
// equals cropping, the batch's draw calls, 8-bit text, reloads and a device restart.
#include "FontFixture.h"

#include "context/DeviceResources.h"
#include "core/Error.h"
#include "fonts/QuadBatch.h"
#include "fonts/TTTextureFont.h"
#include "render/Camera.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H

#include <algorithm>
#include <climits>

namespace corelib::testing {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

/// The face itself, opened apart from the engine, at the stock font's size.
class ReferenceFace {
public:
    // FreeType takes sizes in 1/64 point, and a width of 0 means the same as the height. At 96
    // dpi, 10 points are 10 * 96 / 72 = 13.33 pixels. The size is set only once the face has
    // opened.
    ReferenceFace(const char* file, int points) {
        FT_Init_FreeType(&m_library);
        ok = FT_New_Face(m_library, file, 0, &m_face) == 0 &&
             FT_Set_Char_Size(m_face, 0, points * 64, 96, 96) == 0;
    }
    // The face goes before its library, because closing the library also destroys the faces still
    // open in it.
    ~ReferenceFace() {
        if (m_face) {
            FT_Done_Face(m_face);
        }
        FT_Done_FreeType(m_library);
    }
    // Hinting stays on, and embedded bitmaps are refused so that the slot holds an outline, which
    // image() needs. The slot belongs to the face and the next load overwrites it.
    void load(char16_t code) { FT_Load_Char(m_face, code, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP); }
    // The pen's step in 1/64 pixel, so callers divide by 64 to get pixels.
    int advance(char16_t code) {
        load(code);
        return static_cast<int>(m_face->glyph->advance.x);
    }
    // Scales design units to pixels, negative below the baseline. Multiplying first keeps the
    // fraction until the one integer division, which cuts towards zero: -3.07 becomes -3.
    int descender() const { return m_face->descender * m_face->size->metrics.y_ppem / m_face->units_per_EM; }
    /// The glyph's image with the bottom row first, as alpha levels; its box's left and bottom pixel.
    std::vector<uint8_t> image(char16_t code, int& width, int& rows, int& left, int& bottom) {
        load(code);
        FT_BBox box;
        FT_Outline_Get_CBox(&m_face->glyph->outline, &box);
        // Coordinates are in 1/64 pixel, and the mask rounds down to a whole pixel for negative
        // values too: -10 becomes -64, where a plain division would give 0.
        const int x0 = int(box.xMin) & ~63, y0 = int(box.yMin) & ~63;
        // The far edge is rounded up and the near one down, so partly covered pixels are counted:
        // xMin 10 and xMax 130 give 192 / 64 - 0 = 3 pixels.
        width = ((int(box.xMax) + 63) & ~63) / 64 - x0 / 64;
        rows = ((int(box.yMax) + 63) & ~63) / 64 - y0 / 64;
        left = x0 / 64;
        bottom = y0 / 64;
        // Zero-filled, since FreeType draws into this buffer and does not clear it first.
        std::vector<uint8_t> grey(size_t(width) * rows);
        FT_Bitmap bitmap;
        FT_Bitmap_Init(&bitmap);
        bitmap.rows = unsigned(rows);
        bitmap.width = unsigned(width);
        // A positive pitch means that the rows run from the top down, which is why they are turned
        // over below.
        bitmap.pitch = width;
        bitmap.buffer = grey.data();
        bitmap.num_grays = 256;
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        // Moves the box's lower left corner to the bitmap's origin. The shift is a whole number of
        // pixels, so the coverage of the edges does not change. It alters the slot's outline,
        // which the next load replaces.
        FT_Outline_Translate(&m_face->glyph->outline, -x0, -y0);
        FT_Outline_Get_Bitmap(m_library, &m_face->glyph->outline, &bitmap);
        std::vector<uint8_t> bottomFirst(grey.size());
        static const uint8_t levels[5] = {0, 32, 64, 128, 255};
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < width; ++c) {
                // Rounds 256 greys to five steps and reads the rows from the last to the first. A
                // grey of 100 gives (400 + 127) / 255 = 2, so 64; 31 gives 0 and 32 gives step 1.
                bottomFirst[size_t(r) * width + c] = levels[(grey[size_t(rows - 1 - r) * width + c] * 4 + 127) / 255];
            }
        }
        return bottomFirst;
    }
    // True once the face is both opened and sized. The other methods read m_face without testing
    // it, so this is checked first.
    bool ok = false;

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// Pictures are stored with the top row first, while text positions count y from the bottom. This
// turns the row over so that the tests can use the text's coordinates.
uint8_t at(const std::vector<uint8_t>& picture, int x, int yUp) {
    return picture[size_t(FontTest::kHeight - 1 - yUp) * FontTest::kWidth + x];
}

int lit(const std::vector<uint8_t>& picture) {
    return int(std::count_if(picture.begin(), picture.end(), [](uint8_t v) { return v > 0; }));
}

TEST_F(FontTest, GlyphsAreDrawnWhereAndAsTheFaceRendersThem) {
    TTGlyphFont* sans = font("sans");
    ASSERT_NE(sans, nullptr);
    ReferenceFace face("assets/core/font/DejaVuSans.ttf", 10);
    ASSERT_TRUE(face.ok);
    // Covers a plain letter, a descender, Cyrillic, a dense symbol and an accented letter.
    for (char16_t code : {u'E', u'g', u'\u0416', u'@', u'\u00E9'}) {
        clearBlack();
        const char16_t text[2] = {code, 0};
        sans->output(kWhite, 20.0f, 20.0f, 0.5f, text, 0, 1, -1);
        const std::vector<uint8_t> picture = grey();
        int width, rows, left, bottom;
        const std::vector<uint8_t> expected = face.image(code, width, rows, left, bottom);
        int differ = 0;
        // The window reaches beyond the glyph's box around the pen at (20, 20), so stray ink next
        // to the glyph counts as a difference as well.
        for (int y = 8; y < 36; ++y) {
            for (int x = 10; x < 50; ++x) {
                // Turns a picture position into one in the glyph's image. With left = 1, x = 21 is
                // column 0.
                const int gx = x - 20 - left, gy = y - 20 - bottom;
                const bool inside = gx >= 0 && gx < width && gy >= 0 && gy < rows;
                const int want = inside ? expected[size_t(gy) * width + gx] : 0;
                // One grey level of difference is allowed for rounding on the device.
                differ += std::abs(int(at(picture, x, y)) - want) > 1;
            }
        }
        EXPECT_EQ(differ, 0) << "U+" << std::hex << int(code);
    }
    // The target is cleared for each character, so the picture saved is that of the last one,
    // whichever failed.
    if (HasFailure()) {
        save(grey(), "font-glyph");
    }
}

TEST_F(FontTest, MeasuresAgreeWithTheFacesOwnTables) {
    TTGlyphFont* sans = font("sans");
    ASSERT_NE(sans, nullptr);
    ReferenceFace face("assets/core/font/DejaVuSans.ttf", 10);
    const std::u16string text = u"Fly 4, \u041F\u0440\u0438\u0432\u0435\u0442!";
    int pen = 0;
    for (char16_t c : text) {
        // The font gives a space the advance of a small l, not the face's own space, as
        // SpaceAdvance() confirms below.
        pen += c == u' ' ? face.advance(u'l') : face.advance(c);
    }
    EXPECT_FLOAT_EQ(sans->width(text.c_str(), 0, int(text.size()), -1), pen / 64.0f);
    EXPECT_EQ(sans->SpaceAdvance(), face.advance(u'l'));
    EXPECT_EQ(sans->descender(), face.descender());
    // The 13.33 pixels of 10 points at 96 dpi, cut to a whole number.
    EXPECT_EQ(sans->height(), 13);
    EXPECT_FLOAT_EQ(sans->width(u"\u4E2D", 0, 1, 1), 0.0f);  // not listed: no width
    EXPECT_FLOAT_EQ(sans->width(text.c_str(), 2, 0, -1), 0.0f);
}

TEST_F(FontTest, TabsStopEveryFourSpaces) {
    TTGlyphFont* sans = font("sans");
    ASSERT_NE(sans, nullptr);
    const float space = sans->SpaceAdvance() / 64.0f;
    struct Case {
        const char16_t* text;
        float stops;  // in space advances
    };
    // A tab goes to the next multiple of four spaces strictly beyond the pen: one space and a tab
    // end at 4, but four spaces, already on a stop, go on to 8.
    const Case cases[] = {{u"\t", 4}, {u" \t", 4}, {u"    \t", 8}, {u"     \t", 8}, {u"\t\t", 8}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(sans->width(c.text, 0, int(std::char_traits<char16_t>::length(c.text)), -1), c.stops * space);
    }
}

TEST_F(FontTest, FittingAgreesWithTheWidthsOfPrefixesAndSuffixes) {
    TTGlyphFont* sans = font("sans");
    ASSERT_NE(sans, nullptr);
    const std::u16string text = u"Heading 270, height 1500 m";
    const int n = int(text.size());
    // The limits run from half a pixel, too little for a letter, in uneven steps, so that they
    // fall inside letters as well as near their edges.
    for (float limit = 0.5f; limit < 160.0f; limit += 3.7f) {
        int prefix = 0, suffix = 0;
        // Finds the longest prefix and suffix by measuring all lengths, as an independent answer
        // for len() and lenEnd(). The suffix of k characters starts at n - k.
        for (int k = 1; k <= n; ++k) {
            if (sans->width(text.c_str(), 0, k, n) <= limit) {
                prefix = k;
            }
            if (sans->width(text.c_str(), n - k, k, n) <= limit) {
                suffix = k;
            }
        }
        EXPECT_EQ(sans->len(text.c_str(), 0, n, n, limit, 0), prefix) << limit;
        EXPECT_EQ(sans->lenEnd(text.c_str(), 0, n, n, limit, 0), suffix) << limit;
    }
    // The last argument chooses whole words. This width holds "abc de", so fitting by words goes
    // back to "abc", 3, and fitting by letters gives 6. A single word that does not fit gives 0.
    const float inSecondWord = sans->width(u"abc de", 0, 6, 6);
    EXPECT_EQ(sans->len(u"abc def", 0, 7, 7, inSecondWord, 1), 3);
    EXPECT_EQ(sans->len(u"abc def", 0, 7, 7, inSecondWord, 0), 6);
    EXPECT_EQ(sans->len(u"abcdefg", 0, 7, 7, inSecondWord, 1), 0);
    // From the end, "c def" would fit, but by whole words only "def" is left, 3 characters.
    EXPECT_EQ(sans->lenEnd(u"abc def", 0, 7, 7, sans->width(u"c def", 0, 5, 5), 1), 3);
    EXPECT_EQ(sans->len(u"abc", 0, 3, 3, 0.0f, 0), 0);
}

TEST_F(FontTest, ABadRangeIsFatalWithItsIndex) {
    TTGlyphFont* sans = font("sans");
    ASSERT_NE(sans, nullptr);
    struct Case {
        int offset, len, textLength;
        const char* number;
    };
    // A negative offset is reported itself, otherwise the end of the range: 3 + 5 = 8 is past 7.
    // With a text length of -1 the string is measured, so an end of 9 is still caught.
    const Case cases[] = {{3, 5, 7, "8"},
                          {-1, 1, 7, "-1"},
                          {0, -2, 7, "-2"},
                          {0, 9, -1, "9"},
                          {INT_MAX, 1, 7, "-2147483648"},  // the end as a 32-bit sum, computed without overflow
                          {1, INT_MAX, 7, "-2147483648"}};
    for (const Case& c : cases) {
        // A fatal error arrives here as a thrown string. The message is then read from the last
        // fatal line, and returning normally is the failure.
        try {
            sans->width(u"1234567", c.offset, c.len, c.textLength);
            ADD_FAILURE() << c.number;
        } catch (const char*) {
            EXPECT_NE(std::string(lastFatalLine()).find(std::string("TTTextureFont: String Index Out Of Bounds ") + c.number),
                      std::string::npos)
                << lastFatalLine();
        }
    }
}

TEST_F(FontTest, ClippedTextEqualsTheCroppedPicture) {
    TTGlyphFont* sans = font("sans");
    ASSERT_NE(sans, nullptr);
    const std::u16string text = u"Ajgy \u00C5\u0429 Wq";
    clearBlack();
    sans->output(kWhite, 12.0f, 24.0f, 0.5f, text.c_str(), 0, int(text.size()), -1);
    // The unclipped picture is the reference: each clipped one must equal it inside the rectangle
    // and be black outside.
    const std::vector<uint8_t> whole = grey();
    struct Rect {
        int x, y, w, h;
    };
    // Rectangles are given by their lower left corner with y upwards, and the right and top edges
    // are outside. The second covers rows 15 to 23, just under the baseline at 24.
    const Rect rects[] = {
        {15, 10, 40, 30},  // through the first glyph
        {0, 15, 256, 9},   // descenders only: below the baseline
        {30, 0, 25, 64},   // a glyph cut on the right
        {0, 30, 256, 10},  // the tops and the accents
        {200, 0, 50, 64},  // nothing
    };
    for (const Rect& r : rects) {
        clearBlack();
        sans->outputClip(kWhite, 12.0f, 24.0f, 0.5f, text.c_str(), 0, int(text.size()), -1, float(r.x), float(r.y),
                         float(r.w), float(r.h));
        const std::vector<uint8_t> clipped = grey();
        int differ = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                differ += std::abs(int(at(clipped, x, y)) - (inside ? int(at(whole, x, y)) : 0)) > 1;
            }
        }
        EXPECT_EQ(differ, 0) << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
}

TEST_F(FontTest, InkLeftOfThePenStillMeetsTheClipRectangle) {
    // A combining mark has no advance and its ink lies wholly left of its pen.
    writeDescriptor("tst_mark", "[ClassInfo]\nClassName TTTextureFont\n[CharSize]\n480 24 blend DejaVuSans.ttf\n"
                                "[Code]\n0x301 0x41\n");
    TTGlyphFont* marks = font("tst_mark");
    ASSERT_NE(marks, nullptr);
    const GlyphRecord* mark = marks->Glyph(0x301);
    ASSERT_NE(mark, nullptr);
    ASSERT_GE(mark->page, 0);
    // xMin is in 1/64 pixel and negative here, so it is masked down before dividing: -300 becomes
    // -320 and then -5, where -300 / 64 alone would give -4.
    const int inkLeft = (mark->xMin & ~63) / 64;
    const int inkRight = inkLeft + int(mark->width);
    ASSERT_LE(inkRight, 0);  // its ink ends left of the pen
    const float x = 120.0f;
    clearBlack();
    marks->output(kWhite, x, 24.0f, 0.5f, u"\u0301", 0, 1, 1);
    const std::vector<uint8_t> whole = grey();
    // Without visible ink, two black pictures would agree and the comparison would prove nothing.
    ASSERT_GT(lit(whole), 0);
    // The rectangle ends at or before the pen, so a clip test that looked at the pen and the
    // advance alone would drop the mark.
    const int clipX = int(x) + inkLeft, clipW = inkRight - inkLeft;  // the mark's ink, all of it left of x
    clearBlack();
    marks->outputClip(kWhite, x, 24.0f, 0.5f, u"\u0301", 0, 1, 1, float(clipX), 0.0f, float(clipW), float(kHeight));
    const std::vector<uint8_t> clipped = grey();
    int differ = 0;
    for (int yUp = 0; yUp < kHeight; ++yUp) {
        for (int px = 0; px < kWidth; ++px) {
            const bool inside = px >= clipX && px < clipX + clipW;
            differ += std::abs(int(at(clipped, px, yUp)) - (inside ? int(at(whole, px, yUp)) : 0)) > 1;
        }
    }
    EXPECT_EQ(differ, 0);
    // Equal counts show that the rectangle held the whole mark and that clipping lost none of it.
    EXPECT_EQ(lit(clipped), lit(whole));
}

TEST_F(FontTest, LongTextsMeasureWithoutOverflow) {
    // At this size a text of some fifty thousand letters is wider than 32 bits of 1/64 pixel hold.
    writeDescriptor("tst_wide", "[ClassInfo]\nClassName TTTextureBFont\n[CharSize]\n480 500 DejaVuSans.ttf\n"
                                "[Code]\n0x57\n");
    TTGlyphFont* wideFont = font("tst_wide");
    ASSERT_NE(wideFont, nullptr);
    const int advance = wideFont->Glyph('W')->advance;
    ASSERT_GT(advance, 0);
    // Enough letters to pass INT_MAX in 1/64 pixel. An advance of 42,000 would give 51,130 + 1,000
    // = 52,130 letters and a width of 2,189,460,000, over the limit of 2,147,483,647.
    const int count = int(INT_MAX / advance) + 1000;
    const std::u16string text(size_t(count), u'W');
    EXPECT_FLOAT_EQ(wideFont->width(text.c_str(), 0, count, count), float(double(advance) * count / 64.0));
    // The limit is far wider than the text, so all letters fit. In 1/64 pixel it is beyond 32 bits
    // too.
    EXPECT_EQ(wideFont->len(text.c_str(), 0, count, count, 1.0e9f, 0), count);
    EXPECT_EQ(wideFont->lenEnd(text.c_str(), 0, count, count, 1.0e9f, 0), count);
}

TEST_F(FontTest, OneDrawPerFullBatchAndPerMaterial) {
    auto* sans = static_cast<TTTextureFont*>(font("sans"));
    ASSERT_NE(sans, nullptr);
    // With a single page there is a single material, so the draws counted below come from full
    // batches and flushes, not from changes of material.
    ASSERT_EQ(sans->PageCount(), 1);
    const std::u16string text(1025, u'x');
    const int before = TTTextureFont::Quads().Draws();
    clearBlack();
    sans->output(kWhite, 0.0f, 10.0f, 0.5f, text.c_str(), 0, int(text.size()), -1);
    // 1025 glyphs are one more than 1024: the full batch is drawn, then the glyph left over.
    EXPECT_EQ(TTTextureFont::Quads().Draws() - before, 2);
    sans->pushText(kWhite, 0.0f, 10.0f, 0.5f, u"ab", 0, 2, -1);
    sans->pushText(kWhite, 0.0f, 30.0f, 0.5f, u"cd", 0, 2, -1);
    // pushText() only queues: two texts of two glyphs wait as four quads, and end() sends them in
    // one draw, the third since the start.
    EXPECT_EQ(TTTextureFont::Quads().Quads(), 4);
    sans->end();
    EXPECT_EQ(TTTextureFont::Quads().Quads(), 0);
    EXPECT_EQ(TTTextureFont::Quads().Draws() - before, 3);
}

TEST_F(FontTest, EightBitTextGoesThroughTheCurrentCodePage) {
    TTGlyphFont* sans = font("sans");
    ASSERT_NE(sans, nullptr);
    clearBlack();
    sans->output(kWhite, 10.0f, 20.0f, 0.5f, u"\u00E9t\u00E9", 0, 3, -1);
    const std::vector<uint8_t> wideText = grey();
    clearBlack();
    // Byte E9 is the e with an acute accent in code page 1252, so the picture must equal the wide
    // text's exactly. The t also ends the first hexadecimal escape.
    TTFont::outputA(sans, kWhite, 10.0f, 20.0f, 0.5f, "\xE9t\xE9", 3);
    EXPECT_EQ(grey(), wideText);
    clearBlack();
    TTFont::outputA(sans, kWhite, 10.0f, 20.0f, 0.5f, "\x81", 1);  // not in code page 1252
    EXPECT_EQ(lit(grey()), 0);
}

TEST_F(FontTest, ResizesReloadAtANewSizeAndARestartKeepsThePicture) {
    TTGlyphFont* sans = font("sans");
    ASSERT_NE(sans, nullptr);
    clearBlack();
    sans->output(kWhite, 10.0f, 20.0f, 0.5f, u"Altitude", 0, 8, -1);
    const std::vector<uint8_t> before = grey();

    sans->pushText(kWhite, 10.0f, 40.0f, 0.5f, u"queued", 0, 6, -1);  // dropped when the pages go
    TTFont::setContextHeight(1080);
    sans->reloadOnResize();
    // The size for this height is 16 points, and 16 * 96 / 72 = 21.33 is cut to 21.
    EXPECT_EQ(sans->height(), 21);
    EXPECT_EQ(sans->CharSize(), 16);
    // The queue was emptied by the reload, so this end() must cope with having nothing to draw.
    sans->end();
    TTFont::setContextHeight(700);  // the 720 line: size 12
    TTFont::reloadAllOnResize();
    EXPECT_EQ(sans->CharSize(), 12);
    // Back to the height of the first picture. At another size the comparison at the end could not
    // hold.
    TTFont::setContextHeight(480);
    sans->reloadOnResize();

    d3d11context.destroy(true);  // the device goes: the font gives up its pages
    // The font object outlives the device, so the pointer stays usable. Without glyphs, measuring
    // gives 0 rather than an error.
    EXPECT_EQ(sans->GlyphCount(), 0);
    EXPECT_FLOAT_EQ(sans->width(u"Altitude", 0, 8, -1), 0.0f);
    openDevice();  // and comes back: the font loads again
    ASSERT_GT(sans->GlyphCount(), 0);
    sans->Load();  // a restore on a loaded font starts afresh
    clearBlack();
    sans->output(kWhite, 10.0f, 20.0f, 0.5f, u"Altitude", 0, 8, -1);
    EXPECT_EQ(grey(), before);
}

}  // namespace
// The host's instruments are drawn after the world: the main camera leaves its 3D frame for a 2D projection, and
// its next position hands the identity view to the device, so the text lands where a fresh 2D camera puts it.
TEST_F(FontTest, TextAfterTheWorldLandsWhereAFresh2DCameraPutsIt) {
    TTGlyphFont* sans = font("sans");
    ASSERT_NE(sans, nullptr);
    const std::u16string text = u"ALT 348 m";
    clearBlack();
    sans->output(kWhite, 12.0f, 24.0f, 0.5f, text.c_str(), 0, int(text.size()), -1);
    // Taken before the camera is touched, as the picture that the text after the world has to
    // match.
    const std::vector<uint8_t> fresh = grey();

    Cam.SetViewport(1.0f, kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, 0.0f, 1.0f);
    Cam.SetProjection_Perspective(60.0f, 1.2f, 12000.0f);
    // A position far from the origin, so that a world view left in place would move the text off
    // its spot.
    const double eye[3] = {7600.0, 9000.0, 348.0};
    const float north[3] = {0.0f, 1.0f, 0.0f}, skyward[3] = {0.0f, 0.0f, 1.0f};
    Cam.SetPos(eye, north, skyward, 0, nullptr);
    Cam.SetProjection_Ortho2D(0.0f, 0.0f, float(kWidth), float(kHeight), -1.0f, 1.0f, PROJECTION_2D);
    const double origin[3] = {0.0, 0.0, 0.0};
    const float inward[3] = {0.0f, 0.0f, -1.0f}, upward[3] = {0.0f, 1.0f, 0.0f};
    // Looking along -Z from the origin with +Y up is the identity view. The projection alone does
    // not replace the world's view, so this call has to follow it.
    Cam.SetPos(origin, inward, upward, 0, nullptr);
    clearBlack();
    sans->output(kWhite, 12.0f, 24.0f, 0.5f, text.c_str(), 0, int(text.size()), -1);
    const std::vector<uint8_t> after = grey();

    // More than 40 bright pixels show that there is text to compare, since two empty pictures
    // would match as well.
    EXPECT_GT(std::count_if(fresh.begin(), fresh.end(), [](uint8_t v) { return v > 128; }), 40);
    int differ = 0;
    for (size_t i = 0; i < fresh.size(); ++i) {
        differ += std::abs(int(fresh[i]) - int(after[i])) > 1;
    }
    EXPECT_EQ(differ, 0);
}

}  // namespace corelib::testing
