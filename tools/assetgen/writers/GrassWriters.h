#pragma once
/// The grass files: the blade atlas, a picture of grass kinds side by side, each kind a rectangle of blades
/// standing on its lower edge with their coverage in alpha, and the grass types file that names each
/// kind's land type and rectangle.
///
/// Rectangles are given in atlas units: 2048 across and 1024 down, whatever the picture's size; each kind's
/// rectangle starts at the top row. A types file line is "width id left height low high": the rectangle's
/// width, the land type id, its left edge and its height in atlas units, and the lowest and highest blade
/// in centimetres.

#include <cstdint>
#include <string>
#include <vector>

#include "writers/ImageWriters.h"

namespace assetgen::grass {

struct GrassKind {
    int id;              ///< land type id, 51 to 144
    int left, width;     ///< atlas units across (of 2048)
    int height;          ///< atlas units down (of 1024)
    int lowCm, highCm;   ///< blade heights
    uint8_t base[3];     ///< colour at the foot of a blade
    uint8_t tip[3];      ///< colour at its tip
    int blades;          ///< blades in the rectangle
    float lean;          ///< largest lean of a tip, as a part of the blade's height
    uint8_t flower[3];   ///< colour of a blossom on some tips; black for none
};

/// One line a kind.
std::string typesFile(const std::vector<GrassKind>& kinds);

/// The atlas, width x height pixels (2:1 like the units), transparent where no blade stands.
RgbaImage atlas(const std::vector<GrassKind>& kinds, int width, int height, uint32_t seed);

/// The picture with its mip chain as a DDS file of 32-bit pixels; levels keep their coverage.
std::string atlasDds(const RgbaImage& image, int mips);

}  // namespace assetgen::grass
