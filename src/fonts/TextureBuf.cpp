/*
 * Packs glyph images into a square page, row by row, and turns the page into a material. `Place`
 * finds the spot, has the copy methods write at `m_x`, `m_y` and only then advances; `flush`
 * writes the pixels to an in-memory image and points a clone of the font's material at it. Pixels
 * outside the placed images are never written, so a page has to be cleared before it is filled
 * anew.
 */
#include "fonts/TextureBuf.h"

#include "render/MeshMaterial.h"
#include "sfs/SFS.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace corelib {
namespace {

constexpr int kTgaHeader = 18;
// TGA image type 3 is uncompressed greyscale; bit 0x20 of the descriptor byte says that the first
// row in the file is the top one.
constexpr uint8_t kTgaGrey = 3;
constexpr uint8_t kTgaTopFirst = 0x20;
constexpr uint8_t kAlphaLevels[5] = {0, 32, 64, 128, 255};
constexpr int kSmallPage = 128;
constexpr double kSmallPageShare = 1.6;

// Shared by all buffers of a kind, so that pages of different fonts do not get the same file name.
int g_pageCounter = 0;
int g_onDemandPageCounter = 0;

}  // namespace

int FontPageSize(int glyphCount, int charSize, bool blend, int largestGlyph) {
    const int64_t cell = charSize + (blend ? 1 : 0);
    const int64_t area = static_cast<int64_t>(glyphCount) * cell * cell;
    int size = TextureBuf::kLargestPage;
    // The loop halves once past the last size that still held the area, hence the doubling below.
    // With 100 glyphs and a cell of 10 the area is 10000: 256 and 128 pass, 64 does not, and the
    // result is 128.
    while (size >= 2 * cell && area < static_cast<int64_t>(size) * size) {
        size /= 2;
    }
    if (size == TextureBuf::kLargestPage) {
        // 65536 is the area of a 256 page. An area of 100000 is about 1.53 such pages, below 1.6,
        // so several pages of 128 are used instead.
        size = static_cast<double>(area) / 65536.0 < kSmallPageShare ? kSmallPage : TextureBuf::kLargestPage;
    } else {
        size *= 2;
    }
    const int needed = largestGlyph + (blend ? 1 : 0);
    while (size < needed && size < TextureBuf::kLargestPage) {
        size *= 2;
    }
    return size;
}

// Grey 100 gives (400 + 127) / 255 = 2, so 64; grey 255 gives index 4, the last entry.
uint8_t FontAlpha(uint8_t grey) { return kAlphaLevels[(grey * 4 + 127) / 255]; }

bool TextureBuf::Place(const RasterMap& map, bool blend, float& x, float& y) {
    const int b = blend ? 1 : 0;
    const int w = map.width;
    const int r = map.rows;
    if (m_pageSize < m_y + b + r) {
        return false;
    }
    // At x 120 of a 128 page, a blended glyph 10 wide needs 131 and starts a new row. If that row
    // is too low the call fails, but the position has already moved there.
    if (m_x + b + w > m_pageSize) {
        m_y = m_nextRow;
        m_x = 0;
        if (r + m_y + b > m_pageSize || w + b > m_pageSize) {
            return false;
        }
    }
    // The next row starts below the tallest image of this one.
    m_nextRow = std::max(m_nextRow, m_y + r + b);
    if (blend) {
        copyPixmap(map);
    } else {
        copyBitmap(map);
    }
    x = static_cast<float>(m_x);
    y = static_cast<float>(m_y);
    m_x += w + b;
    return true;
}

void TextureBuf::clear() {
    m_x = 0;
    m_y = 0;
    m_nextRow = 0;
}

// The clamp keeps every page inside the fixed pixel array.
TextureBufAlpha::TextureBufAlpha(int pageSize, bool onDemand)
    : TextureBuf(std::clamp(pageSize, 1, kLargestPage)), m_onDemand(onDemand) {}

void TextureBufAlpha::copyPixmap(const RasterMap& map) {
    for (int row = 0; row < map.rows; ++row) {
        uint8_t* out = &m_pixels[static_cast<std::size_t>((m_y + row) * m_pageSize + m_x)];
        // `cols` is the byte distance between source rows, `width` the pixels used of each.
        const uint8_t* in = map.buffer + static_cast<std::ptrdiff_t>(row) * map.cols;
        for (int col = 0; col < map.width; ++col) {
            out[col] = FontAlpha(in[col]);
        }
    }
}

void TextureBufAlpha::copyBitmap(const RasterMap& map) {
    for (int row = 0; row < map.rows; ++row) {
        uint8_t* out = &m_pixels[static_cast<std::size_t>((m_y + row) * m_pageSize + m_x)];
        const uint8_t* in = map.buffer + static_cast<std::ptrdiff_t>(row) * map.cols;
        for (int col = 0; col < map.width; ++col) {
            // Eight pixels to a byte, leftmost in the highest bit: column 10 is mask 0x20 of byte
            // 1.
            out[col] = (in[col / 8] & (0x80 >> (col % 8))) ? 255 : 0;
        }
    }
}

bool TextureBufAlpha::WriteImage(const std::string& path) const {
    const int size = m_pageSize;
    auto* file = static_cast<uint8_t*>(SFS_newMemFile(path.c_str(), nullptr, kTgaHeader + size * size));
    if (!file) {
        return false;
    }
    file[2] = kTgaGrey;
    // Width and height are stored low byte first: 256 becomes 0 and 1.
    file[12] = static_cast<uint8_t>(size & 0xFF);
    file[13] = static_cast<uint8_t>(size >> 8);
    file[14] = static_cast<uint8_t>(size & 0xFF);
    file[15] = static_cast<uint8_t>(size >> 8);
    file[16] = 8;
    file[17] = kTgaTopFirst;
    for (int row = 0; row < size; ++row) {
        std::memcpy(file + kTgaHeader + static_cast<std::ptrdiff_t>(row) * size,
                    &m_pixels[static_cast<std::size_t>(row * size)], static_cast<std::size_t>(size));
    }
    return true;
}

MeshMaterial_t* TextureBufAlpha::flush(int blend, MeshMaterial_t* baseMaterial) {
    if (Empty() || !baseMaterial) {
        return nullptr;
    }
    auto* copy = dynamic_cast<MeshMaterial_t*>(baseMaterial->Clone());
    if (!copy) {
        return nullptr;
    }
    int& counter = m_onDemand ? g_onDemandPageCounter : g_pageCounter;
    char file[32];
    std::snprintf(file, sizeof file, m_onDemand ? "bfnt$%04i.tga" : "fnt$%04i.tga", counter);
    const std::string path = std::string("$core/font/") + file;
    // Advanced before the write, so a failed write uses up its number too.
    ++counter;
    if (!WriteImage(path)) {
        copy->Unlink();
        return nullptr;
    }
    // The texture's path is resolved against the material's name, so the parameter is set while the copy
    // still bears it.
    const std::string value = std::string("@asis Font ") + file;
    copy->ChangeParam("DiffuseTexture", value.c_str(), true);
    copy->Rename(nullptr);
    // The on-demand buffer keeps its pixels, so that further glyphs can join them and the page be
    // flushed again. The other kind starts empty and leaves the file for its owner to delete.
    if (m_onDemand) {
        SFS_delMemFile(path.c_str());
        m_lastFile.clear();
    } else {
        m_lastFile = path;
        clear();
    }
    return copy;
}

void TextureBufAlpha::clear() {
    TextureBuf::clear();
    // Gaps between glyphs are transparent only because the pixels start at zero.
    m_pixels.fill(0);
}

}  // namespace corelib
