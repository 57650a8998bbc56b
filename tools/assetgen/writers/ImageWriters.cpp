/*
 * Builds BMP, TGA and DDS files in memory from RGBA images, byte by byte through the little-endian
 * put helpers, so the result does not depend on the host's byte order. The BMP and TGA writers
 * emit a header, an optional palette and then the pixels in the file's row order. For DDS, one
 * table of pixel formats drives both the header and the size calculation, while the packers and
 * the block encoder produce the surface data. The mip chain writer joins these: it halves the
 * image down to one texel, then encodes each level as the DDS template asks for it.
 */
#include "writers/ImageWriters.h"

#include <algorithm>
#include <cstring>

namespace assetgen {

namespace {

// Keeps the low eight bits only, so callers may pass a wider value without masking it first.
void put8(std::string& out, unsigned v) { out.push_back(char(v & 0xFF)); }
void put16(std::string& out, unsigned v) {
    put8(out, v);
    put8(out, v >> 8);
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A side shifted to nothing counts as 1: a side of 5 runs 5, 2, 1, 1 over mips 0 to 3.
int levelSide(int side, int mip) { return std::max(1, side >> mip); }

}  // namespace

RgbaImage patternImage(int width, int height, uint32_t seed) {
    RgbaImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    // Unsigned arithmetic wraps, so the same size and seed give the same picture on every
    // platform.
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Advances once per pixel in row order. Only the top byte is used below, since the low
            // bits of such a generator repeat after short periods.
            state = state * 1664525u + 1013904223u;
            uint8_t* p = image.at(x, y);
            p[0] = uint8_t(x * 7 + y * 3 + seed);
            p[1] = uint8_t(y * 11 + (x >> 1));
            p[2] = uint8_t((x * y) ^ (state >> 24));
            // Opaque at the top left and falling to the right and downwards; it wraps below zero,
            // so x = 52, y = 0 gives 251.
            p[3] = uint8_t(255 - x * 5 - y);
        }
    }
    return image;
}

// ---- BMP ---------------------------------------------------------------------------------------------

std::string writeBmp(const RgbaImage& image, const BmpOptions& o) {
    int bytes = o.bits / 8;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and are stored
    // as 16.
    size_t row = (size_t(image.width) * bytes + 3) & ~size_t(3);
    // Four bytes make one entry, and a palette is ignored at other depths than 8.
    int entries = o.bits == 8 ? int(o.palette.size() / 4) : 0;
    // 54 is the 14-byte file header plus the 40 bytes of info header written below. The
    // infoHeaderSize option changes only the stored field, not the bytes that follow or this
    // offset.
    uint32_t offset = 54 + uint32_t(entries) * 4;
    std::string out;
    out += "BM";
    put32(out, uint32_t(offset + row * image.height));
    put32(out, 0);
    put32(out, offset);
    put32(out, uint32_t(o.infoHeaderSize));
    put32(out, uint32_t(image.width));
    // A negative height is stored as its two's complement: -2 becomes 0xFFFFFFFE.
    put32(out, uint32_t(o.topDown ? -image.height : image.height));
    put16(out, unsigned(o.planes));
    put16(out, unsigned(o.bits));
    put32(out, uint32_t(o.compression));
    put32(out, uint32_t(row * image.height));
    put32(out, 2834);
    put32(out, 2834);
    put32(out, uint32_t(o.coloursUsed >= 0 ? o.coloursUsed : entries));
    put32(out, 0);
    out.append(reinterpret_cast<const char*>(o.palette.data()), size_t(entries) * 4);
    for (int r = 0; r < image.height; ++r) {
        // A BMP normally starts with the bottom row, while the image in memory starts with the top
        // one.
        int y = o.topDown ? r : image.height - 1 - r;
        size_t start = out.size();
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.at(x, y);
            if (o.bits == 8) {
                put8(out, p[0]);
            } else {
                put8(out, p[2]);
                put8(out, p[1]);
                put8(out, p[0]);
                if (o.bits == 32) {
                    put8(out, p[3]);
                }
            }
        }
        // Fills up what is missing from the padded row, which is 0 to 3 bytes at the depths of 8,
        // 24 and 32.
        out.append(row - (out.size() - start), '\0');
    }
    return out;
}

