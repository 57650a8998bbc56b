// The block road file writer against the engine's own decoding of the packed form.

#include "roads/linear/BaseElement.h"
#include "roads/linear/LinearObjectManager.h"
#include "roads/road/PackedBlockMesh.h"
#include "writers/RoadWriters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace {

using assetgen::roads::BlockRoadMesh;
using assetgen::roads::RoadVertex;

// The defaults give a vertex with no sideways normal and full fade, so the cases below state only
// what they are about.
RoadVertex vertex(double x, double y, double z, double u, double v, double nx = 0, double ny = 0, uint8_t fade = 255) {
    RoadVertex r;
    r.x = x;
    r.y = y;
    r.z = z;
    r.u = u;
    r.v = v;
    r.nx = nx;
    r.ny = ny;
    r.fade = fade;
    return r;
}

TEST(RoadWriter, BlockFilesDecodeToWhatWasWritten) {
    // Block (1, 2): its origin lies at (0.5 x 8192, 1.5 x 8192), so these span the block and a little past it.
    BlockRoadMesh mesh;
    // The values sit on awkward spots of the packed form: a height below zero, one with a fraction
    // of 1/128, normals of both signs, a fade of 0 and a v of exactly 16, the largest used here.
    mesh.vertices = {vertex(8192, 16384, 31.25, 0, 0), vertex(8200.5, 16390.75, -2.5, 1, 16, 0.6, -0.8, 0),
                     vertex(16390, 24580, 120.0078125, 0.5, 7.25, -1, 0), vertex(4100, 12290, 0, 0.25, 3)};
    mesh.indices[0] = {0, 1, 2};
    mesh.indices[3] = {2, 1, 0, 0, 3, 1};
    mesh.indices[5] = {3, 0, 0, 2};  // a profile type's point pairs
    // The flag changes how the list is checked: four indices are two whole pairs, but they would
    // not be whole triangles.
    mesh.pairs[5] = true;
    const std::vector<uint8_t> file = assetgen::roads::blockRoadFile(mesh, 1, 2);

    uint32_t whole;
    std::memcpy(&whole, file.data(), 4);
    EXPECT_EQ(whole, file.size());
    // Each vertex takes 16 bytes and each index 4. With 4 vertices and 3 + 6 + 4 = 13 indices this
    // comes to 8 + 64 + 128 + 52 = 252 bytes, and the first word of the file must say the same.
    EXPECT_EQ(file.size(), size_t(8 + 16 * 4 + 128 + 4 * 13));

    // The decoder takes 32-bit words, so the bytes are copied into aligned storage. The division
    // loses nothing, as every part of the size is a multiple of four.
    std::vector<uint32_t> words(file.size() / 4);
    std::memcpy(words.data(), file.data(), file.size());
    const uint8_t* packed = nullptr;
    size_t size = 0;
    ASSERT_TRUE(roadpack::MeshOfUnpackBuffer(words.data(), file.size(), &packed, &size));
    roadpack::BlockMeshData decoded;
    // The block numbers must be those given to the writer, because the decoded positions are
    // compared with the map positions that went in.
    ASSERT_TRUE(roadpack::DecodeBlockMesh(packed, size, 1, 2, decoded));
    ASSERT_EQ(decoded.vertices.size(), mesh.vertices.size());
    for (size_t k = 0; k < mesh.vertices.size(); ++k) {
        const RoadVertex& in = mesh.vertices[k];
        const RoadVert& out = decoded.vertices[k];
        // The tolerances allow for the rounding of the packed form, which is coarser for positions
        // than for texture coordinates and normals.
        EXPECT_NEAR(out.x, in.x, 1.0 / 128) << k;
        EXPECT_NEAR(out.y, in.y, 1.0 / 128) << k;
        EXPECT_NEAR(out.z, in.z, 1.0 / 128) << k;
        EXPECT_NEAR(out.u, in.u, 1.0 / 4095) << k;
        EXPECT_NEAR(out.v, in.v, 1.0 / 4095) << k;
        EXPECT_NEAR(out.nx, in.nx, 1.0 / 511) << k;
        EXPECT_NEAR(out.ny, in.ny, 1.0 / 511) << k;
        // The fade comes back in the second lowest byte of the colour.
        EXPECT_EQ((out.colour >> 8) & 0xFF, in.fade) << k;
    }
    for (int t = 0; t < roadpack::kTypes; ++t) {
        // Indices must match exactly, and the types that were given none must come back empty.
        EXPECT_EQ(decoded.indices[t], mesh.indices[size_t(t)]) << t;
    }
}

