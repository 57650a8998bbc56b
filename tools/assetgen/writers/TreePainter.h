#pragma once
/// Paints the textures of a grown tree species: bark and its normal map, the leaf sheet (a cluster of
/// leaves for the cards on its left half, one leaf for the leaf meshes on its right half) and its normal
/// map, the needle strip of fronds, and the billboards, drawn from the species' own most detailed level
/// with a small software rasteriser (depth-tested, alpha-tested, lit from above): eight upright views
/// side by side in the upper half of the atlas (view k taken from the azimuth 2 pi k / 8 around the tree,
/// looking at it, its right running across the picture), the view from above in the lower half (x across,
/// y up the picture).
/// Also the far-forest textures. Deterministic.

#include <array>
#include <cstdint>
#include <string>

#include "ImageWriters.h"
#include "TreeGrower.h"

namespace assetgen {

struct TreeTextures {
    RgbaImage bark, barkNormal, leaf, leafNormal, frond, billboard, billboardNormal;
};

/// Paints every texture and writes the billboard rectangles (u, v of the top-left corner, width, height
/// in texture space) into the species.
TreeTextures paintTree(const TreeGrowth& growth, TreeSpeciesDesc& metres);

/// Far-forest canopy seen from above (sRGB colour), its normal map and a grey noise.
RgbaImage paintFarForest();
RgbaImage paintFarForestNormal();
RgbaImage paintFarForestNoise();

/// A DDS file of BGRA32 texels with the whole mip chain (box-filtered, alpha kept).
std::string writeMippedDds(const RgbaImage& image);

}  // namespace assetgen