// ---- TGA ---------------------------------------------------------------------------------------------

uint16_t pack1555(const uint8_t* p) {
    // Alpha becomes one bit, set from 128 upwards, and colours lose their low three bits: opaque
    // pure red gives 0xFC00.
    return uint16_t((p[3] >= 128 ? 0x8000 : 0) | (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
}
// Truncates without rounding. Green keeps six bits, the others five: (8, 4, 8) gives 0x0821.
uint16_t pack565(const uint8_t* p) { return uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3)); }
// Keeps the high nibble of each channel: RGBA 12 34 56 78 in hex gives 0x7135.
uint16_t pack4444(const uint8_t* p) { return uint16_t((p[3] >> 4) << 12 | (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4)); }

namespace {

// Returns the stored bytes of one pixel as a string, so that the run-length coder can compare and
// copy pixels without knowing their depth.
std::string tgaPixel(const uint8_t* p, const TgaOptions& o) {
    std::string out;
    if (o.depth == 8) {
        put8(out, p[0]);
    } else if (o.depth == 15 || o.depth == 16) {
        // At depth 16 without alpha bits the value is 5-6-5. Otherwise four alpha bits choose
        // 4-4-4-4, and the rest, including depth 15 without alpha, is 5-5-5.
        put16(out, o.depth == 16 && o.alphaBits == 0 ? pack565(p) : o.alphaBits == 4 ? pack4444(p) : pack1555(p));
    } else {
        put8(out, p[2]);
        put8(out, p[1]);
        put8(out, p[0]);
        if (o.depth == 32) {
            put8(out, p[3]);
        }
    }
    return out;
}

/// Run-length packets over a list of stored pixels.
std::string runLengthPackets(const std::vector<std::string>& pixels, size_t begin, size_t end, int limit) {
    // The limit must be 1 to 128, because a packet head stores the count less one in seven bits
    // and uses the top bit to mark a run. Pixels A A B C C become 0x81 A, 0x00 B, 0x81 C.
    std::string out;
    size_t i = begin;
    while (i < end) {
        size_t run = 1;
        while (i + run < end && run < size_t(limit) && pixels[i + run] == pixels[i]) {
            ++run;
        }
        if (run >= 2) {
            put8(out, 0x80 | unsigned(run - 1));
            out += pixels[i];
            i += run;
            continue;
        }
        size_t raw = 1;
        // A raw packet stops before a pixel that equals its follower, leaving that pair to open a
        // run in the next turn.
        while (i + raw < end && raw < size_t(limit) && !(i + raw + 1 < end && pixels[i + raw] == pixels[i + raw + 1])) {
            ++raw;
        }
        put8(out, unsigned(raw - 1));
        for (size_t k = 0; k < raw; ++k) {
            out += pixels[i + k];
        }
        i += raw;
    }
    return out;
}

}  // namespace

std::string writeTga(const RgbaImage& image, const TgaOptions& o) {
    bool mapped = !o.palette.empty();
    // With a palette, paletteEntryBits must be at least 8, since the entry count is divided by
    // this value.
    int entryBytes = o.paletteEntryBits / 8;
    int entries = mapped ? int(o.palette.size()) / entryBytes : 0;
    // A palette takes precedence over grey. Run-length coding adds 8 to the type below, giving 9,
    // 10 or 11.
    int type = mapped ? 1 : o.grey ? 3 : 2;
    std::string out;
    // The length field is one byte, so the ID may have at most 255 characters; more would shift
    // everything a reader expects after it.
    put8(out, unsigned(o.id.size()));
    put8(out, mapped ? 1 : 0);
    put8(out, unsigned(type + (o.runLength ? 8 : 0)));
    put16(out, unsigned(mapped ? o.firstEntry : 0));
    put16(out, unsigned(entries));
    put8(out, unsigned(mapped ? o.paletteEntryBits : 0));
    put16(out, 0);
    put16(out, 0);
    put16(out, unsigned(image.width));
    put16(out, unsigned(image.height));
    put8(out, unsigned(o.depth));
    put8(out, unsigned(o.alphaBits | (o.topFirst ? 0x20 : 0)));
    out += o.id;
    out.append(reinterpret_cast<const char*>(o.palette.data()), o.palette.size());
    // Gathered in file order, not image order, so that runs crossing a row end join rows that are
    // neighbours in the file.
    std::vector<std::string> pixels;
    for (int r = 0; r < image.height; ++r) {
        int y = o.topFirst ? r : image.height - 1 - r;
        for (int x = 0; x < image.width; ++x) {
            pixels.push_back(tgaPixel(image.at(x, y), o));
        }
    }
    if (!o.runLength) {
        for (const std::string& p : pixels) {
            out += p;
        }
    } else if (o.packetsCrossRows) {
        out += runLengthPackets(pixels, 0, pixels.size(), o.packetLimit);
    } else {
        // Coding each row on its own ends packets at the row end: two rows of four equal pixels
        // give two packets headed 0x83, where crossing would give one headed 0x87.
        for (int r = 0; r < image.height; ++r) {
            out += runLengthPackets(pixels, size_t(r) * image.width, size_t(r + 1) * image.width, o.packetLimit);
        }
    }
    return out;
}

