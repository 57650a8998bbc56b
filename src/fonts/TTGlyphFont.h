#pragma once
/// What the two font classes share: the descriptor and the load sequence up to the glyph records, the
/// character map (Unicode code -> glyph slot; codes that share a face glyph share a slot), the glyph
/// records, the text layout in 26.6 fixed point, measuring and fitting. The classes differ in how glyphs
/// reach pages: all at load (`TTTextureFont`) or on first use (`TTTextureBFont`).

#include "core/Hash.h"
#include "fonts/FontFace.h"
#include "fonts/TTFont.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace corelib {

class FontPage;
class MeshMaterial_t;
class QuadBatch;
class SectFile;

/// One glyph slot.
struct GlyphRecord {
    int page = -1;                   ///< the texture font's page index; -1 when not placed
    FontPage* pageRecord = nullptr;  ///< the on-demand font's page; null when not rasterised
    int iGlyph = -1;                 ///< the face's glyph index
    float x = 0, y = 0;              ///< the image's place in its page (y: its bottom line)
    float width = 0, height = 0;     ///< the image's size from the rounded box
    int xMin = 0, yMin = 0;          ///< the box's left and bottom edges, 26.6, unrounded
    int advance = 0;                 ///< 26.6
    bool failed = false;             ///< the face could not load or render it; never tried again
};

class TTGlyphFont : public TTFont {
public:
    static constexpr int kDefaultCharSize = 10;
    static constexpr int kLargestCharSize = 512;
    static constexpr int kSpace = 32;
    static constexpr int kNoBreakSpace = 160;
    static constexpr int kTab = 9;
    /// A space, a no-break space or a tab: a place where a line may break, drawn as no glyph.
    static bool IsBlank(int code);

    /// The texts of the FreeType calls in a class's error lines.
    struct CallTexts {
        const char* openFace;
        const char* setCharSize;
        const char* loadGlyph;
        const char* bitmap;
        const char* pixmap;
    };

    TTGlyphFont();
    ~TTGlyphFont() noexcept(false) override;

    int Load() override;
    float width(const char16_t* text, int offset, int len, int textLength) override;
    int len(const char16_t* text, int offset, int len, int textLength, float width, int bWordAlign) override;
    int lenEnd(const char16_t* text, int offset, int len, int textLength, float width, int bWordAlign) override;
    int height() override { return m_height; }
    int descender() override { return m_descender; }
    void reloadOnResize() override;

    int GlyphCount() const { return static_cast<int>(m_glyphs.size()); }
    /// The slot of a code, or -1.
    int Slot(int code) const;
    /// The record of a code's slot, or null.
    const GlyphRecord* Glyph(int code) const;
    int PageSize() const { return m_pageSize; }
    bool Blend() const { return m_blend; }
    int CharSize() const { return m_charSize; }
    /// 26.6.
    int SpaceAdvance() const { return m_spaceAdvance; }

protected:

    virtual const char* OwnClassName() const = 0;
    /// "TT" or "TTB", for the load's warning.
    virtual const char* WarningPrefix() const = 0;
    virtual const CallTexts& Calls() const = 0;
    /// "...: String Index Out Of Bounds %d".
    virtual const char* BoundsText() const = 0;
    /// Builds the pages (or only the metrics) with the face open and the size set.
    virtual void BuildGlyphs() = 0;
    virtual bool KeepsFace() const = 0;
    /// Frees the class's pages, leaving the records.
    virtual void FreePages() = 0;
    /// The material of the glyph's page, or null when the glyph has none.
    virtual MeshMaterial_t* PageMaterial(const GlyphRecord& glyph) const = 0;
    virtual QuadBatch& Batch() const = 0;

    /// The fatal range check; a negative textLength becomes the text's length before its first 0.
    void CheckRange(const char16_t* text, int offset, int len, int& textLength) const;
    /// Lays out text into the class's batch (clipped when clip is given). False when a glyph beyond the
    /// right edge ended the line.
    void Layout(uint32_t color, float x, float y, float z, const char16_t* text, int offset, int len,
                const float* clip);
    /// Whether the text's box can meet the clip rectangle at all.
    bool MayMeetClip(float x, float y, const char16_t* text, int offset, int len, int textLength,
                     const float* clip);
    /// Loads the glyph of a record and reads its metrics into it; false when the face cannot load it.
    bool LoadMetrics(GlyphRecord& glyph);
    /// Renders a record's glyph (loaded just before) into the scratch map; false when it has no image or
    /// the face cannot render it.
    bool Rasterise(const GlyphRecord& glyph, RasterMap& map);
    /// The largest width or height of any glyph (after LoadMetrics of all).
    int LargestGlyph() const;
    /// Whether the glyph is wider or taller than a page; such a glyph is named in a warning.
    bool WarnIfTooBig(const GlyphRecord& glyph) const;
    /// The font's material: "$core/font/<base>.mma", else "$core/font/default.mma"; fatal without either.
    MeshMaterial_t* FontMaterial();
    /// Back to the state before loading: records, pages, map, sizes; the face closed.
    void FreeAll();
    /// The em and the descender from the face at the set size.
    void ReadFaceMetrics();

    bool m_blend = false;
    int m_charSize = kDefaultCharSize;
    int m_spaceAdvance = kDefaultCharSize * 32;
    int m_height = 0;
    int m_descender = 0;
    int m_pageSize = 0;
    Int_Hash<int> m_charMap;
    std::vector<int> m_codes;  ///< the codes in the map, in the order added
    std::vector<GlyphRecord> m_glyphs;
    FontFace m_face;
    std::string m_ttfName;
    int m_lowestGlyph = 0;   ///< 26.6: the lowest bottom edge of any glyph
    int m_highestGlyph = 0;  ///< 26.6: the highest top edge of any glyph
    int m_leftmostGlyph = 0;  ///< 26.6: the furthest any glyph reaches left of its pen (0 or less)
    int m_overhang = 0;       ///< 26.6: the furthest any glyph reaches right past its advance (0 or more)

private:
    void ReadClass(SectFile& file);
    void ReadSizes(SectFile& file);
    void BuildCharacterMap(SectFile& file);
    void AddCode(int code, std::unordered_map<int, int>& slotOfGlyph);
    void AddCodePage(const std::string& word, std::unordered_map<int, int>& slotOfGlyph);
    void TakeSpaceAdvance();
    /// The pen after one character of a walk (layout rules), 26.6; wide, so that no host text overflows it.
    int64_t Advance(int64_t pen, int64_t start, int code) const;
    /// How many characters of text[offset, offset + len) fit into width, walked from the first or, fromEnd,
    /// from the last; with wordAlign the count stops at the last blank before the one that overflowed.
    int FittingCount(const char16_t* text, int offset, int len, int textLength, float width, int wordAlign,
                     bool fromEnd);

    std::vector<uint8_t> m_scratch;
    static void ReleaseCallback(void* target);
    static void RestoreCallback(void* target);
};

}  // namespace corelib
