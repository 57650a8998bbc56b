/*
 * Checks a Windows bitmap's 54-byte header, then converts its pixels to 4 bytes each, top row
 * first. Open validates the file and picks the format; ReadStrip relies on that work, repeats no
 * layout check and uses the header bytes kept in m_header. m_format is -1 until a file has passed
 * its checks, which is what ReadStrip tests. The two ImageBuffers come from the creator and serve
 * as scratch space.
 */
#include "image/BMPfile.h"

#include "core/Error.h"
#include "image/PaletteFill.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace corelib {

namespace {

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kMaxSide = 65536;
constexpr int kMaxPaletteEntries = 256;

// Byte offsets from the start of the file, so they include the 14-byte file header in front of the
// 40-byte information header; 14 + 40 gives kHeaderBytes.
enum Field : int {
    kDataOffset = 10,
    kInfoSize = 14,
    kWidth = 18,
    kHeight = 22,
    kPlanes = 26,
    kBitsPerPixel = 28,
    kCompression = 30,
    kColoursUsed = 46,
};

}  // namespace

BMPfile::BMPfile(ImageBuffer* small, ImageBuffer* big)
    : Image_File_Base(small, big), m_header{}, m_paletteEntries(0), m_format(-1) {
    InitFormatTable(m_formats);
}

BMPfile::~BMPfile() {
    m_file.Close();
}

uint32_t BMPfile::Field32(int at) const {
    return uint32_t(m_header[at]) | uint32_t(m_header[at + 1]) << 8 | uint32_t(m_header[at + 2]) << 16 |
           uint32_t(m_header[at + 3]) << 24;
}

uint32_t BMPfile::Field16(int at) const {
    return uint32_t(m_header[at]) | uint32_t(m_header[at + 1]) << 8;
}

int BMPfile::GetWd() const {
    CheckOpen();
    return int(Field32(kWidth));
}
int BMPfile::GetHg() const {
    CheckOpen();
    return int(Field32(kHeight));
}
void* BMPfile::GetPalette() const {
    CheckOpen();
    return m_palette.get();
}
int BMPfile::GetPaletteSize() const {
    CheckOpen();
    return m_palette ? m_paletteEntries : 0;
}

uint64_t BMPfile::StoredRow() const {
    // Needs m_format set, since the pixel size comes from the table; Open works out its rows by
    // hand because it checks the layout earlier. A 24-bit row of 5 pixels is 15 bytes and takes
    // 16.
    uint64_t bytes = m_formats[m_format].bytes;
    return (bytes * Field32(kWidth) + 3) & ~uint64_t(3);
}

void BMPfile::CheckLayout(uint64_t rowBytes, uint64_t minOffset, const char* damaged) {
    // The sum is taken in 64 bits: 65536 rows of 262144 bytes would wrap to 0 in 32. A 5 x 2 image
    // at 24 bits with offset 54 needs 54 + 2 * 16 = 86 bytes.
    uint64_t offset = Field32(kDataOffset);
    uint64_t end = offset + rowBytes * Field32(kHeight);
    if (offset < minOffset || end > uint64_t(m_file.FileLength())) {
        CoreERROR(damaged, m_file.GetName());
    }
}