// ---- DDS ---------------------------------------------------------------------------------------------

namespace {

// In every entry of the table below exactly one of bytes and blockBytes is above zero; the code
// tells block formats from plain ones by that.
struct DdsPixelFormat {
    uint32_t flags, fourcc, bits, r, g, b, a;
    int bytes;      ///< per pixel, 0 for blocks
    int blockBytes; ///< per block, 0 for pixels
};

// The first character goes to the lowest byte, so put32 writes the four in reading order. The
// casts through uint8_t keep a signed char from spreading its sign into the higher bytes.
constexpr uint32_t fourcc(const char* s) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// The masks must agree with the bit positions of the pack functions: pack4444 puts alpha in bits
// 12 to 15, hence 0xF000 for A4R4G4B4. Flag 0x4 goes with a fourcc and 0x1 with an alpha mask
// beside colour or luminance.
DdsPixelFormat pixelFormat(DdsFormat f) {
    switch (f) {
        case DdsFormat::DXT1: return {0x4, fourcc("DXT1"), 0, 0, 0, 0, 0, 0, 8};
        case DdsFormat::DXT3: return {0x4, fourcc("DXT3"), 0, 0, 0, 0, 0, 0, 16};
        case DdsFormat::DXT5: return {0x4, fourcc("DXT5"), 0, 0, 0, 0, 0, 0, 16};
        case DdsFormat::A4R4G4B4: return {0x41, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 2, 0};
        case DdsFormat::A1R5G5B5: return {0x41, 0, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, 2, 0};
        case DdsFormat::R5G6B5: return {0x40, 0, 16, 0xF800, 0x07E0, 0x001F, 0, 2, 0};
        case DdsFormat::BGR24: return {0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0, 3, 0};
        case DdsFormat::BGRA32: return {0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 4, 0};
        case DdsFormat::L8: return {0x20000, 0, 8, 0xFF, 0, 0, 0, 1, 0};
        case DdsFormat::A8L8: return {0x20001, 0, 16, 0xFF, 0, 0, 0xFF00, 2, 0};
        case DdsFormat::L16: return {0x20000, 0, 16, 0xFFFF, 0, 0, 0, 2, 0};
        case DdsFormat::A8: return {0x2, 0, 8, 0, 0, 0, 0xFF, 1, 0};
    }
    return {};
}

}  // namespace

size_t ddsSliceBytes(const DdsLayout& l, int mip) {
    DdsPixelFormat pf = pixelFormat(l.format);
    size_t w = size_t(levelSide(l.width, mip)), h = size_t(levelSide(l.height, mip));
    if (pf.blockBytes) {
        // Partly filled blocks count whole: a 10 x 10 level of DXT1 has 3 x 3 blocks of 8 bytes,
        // 72 in all.
        return ((w + 3) / 4) * ((h + 3) / 4) * size_t(pf.blockBytes);
    }
    size_t row = w * size_t(pf.bytes);
    if (l.padRows) {
        row = (row + 3) & ~size_t(3);
    }
    return row * h;
}

