/*
 * Checks the height field's ray tracing against a search through all triangles near the ray. The
 * fixture writes a map from a height function, loads its four blocks and builds the trees; the
 * same function then feeds the brute force, so both sides see the same ground. Random rays compare
 * hit or miss and the hit point, and fixed rays cover two hills in line, flat ground, the block's
 * last row and starts that must miss.
 */
#include <cmath>
#include <optional>
#include <random>

#include "MapFixture.h"
#include "land/HFLand.h"
#include "land/MapLoader.h"

namespace landtest {
namespace {

struct P3 {
    double x, y, z;
};

/// Möller-Trumbore: the ray parameter of the hit with triangle abc, if any.
std::optional<double> hitTriangle(const P3& o, const P3& d, const P3& a, const P3& b, const P3& c) {
    // The edges from corner a span the triangle. The determinant below is near zero when the ray
    // runs parallel to its plane, and its sign is ignored, so both faces can be hit.
    const P3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
    const P3 p{d.y * e2.z - d.z * e2.y, d.z * e2.x - d.x * e2.z, d.x * e2.y - d.y * e2.x};
    const double det = e1.x * p.x + e1.y * p.y + e1.z * p.z;
    if (std::fabs(det) < 1e-14) {
        return std::nullopt;
    }
    const P3 s{o.x - a.x, o.y - a.y, o.z - a.z};
    const double u = (s.x * p.x + s.y * p.y + s.z * p.z) / det;
    const P3 q{s.y * e1.z - s.z * e1.y, s.z * e1.x - s.x * e1.z, s.x * e1.y - s.y * e1.x};
    const double v = (d.x * q.x + d.y * q.y + d.z * q.z) / det;
    const double t = (e2.x * q.x + e2.y * q.y + e2.z * q.z) / det;
    // The small tolerance keeps a ray through an edge shared by two triangles from slipping
    // between them. As d is the whole segment and not a unit vector, t from 0 to 1 covers exactly
    // that segment.
    const double eps = 1e-9;
    if (u < -eps || v < -eps || u + v > 1 + eps || t < 0 || t > 1) {
        return std::nullopt;
    }
    return t;
}

/// The nearest hit of segment o + t d, t in [0, 1], over every triangle of the map's cells.
std::optional<double> bruteForce(const HeightFn& h, int cells, const P3& o, const P3& d) {
    const double x0 = std::min(o.x, o.x + d.x), x1 = std::max(o.x, o.x + d.x);
    const double y0 = std::min(o.y, o.y + d.y), y1 = std::max(o.y, o.y + d.y);
    std::optional<double> best;
    // Only cells under the segment's bounding box are searched, with one more on each side and
    // clamped to the map. For x from 100 to 300 that is columns 2 to 10.
    for (int cy = std::max(0, int(y0 / 32) - 1); cy <= std::min(cells - 1, int(y1 / 32) + 1); ++cy) {
        for (int cx = std::max(0, int(x0 / 32) - 1); cx <= std::min(cells - 1, int(x1 / 32) + 1); ++cx) {
            const double h00 = h(cx, cy), h10 = h(cx + 1, cy), h01 = h(cx, cy + 1), h11 = h(cx + 1, cy + 1);
            const P3 c00{32.0 * cx, 32.0 * cy, h00}, c10{32.0 * cx + 32, 32.0 * cy, h10};
            const P3 c01{32.0 * cx, 32.0 * cy + 32, h01}, c11{32.0 * cx + 32, 32.0 * cy + 32, h11};
            // Each cell is split along the diagonal with the smaller height difference; a tie
            // takes c00 to c11. With h00 = 0, h11 = 10 and the other two at 5, 10 > 0 picks c10 to
            // c01. The hit points agree only if the height field splits its cells the same way.
            const bool anti = std::fabs(h11 - h00) > std::fabs(h01 - h10);
            const P3 tris[2][3] = {{c00, c10, anti ? c01 : c11}, {anti ? c10 : c00, c11, c01}};
            for (const auto& t : tris) {
                if (auto hit = hitTriangle(o, d, t[0], t[1], t[2]); hit && (!best || *hit < *best)) {
                    best = hit;
                }
            }
        }
    }
    return best;
}

class Rays : public LandTest {
protected:
    void SetUp() override {
        LandTest::SetUp();
        // The function is set before writeMap, which writes the map from it, and stays in m_spec
        // for the brute force. The hills stand at x = 6400 and x = 10560 on y = 8192, the border
        // between block rows, so rays near them cross from block to block.
        m_spec.heights = [](int gx, int gy) {
            // Two round hills on a rolling plain, some ground below zero.
            const double d1 = std::hypot(gx - 200.0, gy - 256.0), d2 = std::hypot(gx - 330.0, gy - 256.0);
            return int(std::lround(60 * std::sin(gx * 0.04) * std::cos(gy * 0.03) + 700 * std::exp(-d1 * d1 / 900) +
                                   900 * std::exp(-d2 * d2 / 1200)));
        };
        corelib::LandConf::Init(writeMap(m_spec).c_str());
        m_map.storage().InitStorage();
        m_map.heightField().LoadTriangulation(0, 0, 1, 1);
        m_map.heightField().CreateQuadTree();
    }
    MapLayout m_spec;
    land::MapData m_map;
};

TEST_F(Rays, AgreeWithBruteForceInEveryDirection) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coord(0.0, 2 * 8192.0);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    int hits = 0;
    for (int n = 0; n < 150; ++n) {
        P3 o{coord(random), coord(random), 0};
        // The start lies 5 to 1205 units above the ground, and the length below runs from 600 to
        // 6600.
        o.z = m_map.heightField().HQ(float(o.x), float(o.y)) + 5 + 600 * (unit(random) + 1);
        const double length = 3000 * (unit(random) + 1.2);
        // Every fifth ray is level.
        P3 d{unit(random), unit(random), n % 5 == 0 ? 0.0 : unit(random) - 0.4};
        const double norm = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        d = {d.x / norm * length, d.y / norm * length, d.z / norm * length};
        // Keep the segment on the map, where the brute force has triangles.
        if (o.x + d.x < 0 || o.x + d.x > 2 * 8192 || o.y + d.y < 0 || o.y + d.y > 2 * 8192) {
            continue;
        }
        const corelib::Vector3<float> start(float(o.x), float(o.y), float(o.z));
        const corelib::Vector3<float> end(float(o.x + d.x), float(o.y + d.y), float(o.z + d.z));
        // The brute force gets the segment rebuilt from the rounded floats, so both sides trace
        // the same ray and rounding cannot show up as a difference.
        const P3 of{start.x, start.y, start.z};
        const P3 df{double(end.x) - start.x, double(end.y) - start.y, double(end.z) - start.z};
        corelib::Vector3<float> hit(0, 0, 0);
        const int got = m_map.heightField().Trace(start, end, hit, 1.0f);
        const auto want = bruteForce(m_spec.heights, 512, of, df);
        ASSERT_EQ(got != 0, want.has_value()) << n;
        if (want) {
            ++hits;
            EXPECT_NEAR(hit.x, of.x + *want * df.x, 0.05) << n;
            EXPECT_NEAR(hit.y, of.y + *want * df.y, 0.05) << n;
            EXPECT_NEAR(hit.z, of.z + *want * df.z, 0.05) << n;
        }
    }
    // Skipped rays and agreed misses would pass without proving much, so a minimum number of real
    // hits is required.
    EXPECT_GT(hits, 30);
}

TEST_F(Rays, ThroughTwoHillsTheNearerOneWins) {
    // Level rays through both hill tops, from each side: the first hill along the ray is hit.
    for (int side : {1, -1}) {
        // Half a unit past the border between the block rows, so the ray runs along it without
        // lying on it.
        const float y = 256 * 32 + 0.5f;
        const float x0 = side > 0 ? 100 * 32 : 450 * 32, x1 = side > 0 ? 450 * 32 : 100 * 32;
        corelib::Vector3<float> hit(0, 0, 0);
        ASSERT_EQ(m_map.heightField().Trace({x0, y, 400}, {x1, y, 400}, hit, 1.0f), 1);
        const float nearer = side > 0 ? 200 * 32 : 330 * 32;
        // The hills are 4160 units apart, so 1400 cannot accept the farther one.
        EXPECT_LT(std::fabs(hit.x - nearer), 1400) << side;
        EXPECT_NEAR(hit.z, 400, 0.01);
    }
}

TEST_F(Rays, FlatGroundAtTheBoxFloorIsHitAndUndergroundStartsMiss) {
    MapLayout flat;
    flat.iMax = flat.jMax = 0;
    flat.heights = [](int, int) { return 0; };
    land::MapData map;
    corelib::LandConf::Init(writeMap(flat, "flat").c_str());
    map.storage().InitStorage();
    map.heightField().LoadTriangulation(0, 0, 0, 0);
    map.heightField().CreateQuadTree();
    corelib::Vector3<float> hit(0, 0, 0);
    // The ray falls from 50 to -50, so it meets the zero plane halfway, at x = 200. The ground has
    // no thickness at all, and a box test that drops flat boxes would miss it.
    ASSERT_EQ(map.heightField().Trace({100, 100, 50}, {300, 300, -50}, hit, 1.0f), 1);
    EXPECT_NEAR(hit.x, 200, 1e-3);
    EXPECT_NEAR(hit.z, 0, 1e-3);
    // A ray touching the last row of samples (y = 8192 is the block's far edge).
    ASSERT_EQ(map.heightField().Trace({100, 8191.5f, 10}, {100, 8191.5f, -10}, hit, 1.0f), 1);
    // A start below the ground that goes further down meets nothing, and a NaN coordinate gives a
    // miss as well.
    EXPECT_EQ(map.heightField().Trace({100, 100, -5}, {300, 300, -50}, hit, 1.0f), 0);
    EXPECT_EQ(map.heightField().Trace({100, 100, NAN}, {300, 300, -50}, hit, 1.0f), 0);
}

}  // namespace
}  // namespace landtest
