#include "ParticleTextures.h"
#include "AssetFile.h"

#include "writers/ImageWriters.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace assetgen {
namespace {

constexpr int kPuffSide = 64;
constexpr int kSparkSide = 32;

/// A puff is grey, lighter toward its heart, so that smoke takes the colour of the light it is lit by.
constexpr float kPuffRim = 200.0f, kPuffHeart = 20.0f;

/// A round shape: colour everywhere, alpha falling from the centre (soft) or in a narrow cross (spark).
RgbaImage particle(int side, bool spark) {
    RgbaImage image{side, side, std::vector<uint8_t>(size_t(side) * side * 4)};
    float centre = (side - 1) / 2.0f;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            float dx = (x - centre) / centre, dy = (y - centre) / centre;
            float r = std::sqrt(dx * dx + dy * dy);
            float a = spark ? std::max(0.0f, 1.0f - r) * std::max(std::exp(-40 * dx * dx), std::exp(-40 * dy * dy))
                            : std::max(0.0f, 1.0f - r * r);
            uint8_t* p = image.at(x, y);
            if (spark) {
                p[0] = 255;
                p[1] = uint8_t(180 + 60 * a);
                p[2] = uint8_t(80 * a);
            } else {
                p[0] = p[1] = p[2] = uint8_t(kPuffRim + kPuffHeart * std::max(0.0f, 1.0f - r));
            }
            p[3] = uint8_t(std::lround(255 * std::clamp(a, 0.0f, 1.0f)));
        }
    }
    return image;
}

constexpr int kFrameSide = 32;
constexpr int kFrameColumns = 4, kFrameRows = 2;
constexpr int kGlowSide = 64;
constexpr int kRibbonLength = 64, kRibbonWidth = 16;
constexpr int kTracerSide = 32;

/// Flame frames in a grid of 4 x 2, numbered row by row: a tongue that flickers up and narrows, yellow at
/// its root and red at its tip.
RgbaImage flameFrames() {
    const int w = kFrameSide * kFrameColumns, h = kFrameSide * kFrameRows;
    RgbaImage image{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    for (int f = 0; f < kFrameColumns * kFrameRows; ++f) {
        const int ox = (f % kFrameColumns) * kFrameSide, oy = (f / kFrameColumns) * kFrameSide;
        const float sway = 0.12f * std::sin(f * 0.785398f);
        const float reach = 0.75f + 0.2f * std::cos(f * 1.3f);
        for (int y = 0; y < kFrameSide; ++y) {
            for (int x = 0; x < kFrameSide; ++x) {
                const float u = (x + 0.5f) / kFrameSide * 2.0f - 1.0f, v = 1.0f - (y + 0.5f) / kFrameSide;  // 0 at the root, below
                const float width = 0.55f * (1.0f - v / reach) + 0.05f;
                const float dx = (u - sway * v) / std::max(width, 0.05f);
                const float a = v < reach ? std::max(0.0f, 1.0f - dx * dx) * (1.0f - v / reach) : 0.0f;
                uint8_t* p = image.at(ox + x, oy + y);
                p[0] = 255;
                p[1] = uint8_t(std::lround(90 + 150 * std::clamp(1.0f - v, 0.0f, 1.0f)));
                p[2] = uint8_t(std::lround(40 * std::clamp(1.0f - 2.0f * v, 0.0f, 1.0f)));
                p[3] = uint8_t(std::lround(255 * std::clamp(a * 1.4f, 0.0f, 1.0f)));
            }
        }
    }
    return image;
}

/// A soft round glow, white at its heart: alpha falls as exp(-4 r^2).
RgbaImage glow(int side, float heat) {
    RgbaImage image{side, side, std::vector<uint8_t>(size_t(side) * side * 4)};
    const float centre = (side - 1) / 2.0f;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float dx = (x - centre) / centre, dy = (y - centre) / centre;
            const float r2 = dx * dx + dy * dy;
            const float a = r2 < 1.0f ? std::exp(-4.0f * r2) * (1.0f - r2) : 0.0f;
            const float core = std::exp(-heat * r2);
            uint8_t* p = image.at(x, y);
            p[0] = 255;
            p[1] = uint8_t(std::lround(200 + 55 * core));
            p[2] = uint8_t(std::lround(120 + 135 * core));
            p[3] = uint8_t(std::lround(255 * std::clamp(a, 0.0f, 1.0f)));
        }
    }
    return image;
}

/// The ribbon of a trail: u runs along the trail (the texture repeats), v across it; opaque in the middle,
/// soft at both edges, with faint streaks along its length.
RgbaImage ribbon() {
    RgbaImage image{kRibbonLength, kRibbonWidth, std::vector<uint8_t>(size_t(kRibbonLength) * kRibbonWidth * 4)};
    for (int y = 0; y < kRibbonWidth; ++y) {
        for (int x = 0; x < kRibbonLength; ++x) {
            const float v = (y + 0.5f) / kRibbonWidth * 2.0f - 1.0f;
            const float streak = 0.85f + 0.15f * std::sin(x * 0.19635f * 2.0f + y * 1.7f);
            uint8_t* p = image.at(x, y);
            p[0] = p[1] = p[2] = uint8_t(std::lround(235 * streak));
            p[3] = uint8_t(std::lround(255 * std::clamp((1.0f - v * v) * streak, 0.0f, 1.0f)));
        }
    }
    return image;
}

}  // namespace

void makeParticleTextures(const std::filesystem::path& output) {
    std::filesystem::path folder = output / "core" / "3do" / "sfx" / "res";
    save(folder / "puff.dds", mipChainDds(particle(kPuffSide, false), DdsFormat::DXT5));
    TgaOptions tga;
    tga.depth = 32;
    tga.alphaBits = 8;
    tga.runLength = true;
    save(folder / "spark.tga", writeTga(particle(kSparkSide, true), tga));
    save(folder / "flame.tga", writeTga(flameFrames(), tga));
    save(folder / "glow.tga", writeTga(glow(kGlowSide, 12.0f), tga));
    save(folder / "tracer.tga", writeTga(glow(kTracerSide, 8.0f), tga));
    save(folder / "ribbon.tga", writeTga(ribbon(), tga));
}

}  // namespace assetgen
