/*
 * Copies two system font files into the output's font folder and adds a small grey image made in
 * memory.
 */
#include "FontAssets.h"
#include "AssetFile.h"

#include "writers/ImageWriters.h"

#include <fstream>
#include <stdexcept>

namespace assetgen {
namespace {

const std::filesystem::path kSystemFaces = "/usr/share/fonts/truetype/dejavu";
const char* const kFaces[] = {"DejaVuSans.ttf", "DejaVuSansMono.ttf"};
constexpr int kBlankSide = 4;

}  // namespace

void makeFontAssets(const std::filesystem::path& output) {
    const std::filesystem::path folder = output / "core" / "font";
    std::filesystem::create_directories(folder);
    for (const char* face : kFaces) {
        // Checked before copying so that the error tells which face is missing and how to get it.
        if (!std::filesystem::exists(kSystemFaces / face)) {
            throw std::runtime_error(std::string("the font face ") + face + " is missing: run tools/setup");
        }
        // Without this option a second run would fail on the files of the first.
        std::filesystem::copy_file(kSystemFaces / face, folder / face,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // All bytes are 255: opaque white, stored as 8-bit grey.
    RgbaImage blank{kBlankSide, kBlankSide, std::vector<uint8_t>(kBlankSide * kBlankSide * 4, 255)};
    TgaOptions grey;
    grey.depth = 8;
    grey.grey = true;
    const std::string bytes = writeTga(blank, grey);
    save(folder / "blank.tga", bytes);
}

}  // namespace assetgen
