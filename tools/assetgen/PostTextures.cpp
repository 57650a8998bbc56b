#include "PostTextures.h"
#include "AssetFile.h"

#include "writers/ImageWriters.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

namespace assetgen {
namespace {

constexpr int kOverloadSide = 64;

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

// ---- the morphological anti-aliasing tables ----------------------------------------------------------------
//
// Area table: for an edge along the boundary between two rows (or columns) of pixels, the share of a pixel
// that takes its neighbour's colour, after the silhouette is rebuilt from the crossing edges at the edge's
// two ends (Jimenez et al., "Practical Morphological Antialiasing", GPU Pro 2, and "SMAA: Enhanced Subpixel
// Morphological Antialiasing", 2012). An end's crossing is 0 none, 1 on the pixel's own side (the
// silhouette starts half a pixel into it), 3 on the neighbour's side, 4 both (no direction: no area).
// Block (e1, e2) of kAreaBlock x kAreaBlock texels holds distance d1 (pixels before this one) across and d2
// (pixels after it) down; red is the share the pixel takes from its neighbour, green the share the
// neighbour takes from the pixel.
constexpr int kAreaBlock = 32;
constexpr int kCrossings = 5;
constexpr int kAreaSide = kAreaBlock * kCrossings;

double crossingHeight(int code) { return code == 1 ? -0.5 : code == 3 ? 0.5 : 0.0; }

/// The signed area between y = 0 and the segment (x0, y0) - (x1, y1) over [a, a + 1], split by sign.
void segmentArea(double x0, double y0, double x1, double y1, double a, double& below, double& above) {
    const double lo = std::max(a, x0), hi = std::min(a + 1, x1);
    if (!(hi > lo) || x1 <= x0) {
        return;
    }
    auto y = [&](double x) { return y0 + (y1 - y0) * (x - x0) / (x1 - x0); };
    const double ylo = y(lo), yhi = y(hi);
    auto add = [&](double area) { (area < 0 ? below : above) += std::fabs(area); };
    if (ylo * yhi >= 0) {
        add((ylo + yhi) / 2 * (hi - lo));
    } else {
        const double xc = lo + (hi - lo) * ylo / (ylo - yhi);
        add(ylo * (xc - lo) / 2);
        add(yhi * (hi - xc) / 2);
    }
}

void orthogonalArea(int e1, int e2, int d1, int d2, double& takes, double& gives) {
    takes = gives = 0;
    const double h1 = crossingHeight(e1), h2 = crossingHeight(e2);
    const double d = d1 + d2 + 1, half = d / 2;
    double below = 0, above = 0;
    if (h1 != 0 && h2 != 0 && h1 * h2 < 0) {
        segmentArea(0, h1, d, h2, d1, below, above);  // a Z: one line end to end
    } else {
        if (h1 != 0) {
            segmentArea(0, h1, half, 0, d1, below, above);  // an L from the first end, or half a U
        }
        if (h2 != 0) {
            segmentArea(half, 0, d, h2, d1, below, above);
        }
    }
    takes = std::min(1.0, below);
    gives = std::min(1.0, above);
}

std::string areaPixels() {
    std::string bytes(size_t(kAreaSide) * kAreaSide * 4, '\0');
    for (int e2 = 0; e2 < kCrossings; ++e2) {
        for (int e1 = 0; e1 < kCrossings; ++e1) {
            for (int d2 = 0; d2 < kAreaBlock; ++d2) {
                for (int d1 = 0; d1 < kAreaBlock; ++d1) {
                    double takes, gives;
                    orthogonalArea(e1, e2, d1, d2, takes, gives);
                    const size_t at = (size_t(e2 * kAreaBlock + d2) * kAreaSide + size_t(e1 * kAreaBlock + d1)) * 4;
                    bytes[at + 1] = char(toByte(gives));  // green
                    bytes[at + 2] = char(toByte(takes));  // red
                    bytes[at + 3] = char(255);
                }
            }
        }
    }
    return bytes;
}

// Search table: the crossing code of an edge's end from the two crossing flags there, read at
// (own side, neighbour's side) = (x, y) of a 2 x 2 table: 0 none, 1 own, 3 neighbour's, 4 both, over 4.
std::string searchPixels() {
    const int codes[2][2] = {{0, 3}, {1, 4}};  // [own][neighbour]
    std::string bytes;
    for (int neighbour = 0; neighbour < 2; ++neighbour) {
        for (int own = 0; own < 2; ++own) {
            const uint8_t v = toByte(codes[own][neighbour] / 4.0);
            bytes += char(0);
            bytes += char(0);
            bytes += char(v);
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
    const std::filesystem::path smaa = output / "core" / "textures" / "smaa";
    const std::string area = areaPixels();
    DdsLayout areaLayout{DdsFormat::BGRA32, kAreaSide, kAreaSide, 1, false, false, 1};
    save(smaa / "AreaTex.dds", writeDds(areaLayout, [&](int, int) { return area; }));
    const std::string search = searchPixels();
    DdsLayout searchLayout{DdsFormat::BGRA32, 2, 2, 1, false, false, 1};
    save(smaa / "SearchTex.dds", writeDds(searchLayout, [&](int, int) { return search; }));
    // The black layer that fills the render manager's black texture array.
    DdsLayout blackLayout{DdsFormat::BGRA32, 4, 4, 1, false, false, 1};
    const std::string black(ddsSliceBytes(blackLayout, 0), '\0');
    save(output / "core" / "textures" / "null_LUM.dds", writeDds(blackLayout, [&](int, int) { return black; }));
}

}  // namespace assetgen
