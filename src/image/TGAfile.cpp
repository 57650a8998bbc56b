/*
 * Reads TGA images and hands them out as rows of four-byte pixels. Open reads the header into
 * m_header, settles m_format and, for colour-mapped files, loads the palette; the pixels stay
 * unread until ReadStrip seeks to them and takes the plain or the run-length path. Both paths
 * gather stored rows in m_small, convert them one at a time and place them through TargetRow. The
 * parse steps also edit m_header, and DataOffset and TargetRow rely on the edited copy, so Open
 * must succeed before ReadStrip is called.
 */
#include "image/TGAfile.h"

#include "core/Error.h"
#include "image/PaletteFill.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace corelib {

namespace {

// Byte offsets into the 18-byte header. First entry, map length, width and height take two bytes
// each, low byte first, and are read through Field16.
enum Field : int {
    kIdLength = 0,
    kColourMapType = 1,
    kImageType = 2,
    kFirstEntry = 3,
    kMapLength = 5,
    kEntryBits = 7,
    kWidth = 12,
    kHeight = 14,
    kDepth = 16,
    kDescriptor = 17,
};
enum ImageType : int { kColourMapped = 1, kTrueColour = 2, kGrey = 3, kRunLengthStep = 8 };
enum Descriptor : uint8_t { kAlphaBits = 0x0F, kRightToLeft = 0x10, kTopFirst = 0x20 };

constexpr uint32_t kPaletteEntries = 256;
// Twice the largest packet at 4 bytes a pixel: 2 * (1 + 128 * 4) = 1026. A refill starts with less
// than one packet held, so the free part always has room for a whole one.
constexpr uint64_t kMinWindow = 1026;
constexpr uint64_t kLeastRead = 256;
constexpr int kPacketPixels = 128;
constexpr uint8_t kRunBit = 0x80;

}  // namespace

TGAfile::TGAfile(ImageBuffer* small, ImageBuffer* big)
    : Image_File_Base(small, big), m_header{}, m_format(-1), m_runLength(0) {
    InitFormatTable(m_formats);
}

TGAfile::~TGAfile() {
    m_file.Close();
}

int TGAfile::GetWd() const {
    CheckOpen();
    return int(Field16(kWidth));
}
int TGAfile::GetHg() const {
    CheckOpen();
    return int(Field16(kHeight));
}
void* TGAfile::GetPalette() const {
    CheckOpen();
    return m_format == IMF_P8 ? m_palette.get() : nullptr;
}
int TGAfile::GetPaletteSize() const {
    CheckOpen();
    // The count is 256 even when the file's map is shorter, because LoadPalette fills the unused
    // entries with magenta.
    return m_palette ? int(kPaletteEntries) : 0;
}

void TGAfile::Unsupported(const char* reason) const {
    CoreERROR("TGA: Unsupported format (%s) in %s", reason, m_file.GetName());
}

int TGAfile::Open(const char* name) {
    m_file.Close();
    // State of the previous file is dropped before the new one is read. The run-length flag needs
    // this most, as the code below can set it but never clears it.
    m_palette.reset();
    m_format = -1;
    m_runLength = 0;
    m_file.Open(name);
    m_file.Read(m_header, kHeaderBytes);
    uint32_t w = Field16(kWidth), h = Field16(kHeight);
    if (w == 0 || h == 0) {
        CoreERROR("TGA: Wrong image sizes (%ix%i) '%s'", int(w), int(h), name);
    }
    CheckLevelSize("TGA", w, h);
    int type = m_header[kImageType];
    // Strictly greater: type 10 becomes run-length true colour (2), while 8 stays 8 and ends in
    // the default case.
    if (type > kRunLengthStep) {
        m_runLength = 1;
        type -= kRunLengthStep;
    }
    switch (type) {
        case kColourMapped: ParseColourMapped(); break;
        case kTrueColour: ParseTrueColour(); break;
        case kGrey: ParseGrey(); break;
        default: Unsupported("unknown image type");
    }
    if (m_header[kDescriptor] & kRightToLeft) {
        Unsupported("pixels go from right to left");
    }
    if (m_format == -1) {
        INTERNAL_ERROR("TGA: parser (%s)", name);
    }
    // Without a colour map these five bytes (first entry, map length, entry bits) may hold
    // leftovers. Zeroed, they make DataOffset add nothing; a leftover length of 16 with 24 bits
    // would start the pixels 48 bytes late.
    if (m_header[kColourMapType] == 0) {
        std::memset(m_header + kFirstEntry, 0, 5);
    }
    return 1;
}

