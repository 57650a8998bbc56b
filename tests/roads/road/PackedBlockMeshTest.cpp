// The packed block mesh: vertex packing by the stored layout, and decoding that refuses what does not fit.

#include "roads/road/PackedBlockMesh.h"

#include "RoadFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

using roadpack::BlockMeshData;

// Checks the packed block mesh from both ends: single vertices against hand-computed words, then
// whole meshes encoded and decoded again. The block numbers given to the encoder must also go to
// the decoder, because positions are stored relative to that block's origin. One seeded sample
// mesh serves the round trip, the damaged-input cases and the unpack buffer, so its counts of
// vertices and indices fix the byte offsets those cases patch.
uint32_t word(const uint8_t* p, int i) {
    uint32_t v;
    std::memcpy(&v, p + 4 * i, 4);
    return v;
}

TEST(PackedBlockMesh, VerticesPackToTheStoredLayout) {
    // Block (2, 3): origin (1.5 x 8192, 2.5 x 8192).
    const float ox = 1.5f * 8192.0f, oy = 2.5f * 8192.0f;
    struct Case {
        const char* what;
        RoadVert in;
        uint32_t w0, w1, w2;
        uint16_t u, v;
        RoadVert out;
    };
    RoadVert atOrigin = roadtest::vertex(ox, oy);
    RoadVert west = roadtest::vertex(ox + 1.5f, oy + 0.25f, -1.0f);
    west.nx = -1.0f;
    west.nz = 0.0f;
    west.colour = 0xFFFF00FF;  // faded
    RoadVert wrapped = roadtest::vertex(ox, oy, 2.0f, 17.5f);
    wrapped.v = 3.0f;
    RoadVert unwrapped = wrapped;
    unwrapped.u = 1.5f;
    RoadVert westOut = west;
    westOut.colour = 0xFFFF00FF;
    // Positions are stored in steps of 1/128 m from the block origin: 1.5 m gives 192, 0.25 m
    // gives 32, and z of -1 gives -128, which is FFFF80 in 24 bits. The normal's x sits above bit
    // 22 in steps of 1/511, so -1 becomes -511, or 0x201 in ten bits. Texture coordinates count
    // 1/4095 in 16 bits, which reaches just past 16, hence 17.5 is stored as 1.5.
    const Case cases[] = {
        {"origin, up", atOrigin, 0, 0, 0xFF000000u, 0, 0, atOrigin},
        {"nx -1, z -1, faded", west, 192u | 0x201u << 22, 32u, 0xFFFF80u, 0, 0, westOut},
        {"u above 16 folds both", wrapped, 0, 0, 0xFF000100u, uint16_t(1.5f * 4095), uint16_t(3 * 4095), unwrapped},
    };
    for (const Case& c : cases) {
        uint8_t packed[16];
        roadpack::PackVertex(c.in, 2, 3, packed);
        EXPECT_EQ(word(packed, 0), c.w0) << c.what;
        EXPECT_EQ(word(packed, 1), c.w1) << c.what;
        EXPECT_EQ(word(packed, 2), c.w2) << c.what;
        EXPECT_EQ(uint16_t(packed[12] | packed[13] << 8), c.u) << c.what;
        EXPECT_EQ(uint16_t(packed[14] | packed[15] << 8), c.v) << c.what;
        const RoadVert r = roadpack::UnpackVertex(packed, 2, 3);
        EXPECT_NEAR(r.x, c.out.x, 1.0 / 128) << c.what;
        EXPECT_NEAR(r.y, c.out.y, 1.0 / 128) << c.what;
        EXPECT_NEAR(r.z, c.out.z, 1.0 / 128) << c.what;
        EXPECT_NEAR(r.u, c.out.u, 1.0 / 4095) << c.what;
        EXPECT_NEAR(r.v, c.out.v, 1.0 / 4095) << c.what;
        EXPECT_NEAR(r.nx, c.out.nx, 1.0 / 511) << c.what;
        EXPECT_NEAR(r.nz, c.out.nz, 1e-3) << c.what;
        EXPECT_EQ(r.colour, c.out.colour) << c.what;
    }
}

BlockMeshData sample() {
    BlockMeshData d;
    std::mt19937 random(7);
    // Offsets below 8000 m stay inside the 8192 m block. Normal components within 0.7 keep the sum
    // of squares at 0.98 or less, so the square root below stays real and nz is at least about
    // 0.14.
    std::uniform_real_distribution<float> metres(0.0f, 8000.0f), unit(-0.7f, 0.7f);
    for (int i = 0; i < 30; ++i) {
        RoadVert v = roadtest::vertex(8192.0f * 0.5f + metres(random), 8192.0f * 1.5f + metres(random),
                                      metres(random) - 4000.0f, std::fabs(unit(random)) * 10);
        v.nx = unit(random);
        v.ny = unit(random);
        v.nz = std::sqrt(1.0f - v.nx * v.nx - v.ny * v.ny);
        d.vertices.push_back(v);
    }
    for (uint32_t i = 0; i < 27; ++i) {
        d.indices[3].push_back(i);
        // Runs from 29 down to 3, so the two lists differ in content and order, and a mix-up
        // between types would show.
        d.indices[30].push_back(29 - i);
    }
    return d;
}

