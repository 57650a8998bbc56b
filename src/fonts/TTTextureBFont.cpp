/*
 * Draws text with glyphs that are rasterised when a text first uses them. Each output call checks
 * the range, makes sure that all its glyphs are on pages, lays the text out and flushes the batch.
 * One buffer holds the pixels of the current page, the first in the list; older pages keep only
 * their material. Pages that go untouched drift to the back of the list and are dropped there,
 * after which their glyphs are rasterised again on demand.
 */
#include "fonts/TTTextureBFont.h"

#include "context/Context.h"
#include "core/FObjLink.h"
#include "fonts/QuadBatch.h"
#include "fonts/TextureBuf.h"
#include "render/MeshMaterial.h"

namespace corelib {
namespace {

CppClass g_onDemandFontClass("TTTextureBFont");
TFObjLink<TTTextureBFont> TTTextureBFontLink(&g_onDemandFontClass, nullptr);

const TTGlyphFont::CallTexts kCalls = {
    "TT_Open_Face(engine(),ttfName,&tt_face)",
    "TT_Set_Instance_CharSize(tt_instance,iCharSize*64)",
    "TT_Load_Glyph(tt_instance,tt_glyph,pGlyph[i].iGlyph,TTLOAD_DEFAULT)",
    "TT_Get_Glyph_Bitmap(tt_glyph,&map,-pGlyph[i].delta_x,-pGlyph[i].delta_y)",
    "TT_Get_Glyph_Pixmap(tt_glyph,&map,-pGlyph[i].delta_x,-pGlyph[i].delta_y)",
};

}  // namespace

TTTextureBFont::TTTextureBFont() = default;

// Has to happen here, while the overrides that FreeAll calls still exist.
TTTextureBFont::~TTTextureBFont() noexcept(false) { FreeAll(); }

CppClass* TTTextureBFont::GetCppClass() const { return &g_onDemandFontClass; }

const TTGlyphFont::CallTexts& TTTextureBFont::Calls() const { return kCalls; }

QuadBatch& TTTextureBFont::Quads() {
    // One batch for the whole class, built at the first call; output flushes it before returning.
    static QuadBatch batch(kBatchQuads);
    return batch;
}

// The order matters: all metrics are needed for the largest glyph, that for the page size, and the
// page size for the check on glyphs that are too big.
void TTTextureBFont::BuildGlyphs() {
    m_baseMaterial = FontMaterial();
    for (GlyphRecord& glyph : m_glyphs) {
        LoadMetrics(glyph);
    }
    m_pageSize = FontPageSize(GlyphCount(), m_charSize, m_blend, LargestGlyph());
    m_buffer = std::make_unique<TextureBufAlpha>(m_pageSize, true);
    for (GlyphRecord& glyph : m_glyphs) {
        if (!glyph.failed && WarnIfTooBig(glyph)) {
            glyph.failed = true;
        }
    }
    // Differs from a running frame count, so that the next text begins with Prune.
    m_frameStamp = -1;
    ReadFaceMetrics();
}

void TTTextureBFont::RemovePage(std::list<FontPage>::iterator page) {
    FontPage* gone = &*page;
    GObj::UnlinkB(gone->material);
    // Every record that points to the page must let go before the erase; a null page makes the
    // next use rasterise the glyph again.
    for (GlyphRecord& glyph : m_glyphs) {
        if (glyph.pageRecord == gone) {
            glyph.pageRecord = nullptr;
        }
    }
    if (m_current == gone) {
        m_current = nullptr;
    }
    m_pages.erase(page);
}

void TTTextureBFont::FreePages() {
    while (!m_pages.empty()) {
        RemovePage(m_pages.begin());
    }
    for (MeshMaterial_t* material : m_pending) {
        GObj::UnlinkB(material);
    }
    m_pending.clear();
    GObj::UnlinkB(m_baseMaterial);
    m_baseMaterial = nullptr;
    // A missing buffer is also the sign of a font that is not loaded, which EnsureRasterised
    // tests.
    m_buffer.reset();
    m_frameStamp = -1;
}

MeshMaterial_t* TTTextureBFont::PageMaterial(const GlyphRecord& glyph) const {
    return glyph.pageRecord ? glyph.pageRecord->material : nullptr;
}

// Runs at the first text of a new frame. Only the back of the list is examined, and the first page
// that is current or young enough ends the search. A page last touched in frame 100 goes at frame
// 101 + kPageLife at the earliest.
void TTTextureBFont::Prune() {
    m_frameStamp = g_frameCounter;
    while (!m_pages.empty()) {
        auto last = std::prev(m_pages.end());
        if (&*last == m_current || last->frame + kPageLife >= g_frameCounter) {
            break;
        }
        RemovePage(last);
    }
    // These were replaced in an earlier frame, so this frame's quads do not use them.
    for (MeshMaterial_t* material : m_pending) {
        GObj::UnlinkB(material);
    }
    m_pending.clear();
}

void TTTextureBFont::Touch(FontPage* page) {
    page->frame = g_frameCounter;
    if (page == m_current) {
        return;
    }
    auto at = m_pages.begin();
    while (&*at != page) {
        ++at;
    }
    auto behindCurrent = m_pages.begin();
    // The current page stays first, because its pixels are the ones in the buffer. With pages A B
    // C D and A current, touching D gives A D B C.
    if (m_current) {
        ++behindCurrent;
    }
    if (at != behindCurrent) {
        // Splicing moves the list node without copying it, so the page pointers in the glyph
        // records stay valid.
        m_pages.splice(behindCurrent, m_pages, at);
    }
}

FontPage* TTTextureBFont::NewCurrentPage() {
    m_pages.push_front(FontPage{});
    m_current = &m_pages.front();
    m_current->frame = g_frameCounter;
    return m_current;
}

// Turns the buffer's pixels into the page's material. Without replace an existing material is
// kept, as nothing was added to the buffer since it was made.
void TTTextureBFont::RefreshCurrentMaterial(bool replace) {
    if (m_current->material) {
        if (!replace) {
            return;
        }
        m_pending.push_back(m_current->material);  // drawn with in this frame: released in a later one
    }
    m_current->material = m_buffer->flush(m_blend ? 1 : 0, m_baseMaterial);
}

bool TTTextureBFont::Rasterise(GlyphRecord& glyph, bool& addedBefore) {
    if (!m_face.LoadGlyph(glyph.iGlyph, !m_blend, Calls().loadGlyph)) {
        glyph.failed = true;
        return false;
    }
    if (!m_current) {
        NewCurrentPage();
    }
    RasterMap map;
    // The base version is named explicitly because this method hides it.
    if (!TTGlyphFont::Rasterise(glyph, map)) {
        glyph.failed = true;  // empty, or the face cannot render it: not tried again
        return false;
    }
    if (!m_buffer->Place(map, m_blend, glyph.x, glyph.y)) {
        // The full page gets its material before the buffer is cleared, or the glyphs added by
        // this text would be lost.
        RefreshCurrentMaterial(addedBefore);
        m_buffer->clear();
        NewCurrentPage();
        // The new page is still empty, so the caller must not count glyphs that went to the old
        // one.
        addedBefore = false;
        // The image is still in the scratch map, so it can be placed again without rendering.
        if (!m_buffer->FitsEmptyPage(map.rows, m_blend) || !m_buffer->Place(map, m_blend, glyph.x, glyph.y)) {
            glyph.failed = true;
            return false;
        }
    }
    glyph.pageRecord = m_current;
    return true;
}

// Handles the whole text before Layout reads any material, so a page that gains several glyphs is
// flushed once, at the end.
void TTTextureBFont::EnsureRasterised(const char16_t* text, int offset, int len) {
    if (!m_buffer) {
        return;  // not loaded
    }
    if (m_frameStamp != g_frameCounter) {
        Prune();
    }
    bool added = false;
    for (int i = offset; i < offset + len; ++i) {
        const int code = text[i];
        const int slot = IsBlank(code) ? -1 : Slot(code);
        if (slot < 0) {
            continue;
        }
        GlyphRecord& glyph = m_glyphs[static_cast<std::size_t>(slot)];
        if (glyph.pageRecord) {
            Touch(glyph.pageRecord);
        } else if (!glyph.failed && Rasterise(glyph, added)) {
            added = true;
        }
    }
    if (added) {
        RefreshCurrentMaterial(true);
    }
}

void TTTextureBFont::output(uint32_t color, float x, float y, float z, const char16_t* text, int offset, int len,
                            int textLength) {
    CheckRange(text, offset, len, textLength);
    EnsureRasterised(text, offset, len);
    Layout(color, x, y, z, text, offset, len, nullptr);
    Quads().Flush();
}

void TTTextureBFont::outputClip(uint32_t color, float x, float y, float z, const char16_t* text, int offset,
                                int len, int textLength, float clipX, float clipY, float clipW, float clipH) {
    CheckRange(text, offset, len, textLength);
    const float clip[4] = {clipX, clipY, clipW, clipH};
    // Tested before rasterising, so text outside the clip takes no room on the pages.
    if (!MayMeetClip(x, y, text, offset, len, textLength, clip)) {
        return;
    }
    EnsureRasterised(text, offset, len);
    Layout(color, x, y, z, text, offset, len, clip);
    Quads().Flush();
}

}  // namespace corelib
