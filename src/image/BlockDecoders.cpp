/*
 * Expands rows of compressed 4 x 4 blocks into 32-bit pixels. The three public row functions
 * instantiate DecodeRow with a block decoder and its block size; a block is decoded into a
 * 16-pixel array on the stack, and Store copies the part inside the level. The colour half is
 * shared by the three formats; DXT3 and DXT5 decode it first and then replace the alpha. No state
 * is kept between calls.
 */
#include "image/BlockDecoders.h"

#include <algorithm>
#include <cstring>

namespace corelib {

namespace {

// Quotients by 3, 5 and 7 as a multiplication and a shift; exact for every sum the formats produce.
inline unsigned Div3(unsigned v) { return (v * 21846) >> 16; }
// 13108 * 5 is 65540, a little over 65536, so the result is exact for v below 16384; the largest
// sum here is 5 * 255 + 6 = 1281.
inline unsigned Div5(unsigned v) { return (v * 13108) >> 16; }
inline unsigned Div7(unsigned v) { return (v * 9363) >> 16; }

inline unsigned Word16(const uint8_t* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }
inline uint32_t Word32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct Rgb {
    unsigned r, g, b;
};

// Repeating the top bits in the low ones maps 0 to 0 and full scale to 255: red 31 gives 248 | 7 =
// 255, red 16 gives 128 | 4 = 132.
inline Rgb Widen(unsigned c) {
    unsigned r = c >> 11, g = (c >> 5) & 63, b = c & 31;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

/// A pixel as stored in memory: bytes blue, green, red, alpha.
inline uint32_t Pack(unsigned r, unsigned g, unsigned b, unsigned a) {
    uint8_t bytes[4] = {uint8_t(b), uint8_t(g), uint8_t(r), uint8_t(a)};
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}

/// The four colours of a block; alpha 255 except the transparent black of the three-colour mode.
void ColourTable(const uint8_t* block, bool allowThreeColour, uint32_t colours[4]) {
    unsigned c0 = Word16(block), c1 = Word16(block + 2);
    Rgb a = Widen(c0), b = Widen(c1);
    colours[0] = Pack(a.r, a.g, a.b, 255);
    colours[1] = Pack(b.r, b.g, b.b, 255);
    // The order of the two endpoints selects the mode, and equal endpoints count as three-colour.
    // DXT3 and DXT5 pass false and get four colours in either order.
    if (allowThreeColour && c0 <= c1) {
        colours[2] = Pack((a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2, 255);
        colours[3] = 0;
    } else {
        colours[2] = Pack(Div3(2 * a.r + b.r + 1), Div3(2 * a.g + b.g + 1), Div3(2 * a.b + b.b + 1), 255);
        colours[3] = Pack(Div3(a.r + 2 * b.r + 1), Div3(a.g + 2 * b.g + 1), Div3(a.b + 2 * b.b + 1), 255);
    }
}

void DecodeColours(const uint8_t* block, bool allowThreeColour, uint32_t out[16]) {
    uint32_t colours[4];
    ColourTable(block, allowThreeColour, colours);
    uint32_t indices = Word32(block + 4);
    for (int i = 0; i < 16; ++i, indices >>= 2) {
        out[i] = colours[indices & 3];
    }
}

inline void SetAlpha(uint32_t& pixel, unsigned alpha) {
    // Takes alpha as the word's top byte, which matches the byte order of Pack on a little-endian
    // machine.
    pixel = (pixel & 0x00FFFFFFu) | (uint32_t(alpha) << 24);
}

void DecodeDXT1Block(const uint8_t* block, uint32_t out[16]) { DecodeColours(block, true, out); }

void DecodeDXT3Block(const uint8_t* block, uint32_t out[16]) {
    DecodeColours(block + 8, false, out);
    for (int i = 0; i < 16; ++i) {
        // The low half of a byte is the earlier pixel. Multiplying by 17 spreads 0..15 over
        // 0..255, so 8 becomes 136.
        unsigned v = (block[i / 2] >> ((i & 1) * 4)) & 15;
        SetAlpha(out[i], v * 17);
    }
}

void DecodeDXT5Block(const uint8_t* block, uint32_t out[16]) {
    DecodeColours(block + 8, false, out);
    uint8_t values[8];
    DXT5AlphaTable(block[0], block[1], values);
    uint64_t bits = 0;
    // A 3-bit index can cross a byte boundary (pixel 2 uses bits 6 to 8), so the six bytes are
    // joined before the indices are taken out.
    for (int i = 0; i < 6; ++i) {
        bits |= uint64_t(block[2 + i]) << (8 * i);
    }
    for (int i = 0; i < 16; ++i, bits >>= 3) {
        SetAlpha(out[i], values[bits & 7]);
    }
}

/// Copies a decoded block into the destination, clipped to width columns and rows rows.
inline void Store(const uint32_t px[16], uint8_t* destination, int pitch, int columns, int rows) {
    if (columns == 4) {
        for (int y = 0; y < rows; ++y) {
            std::memcpy(destination + y * pitch, px + 4 * y, 16);
        }
        return;
    }
    for (int y = 0; y < rows; ++y) {
        std::memcpy(destination + y * pitch, px + 4 * y, size_t(columns) * 4);
    }
}

template <void (*DecodeBlock)(const uint8_t*, uint32_t*), unsigned kBlockBytes>
void DecodeRow(const uint8_t* blocks, unsigned blockCount, uint8_t* destination, int pitch, int width, int rows) {
    rows = std::clamp(rows, 0, 4);
    for (unsigned i = 0; i < blockCount; ++i) {
        int x = int(i) * 4;
        if (x >= width) {
            break;
        }
        uint32_t px[16];
        DecodeBlock(blocks + i * kBlockBytes, px);
        Store(px, destination + size_t(x) * 4, pitch, std::min(4, width - x), rows);
    }
}

}  // namespace

void DXT5AlphaTable(unsigned a0, unsigned a1, uint8_t values[8]) {
    unsigned v[8];
    v[0] = a0;
    v[1] = a1;
    if (a0 > a1) {
        for (unsigned k = 1; k <= 6; ++k) {
            v[1 + k] = Div7((7 - k) * a0 + k * a1 + 3 * (k - 1));
        }
    } else {
        for (unsigned k = 1; k <= 4; ++k) {
            v[1 + k] = Div5((5 - k) * a0 + k * a1 + 2 * (k - 1));
        }
        v[6] = 0;
        v[7] = 255;
    }
    // The rounding terms can push a value past 255: a0 = 255 and a1 = 254 give 1794 / 7 = 256 at k
    // = 6, which would wrap to 0 as a byte.
    for (int i = 0; i < 8; ++i) {
        values[i] = uint8_t(std::min(v[i], 255u));
    }
}

void DecodeDXT1Row(const uint8_t* blocks, unsigned blockCount, uint8_t* destination, int pitch, int width, int rows) {
    DecodeRow<DecodeDXT1Block, 8>(blocks, blockCount, destination, pitch, width, rows);
}

void DecodeDXT3Row(const uint8_t* blocks, unsigned blockCount, uint8_t* destination, int pitch, int width, int rows) {
    DecodeRow<DecodeDXT3Block, 16>(blocks, blockCount, destination, pitch, width, rows);
}

void DecodeDXT5Row(const uint8_t* blocks, unsigned blockCount, uint8_t* destination, int pitch, int width, int rows) {
    DecodeRow<DecodeDXT5Block, 16>(blocks, blockCount, destination, pitch, width, rows);
}

}  // namespace corelib
