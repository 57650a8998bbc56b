#pragma once
/// The on-demand font: it measures its glyphs at load, keeps the face open and rasterises a glyph the first
/// time text to be drawn holds it, into one page buffer that becomes the current page. Pages live while text
/// uses them and are dropped when unused for more than two frames (the frame counter advances with each
/// presented frame); a page material that a newer one replaces is released only at the first rasterising
/// call of a later frame, after the frames that drew with it. A glyph that is empty, too big or that the
/// face cannot render is remembered and never tried again. `begin`, `pushText` and `end` do nothing.

#include "fonts/TTGlyphFont.h"

#include <list>
#include <memory>
#include <vector>

namespace corelib {

class TextureBufAlpha;

/// A page of the on-demand font.
class FontPage {
public:
    MeshMaterial_t* material = nullptr;  ///< one reference, or null
    int frame = -1;                      ///< the frame of its last use
};

class TTTextureBFont : public TTGlyphFont {
public:
    static constexpr int kBatchQuads = 128;
    static constexpr int kPageLife = 2;

    TTTextureBFont();
    ~TTTextureBFont() noexcept(false) override;

    CppClass* GetCppClass() const override;

    void output(uint32_t color, float x, float y, float z, const char16_t* text, int offset, int len,
                int textLength) override;
    void outputClip(uint32_t color, float x, float y, float z, const char16_t* text, int offset, int len,
                    int textLength, float clipX, float clipY, float clipW, float clipH) override;

    /// Pages from the current one to the least recently used.
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    const FontPage* CurrentPage() const { return m_current; }
    int PendingReleases() const { return static_cast<int>(m_pending.size()); }
    /// The batch of all on-demand fonts.
    static QuadBatch& Quads();

protected:
    const char* OwnClassName() const override { return "TTTextureBFont"; }
    const char* WarningPrefix() const override { return "TTB"; }
    const CallTexts& Calls() const override;
    const char* BoundsText() const override { return "TTTextureBFont: String Index Out Of Bounds %d"; }
    void BuildGlyphs() override;
    bool KeepsFace() const override { return true; }
    void FreePages() override;
    MeshMaterial_t* PageMaterial(const GlyphRecord& glyph) const override;
    QuadBatch& Batch() const override { return Quads(); }

private:
    /// Rasterises what the range needs and is not on a page yet.
    void EnsureRasterised(const char16_t* text, int offset, int len);
    /// Puts one glyph on the current page (starting a new page when it is full); whether it was added.
    bool Rasterise(GlyphRecord& glyph, bool& addedBefore);
    void Prune();
    void Touch(FontPage* page);
    FontPage* NewCurrentPage();
    /// Gives the current page a material for what the buffer now holds.
    void RefreshCurrentMaterial(bool replace);
    void RemovePage(std::list<FontPage>::iterator page);

    std::list<FontPage> m_pages;  ///< the current page first, then by most recent use
    FontPage* m_current = nullptr;
    std::vector<MeshMaterial_t*> m_pending;
    int m_frameStamp = -1;
    MeshMaterial_t* m_baseMaterial = nullptr;
    std::unique_ptr<TextureBufAlpha> m_buffer;
};

}  // namespace corelib
