/*
 * Grows each stock species, paints its textures and saves both side by side, then paints the
 * far-forest textures, which belong to no single species. makeSpecies passes one description from
 * growTree to paintTree and on to the species writer.
 */
#include "TreeAssets.h"
#include "AssetFile.h"

#include <fstream>

#include "writers/TreeGrower.h"
#include "writers/TreePainter.h"
#include "writers/TreeWriter.h"

namespace assetgen {
namespace {

void makeSpecies(const std::filesystem::path& folder, const TreeGrowth& growth) {
    TreeSpeciesDesc metres = growTree(growth);
    const TreeTextures textures = paintTree(growth, metres);
    // Conversion to feet happens only here, on the way to the writer; painting above works on the
    // unconverted description.
    save(folder / (growth.name + ".srt"), writeTreeSpecies(speciesInFeet(metres)));
    // The pointers refer into textures, which must outlive the loop below. Each suffix follows the
    // species name, the same stem as its .srt.
    const std::pair<const char*, const RgbaImage*> files[] = {
        {"_Bark.dds", &textures.bark},           {"_Bark_N.dds", &textures.barkNormal},
        {"_Leaf.dds", &textures.leaf},           {"_Leaf_N.dds", &textures.leafNormal},
        {"_Frond.dds", &textures.frond},         {"_Billboard.dds", &textures.billboard},
        {"_Billboard_N.dds", &textures.billboardNormal},
    };
    for (const auto& [suffix, image] : files) {
        save(folder / (growth.name + suffix), writeMippedDds(*image));
    }
}

}  // namespace

void makeTreeAssets(const std::filesystem::path& output) {
    const std::filesystem::path species = output / "core" / "Trees" / "FinForest";
    // Makes missing parent folders as well and accepts one that already exists, so a repeated run
    // does not fail here.
    std::filesystem::create_directories(species);
    for (const TreeGrowth& growth : stockTreeGrowths()) {
        makeSpecies(species, growth);
    }
    const std::filesystem::path far = output / "core" / "Trees" / "Final";
    std::filesystem::create_directories(far);
    save(far / "FarForest.dds", writeMippedDds(paintFarForest()));
    save(far / "FarForest_N.dds", writeMippedDds(paintFarForestNormal()));
    save(far / "FarForest_Noise.dds", writeMippedDds(paintFarForestNoise()));
}

}  // namespace assetgen
