#include "PostTextures.h"

#include "writers/ImageWriters.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

namespace assetgen {
namespace {

constexpr int kOverloadSide = 64;

void save(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

uint8_t toByte(double v) { return uint8_t(std::lround(255.0 * std::clamp(v, 0.0, 1.0))); }

/// The black-out mask: a smooth vignette, 1 inside a radius of 0.35 of the half diagonal, 0 at the corners.
std::string overloadPixels() {
    std::string bytes;
    for (int y = 0; y < kOverloadSide; ++y) {
        for (int x = 0; x < kOverloadSide; ++x) {
            const double dx = (x + 0.5) / kOverloadSide * 2 - 1, dy = (y + 0.5) / kOverloadSide * 2 - 1;
            const double r = std::sqrt(dx * dx + dy * dy) / std::sqrt(2.0);
            const double t = std::clamp((r - 0.35) / 0.65, 0.0, 1.0);
            const uint8_t v = toByte(1.0 - t * t * (3 - 2 * t));
            bytes += char(v);  // blue
            bytes += char(v);  // green
            bytes += char(v);  // red
            bytes += char(255);
        }
    }
    return bytes;
}

}  // namespace

void makePostTextures(const std::filesystem::path& output) {
    DdsLayout layout{DdsFormat::BGRA32, kOverloadSide, kOverloadSide, 1, false, false, 1};
    const std::string pixels = overloadPixels();
    save(output / "core" / "Effects" / "overload.dds", writeDds(layout, [&](int, int) { return pixels; }));
}

}  // namespace assetgen
