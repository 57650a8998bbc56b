/*
 * Builds the water's wave and foam textures in memory from a fixed wave table and a fixed random
 * seed, so the same arguments give the same pixels. waveFrame computes one normal-and-height
 * image. waveFrameDds compresses it with its mip chain, while waveVolumeDds stacks kFrames of them
 * as slices. Both writers count levels down to 1 x 1, and the data they append or supply must
 * match the count in the layout.
 */
#include "WaterWriters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace assetgen::water {
namespace {

constexpr double kTwoPi = 6.283185307179586;

/// One wave: whole wave numbers across the tile, whole periods over the frames.
struct Wave {
    int kx;
    int ky;
    int periods;
    double amplitude;
    double phase;
};

// The amplitudes sum to 0.88, so the height stays within -0.88 .. 0.88 and its alpha, 0.5 + 0.5 *
// height, never reaches the clamp. Keep the sum at or below 1 when adding waves, and keep the wave
// numbers and periods whole, or the tile edges and the loop show a seam.
constexpr Wave kWaves[] = {
    {3, 1, 1, 0.30, 0.0}, {-2, 4, 2, 0.22, 1.3}, {5, -3, 3, 0.14, 2.1},
    {1, 7, 2, 0.10, 0.4}, {9, 4, 4, 0.07, 3.3},  {-7, 11, 5, 0.05, 5.0},
};
/// How steep the normal map shows a unit of slope (in height units per tile width).
constexpr double kSlopeScale = 1.0 / 24.0;

// Rounds to nearest, so 0.5 becomes 127.5 and is stored as 128; a flat surface therefore has red
// and green 128.
uint8_t unit(double v) {
    return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

std::string dxtLevels(const RgbaImage& top) {
    std::string out;
    RgbaImage level = top;
    for (int mip = 0;; ++mip) {
        out += encodeDxt(level, DdsFormat::DXT5);
        if (level.width == 1 && level.height == 1) {
            break;
        }
        level = halve(level);
    }
    return out;
}

}  // namespace

RgbaImage waveFrame(int frame, int side) {
    RgbaImage image{side, side, std::vector<uint8_t>(size_t(side) * side * 4)};
    // sin(a x + b y + c) from per-column and per-row tables: sin(A + B) = sin A cos B + cos A sin B.
    const size_t n = static_cast<size_t>(side);
    std::vector<double> sx(n), cx(n), sy(n), cy(n);
    std::vector<double> height(size_t(side) * side, 0.0), dx(height.size(), 0.0), dy(height.size(), 0.0);
    for (const Wave& w : kWaves) {
        // Whole turns per loop: at frame kFrames this is a multiple of 2 pi, the same phase as
        // frame 0. It is subtracted below, so each wave travels along (kx, ky).
        const double time = kTwoPi * w.periods * frame / kFrames;
        for (int k = 0; k < side; ++k) {
            const double u = (k + 0.5) / side;
            sx[size_t(k)] = std::sin(kTwoPi * w.kx * u);
            cx[size_t(k)] = std::cos(kTwoPi * w.kx * u);
            sy[size_t(k)] = std::sin(kTwoPi * w.ky * u + w.phase - time);
            cy[size_t(k)] = std::cos(kTwoPi * w.ky * u + w.phase - time);
        }
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const size_t i = size_t(y) * side + x;
                const double s = sx[size_t(x)] * cy[size_t(y)] + cx[size_t(x)] * sy[size_t(y)];
                const double c = cx[size_t(x)] * cy[size_t(y)] - sx[size_t(x)] * sy[size_t(y)];
                height[i] += w.amplitude * s;
                // The exact derivative of the sine term, so slopes need no neighbouring pixels and
                // no wrapping at the edges.
                dx[i] += w.amplitude * kTwoPi * w.kx * c;
                dy[i] += w.amplitude * kTwoPi * w.ky * c;
            }
        }
    }
    for (size_t i = 0; i < height.size(); ++i) {
        // Negated because the normal leans away from the rising side; with an upward part of 1 it
        // is then divided by its length.
        const double gx = -dx[i] * kSlopeScale, gy = -dy[i] * kSlopeScale;
        const double length = std::sqrt(gx * gx + gy * gy + 1.0);
        uint8_t* p = image.rgba.data() + i * 4;
        p[0] = unit(0.5 + 0.5 * gx / length);
        p[1] = unit(0.5 + 0.5 * gy / length);
        p[2] = unit(0.5 + 0.5 / length);
        p[3] = unit(0.5 + 0.5 * height[i]);
    }
    return image;
}

