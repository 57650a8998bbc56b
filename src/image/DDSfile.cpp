/*
 * Parses the header of a DDS file into normalised 32-bit words and then delivers its levels as
 * stored bytes or as 32-bit pixels. Parsing must come first: it settles in turn the surfaces, the
 * level count, the pixel format and the row layout, and the reads rely on all four. A null
 * m_source marks the state before that, in which the size and count getters and the reads raise an
 * error. File positions and sizes go back to LevelAt, which works out one level from the
 * normalised header, so a change there moves the reads too.
 */
#include "image/DDSfile.h"

#include "core/Error.h"
#include "image/BlockDecoders.h"

#include <algorithm>
#include <cstring>

namespace corelib {

namespace {

constexpr uint32_t kMagicWord = 0x20534444;  // "DDS "
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;
constexpr int kMaxSide = 65536;

enum HeaderFlag : uint32_t {
    kFlagHeight = 0x2,
    kFlagWidth = 0x4,
    kFlagPitch = 0x8,
    kFlagMipCount = 0x20000,
    kFlagLinearSize = 0x80000,
    kFlagDepth = 0x800000,
};
enum PixelFlag : uint32_t {
    kPixAlphaPixels = 0x1,
    kPixAlpha = 0x2,
    kPixFourCC = 0x4,
    kPixRgb = 0x40,
    kPixLuminance = 0x20000,
};
enum CapsFlag : uint32_t {
    kCapsComplex = 0x8,
    kCapsTexture = 0x1000,
    kCaps2Cube = 0x200,
    kCaps2AllFaces = 0xFC00,
    kCaps2Volume = 0x200000,
};

// Packs the first character into the lowest byte, as ParseHeader assembles the header words, so
// the two compare directly: "DXT1" gives 0x31545844. The array size of 5 is four characters and
// the terminator; a literal of another length does not compile.
constexpr uint32_t FourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

enum TexType : int { kPlain = 0, kCube = 1, kVolume = 2 };

}  // namespace

DDSfile::DDSfile(ImageBuffer* small, ImageBuffer* big)
    : Image_File_Base(small, big),
      m_source(nullptr),
      m_header{},
      m_format(-1),
      m_texType(kPlain),
      m_surfaces(1),
      m_mips(1),
      m_fullChain(1),
      m_blockBytes(0),
      m_faceBytes(0),
      m_padded(false) {
    // BytesPerPixel and ReadRows index this table by m_format.
    InitFormatTable(m_formats);
}

// Closes the reader's own file only. A file handed straight to ParseHeader is merely pointed to by
// m_source, so its owner closes it.
DDSfile::~DDSfile() {
    m_file.Close();
}

int DDSfile::Open(const char* name) {
    // Dropped before the old file closes, so a failed open leaves the getters refusing instead of
    // describing the previous file.
    m_source = nullptr;
    m_file.Close();
    m_file.Open(name);
    return ParseHeader(&m_file);
}

// Also fails when the source was parsed but has been closed since, because the reads go back to
// that file.
void DDSfile::CheckParsed() const {
    if (!m_source || !m_source->IsOpen()) {
        CoreERROR("DDS: a call is out of place");
    }
}

const char* DDSfile::GetFileName() const {
    CheckParsed();
    return m_source->GetName();
}
// Zero for the formats without a code, since ParseFormat clears the word for them.
unsigned DDSfile::GetFourCC() const {
    CheckParsed();
    return m_header[kFourCC];
}
int DDSfile::GetTexType() const {
    CheckParsed();
    return m_texType;
}
int DDSfile::GetNumSurfaces() const {
    CheckParsed();
    return m_surfaces;
}
int DDSfile::GetNumMips() const {
    CheckParsed();
    return m_mips;
}
// The chain length that the image size allows, not the number of levels stored; that is
// GetNumMips.
int DDSfile::GetMaxMips() const {
    CheckParsed();
    return m_fullChain;
}
int DDSfile::GetWd() const {
    CheckParsed();
    return int(m_header[kWidth]);
}
int DDSfile::GetHg() const {
    CheckParsed();
    return int(m_header[kHeight]);
}
int DDSfile::GetDepth() const {
    CheckParsed();
    return int(m_header[kDepth]);
}
void* DDSfile::GetPalette() const {
    CheckParsed();
    return nullptr;
}
int DDSfile::GetPaletteSize() const {
    CheckParsed();
    return 0;
}

// Gives 0 while m_format is still -1, which also keeps the table index in range.
unsigned DDSfile::BytesPerPixel() const {
    return m_format >= 0 && m_format < kImageFormatCount ? m_formats[m_format].bytes : 0;
}

int DDSfile::ParseHeader(File* file) {
    m_format = -1;
    m_source = nullptr;
    if (!file || !file->IsOpen()) {
        CoreERROR("Read() internal error '%s'", file ? file->GetName() : "");
    }
    const char* name = file->GetName();
    uint8_t bytes[kHeaderBytes];
    file->Read(bytes, kHeaderBytes);
    for (int i = 0; i < kHeaderWords; ++i) {
        const uint8_t* p = bytes + 4 * i;
        // Assembled byte by byte, so the result does not depend on the byte order of the machine.
        m_header[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    if (m_header[kMagic] != kMagicWord || m_header[kSize] != kHeaderSize || m_header[kPixelSize] != kPixelFormatSize) {
        CoreERROR("DDS: damaged file '%s'", name);
    }
    if ((m_header[kFlags] & (kFlagHeight | kFlagWidth)) != (kFlagHeight | kFlagWidth) ||
        !(m_header[kCaps] & kCapsTexture)) {
        CoreERROR("DDS: unknown contents in file '%s'", name);
    }
    uint32_t w = m_header[kWidth], h = m_header[kHeight];
    // The sizes are unsigned, so a negative number in the file shows up as a huge one and fails
    // the upper bound.
    if (w < 1 || w > uint32_t(kMaxSide) || h < 1 || h > uint32_t(kMaxSide)) {
        CoreERROR("DDS: Wrong image sizes (%ix%i) '%s'", int(w), int(h), name);
    }
    m_source = file;  // the messages below name the file through the source
    // Must run before the chain length is computed: it sets the depth word to 1 for everything but
    // volumes, and a stray depth would otherwise lengthen the chain.
    ParseSurfaces();
    m_fullChain = FullChain(std::max({w, h, m_header[kDepth]}));
    ParseMips();
    ParseFormat();
    // A backstop: the refused formats have already ended in Unsupported, so -1 here means that a
    // branch of the parser forgot to set the format.
    if (m_format == -1) {
        INTERNAL_ERROR("DDS: parser (%s)", name);
    }
    CheckLevelSize("DDS", w, h);
    ChooseLayout();
    return 1;
}

// Sorts the file into cube, volume or plain. The name is fetched first because the error paths
// clear m_source before they report.
void DDSfile::ParseSurfaces() {
    const char* name = m_source->GetName();
    uint32_t& caps2 = m_header[kCaps2];
    if (caps2 & kCaps2Cube) {
        if (!(m_header[kCaps] & kCapsComplex)) {
            m_source = nullptr;
            CoreERROR("DDS: damaged cubemag flags in '%s'", name);
        }
        // All six face bits are required, since Offset finds a face by multiplying its number by
        // the size of one face.
        if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces) {
            m_source = nullptr;
            CoreERROR("DDS: incomplete cubemap set not supported. '%s'", name);
        }
        m_texType = kCube;
        m_surfaces = 6;
        // The cube flag wins when both are set; the volume bit is removed so that the header copy
        // agrees with m_texType.
        caps2 &= ~uint32_t(kCaps2Volume);
        m_header[kDepth] = 1;
    } else if (caps2 & kCaps2Volume) {
        if (!(m_header[kFlags] & kFlagDepth)) {
            m_source = nullptr;
            CoreERROR("DDS: wrong volume flags. '%s'", name);
        }
        uint32_t depth = m_header[kDepth];
        if (depth < 1 || depth > uint32_t(kMaxSide)) {
            m_source = nullptr;
            CoreERROR("DDS: Wrong depth (%i) '%s'", int(depth), name);
        }
        m_texType = kVolume;
        m_surfaces = int(depth);
    } else {
        m_texType = kPlain;
        m_surfaces = 1;
        m_header[kDepth] = 1;
    }
}

// Accepts one level or the full chain and nothing between. With a full chain of 9, a stored count
// of 0 or 1 gives one level, 9 gives nine, and 5 is fatal. When the chain can only be one level
// long, the stored count is ignored.
void DDSfile::ParseMips() {
    if (m_fullChain == 1) {
        m_mips = 1;
        if (m_texType == kPlain) {
            m_header[kCaps] &= ~uint32_t(kCapsComplex);
        }
    } else {
        uint32_t count = m_header[kMipCount] == 0 ? 1 : m_header[kMipCount];
        if (count != 1 && count != uint32_t(m_fullChain)) {
            const char* name = m_source->GetName();
            m_source = nullptr;
            CoreERROR("DDS: incomplete mipmap sets not supported. '%s'", name);
        }
        if (count > 1) {
            m_header[kCaps] |= kCapsComplex;
        }
        m_mips = int(count);
    }
    // Written back so that readers of the header copy see the count in use, even where the file
    // gave 0.
    m_header[kMipCount] = uint32_t(m_mips);
    m_header[kFlags] |= kFlagMipCount;
}

void DDSfile::Unsupported(const char* reason) const {
    CoreERROR("DDS: Unsupported format (%s) in %s", reason, m_source->GetName());
}

// The flags are tested in order of priority: a four-character code wins over RGB, then luminance,
// then alpha. A non-zero m_blockBytes is what Compressed() tests, so each block format must set
// it.
void DDSfile::ParseFormat() {
    uint32_t flags = m_header[kPixelFlags];
    if (flags & kPixFourCC) {
        uint32_t fourcc = m_header[kFourCC];
        if (fourcc == FourCC("DXT1")) {
            m_format = IMF_DXT1;
            m_blockBytes = 8;
        } else if (fourcc == FourCC("DXT3")) {
            m_format = IMF_DXT3;
            m_blockBytes = 16;
        } else if (fourcc == FourCC("DXT5")) {
            m_format = IMF_DXT5;
            m_blockBytes = 16;
        } else {
            Unsupported("unknown fourcc");
        }
        return;
    }
    m_header[kFourCC] = 0;
    if (flags & kPixRgb) {
        ParseRgbFormat();
    } else if (flags & kPixLuminance) {
        ParseLuminanceFormat();
    } else if (flags & kPixAlpha) {
        if (m_header[kBitCount] != 8) {
            Unsupported("unsupported alpha bitcount, not 8");
        }
        m_format = IMF_A8;
    } else {
        Unsupported("unknown pixel format");
    }
}

void DDSfile::ParseRgbFormat() {
    const uint32_t* m = m_header;
    uint32_t r = m[kRedMask], g = m[kGreenMask], b = m[kBlueMask], a = m[kAlphaMask];
    bool alphaPixels = m[kPixelFlags] & kPixAlphaPixels;
    switch (m[kBitCount]) {
        case 16:
            if (alphaPixels) {
                // Either pair of masks is enough for a match: red with green, or blue with alpha.
                // The same holds for a1r5g5b5 below.
                if ((r == 0x0F00 && g == 0x00F0) || (b == 0x000F && a == 0xF000)) {
                    m_format = IMF_A4R4G4B4;
                } else if ((r == 0x7C00 && g == 0x03E0) || (b == 0x001F && a == 0x8000)) {
                    m_format = IMF_A1R5G5B5;
                } else {
                    Unsupported("16-bit: unsupported channels mapping");
                }
            } else if (r == 0xF800 && g == 0x07E0 && b == 0x001F) {
                m_format = IMF_R5G6B5;
            } else {
                Unsupported("16-bit: unsupported channels mapping");
            }
            break;
        case 24:
            if (alphaPixels) {
                Unsupported("24-bit with alpha");
            }
            if (r != 0xFF0000 || g != 0xFF00 || b != 0xFF) {
                Unsupported("24-bit: unsupported channels mapping");
            }
            m_format = IMF_BGR24;
            break;
        case 32:
            if (!alphaPixels) {
                Unsupported("32-bit without alpha");
            }
            if (r != 0xFF0000 || g != 0xFF00 || b != 0xFF || a != 0xFF000000) {
                Unsupported("32-bit unsupported channels mapping");
            }
            m_format = IMF_BGRA32;
            break;
        default:
            Unsupported("unsupported bitcount (not 16,24,32)");
    }
    // The header copy describes rows padded to 4 bytes: 5 pixels of 3 bytes make 15, rounded up to
    // 16. The reads do not use this word; their row size comes from LevelAt and m_padded.
    m_header[kFlags] = (m_header[kFlags] & ~uint32_t(kFlagLinearSize)) | kFlagPitch;
    m_header[kPitch] = (m_header[kWidth] * BytesPerPixel() + 3) & ~3u;
}

void DDSfile::ParseLuminanceFormat() {
    const uint32_t* m = m_header;
    uint32_t r = m[kRedMask], g = m[kGreenMask], b = m[kBlueMask], a = m[kAlphaMask];
    if (m[kBitCount] == 8) {
        if (r != 0xFF || g || b || a) {
            Unsupported("luminance 8-bit: unsupported channels mapping");
        }
        m_format = IMF_L8;
    } else if (m[kBitCount] == 16) {
        // Two formats share 16 bits, and only the masks tell them apart; the alpha-pixels flag is
        // not consulted.
        if (r == 0xFFFF && !g && !b && !a) {
            m_format = IMF_L16;
        } else if (r == 0xFF && !g && !b && a == 0xFF00) {
            m_format = IMF_A8L8;
        } else {
            Unsupported("luminance 16-bit: unsupported channels mapping");
        }
    } else {
        Unsupported("unsupported luminance bitcount, not 8 or 16");
    }
}

// Each step halves the sides and stops at 1, so 10x6 becomes 5x3 and then 2x1. Block formats round
// up to whole 4x4 blocks and ignore the padding choice: 10x6 in DXT1 is 3 blocks by 2, with rows
// of 24 bytes and a slice of 48.
DDSfile::Level DDSfile::LevelAt(int mip, bool padded) const {
    Level level{int(m_header[kWidth]), int(m_header[kHeight]), int(m_header[kDepth]), 0, 0};
    for (int i = 0; i < mip; ++i) {
        level.w = std::max(1, level.w >> 1);
        level.h = std::max(1, level.h >> 1);
        level.d = std::max(1, level.d >> 1);
    }
    if (Compressed()) {
        level.rowBytes = uint64_t((level.w + 3) >> 2) * m_blockBytes;
        level.rows = uint64_t((level.h + 3) >> 2);
    } else {
        uint64_t row = uint64_t(BytesPerPixel()) * uint64_t(level.w);
        level.rowBytes = padded ? (row + 3) & ~uint64_t(3) : row;
        level.rows = uint64_t(level.h);
    }
    return level;
}

uint64_t DDSfile::DataBytes(bool padded) const {
    uint64_t chain = 0;
    for (int i = 0; i < m_mips; ++i) {
        Level level = LevelAt(i, padded);
        // A volume's slice count halves along with its sides, so it is taken from the level and
        // not from m_surfaces.
        chain += level.SliceBytes() * uint64_t(m_texType == kVolume ? level.d : 1);
    }
    return m_texType == kCube ? chain * 6 : chain;
}

// Chooses between the two row layouts by file length. A 24-bit image of 5x2 needs 30 bytes
// unpadded or 32 padded, so with the header a file of 160 bytes or more is read as padded and one
// of 158 as unpadded. When both totals are equal the flag stays false, as the layouts are then the
// same.
void DDSfile::ChooseLayout() {
    uint64_t unpadded = DataBytes(false);
    if (kHeaderBytes + unpadded > uint64_t(INT32_MAX)) {
        const char* name = m_source->GetName();
        int w = int(m_header[kWidth]), h = int(m_header[kHeight]);
        m_format = -1;
        m_source = nullptr;
        CoreERROR("DDS: Wrong image sizes (%ix%i) '%s'", w, h, name);
    }
    uint64_t padded = DataBytes(true);
    m_padded = !Compressed() && padded != unpadded && uint64_t(m_source->FileLength()) >= kHeaderBytes + padded;
    m_faceBytes = 0;
    if (m_texType == kCube) {
        for (int i = 0; i < m_mips; ++i) {
            m_faceBytes += LevelAt(i, m_padded).SliceBytes();
        }
    }
}

// A cube stores the whole chain of one face after another, while a volume stores all slices of a
// level before the next level. For a 4x4 DXT1 cube with 3 levels of 8 bytes, a face takes 24, so
// level 1 of face 2 lies at 128 + 8 + 48 = 184.
uint64_t DDSfile::Offset(int mip, int surface) const {
    uint64_t offset = kHeaderBytes;
    for (int i = 0; i < mip; ++i) {
        Level level = LevelAt(i, m_padded);
        offset += level.SliceBytes() * uint64_t(m_texType == kVolume ? level.d : 1);
    }
    if (m_texType == kCube) {
        offset += uint64_t(surface) * m_faceBytes;
    } else if (m_texType == kVolume) {
        offset += uint64_t(surface) * LevelAt(mip, m_padded).SliceBytes();
    }
    return offset;
}

unsigned DDSfile::GetNativeStoreSize(int mip) const {
    CheckParsed();
    if (mip < 0 || mip >= m_mips) {
        CoreERROR("%s: wrong mip", GetName());
    }
    // Computed unpadded whatever the file's layout, and for a volume it covers one slice.
    Level level = LevelAt(mip, false);
    return unsigned(level.SliceBytes());
}

void DDSfile::SeekData(uint64_t offset) {
    m_source->LSeek(int(offset));
}

void DDSfile::ReadMip(void* buffer, int mip) {
    // This call also checks the state and the level number, so it has to come before Offset and
    // LevelAt.
    unsigned bytes = GetNativeStoreSize(mip);
    SeekData(Offset(mip, 0));
    Level level = LevelAt(mip, m_padded);
    uint64_t packedRow = LevelAt(mip, false).rowBytes;
    if (level.rowBytes == packedRow) {
        m_source->Read(buffer, bytes);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    // Rounding up to 4 adds at most 3 bytes a row, so this holds the padding that is read and
    // dropped.
    uint8_t pad[4];
    for (uint64_t y = 0; y < level.rows; ++y) {
        m_source->Read(out + y * packedRow, unsigned(packedRow));
        m_source->Read(pad, unsigned(level.rowBytes - packedRow));
    }
}

void DDSfile::ReadStrip(void* buffer, int bufferSize, int mip, int surface) {
    CheckParsed();
    int surfaces = m_surfaces;
    if (m_texType == kVolume && mip >= 0 && mip < m_mips) {
        // Deeper levels of a volume have fewer slices: with a depth of 8, level 2 has 2. The level
        // number is tested first so that LevelAt gets a valid one; the check below reports a bad
        // one.
        surfaces = LevelAt(mip, false).d;
    }
    if (mip < 0 || mip >= m_mips || surface < 0 || surface >= surfaces) {
        CoreERROR("%s: wrong mip/surf", GetName());
    }
    if (m_format < 0 || m_format >= kImageFormatCount) {
        INTERNAL_ERROR("DDS: wrong format of src");
    }
    // Relies on the order of the format enumeration; formats outside this range have no conversion
    // here, and ReadMip still gives their bytes.
    if (m_format < IMF_R5G6B5 || m_format > IMF_DXT5) {
        INTERNAL_ERROR("DDS: bad format");
    }
    Level level = LevelAt(mip, m_padded);
    CheckUserBuffer(bufferSize, level.w, level.h);
    Grow(m_small, level.rowBytes);
    Grow(m_big, uint64_t(level.w) * (Compressed() ? 16 : 4));
    SeekData(Offset(mip, surface));
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (Compressed()) {
        ReadBlocks(out, level);
    } else {
        ReadRows(out, level);
    }
}

void DDSfile::ReadBlocks(uint8_t* out, const Level& level) {
    BlockRowDecoder decode = m_format == IMF_DXT1 ? DecodeDXT1Row : m_format == IMF_DXT3 ? DecodeDXT3Row : DecodeDXT5Row;
    int pitch = level.w * 4;
    unsigned blocks = unsigned((level.w + 3) >> 2);
    for (uint64_t row = 0; row < level.rows; ++row) {
        m_source->Read(m_small->data, unsigned(level.rowBytes));
        int top = int(row) * 4;
        // Passes the rows still left, because the last row of blocks may reach past the image: at
        // height 6 the second one starts at row 4 with 2 rows left. The cast to size_t keeps the
        // offset from overflowing int on large images.
        decode(m_small->data, blocks, out + size_t(top) * pitch, pitch, level.w, level.h - top);
    }
}

// Reads several rows at a time; the last chunk may be shorter. The source advances by the stored
// row and the output by width * 4, which drops any padding.
void DDSfile::ReadRows(uint8_t* out, const Level& level) {
    RowConverter convert = RowConverterFor(m_format);
    const ImageFormat* format = &m_formats[m_format];
    int chunk = RowsPerChunk(level.rowBytes, level.w);
    size_t outRow = size_t(level.w) * 4;
    for (uint64_t y = 0; y < level.rows;) {
        uint64_t n = std::min<uint64_t>(uint64_t(chunk), level.rows - y);
        m_source->Read(m_small->data, unsigned(n * level.rowBytes));
        for (uint64_t i = 0; i < n; ++i, ++y) {
            convert(m_small->data + i * level.rowBytes, out + y * outRow, level.w, format);
        }
    }
}

}  // namespace corelib
