#pragma once
/// The noise fields behind the land's procedural textures: white noise, clamping, a wrapping box blur,
/// self-similar octaves, halving with a 3 x 3 box, and packing two fields into signed two-byte texels.
///
/// Fields wrap at their edges. The loops over columns run in parallel where each column is independent;
/// `NoiseAddOctave` runs in order on the calling thread, because a field added to itself reads cells that
/// the same pass has already changed (column-major order: x outer, y inner).
/// Random numbers come from a 15-bit generator of the land's own (values 0 .. 32767), seeded once per
/// process; nothing depends on the exact values.

#include <cstdint>

#include "land/detail/TArray2D.h"

namespace land {

/// The 15-bit generator: values 0 .. 32767.
int NoiseRand();
constexpr int kNoiseRandMax = 32767;

/// Every cell = 2 x (rand / 32767 - 0.5), in [-1, 1].
void NoiseFill(NoiseField& field);
/// Every cell clamped to [-v, v].
void NoiseClamp(NoiseField& field, double v);
/// target = the mean over an n x n box around each cell of source, n = k rounded up to odd; target takes
/// the source's size.
void NoiseBoxBlur(const NoiseField& source, NoiseField& target, int k);
/// target(x, y) += a x source(trunc(x f) mod width, trunc(y f) mod height), x outer and y inner; target and
/// source may be the same field.
void NoiseAddOctave(NoiseField& target, const NoiseField& source, double f, double a);
/// Halves the field: a 3 x 3 box blur (a box of min(height, 2) rounded up to odd), then every second cell
/// times factor.
void NoiseDownsample(NoiseField& field, double factor);
/// level takes the fields' size; texel (x, y): low byte trunc(127 first), high byte trunc(127 second), as
/// two's-complement bytes.
void NoiseToTexels(TexelLevel& level, const NoiseField& first, const NoiseField& second);

/// One texel of the vector noise: a random vector in the unit disc, favouring short ones, as bytes
/// around 128 (channels 2 and 3 are 0).
void NoiseUnitDiscTexel(uint8_t out[4]);

}  // namespace land
