// Fonts and text for dornel.core.WTTFont. Font arguments are the native pointers that the wrappers hold;
// texts are UTF-16 with the whole text's length; names are 8-bit text.
#include "core/Error.h"
#include "core/GObj.h"
#include "fonts/TTFont.h"
#include "managed/exports/Bridge.h"

#include <cstdint>
#include <exception>

using corelib::TTFont;
using dornel::bridge::guarded;

namespace {

/// The font behind obj; anything else is the host's error.
TTFont* fontOf(void* obj) {
    return dornel::bridge::gobject<TTFont>(obj, "internal pointer to object TTFont is corrupted");
}

/// A null text is the host's error; an empty one is fine.
const char16_t* textOf(const char16_t* text) {
    if (!text) {
        corelib::CoreERROR("TTFont: null text");
    }
    return text;
}

/// Runs a font's operation: an error with a text reaches the host with it, anything else as one text.
template <class Body>
auto fontCall(Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const char*) {
        throw;
    } catch (const std::exception&) {
        throw;
    } catch (...) {
        corelib::CoreERROR("unknown exception in TTFont");
    }
}

}  // namespace

/// The font of that name with one reference (the wrapper takes its own), or null.
DORNEL_EXPORT(void*) TTFont_Get(const uint8_t* name) {
    return guarded([&]() -> void* { return TTFont::get(reinterpret_cast<const char*>(name)); });
}

DORNEL_EXPORT(void) TTFont_SetContextHeight(int screenHeight) {
    guarded([&] { TTFont::setContextHeight(screenHeight); });
}

DORNEL_EXPORT(void) TTFont_Begin(void* obj) {
    guarded([&] { fontCall([&] { return fontOf(obj)->begin(); }); });
}

DORNEL_EXPORT(void) TTFont_End(void* obj) {
    guarded([&] { fontCall([&] { return fontOf(obj)->end(); }); });
}

DORNEL_EXPORT(void) TTFont_PushText(void* obj, uint32_t color, float x, float y, float z, const char16_t* text,
                                    int offset, int len, int textLength) {
    guarded([&] {
        fontCall([&] { return fontOf(obj)->pushText(color, x, y, z, textOf(text), offset, len, textLength); });
    });
}

DORNEL_EXPORT(void) TTFont_Output(void* obj, uint32_t color, float x, float y, float z, const char16_t* text,
                                  int offset, int len, int textLength) {
    guarded([&] {
        fontCall([&] { return fontOf(obj)->output(color, x, y, z, textOf(text), offset, len, textLength); });
    });
}

DORNEL_EXPORT(void) TTFont_OutputClip(void* obj, uint32_t color, float x, float y, float z, const char16_t* text,
                                      int offset, int len, int textLength, float clipX, float clipY, float clipW,
                                      float clipH) {
    guarded([&] {
        fontCall([&] {
            fontOf(obj)->outputClip(color, x, y, z, textOf(text), offset, len, textLength, clipX, clipY, clipW,
                                    clipH);
        });
    });
}

DORNEL_EXPORT(float) TTFont_Width(void* obj, const char16_t* text, int offset, int len, int textLength) {
    return guarded([&] { return fontCall([&] { return fontOf(obj)->width(textOf(text), offset, len, textLength); }); });
}

DORNEL_EXPORT(int) TTFont_Len(void* obj, const char16_t* text, int offset, int len, int textLength, float width,
                              int wordAlign) {
    return guarded([&] {
        return fontCall([&] { return fontOf(obj)->len(textOf(text), offset, len, textLength, width, wordAlign); });
    });
}

DORNEL_EXPORT(int) TTFont_LenEnd(void* obj, const char16_t* text, int offset, int len, int textLength, float width,
                                 int wordAlign) {
    return guarded([&] {
        return fontCall([&] { return fontOf(obj)->lenEnd(textOf(text), offset, len, textLength, width, wordAlign); });
    });
}

DORNEL_EXPORT(int) TTFont_Height(void* obj) {
    return guarded([&] { return fontCall([&] { return fontOf(obj)->height(); }); });
}

DORNEL_EXPORT(int) TTFont_Descender(void* obj) {
    return guarded([&] { return fontCall([&] { return fontOf(obj)->descender(); }); });
}

DORNEL_EXPORT(void) TTFont_ReloadOnResize(void* obj) {
    guarded([&] { fontCall([&] { return fontOf(obj)->reloadOnResize(); }); });
}

DORNEL_EXPORT(void) TTFont_ReloadAllOnResize() {
    guarded([] { TTFont::reloadAllOnResize(); });
}