void TGAfile::ParseColourMapped() {
    uint8_t& descriptor = m_header[kDescriptor];
    uint32_t first = Field16(kFirstEntry), length = Field16(kMapLength), bits = m_header[kEntryBits];
    if (m_header[kColourMapType] == 0) {
        Unsupported("colormapped without colormap");
    }
    if (m_header[kColourMapType] != 1) {
        Unsupported("colormapped with unknown colormap type");
    }
    if (m_header[kDepth] != 8) {
        Unsupported("colormapped not 8bit");
    }
    if (length == 0) {
        Unsupported("colormapped with empty colormap");
    }
    if (first > kPaletteEntries) {
        Unsupported("colormapped: colormap starts after 256");
    }
    // Alpha bits beside 24-bit entries are tolerated and cleared from the header copy; beside
    // entries of another size they are refused.
    if (descriptor & kAlphaBits) {
        if (bits != 24) {
            Unsupported("colormapped with alpha pixels");
        }
        descriptor &= uint8_t(~kAlphaBits);
    }
    if (bits != 24 && bits != 32) {
        Unsupported("colormapped: palette nor 24bit nor 32bit");
    }
    // Clipped to the room in the palette: first 250 with length 10 loads 6 entries. DataOffset
    // still counts all 10, since the file stores them.
    uint32_t entries = first + length > kPaletteEntries ? kPaletteEntries - first : length;
    LoadPalette(first, entries, bits);
    m_format = IMF_P8;
}

void TGAfile::LoadPalette(uint32_t first, uint32_t entries, uint32_t entryBits) {
    m_palette.reset(new (std::nothrow) uint8_t[kPaletteBytes]);
    if (!m_palette) {
        NOT_ENOUGH_MEMORY("TGA: palette");
    }
    FillMagenta(m_palette.get());
    // The file stands just behind the header here, so skipping the id field from the current
    // position reaches the map.
    m_file.LSeek(m_header[kIdLength], 1);
    uint8_t* target = m_palette.get() + 4 * first;
    if (entryBits == 32) {
        m_file.Read(target, 4 * entries);
    } else {
        uint8_t stored[3 * kPaletteEntries];
        m_file.Read(stored, 3 * entries);
        // Only three bytes are copied per entry; the fourth keeps the 255 that FillMagenta put
        // there.
        for (uint32_t i = 0; i < entries; ++i) {
            std::memcpy(target + 4 * i, stored + 3 * i, 3);
        }
    }
    // The row converter finds the palette through this table entry, which both read paths pass
    // along; m_palette keeps the ownership.
    m_formats[IMF_P8].palette = m_palette.get();
}

void TGAfile::ParseTrueColour() {
    uint8_t& descriptor = m_header[kDescriptor];
    unsigned alpha = descriptor & kAlphaBits;
    if (m_header[kColourMapType] != 0) {
        Unsupported("truecolor with colormap");
    }
    switch (m_header[kDepth]) {
        case 15:
            if (alpha) {
                Unsupported("15bits with alpha");
            }
            m_format = IMF_X1R5G5B5;
            break;
        case 16:
            if (alpha == 0) {
                m_format = IMF_R5G6B5;
            } else if (alpha == 1) {
                m_format = IMF_A1R5G5B5;
            } else if (alpha == 4) {
                m_format = IMF_A4R4G4B4;
            } else {
                Unsupported("16bits with alpha not 0/1/4 bits");
            }
            break;
        case 24:
            if (alpha) {
                Unsupported("24bits with alpha");
            }
            m_format = IMF_BGR24;
            break;
        case 32:
            if (alpha != 0 && alpha != 8) {
                Unsupported("32bits with alpha != 8");
            }
            // The header copy now declares 8 alpha bits whether the file said 0 or 8. The two
            // origin bits must survive, as Open and TargetRow test them later.
            descriptor = uint8_t((descriptor & ~kAlphaBits) | 8);
            m_format = IMF_BGRA32;
            break;
        default:
            Unsupported("truecolor with not 15/16/24/32 bits");
    }
}

void TGAfile::ParseGrey() {
    unsigned alpha = m_header[kDescriptor] & kAlphaBits;
    if (m_header[kColourMapType] != 0) {
        Unsupported("b&w with colormap");
    }
    if (m_header[kDepth] != 8) {
        Unsupported("b&w with not 8bits");
    }
    if (alpha != 0 && alpha != 8) {
        Unsupported("b&w with alpha");
    }
    m_format = IMF_A8;
}

uint64_t TGAfile::DataOffset() const {
    // Entry bits round up to whole bytes. With a 10-byte id and 256 entries of 24 bits the pixels
    // start at 18 + 10 + 256 * 3 = 796.
    return kHeaderBytes + m_header[kIdLength] + uint64_t(Field16(kMapLength)) * ((m_header[kEntryBits] + 7u) / 8u);
}

size_t TGAfile::TargetRow(int r) const {
    int h = int(Field16(kHeight));
    // In a 480-row image stored bottom first, stored row 0 lands in buffer row 479.
    return size_t((m_header[kDescriptor] & kTopFirst) ? r : h - 1 - r);
}

void TGAfile::ReadStrip(void* buffer, int bufferSize, int mip, int surface) {
    if (mip != 0 || surface != 0) {
        CoreERROR("%s: wrong mip/surf", GetName());
    }
    CheckOpen();
    if (m_format < 0 || m_format >= kImageFormatCount) {
        INTERNAL_ERROR("TGA: wrong format of src");
    }
    CheckUserBuffer(bufferSize, GetWd(), GetHg());
    m_file.LSeek(int(DataOffset()));
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (m_runLength) {
        ReadRunLength(out);
    } else {
        ReadPlain(out);
    }
}