std::string ddsHeader(const DdsLayout& l) {
    DdsPixelFormat pf = pixelFormat(l.format);
    // Setting the volume flag makes a depth of 1 a volume too.
    bool volume = l.volume || l.depth > 1;
    // Zero is written as given; only a negative value falls back to the number of stored levels.
    int headerMips = l.headerMips >= 0 ? l.headerMips : l.mips;
    // Blocks set 0x80000 and plain formats 0x8, which tells a reader whether the pitch field holds
    // the size of the top level or of one row.
    uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000 | (headerMips > 1 ? 0x20000 : 0) | (volume ? 0x800000 : 0) |
                     (pf.blockBytes ? 0x80000 : 0x8);
    uint32_t caps = 0x1000 | (headerMips > 1 || l.cube || volume ? 0x8 : 0) | (headerMips > 1 ? 0x400000 : 0);
    // 0xFC00 is six bits, one for each face; writeDds stores all six for a cube.
    uint32_t caps2 = (l.cube ? 0x200 | 0xFC00 : 0) | (volume ? 0x200000 : 0);
    size_t pitch = pf.blockBytes ? ddsSliceBytes(l, 0) : size_t(l.width) * pf.bytes;
    std::string out = "DDS ";
    put32(out, 124);
    put32(out, flags);
    put32(out, uint32_t(l.height));
    put32(out, uint32_t(l.width));
    put32(out, uint32_t(pitch));
    put32(out, uint32_t(volume ? l.depth : 0));
    put32(out, uint32_t(headerMips));
    // Eleven reserved words. With them the header comes to 4 bytes of magic plus the 124 stated
    // above.
    out.append(44, '\0');
    put32(out, 32);
    put32(out, pf.flags);
    put32(out, pf.fourcc);
    put32(out, pf.bits);
    put32(out, pf.r);
    put32(out, pf.g);
    put32(out, pf.b);
    put32(out, pf.a);
    put32(out, caps);
    put32(out, caps2);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    return out;
}

// Block formats have no case here and yield an empty string; they go through encodeDxt. Where a
// format has a single luminance channel, it is taken from red.
std::string packDdsPixels(const RgbaImage& image, DdsFormat format, bool padRows) {
    DdsPixelFormat pf = pixelFormat(format);
    std::string out;
    for (int y = 0; y < image.height; ++y) {
        size_t start = out.size();
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.at(x, y);
            switch (format) {
                case DdsFormat::A4R4G4B4: put16(out, pack4444(p)); break;
                case DdsFormat::A1R5G5B5: put16(out, pack1555(p)); break;
                case DdsFormat::R5G6B5: put16(out, pack565(p)); break;
                case DdsFormat::BGR24:
                    put8(out, p[2]);
                    put8(out, p[1]);
                    put8(out, p[0]);
                    break;
                case DdsFormat::BGRA32:
                    put8(out, p[2]);
                    put8(out, p[1]);
                    put8(out, p[0]);
                    put8(out, p[3]);
                    break;
                case DdsFormat::L8: put8(out, p[0]); break;
                case DdsFormat::A8L8: put16(out, unsigned(p[0]) | unsigned(p[3]) << 8); break;
                // Multiplying by 257 repeats the byte in both halves, so the full range is
                // reached: 128 gives 0x8080 and 255 gives 0xFFFF.
                case DdsFormat::L16: put16(out, unsigned(p[0]) * 257); break;
                case DdsFormat::A8: put8(out, p[3]); break;
                default: break;
            }
        }
        size_t row = out.size() - start;
        if (padRows && pf.bytes) {
            // Adds 0 to 3 zero bytes: a row of 6 bytes gets 2. ddsSliceBytes rounds the same way
            // when its layout has padRows set.
            out.append(((row + 3) & ~size_t(3)) - row, '\0');
        }
    }
    return out;
}

// ---- DXT blocks --------------------------------------------------------------------------------------

