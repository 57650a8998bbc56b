// The on-demand font: glyphs are rasterised on first use, pages live while used and go after two idle
// frames, superseded materials wait a frame, and heavy use keeps memory bounded without wrong glyphs.
#include "FontFixture.h"

#include "context/Context.h"
#include "fonts/QuadBatch.h"
#include "fonts/TTTextureBFont.h"

#include <algorithm>

namespace corelib::testing {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Tests set the global frame counter by hand, so a page's age is an exact number of frames.
class GlyphCacheTest : public FontTest {
protected:
    void SetUp() override {
        FontTest::SetUp();
        // Saved before the cast is checked, so that TearDown puts back a real value even when the
        // assertion below ends SetUp early.
        m_savedFrame = g_frameCounter;
        all = dynamic_cast<TTTextureBFont*>(font("sansAll"));
        ASSERT_NE(all, nullptr);
    }
    void TearDown() override {
        g_frameCounter = m_savedFrame;
        FontTest::TearDown();
    }
    void draw(const std::u16string& text) {
        // With -1 the text's length is found from its terminating zero, which c_str() supplies.
        all->output(kWhite, 4.0f, 20.0f, 0.5f, text.c_str(), 0, int(text.size()), -1);
    }
    /// Codes the face has a glyph of, other than blanks.
    std::vector<char16_t> drawable(int first, int last) {
        std::vector<char16_t> codes;
        for (int c = first; c <= last; ++c) {
            const GlyphRecord* g = all->Glyph(c);
            // Index 0 is the face's missing-glyph box and zero width means an empty image. The
            // no-break space, 160, is left out by its code.
            if (g && g->iGlyph > 0 && g->width > 0 && c != 160) {
                codes.push_back(char16_t(c));
            }
        }
        return codes;
    }
    TTTextureBFont* all = nullptr;
    int m_savedFrame = 0;
};

TEST_F(GlyphCacheTest, BlanksNeverRasteriseAndPushTextDrawsNothing) {
    g_frameCounter = 100;
    draw(u" \u00A0\t ");
    EXPECT_EQ(all->PageCount(), 0);
    // The batch is shared through a static accessor, so its draw count is compared with the value
    // here, not with zero.
    const int quads = TTTextureBFont::Quads().Draws();
    all->pushText(kWhite, 0, 20, 0.5f, u"abc", 0, 3, -1);
    all->end();
    EXPECT_EQ(all->PageCount(), 0);
    EXPECT_EQ(TTTextureBFont::Quads().Draws(), quads);
    EXPECT_GT(all->width(u"abc", 0, 3, -1), 0.0f);  // measured without rasterising
    EXPECT_EQ(all->PageCount(), 0);
}

TEST_F(GlyphCacheTest, ANewGlyphReplacesThePageMaterialWhichWaitsForALaterFrame) {
    g_frameCounter = 200;
    draw(u"AB");
    ASSERT_EQ(all->PageCount(), 1);
    const FontPage* page = all->CurrentPage();
    // The page object stays the same while its material changes, so the page is held and its
    // material is read again after the draws.
    MeshMaterial_t* first = page->material;
    ASSERT_NE(first, nullptr);
    draw(u"BA");  // all there: nothing changes
    EXPECT_EQ(page->material, first);
    EXPECT_EQ(all->PendingReleases(), 0);
    draw(u"C");
    EXPECT_NE(page->material, first);
    EXPECT_EQ(all->PendingReleases(), 1);
    // A is on the page already, so this draw supersedes no further material and the count can fall
    // from 1 to 0.
    g_frameCounter = 201;
    draw(u"A");
    EXPECT_EQ(all->PendingReleases(), 0);
}

TEST_F(GlyphCacheTest, IdlePagesGoAfterTwoFramesAndTheirGlyphsComeBack) {
    const std::vector<char16_t> codes = drawable(0x100, 0x52F);
    ASSERT_GT(codes.size(), 600u);
    g_frameCounter = 10;
    std::u16string many(codes.begin(), codes.end());
    for (size_t at = 0; at < many.size(); at += 64) {
        draw(many.substr(at, 64));
    }
    const int pages = all->PageCount();
    ASSERT_GE(pages, 2);
    // The record outlives its page: its pageRecord turns null when the page goes and is set again
    // by the next draw of the glyph.
    const GlyphRecord* early = all->Glyph(codes.front());
    ASSERT_NE(early->pageRecord, nullptr);
    const std::u16string last(1, codes.back());
    for (int frame : {11, 12}) {
        g_frameCounter = frame;
        draw(last);
        EXPECT_EQ(all->PageCount(), pages) << frame;  // 10 + 2 >= frame
    }
    // Pages last used in frame 10 are now too old, as 10 + 2 < 13, while the last glyph's page was
    // used in frame 12 and stays.
    g_frameCounter = 13;
    draw(last);
    EXPECT_EQ(all->PageCount(), 1);  // only the current page is left
    EXPECT_EQ(early->pageRecord, nullptr);
    draw(std::u16string(1, codes.front()));
    EXPECT_NE(early->pageRecord, nullptr);
}

TEST_F(GlyphCacheTest, HeavyUseStaysBoundedAndNeverShowsAWrongGlyph) {
    g_frameCounter = 1000;
    clearBlack();
    draw(u"Wrong? No.");
    const std::vector<uint8_t> reference = grey();
    const std::vector<char16_t> codes = drawable(0x100, 0x2FFF);
    ASSERT_GT(codes.size(), 1500u);
    int largest = 0;
    for (int frame = 0; frame < 40; ++frame) {
        g_frameCounter = 1001 + frame;
        std::u16string text;
        for (int k = 0; k < 150; ++k) {
            // Takes the next 150 codes, wrapping at the end: frame 2 starts at index 300. With
            // more than 1,500 codes a glyph returns after ten frames at the soonest, well past the
            // two idle ones.
            text += codes[(size_t(frame) * 150 + k) % codes.size()];
        }
        for (size_t at = 0; at < text.size(); at += 50) {
            draw(text.substr(at, 50));
        }
        Context::renderFlush();
        largest = std::max(largest, all->PageCount());
    }
    EXPECT_LE(largest, 12);  // three frames of 150 glyphs, not 6,000
    // Far past the loop's last frame, 1040, so the pages it left count as idle. The text must
    // still match its first picture byte for byte.
    g_frameCounter = 2000;
    clearBlack();
    draw(u"Wrong? No.");
    EXPECT_EQ(grey(), reference);
}

}  // namespace
}  // namespace corelib::testing
