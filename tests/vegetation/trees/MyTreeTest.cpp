// A species' graphics built from a written species file over a recording vertex-array manager: index
// widths, the draw tables and the indices they address, the billboard quads, texture look-ups, repeated
// set-up and the device release and restore.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "RecordingVertexArrays.h"
#include "support/LogCapture.h"
#include "vegetation/trees/MyTree.h"
#include "writers/TreeWriter.h"

using namespace SpeedTree;
using SpeedTree::testing::RecordingVertexArrays;

namespace {

/// A level of `vertices` vertices drawn as a strip of triangles, split over `materials` draw calls.
assetgen::TreeTriangleLevelDesc triangleLevel(uint32_t vertices, uint32_t materials = 1, bool indices32 = false) {
    assetgen::TreeTriangleLevelDesc level;
    level.vertexCount = vertices;
    level.indices32 = indices32;
    // Triangle t uses vertices t, t + 1 and t + 2, so n vertices give 3 * (n - 2) indices: 6
    // vertices give 12. Adding 2 to t, rather than taking 2 from the unsigned count, leaves a
    // level of fewer than three vertices without triangles instead of wrapping round.
    for (uint32_t t = 0; t + 2 < vertices; ++t) {
        level.indices.insert(level.indices.end(), {t, t + 1, t + 2});
    }
    // Dividing by 3 and multiplying back rounds a call down to whole triangles, and the last call
    // takes what remains. With 7 vertices and 2 materials there are 15 indices: 15 / 2 = 7 rounds
    // down to 6, so the calls hold 6 and 9.
    const uint32_t perCall = uint32_t(level.indices.size()) / materials / 3 * 3;
    for (uint32_t m = 0; m < materials; ++m) {
        const uint32_t first = m * perCall;
        const uint32_t count = m + 1 == materials ? uint32_t(level.indices.size()) - first : perCall;
        // Neighbouring calls share vertices of the strip, so each call names the level's whole
        // vertex range instead of a part of its own.
        level.calls.push_back({m, first, count, 0, vertices});
    }
    level.positions.resize(size_t(vertices) * 3);
    for (uint32_t v = 0; v < vertices; ++v) {
        level.positions[size_t(v) * 3 + 2] = float(v % 100) * 0.1f;
    }
    level.normals.assign(size_t(vertices) * 3, 255);
    level.tangents.assign(size_t(vertices) * 3, 128);
    level.uv.assign(size_t(vertices) * 2, 0.5f);
    return level;
}

// A level of leaf cards under one draw call of material 1. The call is counted in cards, not
// indices: the set-up turns a card into 4 vertices and 6 indices. Normals and tangents therefore
// hold 12 bytes a card (4 corners of 3) and the coordinates 8 floats (4 corners of 2).
assetgen::TreeCardLevelDesc cardLevel(uint32_t cards) {
    assetgen::TreeCardLevelDesc level;
    level.cardCount = cards;
    level.calls.push_back({1, 0, cards, 0, 0});
    level.centres.assign(size_t(cards) * 3, 1.0f);
    level.sizes.assign(size_t(cards) * 2, 0.5f);
    level.scales.assign(size_t(cards) * 2, 1.0f);
    level.pivots.assign(size_t(cards) * 2, 0.0f);
    level.normals.assign(size_t(cards) * 12, 200);
    level.tangents.assign(size_t(cards) * 12, 100);
    level.uv.assign(size_t(cards) * 8, 0.25f);
    return level;
}

// The common ground of the tests: a frame, three materials and billboards but no branch, frond,
// leaf mesh or card levels, so a test adds just the kinds it is about. The levels made above draw
// with materials 0 and 1, the billboards with 2.
assetgen::TreeSpeciesDesc baseSpecies() {
    assetgen::TreeSpeciesDesc s;
    s.extents = {-2, -2, 0, 2, 2, 8};
    s.profile = {10, 20, 30, 40};
    s.wind = {1, 0, 0, 0.35f, 0.9f, 2.6f, 1.4f, 0.35f, 0.25f, 0.08f, 0.12f, 0.6f, 0.3f, 0.5f, 3, 0.05f, 4, 0.12f, 0.5f};
    s.materials.resize(3);
    s.billboardMaterial = 2;
    // These three shape the upright quad: half the width to either side gives x from 2 to -2, and
    // the heights run from 0.5 to 8.
    s.billboardWidth = 4;
    s.billboardBottom = 0.5f;
    s.billboardTop = 8;
    s.billboardImages = {{0, 0, 0.5f, 1}, {0.5f, 0, 0.5f, 1}};
    s.horizontalBillboard = true;
    s.horizontalCorners = {-3, -2, 6, 3, -2, 6, 3, 2, 6, -3, 2, 6};
    s.horizontalCoords = {0, 0, 1, 1};
    return s;
}

/// A species loaded from the written file, whose declarations come from a program with a bare shader.
struct LoadedSpecies {
    // The tree is declared last and so destroyed first, while the program and shader it was given
    // still exist.
    corelib::halShader2 vertexShader;
    corelib::halShaderProgram2 program;
    MyTree tree{nullptr};

