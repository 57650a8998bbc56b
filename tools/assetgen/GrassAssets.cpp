#include "GrassAssets.h"

#include <fstream>

#include "writers/GrassWriters.h"

namespace assetgen {
namespace {

constexpr int kAtlasWidth = 1024;
constexpr int kAtlasHeight = 512;
constexpr int kMips = 11;  // the whole chain down to 1 x 1
constexpr uint32_t kSeed = 12;

/// Eight kinds, 256 units wide each, for the land types 51 to 58.
const std::vector<grass::GrassKind>& kinds() {
    static const std::vector<grass::GrassKind> list = {
        {51, 0, 256, 256, 15, 30, {38, 70, 22}, {96, 140, 52}, 90, 0.25f, {0, 0, 0}},           // lawn
        {52, 256, 256, 512, 30, 60, {34, 66, 20}, {110, 150, 60}, 70, 0.35f, {0, 0, 0}},        // meadow
        {53, 512, 256, 512, 45, 85, {92, 96, 40}, {196, 180, 104}, 60, 0.3f, {0, 0, 0}},        // dry field grass
        {54, 768, 256, 384, 30, 60, {52, 78, 26}, {150, 160, 70}, 70, 0.35f, {0, 0, 0}},        // field edge
        {55, 1024, 256, 384, 20, 45, {24, 46, 16}, {66, 104, 40}, 50, 0.45f, {0, 0, 0}},        // woodland floor
        {56, 1280, 256, 512, 30, 55, {36, 70, 22}, {104, 146, 58}, 60, 0.3f, {230, 220, 90}},   // flowering meadow
        {57, 1536, 256, 1024, 80, 140, {46, 70, 30}, {130, 140, 74}, 40, 0.2f, {0, 0, 0}},      // reeds
        {58, 1792, 256, 256, 15, 30, {84, 88, 40}, {170, 160, 96}, 40, 0.5f, {0, 0, 0}},        // sparse tufts
    };
    return list;
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace

void makeGrassAssets(const std::filesystem::path& output) {
    const RgbaImage picture = grass::atlas(kinds(), kAtlasWidth, kAtlasHeight, kSeed);
    writeBytes(output / "core" / "land" / "textures" / "Grass" / "Merged.dds", grass::atlasDds(picture, kMips));
    writeBytes(output / "core" / "3do" / "grass.types", grass::typesFile(kinds()));
}

}  // namespace assetgen
