#pragma once
/// Decoders of the DXT1, DXT3 and DXT5 (BC1 to BC3) blocks of 4 x 4 pixels.
///
/// A decoder turns one row of blocks into up to 4 destination rows, 4 bytes a pixel in the order blue,
/// green, red, alpha, left to right, and writes only the pixels inside the level: width columns and
/// rows rows (both counted from the block row's first pixel), so a level whose size is no multiple of 4
/// stays inside its buffer. Colour endpoints widen by bit copying; the four-colour mode takes
/// (2 c0 + c1 + 1) / 3 and (c0 + 2 c1 + 1) / 3; DXT1 with c0 <= c1 is the three-colour mode with
/// transparent black. DXT5 alpha uses the eight- and six-value formulas with growing rounding terms,
/// clamped to 255.

#include <cstdint>

namespace corelib {

using BlockRowDecoder = void (*)(const uint8_t* blocks, unsigned blockCount, uint8_t* destination, int pitch,
                                 int width, int rows);

void DecodeDXT1Row(const uint8_t* blocks, unsigned blockCount, uint8_t* destination, int pitch, int width, int rows);
void DecodeDXT3Row(const uint8_t* blocks, unsigned blockCount, uint8_t* destination, int pitch, int width, int rows);
void DecodeDXT5Row(const uint8_t* blocks, unsigned blockCount, uint8_t* destination, int pitch, int width, int rows);

/// The eight alpha values of a DXT5 block with endpoints a0 and a1.
void DXT5AlphaTable(unsigned a0, unsigned a1, uint8_t values[8]);

}  // namespace corelib