namespace {

// Repeats the top bits in the freed low bits, so 0 stays 0 and 31 becomes 255; a five-bit 16
// becomes 132.
void rgbOf565(uint16_t c, int rgb[3]) {
    int r = c >> 11, g = (c >> 5) & 63, b = c & 31;
    rgb[0] = (r << 3) | (r >> 2);
    rgb[1] = (g << 2) | (g >> 4);
    rgb[2] = (b << 3) | (b >> 2);
}

// Ends up with 8 bytes: two 5-6-5 endpoints, then a two-bit palette index for each of the 16
// pixels.
std::string colourBlock(const uint8_t px[16][4]) {
    int lo = 0, hi = 0;
    auto luma = [&](int i) { return px[i][0] * 3 + px[i][1] * 6 + px[i][2]; };
    for (int i = 1; i < 16; ++i) {
        if (luma(i) < luma(lo)) lo = i;
        if (luma(i) > luma(hi)) hi = i;
    }
    uint16_t c0 = pack565(px[hi]), c1 = pack565(px[lo]);
    // DXT1 readers take the four-colour mode only when the first endpoint is the larger number,
    // and brightness does not ensure that: green is brighter than red here, yet packs to 0x07E0
    // against 0xF800.
    if (c0 < c1) {
        std::swap(c0, c1);
    }
    int e0[3], e1[3], pal[4][3];
    rgbOf565(c0, e0);
    rgbOf565(c1, e1);
    for (int k = 0; k < 3; ++k) {
        pal[0][k] = e0[k];
        pal[1][k] = e1[k];
        // Adding 1 before the division rounds the thirds to the nearest value.
        pal[2][k] = (2 * e0[k] + e1[k] + 1) / 3;
        pal[3][k] = (e0[k] + 2 * e1[k] + 1) / 3;
    }
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        int best = 0, bestError = 1 << 30;
        // Equal endpoints mean the three-colour mode in DXT1, where index 3 is transparent black,
        // so only index 0 is offered.
        int choices = c0 == c1 ? 1 : 4;
        for (int j = 0; j < choices; ++j) {
            int e = 0;
            for (int k = 0; k < 3; ++k) {
                int d = px[i][k] - pal[j][k];
                e += d * d;
            }
            if (e < bestError) {
                bestError = e;
                best = j;
            }
        }
        // The first pixel takes the lowest two bits, and pixels follow row by row.
        indices |= uint32_t(best) << (2 * i);
    }
    std::string out;
    put16(out, c0);
    put16(out, c1);
    put32(out, indices);
    return out;
}

std::string alphaBlock5(const uint8_t px[16][4]) {
    // Starting from the opposite ends lets the first pixel replace both, leaving a0 as the largest
    // alpha and a1 as the smallest.
    int a0 = 0, a1 = 255;
    for (int i = 0; i < 16; ++i) {
        a0 = std::max(a0, int(px[i][3]));
        a1 = std::min(a1, int(px[i][3]));
    }
    int values[8] = {a0, a1};
    for (int k = 1; k <= 6; ++k) {
        // With a0 above a1 the format has six values between them, cut to whole numbers here: 255
        // and 0 give 218 for k = 1 and 36 for k = 6.
        values[1 + k] = ((7 - k) * a0 + k * a1) / 7;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        int best = 0;
        // When all alphas are equal only index 0 is used, because the format then gives the later
        // indices another meaning.
        for (int j = 1; j < (a0 > a1 ? 8 : 1); ++j) {
            if (std::abs(values[j] - px[i][3]) < std::abs(values[best] - px[i][3])) {
                best = j;
            }
        }
        // Sixteen indices of three bits take 48 bits, more than a 32-bit integer holds; the six
        // bytes below store them lowest first.
        bits |= uint64_t(best) << (3 * i);
    }
    std::string out;
    put8(out, unsigned(a0));
    put8(out, unsigned(a1));
    for (int i = 0; i < 6; ++i) {
        put8(out, unsigned(bits >> (8 * i)));
    }
    return out;
}

std::string alphaBlock3(const uint8_t px[16][4]) {
    std::string out;
    for (int i = 0; i < 16; i += 2) {
        // Rounds to the nearest of 16 levels, which lie 17 apart: 128 gives 8 and 255 gives 15.
        // The first pixel of a pair goes to the low nibble.
        put8(out, unsigned((px[i][3] + 8) / 17) | unsigned((px[i + 1][3] + 8) / 17) << 4);
    }
    return out;
}

}  // namespace

