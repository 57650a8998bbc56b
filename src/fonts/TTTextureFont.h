#pragma once
/// The texture font: every glyph of the character map rasterised once, while loading, into square alpha
/// pages, each page a private copy of the font's material whose "DiffuseTexture" is the page's in-memory
/// image. Drawing only looks glyphs up and queues quads; `pushText` collects them over several calls and
/// `end` draws them.

#include "fonts/TTGlyphFont.h"

#include <string>
#include <vector>

namespace corelib {

class TTTextureFont : public TTGlyphFont {
public:
    static constexpr int kBatchQuads = 1024;
    /// The most pages a font rasterises: every glyph of a code page at any size, or some five thousand
    /// glyphs at 50 pixels. Glyphs past them are left out with one warning, so that a descriptor that asks
    /// for every glyph of a large face at a large size costs a bounded amount of device memory.
    static constexpr int kMostPages = 256;

    TTTextureFont() = default;
    ~TTTextureFont() noexcept(false) override;

    CppClass* GetCppClass() const override;
    /// 2 when the shader-reload mode is on and neither a page material nor its painter was reloaded in this
    /// frame; else loads again and answers 1 when that worked, 0 when not.
    int reLoad() override;

    void pushText(uint32_t color, float x, float y, float z, const char16_t* text, int offset, int len,
                  int textLength) override;
    void end() override;
    void output(uint32_t color, float x, float y, float z, const char16_t* text, int offset, int len,
                int textLength) override;
    void outputClip(uint32_t color, float x, float y, float z, const char16_t* text, int offset, int len,
                    int textLength, float clipX, float clipY, float clipW, float clipH) override;

    int PageCount() const { return static_cast<int>(m_pages.size()); }
    MeshMaterial_t* Page(int i) const { return m_pages[static_cast<std::size_t>(i)]; }
    /// The batch of all texture fonts.
    static QuadBatch& Quads();

protected:
    const char* OwnClassName() const override { return "TTTextureFont"; }
    const char* WarningPrefix() const override { return "TT"; }
    const CallTexts& Calls() const override;
    const char* BoundsText() const override { return "TTTextureFont: String Index Out Of Bounds %d"; }
    void BuildGlyphs() override;
    bool KeepsFace() const override { return false; }
    void FreePages() override;
    MeshMaterial_t* PageMaterial(const GlyphRecord& glyph) const override;
    QuadBatch& Batch() const override { return Quads(); }

private:
    std::vector<MeshMaterial_t*> m_pages;  ///< one reference each; null for a page that got no material
    std::vector<std::string> m_pageFiles;  ///< the pages' image files, deleted with them
};

}  // namespace corelib
