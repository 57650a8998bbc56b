#pragma once
/// The pixel formats of stored image rows and the converters that turn a stored row into 32-bit pixels.
///
/// Every reader names its stored pixels by an index into a table of `kImageFormatCount` entries. The
/// converters of indices 0 to 7 write 4 bytes a pixel in the order red, green, blue, alpha; the block
/// formats (8 to 10) are decoded by the block decoders (BlockDecoders.h) and the luminance formats (11 to
/// 13) have no converter. A 16-bit value is read little-endian.

#include <cstdint>

namespace corelib {

enum ImageFormatIndex : int {
    IMF_A8 = 0,        ///< one 8-bit channel, copied to all four
    IMF_P8 = 1,        ///< 8-bit palette index
    IMF_X1R5G5B5 = 2,  ///< 16-bit x1r5g5b5
    IMF_R5G6B5 = 3,    ///< 16-bit r5g6b5
    IMF_A1R5G5B5 = 4,  ///< 16-bit a1r5g5b5
    IMF_A4R4G4B4 = 5,  ///< 16-bit a4r4g4b4
    IMF_BGR24 = 6,     ///< bytes blue, green, red
    IMF_BGRA32 = 7,    ///< bytes blue, green, red, alpha
    IMF_DXT1 = 8,
    IMF_DXT3 = 9,
    IMF_DXT5 = 10,
    IMF_L8 = 11,
    IMF_A8L8 = 12,
    IMF_L16 = 13,
};

constexpr int kImageFormatCount = 14;
/// The kind of the palette format, the only kind the readers test.
constexpr uint32_t kPaletteKind = 1;

/// One entry of the format table: kind, bytes per stored pixel (0 for blocks) and, for the palette
/// format, the palette (256 entries of blue, green, red and an ignored byte).
struct ImageFormat {
    uint32_t kind;
    uint32_t bytes;
    const uint8_t* palette;
};

/// Turns count stored pixels into count pixels of 4 bytes, red first.
using RowConverter = void (*)(const uint8_t* source, uint8_t* destination, int count, const ImageFormat* format);

/// Fills a table with the initial entries (palettes null).
void InitFormatTable(ImageFormat table[kImageFormatCount]);

/// The converter of a format index; null for the block and luminance formats and for indices out of range.
RowConverter RowConverterFor(int index);

/// 5-bit, 6-bit and 4-bit channel values widened to 8 bits (nearest to v * 255 / max).
inline uint8_t Widen5(uint32_t v) { return uint8_t((v * 2105 + 140) >> 8); }
inline uint8_t Widen6(uint32_t v) { return uint8_t((v * 1036 + 134) >> 8); }
inline uint8_t Widen4(uint32_t v) { return uint8_t(v * 17); }

}  // namespace corelib
