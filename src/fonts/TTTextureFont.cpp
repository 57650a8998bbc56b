/*
 * Turns a font's glyphs into finished alpha pages at load time, after which drawing text only
 * looks glyphs up and queues quads. `BuildGlyphs` measures the glyphs, packs their images into one
 * buffer and turns each full buffer into a page; a glyph's `page` is an index into `m_pages`, and
 * `m_pageFiles` runs parallel to it. The drawing calls check the range, let `Layout` queue quads
 * and flush the batch, except `pushText`, which leaves its quads for a later flush. That batch is
 * one static object shared by all fonts of this class, so a flush for one font also takes what
 * another has queued.
 */
#include "fonts/TTTextureFont.h"

#include "context/Context.h"
#include "context/ContextEvents.h"
#include "core/Error.h"
#include "core/FObjLink.h"
#include "fonts/QuadBatch.h"
#include "fonts/TextureBuf.h"
#include "render/MatPainter.h"
#include "render/MeshMaterial.h"
#include "sfs/SFS.h"

#include <memory>

namespace corelib {
namespace {

CppClass g_textureFontClass("TTTextureFont");
TFObjLink<TTTextureFont> TTTextureFontLink(&g_textureFontClass, nullptr);

const TTGlyphFont::CallTexts kCalls = {
    "TT_Open_Face(engine(),ttfName,&face)",
    "TT_Set_Instance_CharSize(instance,iCharSize*64)",
    "TT_Load_Glyph(instance,glyph,pGlyph[i].iGlyph,TTLOAD_DEFAULT)",
    "TT_Get_Glyph_Bitmap(glyph,&map,-bbox.xMin,-bbox.yMin)",
    "TT_Get_Glyph_Pixmap(glyph,&map,-bbox.xMin,-bbox.yMin)",
};

// A null page, left by a failed flush, counts as not reloaded.
bool reloadedThisFrame(const MeshMaterial_t* page) {
    return page && (page->loadFrame == g_frameCounter || (page->painter && page->painter->loadFrame == g_frameCounter));
}

}  // namespace

// The release starts here and not in the base destructor, because by then virtual calls such as
// `FreePages` would no longer reach this class.
TTTextureFont::~TTTextureFont() noexcept(false) { FreeAll(); }

CppClass* TTTextureFont::GetCppClass() const { return &g_textureFontClass; }

const TTGlyphFont::CallTexts& TTTextureFont::Calls() const { return kCalls; }

QuadBatch& TTTextureFont::Quads() {
    static QuadBatch batch(kBatchQuads);
    return batch;
}

int TTTextureFont::reLoad() {
    // A font without pages has no material to wait for and loads at once; otherwise a single
    // reloaded page is enough.
    if (g_bReloadShaders && !m_pages.empty()) {
        bool reloaded = false;
        for (const MeshMaterial_t* page : m_pages) {
            reloaded = reloaded || reloadedThisFrame(page);
        }
        if (!reloaded) {
            return 2;
        }
    }
    return Load() ? 1 : 0;
}


void TTTextureFont::BuildGlyphs() {
    MeshMaterial_t* material = FontMaterial();
    // Drops the reference on every way out of the function, an exception included.
    struct Release {
        MeshMaterial_t* material;
        ~Release() { material->Unlink(); }
    } releaseMaterial{material};

    for (GlyphRecord& glyph : m_glyphs) {
        LoadMetrics(glyph);
    }
    // The page size depends on the largest glyph, so all glyphs are measured before the buffer is
    // made.
    m_pageSize = FontPageSize(GlyphCount(), m_charSize, m_blend, LargestGlyph());
    auto buffer = std::make_unique<TextureBufAlpha>(m_pageSize, false);

    // Both lists grow even when the flush gave null, so that page numbers already handed out stay
    // right. The explicit `clear` matters in that case, as a failed flush leaves the buffer
    // filled.
    auto takePage = [&]() {
        MeshMaterial_t* page = buffer->flush(m_blend ? 1 : 0, material);
        m_pages.push_back(page);
        m_pageFiles.push_back(page ? buffer->LastFile() : std::string());
        buffer->clear();
    };
    int placed = 0;
    for (GlyphRecord& glyph : m_glyphs) {
        if (glyph.failed || WarnIfTooBig(glyph) || !m_face.LoadGlyph(glyph.iGlyph, !m_blend, Calls().loadGlyph)) {
            continue;
        }
        RasterMap map;
        if (!Rasterise(glyph, map)) {
            continue;  // no image (a blank), or the face could not render it
        }
        bool fits = buffer->Place(map, m_blend, glyph.x, glyph.y);
        // The buffer holds a page that `m_pages` does not count yet: with 255 pages taken it is
        // the 256th, and the loop ends when that one is full. It is still taken after the loop.
        if (!fits && PageCount() + 1 >= kMostPages) {
            WARNING("Font %s: the glyphs past %d pages are not loaded", m_ttfName.c_str(), kMostPages);
            break;
        }
        if (!fits) {
            takePage();
            fits = buffer->FitsEmptyPage(map.rows, m_blend) && buffer->Place(map, m_blend, glyph.x, glyph.y);
        }
        if (fits) {
            // The index the buffer's page will have once taken: with two pages in the list the
            // glyph gets 2.
            glyph.page = PageCount();
            ++placed;
        }
    }
    if (placed == 0) {
        CoreERROR("In font %s gliphs not loaded", m_ttfName.c_str());
    }
    if (!buffer->Empty()) {
        takePage();
    }
    // A glyph whose page got no material is not placed.
    for (GlyphRecord& glyph : m_glyphs) {
        if (glyph.page >= PageCount() || (glyph.page >= 0 && !m_pages[static_cast<std::size_t>(glyph.page)])) {
            glyph.page = -1;
        }
    }
    ReadFaceMetrics();
}

void TTTextureFont::FreePages() {
    for (MeshMaterial_t* page : m_pages) {
        GObj::UnlinkB(page);
    }
    for (const std::string& file : m_pageFiles) {
        if (!file.empty()) {
            SFS_delMemFile(file.c_str());
        }
    }
    m_pages.clear();
    m_pageFiles.clear();
}

// An unplaced glyph has page -1 and so gets null.
MeshMaterial_t* TTTextureFont::PageMaterial(const GlyphRecord& glyph) const {
    return glyph.page >= 0 && glyph.page < PageCount() ? m_pages[static_cast<std::size_t>(glyph.page)] : nullptr;
}

void TTTextureFont::pushText(uint32_t color, float x, float y, float z, const char16_t* text, int offset, int len,
                             int textLength) {
    CheckRange(text, offset, len, textLength);
    Layout(color, x, y, z, text, offset, len, nullptr);
}

// Draws what earlier `pushText` calls queued, for whichever texture font they were made.
void TTTextureFont::end() { Quads().Flush(); }

void TTTextureFont::output(uint32_t color, float x, float y, float z, const char16_t* text, int offset, int len,
                           int textLength) {
    pushText(color, x, y, z, text, offset, len, textLength);
    Quads().Flush();
}

void TTTextureFont::outputClip(uint32_t color, float x, float y, float z, const char16_t* text, int offset, int len,
                               int textLength, float clipX, float clipY, float clipW, float clipH) {
    CheckRange(text, offset, len, textLength);
    const float clip[4] = {clipX, clipY, clipW, clipH};
    // Leaving here also skips the flush, so quads queued earlier stay queued.
    if (!MayMeetClip(x, y, text, offset, len, textLength, clip)) {
        return;
    }
    Layout(color, x, y, z, text, offset, len, clip);
    Quads().Flush();
}

}  // namespace corelib