    explicit LoadedSpecies(const assetgen::TreeSpeciesDesc& desc) {
        program.shaders[0] = &vertexShader;
        // The lambda holds `this` and the program holds a pointer to a member, so a LoadedSpecies
        // must stay where it was built; a copy would still point into the first object.
        tree.SetProgramSource([this](TreeGeometryKind) { return &program; });
        const std::string bytes = assetgen::writeTreeSpecies(desc);
        EXPECT_TRUE(tree.LoadTree(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), true, 1.0f))
            << CCore::GetError();
    }
    // Buffers and declarations go back through VAMan, so a test must create its
    // RecordingVertexArrays before its LoadedSpecies; the species then dies first, with the
    // recorder still in place. The shader is a plain member, so the program drops its pointer
    // before either is destroyed.
    ~LoadedSpecies() {
        tree.ReleaseGraphics();
        program.shaders[0] = nullptr;
    }
};

// Reads back the uploaded indices: finds the recorder's buffer by address and widens each 2- or
// 4-byte index to 32 bits. The result is empty when the recorder has no such buffer.
std::vector<uint32_t> indicesOf(const RecordingVertexArrays& vam, const MyGeometryBuffer& buffer) {
    for (const auto& ib : vam.indexBuffers) {
        // Deleted buffers leave null entries in the list. Without the first check, a geometry
        // buffer that has no index buffer would match such an entry and the null pointer would be
        // read.
        if (ib && ib.get() == buffer.GetIndexBuffer()) {
            std::vector<uint32_t> out;
            const size_t size = buffer.GetIndexSize();
            for (size_t at = 0; at + size <= ib->bytesStored.size(); at += size) {
                // Starting from zero matters for 2-byte indices: the copy fills only the low half
                // on a little-endian machine and the upper half must be 0.
                uint32_t v = 0;
                std::memcpy(&v, &ib->bytesStored[at], size);
                out.push_back(v);
            }
            return out;
        }
    }
    return {};
}

// The width is chosen from the total over all levels of a kind, since they share one vertex
// buffer. A total of 65,535 keeps 2-byte indices and 65,536 moves to 4, although its highest
// index, 65,535, would still fit in 16 bits.
TEST(MyTreeGraphics, IndexWidthFollowsTheVertexTotalsOfAllLevels) {
    struct Case {
        std::vector<uint32_t> branchLevels;
        bool anyIndices32;
        uint32_t cards;
        uint32_t branchIndexSize, cardIndexSize;
    };
    const Case cases[] = {
        {{40000, 25535}, false, 16383, 2, 2},  // 65,535 vertices, 65,532 corners
        {{40000, 25536}, false, 16384, 4, 4},  // 65,536 vertices, 65,536 corners
        {{30, 20}, true, 10, 4, 2},            // one level of 32-bit indices makes the whole kind 32-bit
    };
    for (const Case& c : cases) {
        RecordingVertexArrays vam;
        assetgen::TreeSpeciesDesc desc = baseSpecies();
        for (size_t l = 0; l < c.branchLevels.size(); ++l) {
            // The third case has just 50 branch vertices, so its 4-byte width can come only from
            // the flag on level 1, not from the total.
            desc.branches.push_back(triangleLevel(c.branchLevels[l], 1, c.anyIndices32 && l == 1));
        }
        desc.cards.push_back(cardLevel(c.cards));
        LoadedSpecies s(desc);
        EXPECT_TRUE(s.tree.InitGraphics("$core/Trees/Test/Species.srt"));
        EXPECT_EQ(s.tree.GetGeometryBuffer(kBranches)->GetIndexSize(), c.branchIndexSize) << c.branchLevels[1];
        EXPECT_EQ(s.tree.GetGeometryBuffer(kLeafCards)->GetIndexSize(), c.cardIndexSize) << c.cards;
        EXPECT_EQ(s.tree.GetGeometryBuffer(kLeafCards)->GetVertexCount(), 4 * c.cards);
    }
}