TEST(PackedBlockMesh, AMeshComesBackWithinItsPrecision) {
    const BlockMeshData d = sample();
    const std::vector<uint8_t> packed = roadpack::EncodeBlockMesh(d, 1, 2);
    ASSERT_EQ(packed.size(), d.packedBytes());
    BlockMeshData back;
    ASSERT_TRUE(roadpack::DecodeBlockMesh(packed.data(), packed.size(), 1, 2, back));
    ASSERT_EQ(back.vertices.size(), d.vertices.size());
    for (size_t i = 0; i < d.vertices.size(); ++i) {
        // The extra millimetre allows for float rounding, as floats between 8192 and 16384 are
        // about 0.001 apart.
        EXPECT_NEAR(back.vertices[i].x, d.vertices[i].x, 1.0 / 128 + 1e-3);
        EXPECT_NEAR(back.vertices[i].z, d.vertices[i].z, 1.0 / 128 + 1e-3);
        EXPECT_NEAR(back.vertices[i].ny, d.vertices[i].ny, 1.0 / 511);
        // An error in nx or ny reaches nz multiplied by nx / nz or ny / nz, up to about five here,
        // so this tolerance is wider than a quantising step.
        EXPECT_NEAR(back.vertices[i].nz, d.vertices[i].nz, 6e-3);  // rebuilt from the quantised nx, ny
    }
    for (int t = 0; t < roadpack::kTypes; ++t) {
        EXPECT_EQ(back.indices[t], d.indices[t]) << t;
    }
}

TEST(PackedBlockMesh, DamagedMeshesAreRefusedWithoutReadingPastThem) {
    const std::vector<uint8_t> packed = roadpack::EncodeBlockMesh(sample(), 1, 2);
    BlockMeshData out;
    // Each proper prefix must fail, even one that lacks just the last type's count.
    for (size_t cut = 0; cut < packed.size(); ++cut) {
        std::vector<uint8_t> shorter(packed.begin(), packed.begin() + cut);  // exact size: ASan sees overreads
        ASSERT_FALSE(roadpack::DecodeBlockMesh(shorter.data(), shorter.size(), 1, 2, out)) << cut;
        ASSERT_TRUE(out.vertices.empty());
    }
    std::vector<uint8_t> badIndex = packed;
    // The sample has 30 vertices, so 30 is the first index out of range.
    const uint32_t beyond = 30;
    std::memcpy(badIndex.data() + badIndex.size() - 8, &beyond, 4);  // type 30's last index
    EXPECT_FALSE(roadpack::DecodeBlockMesh(badIndex.data(), badIndex.size(), 1, 2, out));
    std::vector<uint8_t> hugeCount = packed;
    const uint32_t huge = 0xFFFFFFF0u;
    // The vertex count comes first; at 16 bytes a vertex this one claims about 64 GiB.
    std::memcpy(hugeCount.data(), &huge, 4);
    EXPECT_FALSE(roadpack::DecodeBlockMesh(hugeCount.data(), hugeCount.size(), 1, 2, out));

    const std::vector<uint8_t> buffer = roadpack::EncodeUnpackBuffer(sample(), 1, 2);
    const uint8_t* mesh = nullptr;
    size_t size = 0;
    ASSERT_TRUE(roadpack::MeshOfUnpackBuffer(reinterpret_cast<const uint32_t*>(buffer.data()), buffer.size(), &mesh, &size));
    EXPECT_EQ(size, packed.size());
    // The mesh alone takes 4 + 30 x 16 + 128 + 54 x 4 = 828 bytes, so 100 cannot hold it.
    EXPECT_FALSE(roadpack::MeshOfUnpackBuffer(reinterpret_cast<const uint32_t*>(buffer.data()), 100, &mesh, &size));
}

TEST(PackedBlockMesh, AMeshWithNoTrianglesDecodesEmpty) {
    BlockMeshData none;
    const std::vector<uint8_t> packed = roadpack::EncodeBlockMesh(none, 0, 0);
    // One vertex count, then a four-byte index count for each of the 32 types, written even when
    // zero.
    EXPECT_EQ(packed.size(), 4u + 128u);
    BlockMeshData out;
    ASSERT_TRUE(roadpack::DecodeBlockMesh(packed.data(), packed.size(), 0, 0, out));
    EXPECT_TRUE(out.vertices.empty());
}

}  // namespace
