/*
 * Supplies the starting format table and the row converters, both looked up by format index. A
 * reader copies the table, sets a palette in its own copy if the format needs one, and calls the
 * converter with that entry. The converters keep no state and do no bounds checks, so the caller
 * must provide n stored pixels and room for 4 * n bytes.
 */
#include "image/ImageFormats.h"

#include <bit>
#include <cstring>

namespace corelib {

namespace {

// Position is the format index, so the order must match ImageFormatIndex and kConverters.
constexpr ImageFormat kInitialTable[kImageFormatCount] = {
    {0, 1, nullptr}, {kPaletteKind, 1, nullptr}, {2, 2, nullptr}, {2, 2, nullptr}, {3, 2, nullptr},
    {3, 2, nullptr}, {2, 3, nullptr},           {3, 4, nullptr}, {3, 0, nullptr}, {3, 0, nullptr},
    {3, 0, nullptr}, {2, 1, nullptr},           {2, 2, nullptr}, {2, 2, nullptr},
};

inline uint32_t Word16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

inline void Put(uint8_t* d, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    d[0] = r;
    d[1] = g;
    d[2] = b;
    d[3] = a;
}

void ConvertA8(const uint8_t* s, uint8_t* d, int n, const ImageFormat*) {
    for (int i = 0; i < n; ++i, d += 4) {
        Put(d, s[i], s[i], s[i], s[i]);
    }
}

void ConvertP8(const uint8_t* s, uint8_t* d, int n, const ImageFormat* f) {
    // The table starts with a null palette, so the reader must set it before converting. An index
    // reaches up to 255, hence 1024 readable bytes.
    const uint8_t* pal = f->palette;
    for (int i = 0; i < n; ++i, d += 4) {
        const uint8_t* e = pal + 4 * s[i];
        Put(d, e[2], e[1], e[0], 255);
    }
}

void ConvertX1R5G5B5(const uint8_t* s, uint8_t* d, int n, const ImageFormat*) {
    for (int i = 0; i < n; ++i, s += 2, d += 4) {
        uint32_t v = Word16(s);
        // Bit 15 is ignored. 0x7C00 has red 31, widened to (65255 + 140) >> 8 = 255, giving 255,
        // 0, 0, 255.
        Put(d, Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31), 255);
    }
}

void ConvertR5G6B5(const uint8_t* s, uint8_t* d, int n, const ImageFormat*) {
    for (int i = 0; i < n; ++i, s += 2, d += 4) {
        uint32_t v = Word16(s);
        // Red needs no mask, as v has no bits above 15.
        Put(d, Widen5(v >> 11), Widen6((v >> 5) & 63), Widen5(v & 31), 255);
    }
}

void ConvertA1R5G5B5(const uint8_t* s, uint8_t* d, int n, const ImageFormat*) {
    for (int i = 0; i < n; ++i, s += 2, d += 4) {
        uint32_t v = Word16(s);
        Put(d, Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31), (v & 0x8000) ? 255 : 0);
    }
}

void ConvertA4R4G4B4(const uint8_t* s, uint8_t* d, int n, const ImageFormat*) {
    for (int i = 0; i < n; ++i, s += 2, d += 4) {
        uint32_t v = Word16(s);
        // 0xF80C gives red 136, green 0, blue 204, alpha 255.
        Put(d, Widen4((v >> 8) & 15), Widen4((v >> 4) & 15), Widen4(v & 15), Widen4(v >> 12));
    }
}

// The output is wider than the input, so s and d must not overlap: writing the first pixel in
// place would overwrite the second one's blue byte.
void ConvertBGR24(const uint8_t* s, uint8_t* d, int n, const ImageFormat*) {
    for (int i = 0; i < n; ++i, s += 3, d += 4) {
        Put(d, s[2], s[1], s[0], 255);
    }
}

/// Blue and red trade places within each pixel's word; s may be d.
static_assert(std::endian::native == std::endian::little, "the pixel words are read little-endian");
void ConvertBGRA32(const uint8_t* s, uint8_t* d, int n, const ImageFormat*) {
    for (int i = 0; i < n; ++i, s += 4, d += 4) {
        uint32_t v;
        std::memcpy(&v, s, 4);
        // Green and alpha stay put while the outer colours cross: 0x40302010 becomes 0x40102030.
        // The memcpy calls allow unaligned rows.
        v = (v & 0xFF00FF00u) | (v & 0xFFu) << 16 | (v >> 16 & 0xFFu);
        std::memcpy(d, &v, 4);
    }
}

constexpr RowConverter kConverters[kImageFormatCount] = {
    ConvertA8,       ConvertP8,    ConvertX1R5G5B5, ConvertR5G6B5, ConvertA1R5G5B5, ConvertA4R4G4B4, ConvertBGR24,
    ConvertBGRA32,   nullptr,      nullptr,         nullptr,       nullptr,         nullptr,         nullptr,
};

}  // namespace

void InitFormatTable(ImageFormat table[kImageFormatCount]) {
    for (int i = 0; i < kImageFormatCount; ++i) {
        table[i] = kInitialTable[i];
    }
}

RowConverter RowConverterFor(int index) {
    // The range test comes first, so an index such as -1 yields null and never touches the array.
    return index >= 0 && index < kImageFormatCount ? kConverters[index] : nullptr;
}

}  // namespace corelib
