/*
 * Writes the animated wave frames one by one, then the wave volume, and last the foam picture,
 * which is stored as a 32-bit TGA with eight bits of alpha.
 */
#include "WaterAssets.h"

#include <cstdio>

#include "writers/LandWriters.h"
#include "writers/WaterWriters.h"

namespace assetgen {

void makeWaterAssets(const std::filesystem::path& output) {
    const std::filesystem::path folder = output / "core" / "land" / "textures" / "Water";
    const std::filesystem::path waves = folder / "Animated" / "Waves" / "Force07";
    for (int frame = 0; frame < water::kFrames; ++frame) {
        char name[32];
        // Frame numbers start at 0 and carry no leading zeros: Texture0.dds, Texture1.dds and so
        // on.
        std::snprintf(name, sizeof name, "Texture%d.dds", frame);
        land::writeText(waves / name, water::waveFrameDds(frame));
    }
    land::writeText(waves / "Volulme.dds", water::waveVolumeDds(water::kVolumeSide));
    TgaOptions options;
    options.depth = 32;
    options.alphaBits = 8;
    land::writeText(folder / "Old" / "FoamNV40.tga", writeTga(water::foamImage(256), options));
}

}  // namespace assetgen
