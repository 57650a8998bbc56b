#pragma once
/// A TrueType face opened through the virtual file system, on the one process-wide FreeType engine
/// (started on first use and never released), with the glyph operations the fonts need: the Unicode
/// character map, glyph loading at a size in points (96 dots per inch, hinted outlines, no embedded
/// bitmaps), the glyph's box and advance in 26.6 fixed point, and rendering into a caller's buffer whose
/// first row is the glyph's bottom line. Failures throw through CoreERROR with the "TTF library error: %s: %i"
/// text of the call; the caller names the call, so each font class keeps its own wording.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>

namespace corelib {

/// A glyph as the fonts keep it: its box (26.6, unrounded, y upward) and advance (26.6).
struct GlyphMetrics {
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int advance = 0;
};

/// The raster map a glyph is rendered into: rows from the bottom line up, cols bytes a row.
struct RasterMap {
    int rows = 0;
    int cols = 0;
    int width = 0;
    uint8_t* buffer = nullptr;
};

class FontFace {
public:
    FontFace() = default;
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    /// Opens the face of a virtual path; fatal with `callText` when it cannot.
    void Open(const char* path, const char* callText);
    void Close();
    bool IsOpen() const { return m_face != nullptr; }

    /// Selects the first character map of platform and encoding (3, 1) or (0, 0); false when there is none.
    bool SelectUnicode();
    /// The face's glyph for a 16-bit code; 0 (the missing-character glyph) when it has none.
    int CharIndex(int code) const;
    /// Sets the size to points * 64 in 26.6 at 96 dots per inch; fatal with `callText` on failure.
    void SetCharSize(int points, const char* callText);
    /// Loads a glyph, scaled and hinted; false on failure (the caller warns with `callText`).
    bool LoadGlyph(int glyphIndex, bool monochrome, const char* callText);
    /// The metrics of the loaded glyph.
    GlyphMetrics Metrics() const;
    /// Renders the loaded glyph moved by (dx, dy) in 26.6 into the map: 256 grey levels, or 1 bit a pixel
    /// (most significant bit first) when mono. False (with the warning of `callText`) on failure.
    bool Render(const RasterMap& map, int dx, int dy, bool mono, const char* callText);

    int PixelsPerEmY() const;
    int Descender() const;
    int UnitsPerEm() const;

private:
    static unsigned long ReadStream(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                                    unsigned long count);
    static void CloseStream(FT_Stream stream);

    FT_Face m_face = nullptr;
    FT_StreamRec m_stream{};
    int64_t m_handle = -1;
    std::string m_path;
};

/// "TTF library error: %s: %i" as a warning.
void WarnFontCall(const char* callText, int error);

}  // namespace corelib
