// The grass's number tables: the generator's three values a draw, the periodic noise grid, the disc of
// quads and the grass types file.

#include "vegetation/grass/GrassDisc.h"
#include "vegetation/grass/GrassTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/LogCapture.h"

namespace {

using namespace vegetation;

/// The generator's draw from its definition: high 15 bits of s * 16807^k modulo 2^32, k = 1, 2, 3.
GrassDraw expectedDraw(uint64_t& s) {
    // The state stays below 2^32 and the multiplier below 2^15, so each product fits easily in 64
    // bits before it is reduced.
    const uint64_t m = uint64_t(1) << 32;
    const uint64_t p1 = s * 16807 % m, p2 = p1 * 16807 % m, p3 = p2 * 16807 % m;
    s = p3;
    // Takes bits 16 to 30; bit 31 is masked off. The caller's state has moved on three steps,
    // ready for the next draw.
    return {int((p1 >> 16) & 0x7fff), int((p2 >> 16) & 0x7fff), int((p3 >> 16) & 0x7fff)};
}

TEST(GrassRandom, DrawsFollowTheMultiplierFromSeven) {
    // The generator is shared by the whole program, so the sequence has to be restarted before it
    // is compared.
    resetGrassRandom();
    uint64_t s = 7;
    for (int i = 0; i < 1000; ++i) {
        const GrassDraw want = expectedDraw(s);
        const GrassDraw got = grassRandomDraw();
        ASSERT_EQ(got.a, want.a) << i;
        ASSERT_EQ(got.b, want.b) << i;
        ASSERT_EQ(got.c, want.c) << i;
    }
    resetGrassRandom();
    // 16807 squared is 282475249, and 7 times that is 1977326743. This is below 2^31, so neither
    // the modulo nor the mask alters the second value.
    EXPECT_EQ(grassRandomDraw().b, 30171);  // (7 x 282475249) >> 16, worked by hand
}

TEST(GrassNoise, GridIsPeriodicAndFilledRowByRowFromCba) {
    resetGrassRandom();
    GrassNoiseGrid grid;
    grid.Fill();
    uint64_t s = 7;
    for (int row = 0; row < 32; ++row) {
        for (int record = 0; record < 32; ++record) {
            const GrassDraw d = expectedDraw(s);
            const GrassVec3& v = grid.at(record, row);
            // The last value of a draw goes to x and the first to z. The factor is about 1/32767,
            // which maps 0..32767 onto 0..1.
            ASSERT_FLOAT_EQ(v.x, d.c * 3.051851e-5f);
            ASSERT_FLOAT_EQ(v.y, d.b * 3.051851e-5f);
            ASSERT_FLOAT_EQ(v.z, d.a * 3.051851e-5f);
        }
    }
    // Index 32 repeats index 0 along both edges; k runs to 32 so that the shared corner is covered
    // too.
    for (int k = 0; k < 33; ++k) {
        EXPECT_EQ(grid.at(32, k).x, grid.at(0, k).x);
        EXPECT_EQ(grid.at(k, 32).y, grid.at(k, 0).y);
    }
    // Samples on grid points are the records; halfway between two they are their mean; period 1.
    EXPECT_FLOAT_EQ(grid.Sample(3.0f / 32, 5.0f / 32).x, grid.at(3, 5).x);
    EXPECT_FLOAT_EQ(grid.Sample(3.5f / 32, 5.0f / 32).z, 0.5f * (grid.at(3, 5).z + grid.at(4, 5).z));
    // Both points reduce to (0.25, 0.25) in the unit period; the negative coordinate shows that
    // wrapping works below zero as well.
    EXPECT_NEAR(grid.Sample(1.25f, -0.75f).y, grid.Sample(0.25f, 0.25f).y, 1e-6f);
    // The octave sum of a brute-force evaluation.
    double want = 0;
    // Eight octaves: the weight halves from 1/2 to 1/256 while the coordinates double, up to 128
    // times the input.
    for (int k = 0; k < 8; ++k) {
        want += std::pow(0.5, k + 1) * grid.Sample(float(std::ldexp(0.3, k)), float(std::ldexp(0.7, k))).x;
    }
    EXPECT_NEAR(grid.Noise(0.3f, 0.7f).x, want, 1e-5);
}

TEST(GrassOffsets, RecordsStayWithinTheirRanges) {
    const GrassVec3* table = grassOffsetTable();
    for (int i = 0; i < 32 * 32; ++i) {
        ASSERT_GE(table[i].x, -0.5f);
        ASSERT_LT(table[i].x, 0.5f);
        ASSERT_GE(table[i].z, 0.0f);
        ASSERT_LT(table[i].z, 1.0f);
    }
    EXPECT_EQ(grassOffsetTable(), table);  // filled once
}

TEST(GrassDiscTest, CountsRowsAndIndexPattern) {
    const int quads = GrassDisc::QuadCount();
    ASSERT_EQ(quads, 51176);
    // Build is given no buffer sizes, so QuadCount must be asked first and both buffers sized from
    // it. With 204704 vertices the indices need 32 bits.
    std::vector<GrassDiscVertex> vertices(size_t(quads) * 4);
    std::vector<uint32_t> indices(size_t(quads) * 6);
    ASSERT_EQ(GrassDisc::Build(vertices.data(), indices.data()), quads);
    EXPECT_EQ(vertices.size(), 204704u);
    EXPECT_EQ(indices.size(), 307056u);
    // Row -128 is empty: the first quad is on row -127; every row runs x ascending, rows ascending.
    EXPECT_EQ(vertices[0].y, -127.0f);
    int row0 = 0;
    float firstX = 0;
    for (int q = 0; q < quads; ++q) {
        const GrassDiscVertex& v = vertices[size_t(q) * 4];
        // The counter moves only on row 0, and its old value is zero just once, so firstX keeps
        // the row's first quad.
        if (v.y == 0.0f && row0++ == 0) {
            firstX = v.x;
        }
        if (q > 0) {
            const GrassDiscVertex& before = vertices[size_t(q - 1) * 4];
            // Whole numbers this small are exact in a float, so equality can prove that a row has
            // no gaps.
            ASSERT_TRUE(v.y > before.y || (v.y == before.y && v.x == before.x + 1)) << q;
        }
        ASSERT_LE(v.x * v.x + v.y * v.y, 16384.0f) << q;
    }
    // The row runs from -128 to 127. A quad at 128 would pass the radius check above, yet the
    // count shows there is none.
    EXPECT_EQ(row0, 256);
    EXPECT_EQ(firstX, -128.0f);
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // The triangles share the edge 1-2 but wind in opposite directions, so culling by facing would
    // drop half of every quad.
    const uint32_t order[6] = {0, 1, 2, 1, 2, 3};
    for (int q : {0, 777, quads - 1}) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(vertices[size_t(q * 4 + k)].u, corners[k][0]);
            EXPECT_EQ(vertices[size_t(q * 4 + k)].v, corners[k][1]);
        }
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(indices[size_t(q * 6 + k)], uint32_t(4 * q) + order[k]);
        }
    }
}