TEST(MyTreeGraphics, DrawRecordsAddressTheirLevelsInTheSharedBuffers) {
    RecordingVertexArrays vam;
    assetgen::TreeSpeciesDesc desc = baseSpecies();
    desc.branches = {triangleLevel(6, 2), triangleLevel(4, 1)};
    desc.cards = {cardLevel(3), cardLevel(2)};
    LoadedSpecies s(desc);
    ASSERT_TRUE(s.tree.InitGraphics("Species.srt"));

    const CLodRenderInfo& branches = s.tree.GetLodRenderInfo(kBranches);
    EXPECT_EQ(branches.LodCount(), 2);
    // Material 0 is used at both levels but listed once.
    EXPECT_EQ(branches.Materials(), (std::vector<uint32_t>{0, 1}));
    // Level 0: 12 indices, 6 for each material; level 1: 6 indices after them, its vertices after level 0's.
    const CLodRenderInfo::SRef* first = branches.GetRef(0, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->firstIndex, 6u);
    EXPECT_EQ(first->indexCount, 6u);
    const CLodRenderInfo::SRef* second = branches.GetRef(1, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->firstIndex, 12u);
    EXPECT_EQ(second->firstVertex, 6u);
    EXPECT_EQ(second->vertexCount, 4u);
    EXPECT_EQ(branches.GetRef(1, 1), nullptr) << "material 1 is absent at level 1";
    // Level 1 was written with indices 0 to 3 and is stored as 6 to 9: level 0's 6 vertices are
    // added when the levels are joined, so the stored indices already address the shared vertex
    // buffer.
    const std::vector<uint32_t> indices = indicesOf(vam, *s.tree.GetGeometryBuffer(kBranches));
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 5, 6, 7, 8, 7, 8, 9}));

    // Level 0's 3 cards take 18 indices and 12 vertices, so level 1 starts there; its own 2 cards
    // add 12 indices and 8 vertices.
    const CLodRenderInfo::SRef* cards = s.tree.GetLodRenderInfo(kLeafCards).GetRef(1, 1);
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(cards->firstIndex, 18u);
    EXPECT_EQ(cards->indexCount, 12u);
    EXPECT_EQ(cards->firstVertex, 12u);
    EXPECT_EQ(cards->vertexCount, 8u);
    const std::vector<uint32_t> cardIndices = indicesOf(vam, *s.tree.GetGeometryBuffer(kLeafCards));
    ASSERT_EQ(cardIndices.size(), 30u);
    EXPECT_EQ(std::vector<uint32_t>(cardIndices.begin() + 18, cardIndices.begin() + 24),
              (std::vector<uint32_t>{12, 13, 14, 12, 14, 15}));
    EXPECT_EQ(s.tree.GetGeometryBuffer(kFronds)->GetVertexBuffer(), nullptr) << "no fronds, no frond buffers";
    EXPECT_EQ(s.tree.GetLodRenderInfo(kFronds).LodCount(), 0);
}

