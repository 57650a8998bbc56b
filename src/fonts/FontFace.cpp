/*
 * Opens a font file through the virtual file system and drives FreeType on it. FreeType pulls the
 * file's bytes through ReadStream and ends with CloseStream, both of which find their object
 * through the stream's descriptor pointer. Open must succeed before the other face operations, and
 * a size must be set before LoadGlyph. Metrics and Render work on the outline that the latest
 * LoadGlyph left in the face's glyph slot.
 */
#include "fonts/FontFace.h"

#include "core/Error.h"
#include "sfs/SFS.h"

#include FT_BITMAP_H
#include FT_OUTLINE_H

#include <cstring>

namespace corelib {
namespace {

constexpr int kDotsPerInch = 96;
constexpr int kFixedOne = 64;
const char kFontCallError[] = "TTF library error: %s: %i";

FT_Library g_engine = nullptr;

FT_Library engine() {
    if (!g_engine) {
        const FT_Error error = FT_Init_FreeType(&g_engine);
        if (error) {
            // Stays null after a failure, so a later call tries to start the engine again.
            g_engine = nullptr;
            CoreERROR(kFontCallError, "TT_Init_FreeType(&xEngine)", error);
        }
    }
    return g_engine;
}

}  // namespace

void WarnFontCall(const char* callText, int error) { WARNING(kFontCallError, callText, error); }

FontFace::~FontFace() { Close(); }

// FreeType's read callback, which also serves as its seek: a count of 0 asks for a move alone. The
// result therefore has two meanings, an error flag for a seek and a byte count for a read, where 0
// signals failure.
unsigned long FontFace::ReadStream(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                                   unsigned long count) {
    auto* self = static_cast<FontFace*>(stream->descriptor.pointer);
    if (sfslib::Seek(self->m_handle, static_cast<int64_t>(offset), 0) != static_cast<int64_t>(offset)) {
        return count == 0 ? 1 : 0;  // a seek answers non-zero on failure, a read the bytes it gave
    }
    if (count == 0) {
        return 0;
    }
    unsigned got = 0;
    if (!sfslib::Read(self->m_handle, buffer, static_cast<unsigned>(count), &got)) {
        return 0;
    }
    return got;
}

void FontFace::CloseStream(FT_Stream stream) {
    auto* self = static_cast<FontFace*>(stream->descriptor.pointer);
    if (self->m_handle >= 0) {
        sfslib::Close(self->m_handle);
        // Marks the handle as closed, so the checks in Open and Close do not close it a second
        // time.
        self->m_handle = -1;
    }
}

void FontFace::Open(const char* path, const char* callText) {
    // Lets an object be opened again: the old face and handle go before m_stream is overwritten,
    // because the old face still uses that record.
    Close();
    FT_Library library = engine();
    m_path = path ? path : "";
    m_handle = SFS_open(m_path.c_str(), 0);
    if (m_handle < 0) {
        CoreERROR(kFontCallError, callText, FT_Err_Cannot_Open_Resource);
    }
    // Seeking to the end gives the file's size, which FreeType needs in the stream record. An
    // empty file is refused here together with a failed seek.
    const int64_t size = sfslib::Seek(m_handle, 0, 2);
    if (size <= 0) {
        sfslib::Close(m_handle);
        m_handle = -1;
        CoreERROR(kFontCallError, callText, FT_Err_Invalid_File_Format);
    }
    std::memset(&m_stream, 0, sizeof m_stream);
    m_stream.size = static_cast<unsigned long>(size);
    // The face keeps using m_stream and this pointer until it is closed, so the object must stay
    // at its address; copying is deleted for the class.
    m_stream.descriptor.pointer = this;
    m_stream.read = &FontFace::ReadStream;
    m_stream.close = &FontFace::CloseStream;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &m_stream;
    const FT_Error error = FT_Open_Face(library, &args, 0, &m_face);
    if (error) {
        m_face = nullptr;  // FreeType has closed the stream
        // CloseStream normally has set the handle to -1 by now; this covers a failure in which it
        // was not called.
        if (m_handle >= 0) {
            sfslib::Close(m_handle);
            m_handle = -1;
        }
        CoreERROR(kFontCallError, callText, error);
    }
}

void FontFace::Close() {
    if (m_face) {
        // The face goes first because releasing it calls back into CloseStream, which needs
        // m_stream intact. The handle check below then serves the case where no face was open.
        FT_Done_Face(m_face);  // closes the stream, and with it the handle
        m_face = nullptr;
    }
    if (m_handle >= 0) {
        sfslib::Close(m_handle);
        m_handle = -1;
    }
}

bool FontFace::SelectUnicode() {
    for (int i = 0; i < m_face->num_charmaps; ++i) {
        const FT_CharMap map = m_face->charmaps[i];
        // Platform 3 with encoding 1 is the Windows Unicode map, and platform 0 is the Unicode
        // platform. The first match decides: if FreeType refuses it, no later map is tried.
        if ((map->platform_id == 3 && map->encoding_id == 1) || (map->platform_id == 0 && map->encoding_id == 0)) {
            return FT_Set_Charmap(m_face, map) == 0;
        }
    }
    return false;
}

int FontFace::CharIndex(int code) const {
    // Only the low 16 bits count, so 0x10041 finds the glyph of 0x0041.
    return static_cast<int>(FT_Get_Char_Index(m_face, static_cast<FT_ULong>(code & 0xFFFF)));
}

void FontFace::SetCharSize(int points, const char* callText) {
    // A width of 0 means the same as the height. For 12 points the height is 768 in 26.6, and at
    // 96 dots per inch that makes 12 * 96 / 72 = 16 pixels.
    const FT_Error error = FT_Set_Char_Size(m_face, 0, static_cast<FT_F26Dot6>(points) * kFixedOne, kDotsPerInch,
                                            kDotsPerInch);
    if (error) {
        CoreERROR(kFontCallError, callText, error);
    }
}

bool FontFace::LoadGlyph(int glyphIndex, bool monochrome, const char* callText) {
    // Embedded bitmaps are refused because Metrics and Render need an outline; the format check
    // below rejects a glyph that still has none.
    FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP;
    if (monochrome) {
        flags |= FT_LOAD_TARGET_MONO;
    }
    FT_Error error = FT_Load_Glyph(m_face, static_cast<FT_UInt>(glyphIndex < 0 ? 0 : glyphIndex), flags);
    if (!error && m_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        error = FT_Err_Invalid_Glyph_Format;
    }
    if (error) {
        WarnFontCall(callText, error);
        return false;
    }
    return true;
}

GlyphMetrics FontFace::Metrics() const {
    FT_BBox box;
    // The control box encloses the curves' control points too, so it may be larger than the
    // visible shape but does not cut it off. Values are in 1/64 pixel: an xMax of 640 is 10
    // pixels.
    FT_Outline_Get_CBox(&m_face->glyph->outline, &box);
    GlyphMetrics metrics;
    metrics.xMin = static_cast<int>(box.xMin);
    metrics.yMin = static_cast<int>(box.yMin);
    metrics.xMax = static_cast<int>(box.xMax);
    metrics.yMax = static_cast<int>(box.yMax);
    metrics.advance = static_cast<int>(m_face->glyph->advance.x);
    return metrics;
}

bool FontFace::Render(const RasterMap& map, int dx, int dy, bool mono, const char* callText) {
    FT_Bitmap bitmap;
    FT_Bitmap_Init(&bitmap);
    bitmap.rows = static_cast<unsigned>(map.rows);
    bitmap.width = static_cast<unsigned>(map.width);
    bitmap.pitch = -map.cols;  // negative: the buffer's first row is the bottom line
    bitmap.buffer = map.buffer;
    bitmap.num_grays = mono ? 2 : 256;
    bitmap.pixel_mode = mono ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY;
    FT_Outline* outline = &m_face->glyph->outline;
    // Moves the slot's own outline, so the shift is undone right after rendering and before the
    // error check. Otherwise a second Render or Metrics of the same glyph would start from the
    // moved position. A dx of 32 is half a pixel.
    FT_Outline_Translate(outline, dx, dy);
    const FT_Error error = FT_Outline_Get_Bitmap(g_engine, outline, &bitmap);
    FT_Outline_Translate(outline, -dx, -dy);
    if (error) {
        WarnFontCall(callText, error);
        return false;
    }
    return true;
}

// Gives 0 when the face has no size object. The two values below are in font units, not pixels: a
// descender of -512 with 2048 units per em at 16 pixels per em is -4 pixels.
int FontFace::PixelsPerEmY() const { return m_face->size ? m_face->size->metrics.y_ppem : 0; }
int FontFace::Descender() const { return m_face->descender; }
int FontFace::UnitsPerEm() const { return m_face->units_per_EM; }

}  // namespace corelib
