#pragma once
/// Fonts: a TrueType face rasterised at one size into alpha texture pages and drawn as textured quads in the
/// 2D drawing space (y upward, y the baseline). A font is a shared file object named by its descriptor
/// (".font", see fonts/FontDescriptor.h); the descriptor's class makes it: `TTTextureFont` rasterises every
/// glyph at load, `TTTextureBFont` only the glyphs that text uses. Both join the device-resource list: a
/// device release frees the glyphs and pages, the restore loads them again.
///
/// Text arguments are UTF-16; offset and len select text[offset .. offset+len-1]; textLength is the whole
/// text's length, or negative for a zero-terminated text. A bad range is fatal ("...: String Index Out Of
/// Bounds %d"). Render thread only.

#include "context/DeviceResources.h"
#include "core/FObj.h"

#include <cstdint>
#include <string>

namespace corelib {

class TTFont : public FObj {
public:
    static constexpr int kDefaultContextHeight = 480;
    static constexpr int kPriority = 50;
    /// The screen height that picks a descriptor's size line.
    static int contextHeight;

    TTFont();
    ~TTFont() noexcept(false) override;

    WrapClass* GetWrapClass() const override;

    virtual void begin() {}
    virtual void pushText(uint32_t color, float x, float y, float z, const char16_t* text, int offset, int len,
                          int textLength) {}
    virtual void end() {}
    virtual void output(uint32_t color, float x, float y, float z, const char16_t* text, int offset, int len,
                        int textLength) {}
    virtual void outputClip(uint32_t color, float x, float y, float z, const char16_t* text, int offset, int len,
                            int textLength, float clipX, float clipY, float clipW, float clipH) {}
    /// Pixels.
    virtual float width(const char16_t* text, int offset, int len, int textLength) { return 0.0f; }
    /// How many characters from offset fit into the width (with bWordAlign: up to the last blank met).
    virtual int len(const char16_t* text, int offset, int len, int textLength, float width, int bWordAlign) {
        return 0;
    }
    /// How many characters at the end of the range fit.
    virtual int lenEnd(const char16_t* text, int offset, int len, int textLength, float width, int bWordAlign) {
        return 0;
    }
    /// The em in pixels.
    virtual int height() { return 0; }
    /// Negative: below the baseline.
    virtual int descender() { return 0; }
    /// Loads again when the size line of the current screen height gives another size.
    virtual void reloadOnResize() {}

    /// The descriptor's file name without folder and extension; names the font's material.

    /// The font of that name ("$core/font/" + name + ".font") with one reference, or null.
    static TTFont* get(const char* name);
    /// "$core/font/" + name + ".font", in a buffer that the next call overwrites.
    static const char* MakeFontPath(const char* name);
    static void setContextHeight(int screenHeight);
    /// Draws 8-bit text: at most 511 bytes converted through the current code page (a byte it does not map
    /// becomes U+FFFF), then `output` with offset 0 and len.
    static void outputA(TTFont* font, uint32_t color, float x, float y, float z, const char* text, int len);
    /// Calls `reloadOnResize` on every font of the name table (collected first, one reference each).
    static void reloadAllOnResize();

protected:
    /// The font's place in the device-resource list.
    accessorContext& DeviceHolder() { return m_deviceHolder; }

    std::string m_baseName;

private:
    accessorContext m_deviceHolder{kPriority};
};

}  // namespace corelib
