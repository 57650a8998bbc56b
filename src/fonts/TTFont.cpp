/*
 * Finds fonts by name, converts 8-bit text for them and reloads them when the screen size changes.
 * outputA translates bytes through the current code page and passes the result to the font's own
 * output. The font returned by get carries a reference the caller must give back.
 */
#include "fonts/TTFont.h"

#include "core/Error.h"
#include "core/GObj.h"
#include "fonts/CodePage.h"

#include <string>
#include <vector>

namespace corelib {
namespace {

WrapClass g_fontWrap("dornel.core.TTFont");
constexpr int kMaxOutputA = 511;
constexpr char16_t kNotMapped = 0xFFFF;

// Holds the text behind the pointer MakeFontPath returns, so that pointer lasts until the next
// call.
std::string g_fontPath;

}  // namespace

int TTFont::contextHeight = TTFont::kDefaultContextHeight;

TTFont::TTFont() = default;

TTFont::~TTFont() noexcept(false) = default;

WrapClass* TTFont::GetWrapClass() const { return &g_fontWrap; }

const char* TTFont::MakeFontPath(const char* name) {
    g_fontPath = std::string("$core/font/") + (name ? name : "") + ".font";
    return g_fontPath.c_str();
}

TTFont* TTFont::get(const char* name) {
    FObj* found = FObj::Get(MakeFontPath(name));
    auto* font = dynamic_cast<TTFont*>(found);
    if (found && !font) {
        found->Unlink();
    }
    return font;
}

void TTFont::setContextHeight(int screenHeight) { contextHeight = screenHeight; }

void TTFont::outputA(TTFont* font, uint32_t color, float x, float y, float z, const char* text, int len) {
    if (!font || !text) {
        return;
    }
    // Room for 511 characters and the terminating zero; longer text is cut there.
    char16_t wide[kMaxOutputA + 1];
    const CodePage* page = CodePage::Current();
    int n = 0;
    for (; n < kMaxOutputA && text[n]; ++n) {
        const auto byte = static_cast<unsigned char>(text[n]);
        if (byte < 128) {
            wide[n] = byte;
        } else {
            const int unicode = page ? page->Lookup(byte) : -1;
            // Also covers the time when no page is current: bytes from 128 up then become 0xFFFF,
            // while lower ones pass unchanged.
            wide[n] = unicode >= 0 ? static_cast<char16_t>(unicode) : kNotMapped;
        }
    }
    wide[n] = 0;
    font->output(color, x, y, z, wide, 0, len, -1);
}

void TTFont::reloadAllOnResize() {
    std::vector<TTFont*> fonts;
    GObj::EnterCS();
    try {
        for (FObj* object = FObj::NextFObj(nullptr); object; object = FObj::NextFObj(object)) {
            if (auto* font = dynamic_cast<TTFont*>(object)) {
                // The reference keeps the font alive after LeaveCS until its turn comes. Reloading
                // waits until the walk is over, so it cannot disturb NextFObj by adding or
                // removing objects.
                font->Link();
                fonts.push_back(font);
            }
        }
    } catch (...) {
        GObj::LeaveCS();
        throw;
    }
    GObj::LeaveCS();
    for (TTFont* font : fonts) {
        font->reloadOnResize();
        font->Unlink();
    }
}

}  // namespace corelib