TEST(GrassTypes, LinesSetTheirEntries) {
    struct Case {
        const char* line;
        int entry;
        float want[5];
    };
    // In the first line, id 60 gives entry 60 - 51 = 9, 512 / 1024 gives 0.5, (100 + 50 + 0.5) /
    // 2048 the second value and -100 / 2048 the third. The range 20 to 80 is kept as start 0.2 and
    // length 0.6.
    const Case cases[] = {
        {"100 60 50 512 20 80", 9, {0.5f, 150.5f / 2048, -100.0f / 2048, 0.2f, 0.6f}},
        {"8 51 16", 0, {0.0f, 24.5f / 2048, -8.0f / 2048, 0.0f, 0.0f}},  // missing values read as zero
        {"0 144 0 1024 10 30", 93, {1.0f, 0.5f / 2048, 0.0f, 0.1f, 0.2f}},
    };
    for (const Case& c : cases) {
        GrassTypeTable table;
        table.Parse(c.line, "t");
        for (int k = 0; k < 5; ++k) {
            EXPECT_FLOAT_EQ(table.entry(c.entry)[size_t(k)], c.want[k]) << c.line << " value " << k;
        }
    }
}

TEST(GrassTypes, OutOfRangeIdsAreSkippedWithAWarningAndOnly57LinesCount) {
    dornel::test::LogCapture log(1);
    GrassTypeTable table;
    // Ids 50 and 145 lie just outside the accepted 51 to 144. Skipped lines and the blank one
    // still use up places in the limit of 57.
    std::string text = "1 50 0 0 0 0\n1 145 0 0 0 0\n\n";
    // Line i aims at entry i, and its 1024 makes the first value 1.0, which marks the entries that
    // were read.
    for (int i = 0; i < 60; ++i) {
        text += "2 " + std::to_string(51 + i) + " 0 1024 0 100\n";
    }
    table.Parse(text, "t.types");
    EXPECT_TRUE(log.contains("type id 50 in 't.types'"));
    EXPECT_TRUE(log.contains("type id 145"));
    // Three lines before: of the 60 type lines the first 54 count.
    EXPECT_FLOAT_EQ(table.entry(53)[0], 1.0f);
    EXPECT_FLOAT_EQ(table.entry(54)[0], 0.0f);
}

}  // namespace