int BMPfile::Open(const char* name) {
    m_file.Close();
    m_palette.reset();
    m_paletteEntries = 0;
    m_format = -1;
    m_file.Open(name);
    m_file.Read(m_header, kHeaderBytes);
    if (m_header[0] != 'B' || m_header[1] != 'M' || Field32(kInfoSize) != kInfoHeaderSize) {
        CoreERROR("BMP: damaged file '%s'", name);
    }
    uint32_t w = Field32(kWidth), h = Field32(kHeight);
    // The fields are read unsigned, so a negative height, which marks a bitmap stored top row
    // first, becomes a huge number and is refused here.
    if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide) {
        CoreERROR("BMP: Wrong image sizes (%ix%i) '%s'", int(w), int(h), name);
    }
    if (Field16(kPlanes) != 1) {
        CoreERROR("BMP: Unsupported format (%s) in %s", "number of planes != 1", name);
    }
    uint32_t bits = Field16(kBitsPerPixel);
    if (bits != 8 && bits != 24 && bits != 32) {
        CoreERROR("BMP: Unsupported format (%s) in %s", "nor 32-bit, nor 24-bit, nor 256 paletted", name);
    }
    if (Field32(kCompression) != 0) {
        CoreERROR("BMP: Unsupported format (%s) in %s", "compressed", name);
    }
    CheckLevelSize("BMP", w, h);
    if (bits == 24) {
        CheckLayout((3 * uint64_t(w) + 3) & ~uint64_t(3), kHeaderBytes, "BMP: damaged 24-bit file '%s'");
        m_format = IMF_BGR24;
    } else if (bits == 32) {
        CheckLayout(4 * uint64_t(w), kHeaderBytes, "BMP: damaged 24-bit file '%s'");
        m_format = IMF_BGRA32;
    } else {
        LoadPalette();
        m_format = IMF_P8;
    }
    if (m_format == -1) {
        INTERNAL_ERROR("BMP: parser (%s)", name);
    }
    return 1;
}

void BMPfile::LoadPalette() {
    uint32_t entries = Field32(kColoursUsed);
    if (entries == 0) {
        entries = kMaxPaletteEntries;
    }
    if (entries > uint32_t(kMaxPaletteEntries)) {
        CoreERROR("BMP: damaged paletted file '%s'", m_file.GetName());
    }
    // With 256 entries the pixels may start no earlier than 54 + 1024 = 1078.
    CheckLayout((uint64_t(Field32(kWidth)) + 3) & ~uint64_t(3), kHeaderBytes + 4 * uint64_t(entries),
                "BMP: damaged paletted file '%s'");
    // Two bytes are enough: entries is at most 256, so the upper two bytes of the field are
    // already 0.
    m_header[kColoursUsed] = uint8_t(entries);
    m_header[kColoursUsed + 1] = uint8_t(entries >> 8);
    m_palette.reset(new (std::nothrow) uint8_t[kPaletteBytes]);
    if (!m_palette) {
        NOT_ENOUGH_MEMORY("BMP: palette");
    }
    FillMagenta(m_palette.get());
    m_file.LSeek(int(kHeaderBytes));
    m_file.Read(m_palette.get(), 4 * entries);
    m_paletteEntries = int(entries);
    m_formats[IMF_P8].palette = m_palette.get();
}

void BMPfile::ReadStrip(void* buffer, int bufferSize, int mip, int surface) {
    if (mip != 0 || surface != 0) {
        CoreERROR("%s: wrong mip/surf", GetName());
    }
    CheckOpen();
    if (m_format < 0 || m_format >= kImageFormatCount) {
        INTERNAL_ERROR("BMP: wrong format of src");
    }
    int w = GetWd(), h = GetHg();
    CheckUserBuffer(bufferSize, w, h);
    uint64_t row = StoredRow();
    Grow(m_small, row);
    Grow(m_big, uint64_t(w) * 4);
    int chunk = RowsPerChunk(row, w);
    m_file.LSeek(int(Field32(kDataOffset)));
    RowConverter convert = RowConverterFor(m_format);
    const ImageFormat* format = &m_formats[m_format];
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t outRow = size_t(w) * 4;
    // File rows run bottom to top, so with h = 4 stored row 0 lands in output row 3. One seek is
    // enough because the chunks follow each other in the file.
    for (int stored = 0; stored < h;) {
        int n = std::min(chunk, h - stored);
        m_file.Read(m_small->data, unsigned(uint64_t(n) * row));
        for (int i = 0; i < n; ++i, ++stored) {
            convert(m_small->data + uint64_t(i) * row, out + size_t(h - 1 - stored) * outRow, w, format);
        }
    }
}

}  // namespace corelib