void TGAfile::ReadPlain(uint8_t* out) {
    int w = GetWd(), h = GetHg();
    uint64_t row = uint64_t(w) * m_formats[m_format].bytes;
    Grow(m_small, row);
    Grow(m_big, uint64_t(w) * 4);
    int chunk = RowsPerChunk(row, w);
    RowConverter convert = RowConverterFor(m_format);
    const ImageFormat* format = &m_formats[m_format];
    size_t outRow = size_t(w) * 4;
    for (int stored = 0; stored < h;) {
        // The last chunk shrinks to the rows left: 40 rows in chunks of 16 are read as 16, 16 and
        // 8. Here stored counts over the whole image, i within the chunk.
        int n = std::min(chunk, h - stored);
        m_file.Read(m_small->data, unsigned(uint64_t(n) * row));
        for (int i = 0; i < n; ++i, ++stored) {
            convert(m_small->data + uint64_t(i) * row, out + TargetRow(stored) * outRow, w, format);
        }
    }
}

// Decodes through a sliding window at the start of m_small, with one decoded row kept behind it.
// In the window pos is the next unread byte and held the end of the valid ones. Each turn of the
// inner loop takes one packet, or the part of it that fits the row; a full row is converted before
// the next begins.
void TGAfile::ReadRunLength(uint8_t* out) {
    const int w = GetWd(), h = GetHg();
    const uint64_t bpp = m_formats[m_format].bytes;
    const uint64_t row = uint64_t(w) * bpp;
    const uint64_t window = std::max(row, kMinWindow);
    Grow(m_small, window + row);
    Grow(m_big, uint64_t(w) * 4);
    uint8_t* win = m_small->data;
    uint8_t* decoded = win + window;
    const uint64_t largestPacket = kPacketPixels * bpp + 1;
    int64_t fileLength = m_file.FileLength();
    uint64_t remaining = uint64_t(fileLength) > DataOffset() ? uint64_t(fileLength) - DataOffset() : 0;
    uint64_t pos = 0, held = 0;
    uint64_t pixelsLeft = uint64_t(w) * uint64_t(h);
    RowConverter convert = RowConverterFor(m_format);
    const ImageFormat* format = &m_formats[m_format];
    const char* name = m_file.GetName();
    for (int r = 0; r < h; ++r) {
        int done = 0;
        while (done < w) {
            uint64_t avail = held - pos;
            // Size of the remaining pixels as raw packets of 128: 300 pixels of 3 bytes give 3 +
            // 900 = 903. The used part of the next packet cannot be larger, so near the end of the
            // image fewer held bytes are enough.
            uint64_t mostNeeded = (pixelsLeft + kPacketPixels - 1) / kPacketPixels + pixelsLeft * bpp;
            if (avail < largestPacket && avail < mostNeeded) {
                std::memmove(win, win + pos, avail);
                pos = 0;
                held = avail;
                uint64_t want = std::max(mostNeeded - avail, kLeastRead);
                // The request is cut to the free window and to the bytes left in the file, so a
                // truncated file shows up in the checks below and not as a read past its end.
                want = std::min({want, window - held, remaining});
                if (want) {
                    m_file.Read(win + held, unsigned(want));
                    held += want;
                    remaining -= want;
                }
                avail = held;
                if (avail < bpp + 1) {
                    CoreERROR("TGA: corrupted file '%s'", name);
                }
            }
            uint8_t header = win[pos];
            // The low seven bits hold the count less one: 0x82 is a run of 3 pixels.
            uint64_t n = (header & ~kRunBit) + 1u;
            uint64_t k = uint64_t(w - done);
            uint64_t take = std::min(n, k);
            uint8_t* target = decoded + uint64_t(done) * bpp;
            if (header & kRunBit) {
                if (avail < 1 + bpp) {
                    CoreERROR("TGA: corrupted file '%s'", name);
                }
                for (uint64_t i = 0; i < take; ++i) {
                    std::memcpy(target + i * bpp, win + pos + 1, bpp);
                }
                if (n <= k) {
                    pos += 1 + bpp;
                } else {
                    // The run continues in the next row, so its header is rewritten in place. With
                    // n 10 and k 4 it becomes 5 with the run bit, a run of 6; pos stays, and the
                    // pixel behind it is used again.
                    win[pos] = uint8_t((n - k - 1) | kRunBit);
                }
            } else {
                if (avail < 1 + take * bpp) {
                    CoreERROR("TGA: corrupted file '%s'", name);
                }
                std::memcpy(target, win + pos + 1, take * bpp);
                if (n <= k) {
                    pos += 1 + n * bpp;
                } else {
                    // The last byte just copied becomes the header of the rest. With n 10, k 4 and
                    // 3-byte pixels pos moves 12 bytes and the new header is 5, for the 6 pixels
                    // that follow. That byte is already in the decoded row, so nothing is lost.
                    pos += take * bpp;
                    win[pos] = uint8_t(n - k - 1);
                }
            }
            done += int(take);
            pixelsLeft -= take;
        }
        convert(decoded, out + TargetRow(r) * size_t(w) * 4, w, format);
    }
}

}  // namespace corelib
