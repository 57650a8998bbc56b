// LOD entries and vertex packing: merging by material, the 64-byte layouts, index offsets and sizes, and
// the horizon box values.
#include "3d/mesh/LODMesh.h"
#include "3d/mesh/LodsContainer.h"
#include "3d/mesh/Skin.h"
#include "MeshFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace corelib;
using assetgen::MeshDescription;
using assetgen::MeshWriter;

namespace dornel::test {
namespace {

// Adds nothing to MeshFiles; it only gives these tests a suite name of their own.
class LodsContainerTest : public MeshFiles {};

TEST(LODMesh, EntriesMergeUpToThirtyTwoSources) {
    LODMesh lod;
    // One group more than an entry holds: the first 32 fill one entry and group 32 opens a second.
    for (int g = 0; g < 33; ++g) {
        lod.AddFaceGroup(0, 1, g, 2, true);
    }
    // Differs from the others in its first argument and its flags, so it starts a third entry
    // although the second has room.
    lod.AddFaceGroup(1, 1, 33, 1, true);
    ASSERT_EQ(lod.entries.size(), 3u);
    EXPECT_EQ(lod.entries[0].sources.size(), 32u);
    EXPECT_EQ(lod.entries[1].sources.size(), 1u);
    EXPECT_EQ(lod.entries[1].sources[0].group, 32);
    EXPECT_EQ(lod.entries[2].material, 1);
    // The flags were 2 for 33 groups and 1 for the last: 2 | 1 = 3 and 2 & 1 = 0.
    EXPECT_EQ(lod.flagsOr, 3u);
    EXPECT_EQ(lod.flagsAnd, 0u);
    EXPECT_EQ(lod.boneFlag, 1);
    lod.AddFaceGroup(1, 2, 0, 1, false);
    // The flag holds only while every group has bones; one without them clears it.
    EXPECT_EQ(lod.boneFlag, 0);
    EXPECT_EQ(lod.GetSingleEntry(), nullptr);
    // The switch to four bytes comes at a total of 65536, although its highest index, 65535, would
    // still fit in two.
    lod.vertexTotal = 65535;
    EXPECT_EQ(lod.IndexBytes(), 2);
    lod.vertexTotal = 65536;
    EXPECT_EQ(lod.IndexBytes(), 4);
}

TEST_F(LodsContainerTest, RigidPackingKeepsSourcesAndOffsetsIndices) {
    MeshDescription mesh = boxMesh();
    // A tangent frame whose third vector faces away from the normal on every other vertex.
    auto& g = mesh.lods[0].groups[0];
    for (size_t v = 0; v < g.vertices.size(); ++v) {
        // Odd vertices get a mirrored frame, which the packed vertex must carry as a sign.
        const float side = v % 2 ? -1.0f : 1.0f;
        g.space.push_back({1, 0, 0, 0, 1, 0, side * g.vertices[v][3], side * g.vertices[v][4], side * g.vertices[v][5]});
    }
    Skin* skin = loadMesh(mesh, true);
    ASSERT_NE(skin, nullptr);
    const SkinLOD& lod = skin->lodArray[0];
    LODMesh target;
    // The same group twice gives one entry with two sources, which makes the second copy easy to
    // compare with the first.
    target.AddFaceGroup(0, 1, 0, 0, false);
    target.AddFaceGroup(0, 1, 0, 0, false);
    target.vertexTotal = 48;
    LODMesh::Entry& entry = target.entries[0];
    // 64 bytes a vertex, and 24 faces of three two-byte indices.
    std::vector<uint8_t> vertices(48 * 64), indices(24 * 3 * 2);
    target.PackFaceGroup(lod.groups[0], lod, 0, vertices.data(), indices.data(), entry);
    // The second source goes behind the first: 24 vertices and 12 * 3 = 36 indices further on. The
    // entry's counts grow with each call.
    target.PackFaceGroup(lod.groups[0], lod, 1, vertices.data() + 24 * 64, indices.data() + 36 * 2, entry);
    EXPECT_EQ(entry.vertexCount, 48);
    EXPECT_EQ(entry.faceCount, 24);
    for (int v = 0; v < 48; ++v) {
        float f[16];
        std::memcpy(f, vertices.data() + v * 64, 64);
        // Both halves come from the same 24 vertices, hence the remainder.
        const MeshVertex& source = lod.groups[0].vertexData.vertices[static_cast<unsigned>(v % 24)];
        EXPECT_EQ(f[0], source.x);
        EXPECT_EQ(f[5], source.nz);
        EXPECT_EQ(f[8], v < 24 ? 0.0f : 1.0f) << "source number";
        EXPECT_EQ(f[9], v % 2 ? -1.0f : 1.0f) << "handedness";
        EXPECT_EQ(f[10], 1.0f);
        EXPECT_EQ(f[14], 1.0f);
    }
    uint16_t second[3];
    std::memcpy(second, indices.data() + 36 * 2, sizeof second);
    // Both sources share one vertex range, so the second's indices are moved up by the first's 24
    // vertices.
    EXPECT_EQ(second[0], lod.groups[0].faces[0].v[0] + 24);
    EXPECT_EQ(second[2], lod.groups[0].faces[0].v[2] + 24);
}

TEST_F(LodsContainerTest, SkinnedPackingCarriesBonesAndWeights) {
    assetgen::SkeletonWriter writer;
    writer.bone("root", "", assetgen::identityTransform());
    writer.bone("tip", "root", assetgen::translationTransform(0, 0, 1));
    Skeleton* skeleton = loadSkeleton(writer);
    ASSERT_NE(skeleton, nullptr);
    MeshDescription mesh = boxMesh();
    // The opposite order to the skeleton's, so bone numbers copied without translation would show
    // up swapped.
    mesh.bones = {"tip", "root"};
    mesh.boneTransforms = {assetgen::translationTransform(0, 0, 1), assetgen::identityTransform()};
    auto& g = mesh.lods[0].groups[0];
    g.bones = {0, 1};
    for (size_t v = 0; v < g.vertices.size(); ++v) {
        // Each pair is a slot in the group's bone list and its weight.
        mesh.lods[0].blending.push_back({{1, 0.25f}, {0, 0.75f}});
    }
    Skin* skin = loadMesh(mesh, false, skeleton);
    ASSERT_NE(skin, nullptr);
    const SkinLOD& lod = skin->lodArray[0];
    LODMesh target;
    target.AddFaceGroup(0, 1, 0, 0, true);
    target.vertexTotal = 24;
    std::vector<uint8_t> vertices(24 * 64), indices(12 * 3 * 2);
    target.PackFaceGroup(lod.groups[0], lod, 0, vertices.data(), indices.data(), target.entries[0]);
    // Vertex 5, behind its first eight floats, where a rigid vertex has its source number.
    const uint8_t* bytes = vertices.data() + 5 * 64 + 32;
    EXPECT_EQ(bytes[0], 0);   // slot 1: the root, skeleton bone 0
    EXPECT_EQ(bytes[1], 1);   // slot 0: the tip
    EXPECT_EQ(bytes[4], 64);  // 0.25 x 255, rounded
    // 0.75 x 255 = 191.25 rounds down, so the two weights still add up to 255.
    EXPECT_EQ(bytes[5], 191);
    EXPECT_EQ(bytes[6], 0);
    EXPECT_EQ(bytes[7], 0);
}

TEST_F(LodsContainerTest, HorizonBoxValues) {
    MeshDescription mesh = boxMesh();
    auto& g = mesh.lods[0].groups[0];
    // Bottom vertices (z = -0.5) get u = 0.25, v = 0.5; top ones u = 0.75, v = 0.125.
    for (size_t v = 0; v < g.vertices.size(); ++v) {
        g.uv[v] = g.vertices[v][2] < 0 ? std::array<float, 2>{0.25f, 0.5f} : std::array<float, 2>{0.75f, 0.125f};
    }
    Skin* skin = loadMesh(mesh);
    ASSERT_NE(skin, nullptr);
    LodsContainer container;
    container.SetHorizonBox(skin->lodArray[0]);
    // One float carries two values: the bottom u as the fraction and the top u in thousandths as
    // the whole part, 0.75 * 1000 = 750. The next does the same for v.
    EXPECT_FLOAT_EQ(container.boxValues[0], 0.25f + 750.0f);
    EXPECT_FLOAT_EQ(container.boxValues[1], 0.5f + 125.0f);
    // A bottom spread of 0.2 in u gives the defaults.
    for (size_t v = 0; v < g.vertices.size(); ++v) {
        // Odd bottom vertices move to 0.45 while the even ones stay at 0.25.
        if (g.vertices[v][2] < 0 && v % 2) {
            g.uv[v][0] = 0.45f;
        }
    }
    Skin* spread = loadMesh(mesh);
    ASSERT_NE(spread, nullptr);
    // The container is used again, so the defaults have to replace the values of the first box.
    container.SetHorizonBox(spread->lodArray[0]);
    // The default serves as both bottom and top: 0.81875 * 1000 = 818.75, cut to 818. For v, 68.75
    // becomes 68.
    EXPECT_FLOAT_EQ(container.boxValues[0], 0.81875f + 818.0f);
    EXPECT_FLOAT_EQ(container.boxValues[1], 0.06875f + 68.0f);
    EXPECT_FLOAT_EQ(container.boxValues[2], 0.81875f);
}

}  // namespace
}  // namespace dornel::test
