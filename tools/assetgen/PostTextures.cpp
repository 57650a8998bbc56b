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

// Diagonal area table: for a staircase of single steps along a diagonal (SMAA, 2012), the shares of the
// pixels at one step of it, after the silhouette is rebuilt as the line between the staircase's two ends.
// A step ("unit") is a top edge and the left edge that meets it. Kind 0 runs down to the right: the unit
// at pixel P is P's top edge and the left edge of P + (1, 0), and the units follow at P + k (1, 1). Kind 1
// runs down to the left: the unit is P's top and left edges, and the units follow at P + k (-1, 1).
// d1 units come before this one (up the screen) and d2 after it; an end is 0 where the staircase stops,
// 1 where it goes on along a longer horizontal run, 2 along a longer vertical run. The line joins the
// middles of the runs at the two ends (of the end unit's edge where the staircase stops). Each texel
// holds, for the unit's top edge, red: the share its pixel takes from above, green: the share the pixel
// above takes from it; for its left edge, blue: the share the edge's pixel takes from its left, alpha:
// the share the left pixel takes from it. Block (e1, e2) of kDiagBlock x kDiagBlock texels holds d1
// across and d2 down; kind 1 lies below kind 0.
constexpr int kDiagBlock = 20;
constexpr int kDiagEnds = 3;
constexpr int kDiagWidth = kDiagBlock * kDiagEnds;
constexpr int kDiagHeight = kDiagBlock * kDiagEnds * 2;

struct Point {
    double x, y;
};

/// The share of the pixel square at (px, py) on the side of the line through a that normal points to.
double squareShare(Point a, Point normal, int px, int py) {
    constexpr int kSamples = 32;
    int inside = 0;
    for (int j = 0; j < kSamples; ++j) {
        for (int i = 0; i < kSamples; ++i) {
            const double x = px + (i + 0.5) / kSamples, y = py + (j + 0.5) / kSamples;
            inside += (x - a.x) * normal.x + (y - a.y) * normal.y > 0 ? 1 : 0;
        }
    }
    return double(inside) / (kSamples * kSamples);
}

void diagonalArea(int kind, int e1, int e2, int d1, int d2, double shares[4]) {
    const bool right = kind == 0;
    const Point first = right ? Point{-double(d1), -double(d1)} : Point{double(d1), -double(d1)};
    const Point last = right ? Point{double(d2), double(d2)} : Point{-double(d2), double(d2)};
    // The middle of the run at each end, from the end unit's corner.
    const Point startOffsets[2][3] = {{{0.5, 0}, {0, 0}, {0, -1}}, {{0.5, 0}, {1, 0}, {1, -1}}};
    const Point endOffsets[2][3] = {{{1, 0.5}, {2, 1}, {1, 1}}, {{0, 0.5}, {-1, 1}, {0, 1}}};
    const Point so = startOffsets[kind][e1], eo = endOffsets[kind][e2];
    const Point a{first.x + so.x, first.y + so.y}, b{last.x + eo.x, last.y + eo.y};
    // The normal towards the side of the top edge's upper pixel (up and away from the staircase).
    Point normal{-(b.y - a.y), b.x - a.x};
    const Point up = right ? Point{1, -1} : Point{-1, -1};
    if (normal.x * up.x + normal.y * up.y < 0) {
        normal = {-normal.x, -normal.y};
    }
    const Point lower{-normal.x, -normal.y};
    shares[0] = squareShare(a, normal, 0, 0);  // the top edge's pixel, on its upper pixel's side
    shares[1] = squareShare(a, lower, 0, -1);  // the upper pixel, on the top edge's pixel's side
    if (right) {
        shares[2] = squareShare(a, lower, 1, 0);   // the left edge's pixel P + (1, 0), on P's side
        shares[3] = squareShare(a, normal, 0, 0);  // P, on the side of P + (1, 0)
    } else {
        shares[2] = squareShare(a, normal, 0, 0);  // the left edge's pixel P, on its left pixel's side
        shares[3] = squareShare(a, lower, -1, 0);  // its left pixel, on P's side
    }
}

std::string diagonalAreaPixels() {
    std::string bytes(size_t(kDiagWidth) * kDiagHeight * 4, '\0');
    for (int kind = 0; kind < 2; ++kind) {
        for (int e2 = 0; e2 < kDiagEnds; ++e2) {
            for (int e1 = 0; e1 < kDiagEnds; ++e1) {
                for (int d2 = 0; d2 < kDiagBlock; ++d2) {
                    for (int d1 = 0; d1 < kDiagBlock; ++d1) {
                        double shares[4];
                        diagonalArea(kind, e1, e2, d1, d2, shares);
                        const size_t row = size_t((kind * kDiagEnds + e2) * kDiagBlock + d2);
                        const size_t at = (row * kDiagWidth + size_t(e1 * kDiagBlock + d1)) * 4;
                        bytes[at + 0] = char(toByte(shares[2]));  // blue
                        bytes[at + 1] = char(toByte(shares[1]));  // green
                        bytes[at + 2] = char(toByte(shares[0]));  // red
                        bytes[at + 3] = char(toByte(shares[3]));  // alpha
                    }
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
    const std::string diagonal = diagonalAreaPixels();
    DdsLayout diagonalLayout{DdsFormat::BGRA32, kDiagWidth, kDiagHeight, 1, false, false, 1};
    save(smaa / "AreaDiagTex.dds", writeDds(diagonalLayout, [&](int, int) { return diagonal; }));
    const std::string search = searchPixels();
    DdsLayout searchLayout{DdsFormat::BGRA32, 2, 2, 1, false, false, 1};
    save(smaa / "SearchTex.dds", writeDds(searchLayout, [&](int, int) { return search; }));
    // The black layer that fills the render manager's black texture array.
    DdsLayout blackLayout{DdsFormat::BGRA32, 4, 4, 1, false, false, 1};
    const std::string black(ddsSliceBytes(blackLayout, 0), '\0');
    save(output / "core" / "textures" / "null_LUM.dds", writeDds(blackLayout, [&](int, int) { return black; }));
}

}  // namespace assetgen