std::string encodeDxt(const RgbaImage& image, DdsFormat format) {
    std::string out;
    for (int by = 0; by < image.height; by += 4) {
        for (int bx = 0; bx < image.width; bx += 4) {
            uint8_t px[16][4];
            for (int i = 0; i < 16; ++i) {
                // Clamping repeats the edge: in an image 6 wide the second block reads columns 4,
                // 5, 5, 5.
                int x = std::min(bx + i % 4, image.width - 1), y = std::min(by + i / 4, image.height - 1);
                std::memcpy(px[i], image.at(x, y), 4);
            }
            // The alpha block has to come before the colour block. DXT1 gets none, so its alpha is
            // dropped.
            if (format == DdsFormat::DXT3) {
                out += alphaBlock3(px);
            } else if (format == DdsFormat::DXT5) {
                out += alphaBlock5(px);
            }
            out += colourBlock(px);
        }
    }
    return out;
}

RgbaImage halve(const RgbaImage& image) {
    // Rounds down like levelSide, so 5 becomes 2 and the level sizes match those ddsSliceBytes
    // works out.
    const int w = std::max(1, image.width / 2), h = std::max(1, image.height / 2);
    RgbaImage out{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    for (int y = 0; y < h; ++y) {
        const int y0 = std::min(2 * y, image.height - 1), y1 = std::min(2 * y + 1, image.height - 1);
        for (int x = 0; x < w; ++x) {
            const int x0 = std::min(2 * x, image.width - 1), x1 = std::min(2 * x + 1, image.width - 1);
            for (int c = 0; c < 4; ++c) {
                const int sum = image.at(x0, y0)[c] + image.at(x1, y0)[c] + image.at(x0, y1)[c] + image.at(x1, y1)[c];
                // Adding 2 rounds to the nearest value, halves upwards: a sum of 6 gives 2, a sum
                // of 5 gives 1.
                out.at(x, y)[c] = uint8_t((sum + 2) / 4);
            }
        }
    }
    return out;
}

std::vector<RgbaImage> mipChain(const RgbaImage& image) {
    std::vector<RgbaImage> chain{image};
    // Goes on until both sides are 1, so 8 x 2 gives the four levels 8 x 2, 4 x 1, 2 x 1 and 1 x
    // 1.
    while (chain.back().width > 1 || chain.back().height > 1) {
        chain.push_back(halve(chain.back()));
    }
    return chain;
}

namespace {

/// Half a step of the 5-6-5 colours of a DXT block, as a texel's own offset in -half .. +half: smooth
/// gradients then come out of the block encoder as a fine grain that filtering averages back to the
/// gradient, not as bands a step apart.
RgbaImage ditheredFor565(RgbaImage image) {
    // Five bits leave steps of about 8 and green's six bits steps of about 4, hence half steps of
    // 4, 2 and 4.
    constexpr int kHalfStep[3] = {4, 2, 4};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // A hash of the position alone, so the grain is the same on every run.
            uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
            h = (h ^ (h >> 13)) * 1274126177u;
            h ^= h >> 16;
            uint8_t* p = image.at(x, y);
            for (int c = 0; c < 3; ++c) {
                const int span = 2 * kHalfStep[c] + 1;
                // Each channel takes its own byte of the hash. With a span of 9 a byte of 100
                // leaves 1, an offset of -3.
                const int offset = int((h >> (8 * c)) & 0xFF) % span - kHalfStep[c];
                p[c] = uint8_t(std::clamp(p[c] + offset, 0, 255));
            }
        }
    }
    return image;
}

}  // namespace

std::string mipChainDds(const RgbaImage& image, DdsFormat format) {
    const std::vector<RgbaImage> chain = mipChain(image);
    DdsLayout layout;
    layout.format = format;
    layout.width = image.width;
    layout.height = image.height;
    layout.mips = int(chain.size());
    const bool blocks = format == DdsFormat::DXT1 || format == DdsFormat::DXT3 || format == DdsFormat::DXT5;
    // The surface number is ignored because a layout of depth 1 that is no cube has a single
    // surface per level.
    return writeDds(layout, [&](int mip, int) {
        const RgbaImage& level = chain[size_t(mip)];
        // Dithering works on a copy of the finished level, so the grain is not averaged into the
        // smaller ones.
        return blocks ? encodeDxt(ditheredFor565(level), format) : packDdsPixels(level, format);
    });
}

}  // namespace assetgen