TEST(RoadWriter, RefusesWhatTheBlockCannotHold) {
    struct Case {
        const char* what;
        RoadVertex v;
        std::vector<uint32_t> indices;
        bool pairs = false;
    };
    // Block (1, 2) begins at x = 4096, so 4095 is just outside, and 4096 + 32768 lies four blocks
    // of 8192 further on. The indices {0, 0, 0} are valid for a single vertex, so in the first
    // four cases only the vertex can cause the refusal.
    const Case cases[] = {
        {"west of the block's reach", vertex(4095, 12300, 0, 0, 0), {0, 0, 0}},
        {"four blocks east", vertex(4096 + 32768, 12300, 0, 0, 0), {0, 0, 0}},
        {"too high", vertex(9000, 13000, 70000, 0, 0), {0, 0, 0}},
        {"v past the wrap", vertex(9000, 13000, 0, 0, 16.5), {0, 0, 0}},
        {"an index past the vertices", vertex(9000, 13000, 0, 0, 0), {0, 0, 1}},
        {"not whole triangles", vertex(9000, 13000, 0, 0, 0), {0, 0}},
        {"not whole pairs of a profile type", vertex(9000, 13000, 0, 0, 0), {0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        BlockRoadMesh mesh;
        mesh.vertices = {c.v};
        mesh.indices[1] = c.indices;
        // The same three indices pass as a triangle but not as pairs, so this flag alone makes the
        // last case fail.
        mesh.pairs[1] = c.pairs;
        EXPECT_THROW(assetgen::roads::blockRoadFile(mesh, 1, 2), std::runtime_error) << c.what;
    }
}

TEST(RoadWriter, SplineChunksLoadAsLinearObjectsAndCrossroads) {
    using assetgen::roads::LinearObject;
    // The objects differ in type and in number of nodes, so a swapped order or a misread record
    // length would show.
    const std::vector<LinearObject> objects = {
        {0, {{9990, 20000, 10000.5, 20000.25, 10010, 20000.5}, {10190, 20100, 10200, 20100, 10210, 20100}}},
        {1, {{0, 0, 1, 1, 2, 2}, {30, 40, 31, 41, 32, 42}, {-5, 7.5, -4, 8, -3, 8.5}}},
    };
    const std::vector<uint8_t> elements = assetgen::roads::elementChunk(objects);
    const std::vector<uint8_t> cross = assetgen::roads::crossroadChunk({{12250.5, 13400.25}, {-1, 2}});
    TLinearObjectManager m;
    m.LoadFromBuffer(elements.data(), elements.size(), cross.data(), cross.size(), nullptr, 0);
    ASSERT_EQ(m.elementCount, 2);
    // Elements are pushed at the list head: the last record comes first.
    auto* last = static_cast<TBaseElement*>(m.GetFirstElement(-1));
    // Puts the elements back in the order they were written, so that index e means the same object
    // on both sides.
    const TBaseElement* loaded[] = {last->next, last};
    for (size_t e = 0; e < objects.size(); ++e) {
        ASSERT_EQ(loaded[e]->trajectory.count(), int(objects[e].nodes.size())) << e;
        EXPECT_EQ(loaded[e]->privateData.Type, objects[e].type) << e;
        for (size_t k = 0; k < objects[e].nodes.size(); ++k) {
            const auto& in = objects[e].nodes[k];
            const auto& out = loaded[e]->trajectory.nodes[int(k)];
            // Later nodes may come back slightly rounded, but the first must be exact.
            const double tolerance = k == 0 ? 0.0 : 1e-3;  // the first node is stored whole
            EXPECT_NEAR(out.pos.x, in.x, tolerance) << e << " " << k;
            EXPECT_NEAR(out.pos.y, in.y, tolerance) << e << " " << k;
            EXPECT_NEAR(out.cp1.x, in.cp1x, tolerance) << e << " " << k;
            EXPECT_NEAR(out.cp1.y, in.cp1y, tolerance) << e << " " << k;
            EXPECT_NEAR(out.cp2.x, in.cp2x, tolerance) << e << " " << k;
            EXPECT_NEAR(out.cp2.y, in.cp2y, tolerance) << e << " " << k;
        }
    }
    // Unlike the elements, crossroads keep the order in which they were written.
    ASSERT_EQ(m.crossroads.count, 2u);
    EXPECT_EQ(m.crossroads[0]->point.x, 12250.5f);
    EXPECT_EQ(m.crossroads[0]->point.y, 13400.25f);
    EXPECT_EQ(m.crossroads[1]->point.x, -1.0f);
    // A single node makes no segment, so the writer refuses the object instead of storing it.
    EXPECT_THROW(assetgen::roads::elementChunk({{0, {{0, 0, 0, 0, 0, 0}}}}), std::runtime_error);
}

}  // namespace
