#pragma once
/// The water's stock textures: the 24 frames of the animated waves (as separate DDS files, block-compressed
/// with 8 bits a texel, and as one smaller volume DDS of 32-bit texels, each with a full mip chain) and the
/// foam image.
///
/// A wave frame is a normal map of a periodic sea: red and green the surface's slope across x and y
/// (0.5 flat), blue the normal's upward part, alpha the height (0.5 the mean level). The sea is a sum of
/// waves with whole wave numbers over the tile and whole periods over the 24 frames, so the tile repeats
/// seamlessly and frame 24 would be frame 0 again.

#include <string>

#include "ImageWriters.h"

namespace assetgen::water {

constexpr int kFrames = 24;
constexpr int kWaveSide = 1024;
constexpr int kWaveLevels = 11;
/// The volume's side: a device without texture arrays decodes it whole, so it is kept small.
constexpr int kVolumeSide = 256;

/// Frame f (0 .. 23) of the waves at a side of pixels, level 0 only.
RgbaImage waveFrame(int frame, int side);
/// The frame as a DDS file (DXT5, side x side, full chain).
std::string waveFrameDds(int frame, int side = kWaveSide);
/// All frames as one volume DDS (32-bit blue, green, red, alpha; side x side x 24, full chain; level k holds
/// every 2^k-th frame).
std::string waveVolumeDds(int side = kWaveSide);
/// The foam: white bubbles of several sizes on black, in alpha as well, tiling.
RgbaImage foamImage(int side);

}  // namespace assetgen::water
