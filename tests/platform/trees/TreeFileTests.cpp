// Species files: what a load keeps and scales, and how damaged files are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "platform/trees/SpeedTree.h"
#include "writers/TreeWriter.h"

using namespace SpeedTree;
using assetgen::TreeSpeciesDesc;

namespace {

// Builds one right triangle in the x-z plane with its corner at x, so levels made with different
// offsets can be told apart after a load. A call lists its material, first index, index count,
// first vertex and vertex count; the single call here covers all three indices and vertices, which
// leaves one field at a time to damage.
assetgen::TreeTriangleLevelDesc triangle(uint32_t material, float x) {
    assetgen::TreeTriangleLevelDesc t;
    t.vertexCount = 3;
    t.indices = {0, 1, 2};
    t.calls = {{material, 0, 3, 0, 3}};
    t.positions = {x, 0, 0, x + 1, 0, 0, x, 0, 1};
    // Normals and tangents take three bytes a vertex, texture coordinates two floats, so three
    // vertices need 9, 9 and 6 values.
    t.normals.assign(9, 128);
    t.tangents.assign(9, 200);
    t.uv = {0, 0, 1, 0, 0, 1};
    t.windScalar = 0.5f;
    return t;
}

/// Two materials, every kind, two branch levels (the second with a wind array and 32-bit indices).
TreeSpeciesDesc smallSpecies() {
    TreeSpeciesDesc d;
    d.extents = {-1, -1, 0, 1, 1, 10};
    // Four distances in ascending order; a load refuses them otherwise, and keeps their squares.
    d.profile = {10, 20, 30, 40};
    d.wind[0] = 1;
    d.wind[7] = 0.5f;  // trunk distance
    d.materials.resize(2);
    d.materials[0].textures[0] = "bark.dds";
    d.materials[1].textures[1] = "leaf_n.dds";
    d.collision = {{0, 0, 1, 0.25f}};
    d.billboardMaterial = 1;
    d.billboardWidth = 2;
    d.billboardTop = 10;
    // Each image is u, v, width and height, so these two share the atlas as its left and right
    // halves.
    d.billboardImages = {{0, 0, 0.5f, 1}, {0.5f, 0, 0.5f, 1}};
    d.horizontalBillboard = true;
    d.horizontalCorners = {-1, -1, 5, 1, -1, 5, 1, 1, 5, -1, 1, 5};
    d.branches = {triangle(0, 0), triangle(0, 5)};
    d.branches[1].indices32 = true;
    // Six wind bytes for each of the three vertices. The first level has none, so both the present
    // and the absent array go through a load.
    d.branches[1].wind.assign(18, 127);
    d.fronds = {triangle(1, 2)};
    d.fronds[0].secondUv = {1, 2, 3, 4, 5, 6};
    d.leafMeshes = {triangle(1, 3)};
    assetgen::TreeCardLevelDesc cards;
    cards.cardCount = 2;
    // A card call is material, first card and card count; together the calls must cover every card
    // of the level.
    cards.calls = {{1, 0, 2}};
    cards.centres = {0, 0, 5, 1, 1, 6};
    cards.sizes = {2, 1, 2, 1};
    cards.scales = {1, 1, 1, 0};
    cards.pivots = {0, 0, 0, 0};
    // Normals, tangents and texture coordinates belong to the four corners of a card: 2 cards x 4
    // corners x 3 bytes make 24, and x 2 floats make 16. Occlusion has one value a card.
    cards.normals.assign(24, 128);
    cards.tangents.assign(24, 128);
    cards.uv.assign(16, 0.5f);
    cards.occlusion = {10, 20};
    d.cards = {cards};
    return d;
}

std::string bytesOf(const TreeSpeciesDesc& d) { return assetgen::writeTreeSpecies(d); }

/// Loads; on refusal returns the queued reason (empty when it loaded).
std::string refusal(const std::string& bytes) {
    // GetError hands out the oldest text first, so texts left by an earlier load must go before
    // this one, or the wrong reason would be returned.
    CCore::ShutDown();
    CCore core;
    const bool loaded = core.LoadTree(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), true, 1.0f);
    const char* error = CCore::GetError();
    if (loaded) {
        return "";
    }
    // A refusal without a queued text still gives a non-empty string, so that an empty result can
    // only mean that the file loaded.
    return error ? std::string(error) : std::string("refused without a reason");
}

}  // namespace