TEST(MyTreeGraphics, BillboardQuadsFromTheSpeciesFrame) {
    RecordingVertexArrays vam;
    LoadedSpecies s(baseSpecies());
    EXPECT_TRUE(s.tree.InitGraphics("Species.srt")) << "a species of billboards only";
    const MyGeometryBuffer& quads = *s.tree.GetGeometryBuffer(kHorizontalBillboard);
    // Both quads share this buffer, 4 vertices each, a vertex being three floats. There are
    // indices for one quad only: they address vertices 0 to 3, and the flat quad's 4 to 7 have
    // none of their own.
    EXPECT_EQ(quads.GetVertexCount(), 8u);
    EXPECT_EQ(quads.GetVertexStride(), 12u);
    EXPECT_EQ(quads.GetIndexCount(), 6u);
    const SpeedTree::testing::MemoryVertexBuffer* vb = nullptr;
    for (const auto& b : vam.vertexBuffers) {
        if (b && b.get() == quads.GetVertexBuffer()) {
            vb = b.get();
        }
    }
    ASSERT_NE(vb, nullptr);
    ASSERT_EQ(vb->bytesStored.size(), 96u);
    float v[24];
    std::memcpy(v, vb->bytesStored.data(), sizeof v);
    // The third float is not a height but the corner's number, 0 to 7 across both quads. The flat
    // quad's corners were given at z = 6, and that 6 does not appear in its vertices.
    const float expected[24] = {2, 0.5f, 0, -2, 0.5f, 1, -2, 8, 2, 2,  8, 3,
                                -3, -2, 4, 3,  -2,   5, 3,  2, 6, -3, 2, 7};
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(v[i], expected[i]) << i;
    }
    EXPECT_EQ(indicesOf(vam, quads), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST(MyTreeGraphics, TexturesAreLookedForBesideTheSpeciesFile) {
    // The folder keeps its last separator, so a file name can be appended directly. Either kind of
    // slash counts, even mixed in one path, and a path without one has an empty folder.
    EXPECT_EQ(MyTree::TextureFolder("$core/Trees/Test/Species.srt"), "$core/Trees/Test/");
    EXPECT_EQ(MyTree::TextureFolder("C:\\trees\\Species.srt"), "C:\\trees\\");
    EXPECT_EQ(MyTree::TextureFolder("Species.srt"), "");
    EXPECT_EQ(MyTree::BareFileName("D:\\art\\bark/Oak_Bark.dds"), "Oak_Bark.dds");

    RecordingVertexArrays vam;
    assetgen::TreeSpeciesDesc desc = baseSpecies();
    desc.materials[0].textures = {"D:\\art\\bark\\Oak_Bark.dds", "", "", "", ""};
    LoadedSpecies s(desc);
    dornel::test::LogCapture log;
    EXPECT_TRUE(s.tree.InitGraphics("$core/Trees/Nowhere/Species.srt")) << "a missing texture is no failure";
    // The folder stored in the species file is dropped: only Oak_Bark.dds is kept and joined to
    // the folder of the path given to InitGraphics. The material stays in the list, with a null
    // texture.
    EXPECT_TRUE(log.contains("WARNING: SpeedTree: file not found [$core/Trees/Nowhere/Oak_Bark.dds]"));
    EXPECT_EQ(s.tree.GetMaterials().size(), 3u);
    EXPECT_EQ(s.tree.GetMaterials()[0].Texture(0), nullptr);
}

TEST(MyTreeGraphics, SecondSetUpWarnsAndReleaseRestoreBuildsAgain) {
    RecordingVertexArrays vam;
    assetgen::TreeSpeciesDesc desc = baseSpecies();
    desc.branches = {triangleLevel(5)};
    desc.leafMeshes = {triangleLevel(7), triangleLevel(4)};
    LoadedSpecies s(desc);
    ASSERT_TRUE(s.tree.InitGraphics("Species.srt"));
    // The counts after the first set-up are the baseline: a redundant call must leave them alone
    // and a restore must reach them again. Leaf meshes have two levels but add one buffer, because
    // buffers are made per kind.
    const int buffers = vam.liveVertexBuffers, declarations = vam.liveDeclarations;
    EXPECT_EQ(buffers, 3) << "branches, leaf meshes, billboards";
    {
        dornel::test::LogCapture log;
        EXPECT_TRUE(s.tree.InitGraphics("Species.srt"));
        EXPECT_TRUE(log.contains("SpeedTree::MyTree::InitGraphics called redundantly"));
    }
    EXPECT_EQ(vam.liveVertexBuffers, buffers) << "nothing rebuilt";
    s.tree.ReleaseGraphics();
    EXPECT_EQ(vam.liveVertexBuffers, 0);
    EXPECT_EQ(vam.liveIndexBuffers, 0);
    EXPECT_EQ(vam.liveDeclarations, 0);
    // No path is passed, so the tree has to rebuild from what it kept of its load and first
    // set-up.
    EXPECT_TRUE(s.tree.RestoreGraphics());
    EXPECT_EQ(vam.liveVertexBuffers, buffers);
    EXPECT_EQ(vam.liveDeclarations, declarations);
    // Both leaf mesh levels are back: 7 + 4 vertices.
    EXPECT_EQ(s.tree.GetGeometryBuffer(kLeafMeshes)->GetVertexCount(), 11u);
    EXPECT_NE(s.tree.GetLodRenderInfo(kLeafMeshes).GetRef(1, 0), nullptr);
}

TEST(MyTreeGraphics, AKindWithoutDeclarationFailsTheSetUp) {
    RecordingVertexArrays vam;
    assetgen::TreeSpeciesDesc desc = baseSpecies();
    desc.fronds = {triangleLevel(5)};
    LoadedSpecies s(desc);
    // The source is replaced after the species has loaded, which works because declarations are
    // made in InitGraphics. Fronds alone get no program, so one kind is enough to fail the whole
    // set-up.
    s.tree.SetProgramSource([&](TreeGeometryKind kind) { return kind == kFronds ? nullptr : &s.program; });
    dornel::test::LogCapture log;
    EXPECT_FALSE(s.tree.InitGraphics("Species.srt"));
    EXPECT_TRUE(log.contains("SpeedTree::MyTree::InitGraphics, failed to initialize material and/or geometry"));
    EXPECT_FALSE(s.tree.GraphicsInitialised());
    EXPECT_EQ(s.tree.GetGeometryBuffer(kFronds)->GetIndexBuffer(), nullptr);
}

}  // namespace
