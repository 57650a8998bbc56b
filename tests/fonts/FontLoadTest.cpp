// Loading fonts: descriptors that name a face, a size and characters; every kind of failure leaves an empty
// font, and a good font loads after them; the character map's slots.
#include "FontFixture.h"

#include "fonts/CodePage.h"
#include "fonts/TTTextureBFont.h"
#include "fonts/TTTextureFont.h"
#include "render/MeshMaterial.h"
#include "sfs/SFS.h"
#include "support/LogCapture.h"

#include <cstring>
#include <fstream>
#include <sstream>

// These repeat the bridge's exported signatures by hand. C linkage carries no parameter types, so
// a change on the other side would still link and must be made here too.
extern "C" float TTFont_Width(void* obj, const char16_t* text, int offset, int len, int textLength);
extern "C" const int* Bridge_ErrorFlag();
extern "C" const char* Bridge_ErrorMessage();
extern "C" void Bridge_Clear();

namespace corelib::testing {
namespace {

std::string faceBytes() {
    std::ifstream in("assets/core/font/DejaVuSans.ttf", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The tests pass the fixture's m_files as the list, so TearDown deletes the file.
void putFile(std::vector<std::string>& files, const std::string& path, const std::string& bytes) {
    void* data = SFS_newMemFile(path.c_str(), nullptr, static_cast<int>(bytes.size()));
    ASSERT_NE(data, nullptr);
    std::memcpy(data, bytes.data(), bytes.size());
    files.push_back(path);
}

TEST_F(FontTest, BadDescriptorsAndFacesLeaveNoFontAndAGoodOneLoadsAfter) {
    // Keeps the start of the face but loses most of the data its tables point to.
    std::string cut = faceBytes().substr(0, 2000);
    std::string flipped = faceBytes();
    // The directory follows the 12-byte header in entries of 16 bytes. Every seventh byte of the
    // first 20 entries is changed, offsets 12 to 331, while the header stays intact, so the file
    // still begins like a font.
    for (size_t i = 12; i < 12 + 16 * 20; i += 7) {
        flipped[i] = char(flipped[i] ^ 0x5A);  // the table directory
    }
    putFile(m_files, "$core/font/tst_cut.ttf", cut);
    putFile(m_files, "$core/font/tst_flipped.ttf", flipped);
    struct Case {
        const char* name;
        const char* descriptor;
        const char* warning;
        bool loads = false;
    };
    // The warning is a part of the expected log text; null means that none is looked for. An empty
    // [CharSize] falls back to [TTFFile] and fails there. Only the last case loads, since an
    // unknown code page does not stop the font.
    const Case cases[] = {
        {"tst_noface", "[ClassInfo]\nClassName TTTextureFont\n[TTFFile]\nnosuch.ttf\n", "TT_Open_Face(engine(),ttfName,&face)"},
        {"tst_cut", "[ClassInfo]\nClassName TTTextureFont\n[TTFFile]\ntst_cut.ttf\n", "TT_Open_Face"},
        {"tst_flip", "[ClassInfo]\nClassName TTTextureBFont\n[TTFFile]\ntst_flipped.ttf\n", "TTB::Load()"},
        {"tst_nofile", "[ClassInfo]\nClassName TTTextureFont\n", "Can't find '[TTFFile]'"},
        {"tst_emptysize", "[ClassInfo]\nClassName TTTextureFont\n[CharSize]\n", "Can't find '[TTFFile]'"},
        {"tst_zero", "[ClassInfo]\nClassName TTTextureFont\n[CharSize]\n480 0 DejaVuSans.ttf\n", "out of range"},
        {"tst_huge", "[ClassInfo]\nClassName TTTextureFont\n[CharSize]\n480 100000 DejaVuSans.ttf\n", "out of range"},
        {"tst_noclass", "[CharSize]\n480 10 DejaVuSans.ttf\n", nullptr},
        {"tst_nocode", "[ClassInfo]\nClassName TTTextureFont\n[CharSize]\n480 10 DejaVuSans.ttf\n[CodePage]\nnosuch\n",
         "Code page nosuch not inserted", true},  // costs only its characters
    };
    for (const Case& c : cases) {
        writeDescriptor(c.name, c.descriptor);
        // A new capture for each case, so that the warning of one cannot satisfy the next.
        dornel::test::LogCapture log(3);
        TTFont* loaded = TTFont::get(c.name);
        if (c.warning) {
            EXPECT_TRUE(log.contains(c.warning)) << c.name;
        }
        EXPECT_EQ(loaded != nullptr, c.loads) << c.name;
        if (loaded) {
            loaded->Unlink();
        }
    }
    // None of the failures above may leave anything behind that stops a stock font from loading.
    EXPECT_NE(font("sans"), nullptr);
}

TEST_F(FontTest, AClassThatDoesNotMatchTheDescriptorFails) {
    writeDescriptor("tst_other", "[ClassInfo]\nClassName TTTextureBFont  the rest is ignored\n[TTFFile]\nDejaVuSans.ttf\n");
    // Made directly instead of through TTFont::get, so that the object's class can disagree with
    // the one in the descriptor. SetName gives Load the path to read.
    auto* wrong = new TTTextureFont;
    wrong->SetName(TTFont::MakeFontPath("tst_other"));
    dornel::test::LogCapture log(3);
    EXPECT_EQ(wrong->Load(), 0);
    EXPECT_TRUE(log.contains("Class name does not match (TTTextureBFont != TTTextureFont)"));
    // After a failed Load the object can still be asked: it has no glyphs and measures every text
    // as 0.
    EXPECT_EQ(wrong->GlyphCount(), 0);
    EXPECT_FLOAT_EQ(wrong->width(u"abc", 0, 3, 3), 0.0f);
    wrong->Unlink();
    auto* right = new TTTextureBFont;  // the first word of the class name decides
    right->SetName(TTFont::MakeFontPath("tst_other"));
    EXPECT_EQ(right->Load(), 1);
    EXPECT_GT(right->GlyphCount(), 1000);  // no codes listed: every code of the face
    right->Unlink();
}

TEST_F(FontTest, CodesShareTheSlotOfTheirGlyph) {
    writeDescriptor("tst_codes", "[ClassInfo]\nClassName TTTextureFont\n[CharSize]\n480 12 DejaVuSans.ttf\n"
                                 "[Code]\n65 97 0x42\n0x4E2D 0x4E8C\n");
    TTGlyphFont* codes = font("tst_codes");
    ASSERT_NE(codes, nullptr);
    // The size line has no "blend" word.
    EXPECT_FALSE(codes->Blend());
    EXPECT_EQ(codes->CharSize(), 12);
    EXPECT_EQ(codes->GlyphCount(), 4);  // A, a, B and the face's missing glyph for both ideographs
    EXPECT_NE(codes->Slot('A'), codes->Slot('a'));
    EXPECT_EQ(codes->Slot(0x4E2D), codes->Slot(0x4E8C));
    // Index 0 is the missing glyph of a TrueType face.
    EXPECT_EQ(codes->Glyph(0x4E2D)->iGlyph, 0);
    // The slot depends on the listed codes, not on what the face holds: C was not listed.
    EXPECT_EQ(codes->Slot('C'), -1);
    EXPECT_EQ(codes->SpaceAdvance(), 12 * 32);  // neither l nor 1: the size's default
    EXPECT_GT(codes->width(u"\u4E2D", 0, 1, 1), 0.0f);  // listed but missing: the missing-glyph box
}

/// A font whose measuring fails with what a native error may be.
class ThrowingFont : public TTTextureFont {
public:
    // Kind 0 throws an int, which carries no text. Any other kind goes on to the real measuring,
    // which throws its own text when the offset is bad.
    int kind = 0;
    float width(const char16_t* text, int offset, int len, int textLength) override {
        if (kind == 0) {
            throw 42;
        }
        return TTTextureFont::width(text, offset, len, textLength);
    }
};

TEST_F(FontTest, TheHostGetsTheTextOfANativeErrorOrOneForAnyOther) {
    auto* font = new ThrowingFont;
    struct Case {
        int kind;
        int offset;
        const char* message;
    };
    // In the second case offset 1 lies past the end of an empty text of length 0.
    const Case cases[] = {
        {0, 0, "unknown exception in TTFont"},
        {1, 1, "TTTextureFont: String Index Out Of Bounds 1"},  // a text of the engine's own passes as it is
    };
    for (const Case& c : cases) {
        font->kind = c.kind;
        // The flag and message outlast a call, so they are cleared before each one; otherwise the
        // second case could pass on the error of the first.
        Bridge_Clear();
        // The exception must end inside the bridge: the host sees a width of 0 and the error flag,
        // not a C++ throw.
        EXPECT_FLOAT_EQ(TTFont_Width(font, u"", c.offset, 0, 0), 0.0f);
        ASSERT_EQ(*Bridge_ErrorFlag(), 1) << c.message;
        EXPECT_NE(std::string(Bridge_ErrorMessage()).find(c.message), std::string::npos) << Bridge_ErrorMessage();
    }
    Bridge_Clear();
    // A counted object of the engine that is no font. The bridge takes a void pointer, so the
    // compiler cannot reject it and the bridge has to find out at run time.
    GObj* notAFont = new CodePage;
    TTFont_Width(notAFont, u"", 0, 0, 0);
    EXPECT_NE(std::string(Bridge_ErrorMessage()).find("internal pointer to object TTFont is corrupted"),
              std::string::npos);
    // Leaves no error standing for the tests that follow.
    Bridge_Clear();
    notAFont->Unlink();
    font->Unlink();
}

TEST_F(FontTest, CodePageTokensAreLowerCaseWordsAndOtherWordsNameFiles) {
    struct Case {
        const char* word;
        bool takesAnsi;
    };
    const Case cases[] = {{"ansi", true}, {"current", true}, {"ANSI", false}, {"Current", false}};
    int n = 0;
    for (const Case& c : cases) {
        // Each round has a name of its own, because the fonts of earlier rounds stay held until
        // TearDown.
        const std::string name = "tst_token" + std::to_string(n++);
        writeDescriptor(name, std::string("[ClassInfo]\nClassName TTTextureFont\n[CharSize]\n480 10 DejaVuSans.ttf\n"
                                          "[Code]\n65\n[CodePage]\n") + c.word + "\n");
        dornel::test::LogCapture log(3);
        TTGlyphFont* loaded = font(name);
        ASSERT_NE(loaded, nullptr) << c.word;
        // [Code] lists only 65, so a slot for 0xE9 can come only from the code page. "ANSI" in
        // capitals is taken for the name of a page file, which is not there, and leaves the
        // warning checked below.
        EXPECT_EQ(loaded->Slot(0xE9) >= 0, c.takesAnsi) << c.word;  // e acute, byte 0xE9 of the ANSI page
        EXPECT_EQ(log.contains("not inserted to font"), !c.takesAnsi) << c.word;
    }
}

TEST_F(FontTest, PagesAreImagesThatGoWithTheirFont) {
    auto* sans = static_cast<TTTextureFont*>(font("sans"));
    ASSERT_NE(sans, nullptr);
    ASSERT_GE(sans->PageCount(), 1);
    EXPECT_EQ(sans->PageSize(), 256);  // 314 glyphs at size 10 with blend
    const char* material = sans->Page(0)->Name();
    EXPECT_TRUE(material == nullptr || material[0] == 0);  // private to the font
    // The pages lie in the file system under numbered names. All 10000 four-digit numbers are
    // tried, as the test does not rely on where numbering starts; SFS_existFile gives 0 for a file
    // that is there.
    int files = 0;
    for (int n = 0; n < 10000; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "$core/font/fnt$%04i.tga", n);
        files += SFS_existFile(sfslib::FingerOfPath(name)) == 0 ? 1 : 0;
    }
    EXPECT_EQ(files, sans->PageCount());
    // The font is unlinked by hand here, so it leaves the list first; TearDown would otherwise
    // unlink it a second time.
    m_fonts.clear();
    sans->Unlink();
    int left = 0;
    for (int n = 0; n < 10000; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "$core/font/fnt$%04i.tga", n);
        left += SFS_existFile(sfslib::FingerOfPath(name)) == 0 ? 1 : 0;
    }
    // The last reference is gone, and every page file must have gone with it.
    EXPECT_EQ(left, 0);
}

// Without a code page the font takes every glyph of its face: some five thousand at 210 pixels would fill
// three thousand pages and gigabytes of device memory.
TEST_F(FontTest, AFontStopsAtItsMostPagesAndKeepsTheGlyphsPlacedBefore) {
    writeDescriptor("tst_every", "[ClassInfo]\nClassName TTTextureFont\n[CharSize]\n480 210 blend DejaVuSans.ttf\n");
    dornel::test::LogCapture log(3);
    auto* every = static_cast<TTTextureFont*>(font("tst_every"));
    ASSERT_NE(every, nullptr);
    EXPECT_EQ(every->PageCount(), TTTextureFont::kMostPages);
    EXPECT_TRUE(log.contains("glyphs past 256 pages are not loaded"));
    // A glyph placed before the limit keeps its page; the font is cut short, not refused.
    ASSERT_NE(every->Glyph('A'), nullptr);
    EXPECT_GE(every->Glyph('A')->page, 0);
    int leftOut = 0;
    for (int code = 0; code <= 0xFFFF; ++code) {
        // Glyph gives null for a code without a slot. A glyph left out keeps its record with a
        // negative page; the width test passes over blank glyphs, which have nothing to place.
        // Codes are counted here, so a glyph shared by two codes counts twice.
        const GlyphRecord* glyph = every->Glyph(code);
        leftOut += glyph && glyph->page < 0 && glyph->width > 0 ? 1 : 0;
    }
    EXPECT_GT(leftOut, 0);
}

}  // namespace
}  // namespace corelib::testing