// Loads with a scale of 2, so a length that was left unscaled differs from its expected value.
// Lengths double, profile distances are doubled and then squared, while texture coordinates,
// occlusion and names must come through unchanged.
TEST(TreeFile, ALoadKeepsEverythingInMetres) {
    const std::string bytes = bytesOf(smallSpecies());
    CCore core;
    ASSERT_TRUE(core.LoadTree(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), false, 2.0f))
        << CCore::GetError();
    const SGeometry& g = *core.GetGeometry();
    EXPECT_EQ(core.GetExtents().Max().z, 20.0f);
    const SLodProfile& p = core.GetLodProfile();
    EXPECT_TRUE(p.valid);
    // The profile starts at 10: 10 x 2 = 20, and 20 squared is 400. The last distance, 40, becomes
    // 80 and then 6400.
    EXPECT_EQ(p.highDetail3d, 400.0f) << "squared metres";
    EXPECT_EQ(p.billboardFinal, 6400.0f);
    // Ranges are differences of the squares, not squares of the differences: 40 x 40 - 20 x 20 =
    // 1200, where squaring the difference would give 400.
    EXPECT_EQ(p.range3d, 1600.0f - 400.0f);
    EXPECT_EQ(p.rangeBillboard, 6400.0f - 3600.0f);
    ASSERT_EQ(core.GetNumCollisionObjects(), 1);
    EXPECT_EQ(core.GetCollisionObjects()[0].radius, 0.5f);
    // The trunk distance is a length too, so 0.5 in the file becomes 1.
    EXPECT_EQ(core.GetWind().GetParams().trunkDistance, 1.0f);
    EXPECT_EQ(g.materials[0].textures[0], "bark.dds");
    EXPECT_EQ(g.materials[1].textures[1], "leaf_n.dds");
    EXPECT_EQ(g.NumLods(MeshKind::Branches), 2);
    EXPECT_EQ(g.NumLods(MeshKind::Fronds), 1);
    EXPECT_EQ(g.NumLods(MeshKind::LeafCards), 1);
    // Element 3 is the x of the second vertex: offset 5 plus 1 is 6, doubled to 12.
    EXPECT_EQ(g.branches[1].positions[3], 12.0f);
    EXPECT_TRUE(g.branches[1].Has32BitIndices());
    EXPECT_EQ(g.branches[1].windData.size(), 18u);
    EXPECT_TRUE(g.branches[0].windData.empty());
    EXPECT_EQ(g.fronds[0].texCoordsSecond[5], 6.0f);
    EXPECT_EQ(g.leafCards[0].sizes[0], 4.0f);
    EXPECT_EQ(g.leafCards[0].ambientOcclusion[1], 20);
    EXPECT_TRUE(g.leafCards[0].windData.empty());
    EXPECT_EQ(g.verticalBillboards.NumImages(), 2);
    EXPECT_EQ(g.verticalBillboards.top, 20.0f);
    EXPECT_EQ(g.horizontalBillboard.corners[2].z, 10.0f);
    EXPECT_TRUE(g.HasHorizontalBillboard());

    SLodSnapshot snapshot;
    // Zero selects the last level of each kind by that kind's own count: 1 of two branch levels, 0
    // of a single frond level. At -1 nothing is drawn.
    core.ComputeLodSnapshot(0.0f, snapshot);
    EXPECT_EQ(snapshot.Level(MeshKind::Branches), 1);
    EXPECT_EQ(snapshot.Level(MeshKind::Fronds), 0);
    core.ComputeLodSnapshot(-1.0f, snapshot);
    EXPECT_EQ(snapshot.Level(MeshKind::LeafCards), -1);

    // These are the bytes that loaded above, so the refusal can only come from the species already
    // being loaded.
    EXPECT_FALSE(core.LoadTree(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), true, 1.0f))
        << "a species loads once";
    CCore::ShutDown();
}

TEST(TreeFile, EveryTruncationIsRefused) {
    const std::string bytes = bytesOf(smallSpecies());
    // The whole file has to load first; otherwise the refusals below would prove nothing about the
    // cut.
    ASSERT_EQ(refusal(bytes), "");
    // Runs from the empty file up to one byte short of the whole, so a cut falls inside every
    // field and between every two.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const std::string reason = refusal(bytes.substr(0, size));
        ASSERT_FALSE(reason.empty()) << "a file of " << size << " of " << bytes.size() << " bytes loaded";
    }
}

