/*
 * Draws grass pictures in memory and writes them out with their types file. atlas() maps each
 * kind's rectangle from atlas units to pixels, fills it with a transparent middle colour and draws
 * blades over it from a seeded random sequence. atlasDds() packs that picture and its smaller
 * levels, halving with coverage as the weight. typesFile() prints the same rectangles in atlas
 * units, so it and the atlas should be given the same kinds.
 */
#include "writers/GrassWriters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace assetgen::grass {
namespace {

constexpr int kUnitsAcross = 2048;
constexpr int kUnitsDown = 1024;
constexpr int kSteps = 96;
constexpr double kPi = 3.14159265358979323846;

/// A small deterministic generator of its own (no shared state with anything else).
struct Hash {
    uint32_t state;
    double next() {
        // Only this step carries over to the next call; the mixing below shapes the returned value
        // alone. Dividing 24 bits by 2^24 keeps the result below 1.
        state = state * 1664525u + 1013904223u;
        uint32_t h = state ^ (state >> 15);
        h *= 2246822519u;
        h ^= h >> 13;
        return double(h & 0xFFFFFF) / double(0x1000000);
    }
};

uint8_t mixChannel(uint8_t a, uint8_t b, double t, double shade) {
    // The shade can exceed 1, so the clamp is needed before narrowing: 240 at shade 1.14 is 273.6
    // and is held at 255.
    return uint8_t(std::clamp((a + (b - a) * t) * shade, 0.0, 255.0));
}

// Both ends are inclusive. Clipping to left and right keeps a leaning blade out of the
// neighbouring kind's rectangle. Pixels are overwritten, so later blades cover earlier ones.
void plot(RgbaImage& image, int x0, int x1, int y, int left, int right, const uint8_t rgb[3]) {
    if (y < 0 || y >= image.height) {
        return;
    }
    for (int x = std::max(x0, left); x <= std::min(x1, right); ++x) {
        uint8_t* p = image.at(x, y);
        p[0] = rgb[0];
        p[1] = rgb[1];
        p[2] = rgb[2];
        p[3] = 255;
    }
}

/// One tapered, bent blade from its foot upward.
void drawBlade(RgbaImage& image, const GrassKind& kind, int left, int right, int bottom, int rectHeight,
               Hash& random) {
    const double span = right - left;
    // The order of the random draws below fixes the picture; adding or moving one changes this
    // blade and those after it.
    const double footX = left + span * (0.08 + 0.84 * random.next());
    const double tall = rectHeight * (0.45 + 0.55 * random.next());
    const double lean = kind.lean * (2.0 * random.next() - 1.0);
    const double halfWidth = std::max(1.0, span * (0.006 + 0.01 * random.next()));
    const double shade = 0.8 + 0.35 * random.next();
    // The draw is skipped when the flower is black, so giving a kind a blossom colour also shifts
    // the numbers its later blades get.
    const bool blossom = (kind.flower[0] | kind.flower[1] | kind.flower[2]) != 0 && random.next() < 0.3;
    for (int s = 0; s <= kSteps; ++s) {
        const double t = double(s) / kSteps;
        const double y = bottom - t * tall;
        // The square of t keeps the foot upright and bends the blade towards its tip, where the
        // shift reaches lean * tall. The width shrinks to 15 percent there.
        const double x = footX + lean * tall * t * t;
        const double w = halfWidth * (1.0 - 0.85 * t);
        const uint8_t rgb[3] = {mixChannel(kind.base[0], kind.tip[0], t, shade),
                                mixChannel(kind.base[1], kind.tip[1], t, shade),
                                mixChannel(kind.base[2], kind.tip[2], t, shade)};
        plot(image, int(std::floor(x - w)), int(std::ceil(x + w)), int(std::lround(y)), left, right, rgb);
    }
    if (blossom) {
        const double cx = footX + lean * tall, cy = bottom - tall;
        const double r = std::max(1.5, halfWidth * 2.2);
        for (int dy = -int(r); dy <= int(r); ++dy) {
            // Half the width of a disc at this row: with r = 2.5, row 0 gives 2 and row 2 gives 1.
            const int half = int(std::sqrt(std::max(0.0, r * r - dy * dy)));
            plot(image, int(cx) - half, int(cx) + half, int(cy) + dy, left, right, kind.flower);
        }
    }
}

/// The next level: colours averaged by coverage, coverage averaged.
RgbaImage halveByCoverage(const RgbaImage& in) {
    RgbaImage out{std::max(1, in.width / 2), std::max(1, in.height / 2), {}};
    out.rgba.assign(size_t(out.width) * out.height * 4, 0);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            double sum[3] = {}, cover = 0;
            for (int k = 0; k < 4; ++k) {
                // The two bits of k pick one pixel of a 2 x 2 square. The limits matter when a
                // side is already 1 pixel, where the same row or column is read twice.
                const int sx = std::min(in.width - 1, 2 * x + (k & 1)), sy = std::min(in.height - 1, 2 * y + (k >> 1));
                const uint8_t* p = in.at(sx, sy);
                for (int c = 0; c < 3; ++c) {
                    // Weighting by alpha keeps transparent pixels from tinting the result: one
                    // opaque pixel with red 200 and three clear ones give red 200 and alpha 64.
                    sum[c] += p[c] * double(p[3]);
                }
                cover += p[3];
            }
            uint8_t* q = out.at(x, y);
            for (int c = 0; c < 3; ++c) {
                q[c] = cover > 0 ? uint8_t(std::lround(sum[c] / cover)) : 0;
            }
            q[3] = uint8_t(std::lround(cover / 4.0));
        }
    }
    return out;
}

}  // namespace

