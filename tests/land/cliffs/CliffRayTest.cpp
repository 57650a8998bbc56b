// Rays through cliff cells against brute force over the drawn triangles (ground and walls, flat walls at
// level 0), in every direction; and the half-space clip of segments.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "CliffFixture.h"
#include "land/cliffs/CliffRayHit.h"

namespace landtest {
namespace {

using Tri = std::array<std::array<double, 3>, 3>;

/// The nearest crossing of segment s-e with any triangle (both faces), as a fraction of the segment.
double bruteForce(const std::vector<Tri>& tris, const double s[3], const double e[3]) {
    double best = 2.0;
    const double d[3] = {e[0] - s[0], e[1] - s[1], e[2] - s[2]};
    for (const Tri& t : tris) {
        const double ab[3] = {t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
        const double ac[3] = {t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
        const double p[3] = {d[1] * ac[2] - d[2] * ac[1], d[2] * ac[0] - d[0] * ac[2], d[0] * ac[1] - d[1] * ac[0]};
        const double det = ab[0] * p[0] + ab[1] * p[1] + ab[2] * p[2];
        if (std::fabs(det) < 1e-12) {
            continue;
        }
        const double o[3] = {s[0] - t[0][0], s[1] - t[0][1], s[2] - t[0][2]};
        const double u = (o[0] * p[0] + o[1] * p[1] + o[2] * p[2]) / det;
        const double q[3] = {o[1] * ab[2] - o[2] * ab[1], o[2] * ab[0] - o[0] * ab[2], o[0] * ab[1] - o[1] * ab[0]};
        const double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
        const double w = (ac[0] * q[0] + ac[1] * q[1] + ac[2] * q[2]) / det;
        if (u >= -1e-9 && v >= -1e-9 && u + v <= 1 + 1e-9 && w >= 0 && w <= 1) {
            best = std::min(best, w);
        }
    }
    return best;
}

/// The drawn triangles of a build that reach into the rectangle [x0, x1] x [y0, y1].
std::vector<Tri> drawnTriangles(const THFBlock& block, double x0, double y0, double x1, double y1) {
    land::CellGeometryBuilder builder;
    EXPECT_TRUE(builder.build(block, land::CellArea{0, 0, 0, 256}, 1, true, nullptr));
    const Surface s = surfaceOf(builder);
    std::vector<Tri> out;
    for (const auto* list : {&s.terrain, &s.walls}) {
        for (const auto& t : *list) {
            Tri tri;
            bool near = false;
            for (int k = 0; k < 3; ++k) {
                tri[size_t(k)] = {std::get<0>(t[size_t(k)]), std::get<1>(t[size_t(k)]), std::get<2>(t[size_t(k)])};
                near |= tri[size_t(k)][0] >= x0 && tri[size_t(k)][0] <= x1 && tri[size_t(k)][1] >= y0 && tri[size_t(k)][1] <= y1;
            }
            if (near) {
                out.push_back(tri);
            }
        }
    }
    return out;
}

TEST(CliffRays, AgreeWithTheDrawnGroundAndWallsInEveryDirection) {
    struct Case {
        CliffBlock (*make)();
        double x0, y0, x1, y1;  ///< where rays start, in cells
    } cases[] = {{straightCliff, 60, 96, 180, 105}, {slantedCliff, 75, 85, 115, 115}};
    // The drawn vertices are floats: a few thousandths of a unit apart from the exact surface.
    for (const Case& c : cases) {
        CliffBlock fixture = c.make();
        constexpr double kLength = 300.0, kMargin = kLength + 64.0;
        const std::vector<Tri> tris =
            drawnTriangles(fixture.block, c.x0 * 32 - kMargin, c.y0 * 32 - kMargin, c.x1 * 32 + kMargin, c.y1 * 32 + kMargin);
        std::mt19937 random(5);
        std::uniform_real_distribution<double> x(c.x0 * 32, c.x1 * 32), y(c.y0 * 32, c.y1 * 32);
        std::uniform_real_distribution<double> azimuth(0.0, 6.283185307179586), dip(0.05, 1.45), height(120.0, 420.0);
        int hits = 0, wallHits = 0;
        for (int n = 0; n < 1200; ++n) {
            const double a = azimuth(random), e = dip(random), length = kLength;
            const double s[3] = {x(random), y(random), height(random)};
            const double end[3] = {s[0] + length * std::cos(e) * std::cos(a), s[1] + length * std::cos(e) * std::sin(a),
                                   s[2] - length * std::sin(e)};
            if (fixture.block.GetHeight(s[0], s[1]) > s[2]) {
                continue;
            }
            const double want = bruteForce(tris, s, end);
            land::RayHit hit;
            const bool got = fixture.block.TraceSegment(s, end, hit, fixture.block.bounds().min, fixture.block.bounds().max);
            ASSERT_EQ(got, want <= 1.0) << n;
            if (!got) {
                continue;
            }
            ++hits;
            const double p[3] = {s[0] + want * (end[0] - s[0]), s[1] + want * (end[1] - s[1]), s[2] + want * (end[2] - s[2])};
            ASSERT_NEAR(hit.x, p[0], 1e-2) << n;
            ASSERT_NEAR(hit.y, p[1], 1e-2) << n;
            ASSERT_NEAR(hit.z, p[2], 1e-2) << n;
            wallHits += hit.z > kLow + 1 && hit.z < kHigh - 1;
        }
        EXPECT_GT(hits, 500);
        EXPECT_GT(wallHits, 20);  // the walls themselves were hit, not only the ground
    }
}

TEST(CliffRays, HalfSpaceClipKeepsThePartOnTheSide) {
    const double n[3] = {0, 0, 1};
    const struct {
        double a[3], b[3];
        bool kept;
        double outA[3], outB[3];
    } cases[] = {
        {{0, 0, 5}, {1, 1, 7}, true, {0, 0, 5}, {1, 1, 7}},
        {{0, 0, 1}, {2, 0, 3}, true, {1, 0, 2}, {2, 0, 3}},  // only the end is kept: the cut, then the end
        {{0, 0, 3}, {2, 0, 1}, true, {0, 0, 3}, {1, 0, 2}},
        {{0, 0, 0}, {2, 0, 1}, false, {}, {}},
        {{0, 0, 2}, {4, 0, 0}, true, {0, 0, 2}, {0, 0, 2}},  // one point remains, doubled
    };
    for (const auto& c : cases) {
        const double in[2][3] = {{c.a[0], c.a[1], c.a[2]}, {c.b[0], c.b[1], c.b[2]}};
        double out[2][3] = {};
        ASSERT_EQ(land::ClipSegmentToHalfSpace(in, out, n, 2.0), c.kept);
        if (!c.kept) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(out[0][k], c.outA[k], 1e-12);
            EXPECT_NEAR(out[1][k], c.outB[k], 1e-12);
        }
    }
}

}  // namespace
}  // namespace landtest