// Each case spoils one thing in a description that otherwise loads, then looks for a fragment of
// the reason. The fragment shows that the intended check refused the file, and not another one
// that happened to fail first.
TEST(TreeFile, DamagedFieldsAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        std::function<void(TreeSpeciesDesc&)> damage;
        const char* reason;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"another signature", [](TreeSpeciesDesc& d) { d.signature = "SRT "; }, "no signature"},
        {"a later version", [](TreeSpeciesDesc& d) { d.version = 2; }, "version 2"},
        {"six levels", [](TreeSpeciesDesc& d) { d.branches.resize(6, d.branches[0]); }, "exceeds the limit of 5"},
        {"a huge material count", [](TreeSpeciesDesc& d) { d.materialCountField = 200; }, "material count"},
        {"a material count past the limit", [](TreeSpeciesDesc& d) { d.materialCountField = 100000; }, "limit"},
        {"a call's material", [](TreeSpeciesDesc& d) { d.branches[0].calls[0].material = 5; }, "material 5 of 2"},
        {"an index past its vertices", [](TreeSpeciesDesc& d) { d.fronds[0].indices[1] = 3; }, "names vertex 3"},
        {"a call's vertex range", [](TreeSpeciesDesc& d) { d.leafMeshes[0].calls[0].vertexCount = 4; }, "vertices 0 + 4"},
        {"two calls of one material",
         [](TreeSpeciesDesc& d) {
             // The two calls join up and cover all six indices, so their shared material 0 is the
             // only thing wrong.
             auto& t = d.branches[0];
             t.indices = {0, 1, 2, 0, 2, 1};
             t.calls = {{0, 0, 3, 0, 3}, {0, 3, 3, 0, 3}};
         },
         "two draw calls"},
        {"a gap between calls",
         [](TreeSpeciesDesc& d) {
             // The first call ends at index 3 and the second starts at 6, leaving 3 to 5 undrawn.
             // The materials differ, so the check for repeated materials cannot refuse it instead.
             auto& t = d.branches[0];
             t.indices = {0, 1, 2, 0, 2, 1, 1, 2, 0};
             t.calls = {{0, 0, 3, 0, 3}, {1, 6, 3, 0, 3}};
         },
         "starts at 6, not 3"},
        {"calls short of the indices", [](TreeSpeciesDesc& d) { d.branches[0].indices = {0, 1, 2, 2, 1, 0}; },
         "cover 3 of 6"},
        {"broken triangles", [](TreeSpeciesDesc& d) { d.branches[0].indices.push_back(0); }, "whole triangles"},
        {"a vertex count past the file", [](TreeSpeciesDesc& d) { d.branches[0].vertexCount = 0xfffffff0u; },
         "vertex count"},
        {"a card count past the file", [](TreeSpeciesDesc& d) { d.cards[0].cardCount = 0x7fffffffu; }, "card count"},
        {"card calls short of the cards", [](TreeSpeciesDesc& d) { d.cards[0].calls[0].count = 1; }, "cover 1 of 2"},
        {"a position that is not a number", [nan](TreeSpeciesDesc& d) { d.leafMeshes[0].positions[4] = nan; },
         "not a finite number"},
        {"inside-out extents", [](TreeSpeciesDesc& d) { d.extents[5] = -1; }, "inside out"},
        {"a profile out of order", [](TreeSpeciesDesc& d) { d.profile = {10, 5, 30, 40}; }, "not ascending"},
        {"a billboard material past the list", [](TreeSpeciesDesc& d) { d.billboardMaterial = 2; },
         "billboard material 2"},
        {"a negative collision radius", [](TreeSpeciesDesc& d) { d.collision[0][3] = -1; }, "negative radius"},
        {"bytes after the end", [](TreeSpeciesDesc& d) { d.trailing = "x"; }, "1 bytes after the end"},
    };
    for (const Case& c : cases) {
        // A fresh description for each case keeps the damage of one from reaching the next.
        TreeSpeciesDesc d = smallSpecies();
        c.damage(d);
        const std::string reason = refusal(bytesOf(d));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        // With a start position of 0, rfind matches only at the beginning, so this tests for a
        // prefix.
        EXPECT_EQ(reason.rfind("CCore::LoadTree, ", 0), 0u) << c.what << ": " << reason;
    }
}

TEST(TreeFile, AnEmptyLevelReadsAsEmpty) {
    // A level without vertices has empty byte lists: nothing is copied into them (found by fuzzing).
    TreeSpeciesDesc d = smallSpecies();
    d.leafMeshes[0] = assetgen::TreeTriangleLevelDesc{};
    const std::string reason = refusal(bytesOf(d));
    // Either outcome passes, a load or a refusal that carries the loader's prefix. A refusal
    // without a queued reason fails, because its substitute text lacks the prefix.
    EXPECT_TRUE(reason.empty() || reason.rfind("CCore::LoadTree, ", 0) == 0) << reason;
}

TEST(TreeFile, ARefusedFileLeavesTheSpeciesEmpty) {
    TreeSpeciesDesc d = smallSpecies();
    // Only the card call is wrong, naming material 9 of 2. The branches and the collision sphere
    // are valid, so finding them absent below shows that a refused load keeps nothing, not even
    // its good parts.
    d.cards[0].calls[0].material = 9;
    const std::string bytes = bytesOf(d);
    CCore core;
    EXPECT_FALSE(core.LoadTree(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), true, 0.3048f));
    EXPECT_FALSE(core.IsLoaded());
    EXPECT_TRUE(core.GetGeometry()->branches.empty());
    EXPECT_EQ(core.GetNumCollisionObjects(), 0);
    CCore::ShutDown();
}