std::string waveFrameDds(int frame, int side) {
    DdsLayout layout;
    layout.format = DdsFormat::DXT5;
    layout.width = layout.height = side;
    int levels = 1;
    // Side 1024 gives 11 levels, 1024 down to 1.
    while ((side >> (levels - 1)) > 1) {
        ++levels;
    }
    layout.mips = levels;
    return ddsHeader(layout) + dxtLevels(waveFrame(frame, side));
}

std::string waveVolumeDds(int side) {
    DdsLayout layout;
    layout.format = DdsFormat::BGRA32;
    layout.width = layout.height = side;
    layout.depth = kFrames;
    layout.volume = true;
    int levels = 1;
    while ((side >> (levels - 1)) > 1) {
        ++levels;
    }
    layout.mips = levels;
    std::vector<RgbaImage> frames;
    for (int f = 0; f < kFrames; ++f) {
        frames.push_back(waveFrame(f, side));
    }
    std::vector<std::vector<std::string>> stored(static_cast<size_t>(levels));
    for (int mip = 0; mip < levels; ++mip) {
        // Depth halves with each level but stops at one slice: 24, 12, 6, 3, 1, 1 and so on. Level
        // 3 takes frames 0, 8 and 16.
        const int slices = std::max(1, kFrames >> mip);
        for (int s = 0; s < slices; ++s) {
            stored[size_t(mip)].push_back(packDdsPixels(frames[size_t(s << mip)], DdsFormat::BGRA32));
        }
        // Shrinks every frame only after this level is packed, so the next pass reads the smaller
        // images.
        for (RgbaImage& f : frames) {
            f = halve(f);
        }
    }
    return writeDds(layout, [&](int mip, int slice) { return stored[size_t(mip)][size_t(slice)]; });
}

RgbaImage foamImage(int side) {
    RgbaImage image{side, side, std::vector<uint8_t>(size_t(side) * side * 4, 0)};
    uint32_t state = 0x0F0A4u;
    auto next = [&] {
        // Unsigned wraparound is part of the generator; the top 24 bits give a value in [0, 1).
        // Adding or reordering calls changes the whole pattern.
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    };
    std::vector<double> foam(size_t(side) * side, 0.0);
    for (int b = 0; b < 220; ++b) {
        // Multiplying two random values favours small bubbles.
        const double bx = next() * side, by = next() * side, r = 1.5 + next() * next() * side * 0.05;
        const int reach = int(r) + 2;
        for (int y = int(by) - reach; y <= int(by) + reach; ++y) {
            for (int x = int(bx) - reach; x <= int(bx) + reach; ++x) {
                const double d = std::hypot(x + 0.5 - bx, y + 0.5 - by);
                // A soft ring, brightest at 0.7 r: for r = 10 it peaks at distance 7 and fades to
                // 0 at 3.5 and 10.5.
                const double v = std::clamp(1.0 - std::fabs(d - r * 0.7) / (r * 0.35), 0.0, 1.0);
                // Wraps bubbles over the tile edges; adding side handles negative remainders, so x
                // = -3 at side 256 lands on 253.
                double& cell = foam[size_t(((y % side) + side) % side) * side + size_t(((x % side) + side) % side)];
                cell = std::max(cell, v);
            }
        }
    }
    for (size_t i = 0; i < foam.size(); ++i) {
        const uint8_t v = unit(foam[i]);
        uint8_t* p = image.rgba.data() + i * 4;
        p[0] = p[1] = p[2] = p[3] = v;
    }
    return image;
}

}  // namespace assetgen::water
