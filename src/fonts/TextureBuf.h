#pragma once
/// The page being filled with glyph images, and what turns it into a page material: square 8-bit alpha
/// pages of 128 or 256 pixels (64 at the least), filled row by row. Antialiased glyphs keep one empty pixel
/// to their right and below; 1-bit glyphs are packed without gaps. A glyph image's first row is its bottom
/// line, and lands on page row y.
///
/// A flushed page becomes an in-memory TGA image "$core/font/fnt$NNNN.tga" (the on-demand font's are
/// "bfnt$NNNN.tga", each kind with a counter of its own) and a private copy of the font's material whose
/// "DiffuseTexture" is that image.

#include "fonts/FontFace.h"

#include <array>
#include <cstdint>
#include <string>

namespace corelib {

class MeshMaterial_t;

/// The page side for a font: from the glyph count and the cell (size + blend), raised (up to 256) until the
/// largest glyph image (plus the blend gap) fits.
int FontPageSize(int glyphCount, int charSize, bool blend, int largestGlyph);

/// Grey levels 0 .. 255 rounded to five levels, then 0, 32, 64, 128, 255.
uint8_t FontAlpha(uint8_t grey);

class TextureBuf {
public:
    static constexpr int kLargestPage = 256;

    explicit TextureBuf(int pageSize) : m_pageSize(pageSize) {}
    virtual ~TextureBuf() = default;
    TextureBuf(const TextureBuf&) = delete;
    TextureBuf& operator=(const TextureBuf&) = delete;

    /// Places an image of the map's width and rows at the next free place; false when the page is full.
    bool Place(const RasterMap& map, bool blend, float& x, float& y);
    /// Whether an image of that many rows fits on an empty page.
    bool FitsEmptyPage(int rows, bool blend) const { return rows + (blend ? 1 : 0) <= m_pageSize; }
    virtual void copyPixmap(const RasterMap& map) {}
    virtual void copyBitmap(const RasterMap& map) {}
    /// The page material of what was placed, or null.
    virtual MeshMaterial_t* flush(int blend, MeshMaterial_t* baseMaterial) { return nullptr; }
    /// Empties the page (positions only here).
    virtual void clear();

    int PageSize() const { return m_pageSize; }
    bool Empty() const { return m_x == 0 && m_y == 0; }

protected:
    int m_pageSize;
    int m_x = 0;
    int m_y = 0;
    int m_nextRow = 0;
};

class TextureBufAlpha : public TextureBuf {
public:
    /// `onDemand` selects the on-demand font's page names and its way of flushing: the image file is
    /// deleted as soon as the material holds the texture, and the pixels stay until `clear`.
    TextureBufAlpha(int pageSize, bool onDemand);

    void copyPixmap(const RasterMap& map) override;
    void copyBitmap(const RasterMap& map) override;
    MeshMaterial_t* flush(int blend, MeshMaterial_t* baseMaterial) override;
    void clear() override;

    /// The image file of the last flush (empty for the on-demand kind, whose file is gone already).
    const std::string& LastFile() const { return m_lastFile; }
    uint8_t Pixel(int x, int row) const { return m_pixels[static_cast<std::size_t>(row * m_pageSize + x)]; }

private:
    bool WriteImage(const std::string& path) const;

    bool m_onDemand;
    std::string m_lastFile;
    std::array<uint8_t, kLargestPage * kLargestPage> m_pixels{};
};

}  // namespace corelib
