#pragma once
/// Blocks whose ground steps from a low to a high level across a cliff polyline: a straight cliff along a
/// row and a slanted one that cuts cell corners.

#include <array>
#include <functional>
#include <tuple>
#include <vector>

#include "land/blocks/CliffMap.h"
#include "land/blocks/THFBlock.h"
#include "land/draw/CellGeometryBuilder.h"

namespace landtest {

constexpr double kLow = 100.0;
constexpr double kHigh = 300.0;

/// A block whose ground steps from kLow to kHigh across a cliff polyline (points in cells).
struct CliffBlock {
    CliffBlock(const std::vector<float>& cellPoints, const std::function<bool(int, int)>& high) : block(nullptr, 0, 0) {
        std::vector<uint16_t> samples(257 * 257);
        for (int r = 0; r < 257; ++r) {
            for (int c = 0; c < 257; ++c) {
                samples[size_t(r * 257 + c)] = uint16_t(int16_t(high(c, r) ? kHigh : kLow));
            }
        }
        const std::vector<uint16_t> noUser(257 * 257, THFBlock::kNoUserHeight);
        block.LoadHeightMapFromCache(samples.data(), noUser.data());
        std::vector<float> points;
        for (float p : cellPoints) {
            points.push_back(p * 32.0f);
        }
        land::AddCliffPolyline(block, int(points.size() / 2), points.data(), 0);
        land::ApplyCliffs(block);
        block.EnsureTextureData("test");
    }
    THFBlock block;
};

inline CliffBlock straightCliff() {
    return CliffBlock({40.5f, 100.5f, 200.5f, 100.5f}, [](int, int r) { return r > 100; });
}

/// The line from (60.3, 80.2) to (130.7, 121.9) cells: the high ground lies to its left.
inline bool leftOfSlant(int c, int r) {
    return (130.7 - 60.3) * (r - 80.2) - (121.9 - 80.2) * (c - 60.3) > 0;
}
inline CliffBlock slantedCliff() {
    return CliffBlock({60.3f, 80.2f, 130.7f, 121.9f}, leftOfSlant);
}

/// The drawn triangles of a build: terrain of group 0 and the walls of cliff kind 0.
using Point = std::tuple<float, float, float>;

inline Point pointOf(float x, float y, float z) {
    return {x, y, z};
}

struct Surface {
    std::vector<std::array<Point, 3>> terrain;
    std::vector<std::array<Point, 3>> walls;
};

inline Surface surfaceOf(const land::CellGeometryBuilder& b) {
    Surface s;
    const auto& v = b.vertices();
    const auto& ids = b.indices();
    const size_t count = b.groups().empty() ? 0 : b.groups()[0].count;
    for (size_t t = 0; t + 2 < count; t += 3) {
        std::array<Point, 3> tri;
        for (int k = 0; k < 3; ++k) {
            const auto& p = v[ids[t + size_t(k)]];
            tri[size_t(k)] = pointOf(p.x, p.y, p.z);
        }
        s.terrain.push_back(tri);
    }
    const auto& wv = b.walls().walls(0);
    const auto& wi = b.walls().wallIndices(0);
    for (size_t t = 0; t + 2 < wi.size(); t += 3) {
        std::array<Point, 3> tri;
        for (int k = 0; k < 3; ++k) {
            const auto& p = wv[wi[t + size_t(k)]];
            tri[size_t(k)] = pointOf(p.x, p.y, p.z);
        }
        s.walls.push_back(tri);
    }
    return s;
}

}  // namespace landtest
