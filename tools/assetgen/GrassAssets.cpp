/*
 * Draws a grass atlas and writes it with a file of grass types; both are made from the same
 * kinds() list, so the rectangles described match those painted.
 */
#include "GrassAssets.h"

#include <fstream>

#include "writers/GrassWriters.h"

namespace assetgen {
namespace {

constexpr int kAtlasWidth = 1024;
constexpr int kAtlasHeight = 512;
// Ten halvings take 1024 to 1, which with the full size makes 11 levels.
constexpr int kMips = 11;  // the whole chain down to 1 x 1
// Fixed, so that every run paints the same blades.
constexpr uint32_t kSeed = 12;

/// Eight kinds, 256 units wide each, for the land types 51 to 58.
const std::vector<grass::GrassKind>& kinds() {
    // Each strip starts where the one before ends, and the last ends at 1792 + 256 = 2048 units.
    // Keep this when adding a kind, or strips overlap.
    static const std::vector<grass::GrassKind> list = {
        {51, 0, 256, 256, 15, 30, {64, 100, 36}, {128, 168, 70}, 90, 0.25f, {0, 0, 0}},           // lawn
        {52, 256, 256, 512, 30, 60, {60, 98, 34}, {136, 176, 74}, 70, 0.35f, {0, 0, 0}},        // meadow
        {53, 512, 256, 512, 45, 85, {128, 126, 62}, {214, 198, 122}, 60, 0.3f, {0, 0, 0}},        // dry field grass
        {54, 768, 256, 384, 30, 60, {80, 108, 42}, {170, 180, 88}, 70, 0.35f, {0, 0, 0}},        // field edge
        {55, 1024, 256, 384, 20, 45, {44, 72, 28}, {96, 136, 56}, 50, 0.45f, {0, 0, 0}},        // woodland floor
        {56, 1280, 256, 512, 30, 55, {62, 100, 36}, {130, 172, 72}, 60, 0.3f, {230, 220, 90}},   // flowering meadow
        {57, 1536, 256, 1024, 80, 140, {72, 100, 48}, {156, 166, 96}, 40, 0.2f, {0, 0, 0}},      // reeds
        {58, 1792, 256, 256, 15, 30, {120, 120, 62}, {196, 184, 118}, 40, 0.5f, {0, 0, 0}},        // sparse tufts
    };
    return list;
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    // An ofstream does not create folders, so they come first; binary mode keeps newline bytes in
    // the data unchanged.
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