std::string typesFile(const std::vector<GrassKind>& kinds) {
    std::string out;
    char line[96];
    for (const GrassKind& k : kinds) {
        // The id stands between width and left, unlike the order in GrassKind.
        std::snprintf(line, sizeof line, "%d %d %d %d %d %d\n", k.width, k.id, k.left, k.height, k.lowCm, k.highCm);
        out += line;
    }
    return out;
}

RgbaImage atlas(const std::vector<GrassKind>& kinds, int width, int height, uint32_t seed) {
    RgbaImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 4, 0)};
    for (const GrassKind& kind : kinds) {
        const int left = kind.left * width / kUnitsAcross;
        // The last column inside the rectangle. In a picture 1024 wide, left 512 and width 512
        // give columns 256 to 511, and a kind starting at 1024 begins at 512, so neighbours share
        // no column.
        const int right = (kind.left + kind.width) * width / kUnitsAcross - 1;
        const int rectHeight = kind.height * height / kUnitsDown;
        // The fill colour under the blades' alpha: the kind's middle colour, so that filtering at the
        // blades' edges blends towards grass and not towards black.
        for (int y = 0; y < rectHeight; ++y) {
            for (int x = left; x <= right; ++x) {
                uint8_t* p = image.at(x, y);
                for (int c = 0; c < 3; ++c) {
                    p[c] = uint8_t((kind.base[c] + kind.tip[c]) / 2);
                }
            }
        }
        // Seeding from the kind's id makes its blades independent of the other kinds and of their
        // order in the list.
        Hash random{seed * 2654435761u + uint32_t(kind.id) * 40503u};
        for (int b = 0; b < kind.blades; ++b) {
            drawBlade(image, kind, left, right, rectHeight - 1, rectHeight, random);
        }
    }
    return image;
}

std::string atlasDds(const RgbaImage& image, int mips) {
    std::vector<std::string> levels;
    RgbaImage level = image;
    // Level 0 is the picture itself, and each later level is halved from the one before. The
    // pixels are packed in the same format that the layout names below; the two must change
    // together.
    for (int m = 0; m < mips; ++m) {
        levels.push_back(packDdsPixels(level, DdsFormat::BGRA32));
        level = halveByCoverage(level);
    }
    DdsLayout layout;
    layout.format = DdsFormat::BGRA32;
    layout.width = image.width;
    layout.height = image.height;
    layout.mips = mips;
    return writeDds(layout, [&](int mip, int) { return levels[size_t(mip)]; });
}

}  // namespace assetgen::grass
