// The tree passes on the device, into the G-buffer as the frame draws them: a species of coloured quads
// (red branches, green leaf meshes, billboards) placed in front of the camera at chosen levels of detail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "HAL/d3d11/RenderBundle.h"
#include "frame/RenderPassMode.h"
#include "frame/hdr/HDR.h"
#include "frame/shadow/Shadows.h"
#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/Texture.h"
#include "platform/gpu/Context.h"
#include "HAL/d3d11/ShaderManager.h"
#include "render/MatTexture.h"
#include "render/ShaderParamRegistry.h"
#include "render/TRenderManager.h"
#include "vegetation/trees/MySMaterial.h"
#include "vegetation/trees/TreeShaderConstants.h"
#include "sfs/SFS.h"
#include "support/HdrFixture.h"
#include "vegetation/forest/ForestLand.h"
#include "vegetation/forest/SpeedTree_Wrapper.h"
#include "vegetation/trees/MyTree.h"
#include "writers/ImageWriters.h"
#include "writers/TreeGrower.h"
#include "writers/TreeWriter.h"

namespace {

using corelib::testing::Rgba;
using namespace SpeedTree;

constexpr int kWidth = corelib::testing::HdrTest::kWidth, kHeight = corelib::testing::HdrTest::kHeight;
constexpr float kFeet = 0.3048f;
constexpr const char* kQuadsPath = "$core/Trees/DrawTest/Quads.srt";
constexpr const char* kBarePath = "$core/Trees/DrawTest/Bare.srt";
constexpr const char* kRingPath = "$core/Trees/DrawTest/Ring.srt";
constexpr const char* kCardsPath = "$core/Trees/DrawTest/Cards.srt";
constexpr const char* kRingPicture = "$core/Trees/DrawTest/Ring.dds";

/// A billboard atlas of two views side by side: the left one red, the right one green.
std::string ringAtlas() {
    assetgen::RgbaImage image{32, 16, {}};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool left = x < 16;
            image.rgba.insert(image.rgba.end(), {uint8_t(left ? 255 : 0), uint8_t(left ? 0 : 255), 0, 255});
        }
    }
    assetgen::DdsLayout layout;
    layout.width = 32;
    layout.height = 16;
    const std::string pixels = assetgen::packDdsPixels(image, assetgen::DdsFormat::BGRA32);
    return assetgen::writeDds(layout, [&](int, int) { return pixels; });
}
constexpr const char* kGrownPath = "$core/Trees/FinForest/DrawTestYasen.srt";  // beside the stock textures

class NoLand : public ForestLand {
public:
    bool BlockHasTrees(int, int) const override { return false; }
    int TileTrees(int, int, float*, int) const override { return 0; }
    float GroundHeight(float, float) const override { return 0.0f; }
};

/// A quad of width w (metres, across x) from height z0 to z1, facing -y, both windings, in feet.
assetgen::TreeTriangleLevelDesc quadLevel(float w, float z0, float z1, uint32_t material) {
    assetgen::TreeTriangleLevelDesc level;
    level.vertexCount = 4;
    const float h = w / 2 / kFeet, a = z0 / kFeet, b = z1 / kFeet;
    level.positions = {-h, 0, a, h, 0, a, h, 0, b, -h, 0, b};
    level.indices = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    level.calls.push_back({material, 0, 12, 0, 4});
    level.normals = {128, 0, 128, 128, 0, 128, 128, 0, 128, 128, 0, 128};
    level.tangents = {255, 128, 128, 255, 128, 128, 255, 128, 128, 255, 128, 128};
    level.uv.assign(8, 0.5f);
    return level;
}

assetgen::TreeSpeciesDesc quadSpecies() {
    assetgen::TreeSpeciesDesc s;
    s.extents = {-2 / kFeet, -1 / kFeet, 0, 2 / kFeet, 1 / kFeet, 8 / kFeet};
    s.profile = {5 / kFeet, 10 / kFeet, 15 / kFeet, 20 / kFeet};
    s.wind = {1, 0, 0, 0.3f, 0.9f, 2.6f, 1.4f, 0.35f, 0.25f, 0.08f, 0.12f, 0.6f, 0.3f, 0.5f, 3, 0.05f, 4, 0.12f, 0.5f};
    s.materials.resize(3);
    s.materials[0].diffuse = {1, 0, 0, 1};
    s.materials[1].diffuse = {0, 1, 0, 1};
    s.billboardMaterial = 2;
    s.billboardWidth = 4 / kFeet;
    s.billboardBottom = 0;
    s.billboardTop = 8 / kFeet;
    s.billboardImages = {{0, 0, 1, 1}};
    // Two levels of each: the second a narrower quad.
    s.branches = {quadLevel(4, 0, 4, 0), quadLevel(3, 0, 4, 0)};
    s.leafMeshes = {quadLevel(4, 4, 8, 1), quadLevel(3, 4, 8, 1)};
    return s;
}

class TreeDraw : public corelib::testing::HdrTest {
protected:
    void SetUp() override {
        HdrTest::SetUp();
        m_savedHooks = forestSpeciesHooks();
        InstallTreeDrawHooks();
        corelib::SetRenderPassMode(corelib::kPassMain);
        // Textures load at once here, not through the streaming cache.
        m_streaming = corelib::matTextureHooks().acquireCacheEntry;
        corelib::matTextureHooks().acquireCacheEntry = nullptr;
        m_forest = std::make_unique<SpeedTree_Wrapper>(m_land);
        writeFile(kQuadsPath, assetgen::writeTreeSpecies(quadSpecies()));
        m_forest->loadSRT(kQuadsPath);
        m_species = m_forest->Forest().SpeciesCount() - 1;
        ASSERT_NE(dynamic_cast<MyTree*>(m_forest->Forest().GetSpecies(m_species)), nullptr);
        cull().SetSpecies(&m_forest->Forest().Species());
    }
    void TearDown() override {
        m_forest.reset();
        for (const std::string& file : m_files) {
            SFS_delMemFile(file.c_str());
        }
        forestSpeciesHooks() = m_savedHooks;
        corelib::matTextureHooks().acquireCacheEntry = m_streaming;
        HdrTest::TearDown();
    }
    void writeFile(const std::string& path, const std::string& bytes) {
        void* data = SFS_newMemFile(path.c_str(), nullptr, int(bytes.size()));
        ASSERT_NE(data, nullptr);
        std::memcpy(data, bytes.data(), bytes.size());
        m_files.push_back(path);
    }
    MySForestCullResults& cull() { return m_forest->CullResults(); }
    /// The view of the test camera: at the origin looking along +y, z up.
    static CView lookingNorth() {
        Mat4x4 projection, modelview;
        modelview(1, 1) = 0;
        modelview(1, 2) = 1;
        modelview(2, 1) = -1;
        modelview(2, 2) = 0;
        CView view;
        view.Set({0, 0, 0}, projection, modelview, 0.5f, 8192.0f);
        return view;
    }

    /// A tree of the species at (x, y, z) with the levels of its branches and leaf meshes.
    void addTree(int species, float x, float y, float z, int8_t branchLevel, int8_t leafLevel) {
        SInstanceLod record;
        record.instance.SetPos({x, y, z});
        record.instance.SetScale(1.0f);
        record.instance.SetHeading(0.0f);
        record.lod = 1.0f;
        record.snapshot.levels = {branchLevel, -1, -1, leafLevel};
        cull().Lods(size_t(species)).push_back(record);
    }
    /// Billboard records (world position, scale 1, heading in turns) in the species' store.
    void addBillboards(int species, const std::vector<Vec3>& trees, float turns = 0.0f) {
        TSolidMemList& store = m_forest->GetBillboardStore(species);
        m_handles.push_back(std::make_unique<BillboardBlockHandle>());
        store.AllocateMemBlock(m_handles.back().get(), uint32_t(trees.size() * 16));
        store.Grow();
        uint8_t* at = store.GetBlockData(m_handles.back().get());
        for (const Vec3& p : trees) {
            const uint16_t scale = uint16_t(65535.0f / 1.2f), heading = uint16_t(65535.0f * turns);
            std::memcpy(at, &p.x, 12);
            std::memcpy(at + 12, &scale, 2);
            std::memcpy(at + 14, &heading, 2);
            at += 16;
        }
        store.Upload();
    }
    /// The passes of the main frame into the G-buffer; its albedo.
    std::vector<Rgba> drawFrame(const std::string& picture) {
        hdr().begin(0, 0, 0);
        hdr().BeginRenderStage(2);
        corelib::context->clear(false, 0, 0, 0, 0, true, 1.0f, false);
        refreshGlobals();
        m_forest->RenderBranches(cull());
        m_forest->RenderFronds(cull());
        const CView view = lookingNorth();
        m_forest->RenderLeafCards(cull(), corelib::kPassMain, view);
        m_forest->RenderLeafMeshes(cull());
        m_forest->RenderBillboards(cull(), corelib::kPassMain, view);
        const std::vector<Rgba> albedo = texels(hdr().bundle(corelib::HDR::kDeffered)->GetColorTexture(0));
        save(albedo, picture);
        return albedo;
    }
    static Rgba at(const std::vector<Rgba>& image, int x, int y) { return image[size_t(y * kWidth + x)]; }
    static void save(const std::vector<Rgba>& image, const std::string& name) {
        const char* folder = std::getenv("DORNEL_PICTURES");
        if (!folder) {
            return;
        }
        std::FILE* out = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb");
        std::fprintf(out, "P6\n%d %d\n255\n", kWidth, kHeight);
        for (const Rgba& p : image) {
            for (int c = 0; c < 3; ++c) {
                std::fputc(int(std::lround(std::clamp(p[c], 0.0f, 1.0f) * 255)), out);
            }
        }
        std::fclose(out);
    }

    ForestSpeciesHooks m_savedHooks;
    decltype(corelib::matTextureHooks().acquireCacheEntry) m_streaming = nullptr;
    NoLand m_land;
    std::unique_ptr<SpeedTree_Wrapper> m_forest;
    std::vector<std::unique_ptr<BillboardBlockHandle>> m_handles;
    std::vector<std::string> m_files;
    int m_species = -1;
};

// Left and right trees 30 m ahead: columns 21 to 26 and 37 to 43; branches from row 30 up to 24, leaves
// from 24 up to 18.
constexpr int kLeft = 24, kRight = 40, kBranchRow = 27, kLeafRow = 21, kMiddle = 32;

TEST_F(TreeDraw, EveryLevelDrawsAndEachDrawKeepsItsOwnTrees) {
    // The instancing buffer of level 0 holds the left tree for the branches, then the right one for the
    // leaves; each draw must still show the trees it was issued with.
    addTree(m_species, -6, 30, -4, 0, 1);
    addTree(m_species, 6, 30, -4, 1, 0);
    addTree(m_species, 0, 30, -4, -1, -1);
    const std::vector<Rgba> albedo = drawFrame("tree-levels");
    for (int x : {kLeft, kRight}) {
        const Rgba branch = at(albedo, x, kBranchRow), leaf = at(albedo, x, kLeafRow);
        EXPECT_GT(branch[0], 0.6f) << "red branches at column " << x;
        EXPECT_LT(branch[1], 0.2f) << x;
        EXPECT_GT(leaf[1], 0.6f) << "green leaves at column " << x;
        EXPECT_LT(leaf[0], 0.2f) << x;
    }
    EXPECT_LT(at(albedo, kMiddle, kBranchRow)[0], 0.05f) << "a tree whose levels are all -1 draws nothing";
    EXPECT_LT(at(albedo, kMiddle, kLeafRow)[1], 0.05f);
}

TEST_F(TreeDraw, TheInstancingStorageHoldsWhatTheDrawsNeed) {
    // Three trees of one species: only the buffers the draws used hold records, a few kilobytes in all
    // (not the cap of each of the forest's hundred buffers, 200 MB).
    addTree(m_species, -6, 30, -4, 0, 1);
    addTree(m_species, 6, 30, -4, 1, 0);
    addTree(m_species, 0, 30, -4, 0, 0);
    drawFrame("tree-storage");
    std::size_t bytes = 0;
    int holding = 0;
    for (int s = 0; s < SpeedTree_Wrapper::kMaxSpecies; ++s) {
        for (int l = 0; l < SpeedTree_Wrapper::kLevels; ++l) {
            const std::size_t held = m_forest->GetInstancingBuffer(s, l).StorageBytes();
            bytes += held;
            holding += held > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(holding, 0) << "the trees were drawn instanced";
    EXPECT_LE(holding, 2) << "one species at two levels";
    EXPECT_LE(bytes, std::size_t(holding) * 64 * InstancingBuffer::kStride);
}

TEST_F(TreeDraw, LeafCardsFaceTheEyeWithTheirOwnNormals) {
    // One card of 2 m at the tree's height of 4 m, its corners' normals towards the eye (-y), green.
    assetgen::TreeSpeciesDesc s = quadSpecies();
    s.branches.clear();
    s.leafMeshes.clear();
    assetgen::TreeCardLevelDesc level;
    level.cardCount = 1;
    level.calls.push_back({1, 0, 1, 0, 0});
    level.centres = {0, 0, 4 / kFeet};
    level.sizes = {2 / kFeet, 2 / kFeet};
    level.scales = {1, 1};
    level.pivots = {0, 0};
    for (int corner = 0; corner < 4; ++corner) {
        level.normals.insert(level.normals.end(), {128, 0, 128});
        level.tangents.insert(level.tangents.end(), {255, 128, 128});
        level.uv.insert(level.uv.end(), {0.5f, 0.5f});
    }
    s.cards = {level};
    writeFile(kCardsPath, assetgen::writeTreeSpecies(s));
    m_forest->loadSRT(kCardsPath);
    const int species = m_forest->Forest().SpeciesCount() - 1;
    cull().SetSpecies(&m_forest->Forest().Species());
    SInstanceLod record;
    record.instance.SetPos({0, 30, -4});
    record.instance.SetHeading(0.0f);
    record.lod = 1.0f;
    record.snapshot.levels = {-1, -1, 0, -1};
    cull().Lods(size_t(species)).push_back(record);
    const std::vector<Rgba> albedo = drawFrame("tree-leaf-card");
    const Rgba leaf = at(albedo, kMiddle, kHeight / 2);
    EXPECT_GT(leaf[1], 0.6f) << "the card at the middle of the picture";
    // Whichever side of the card the rasteriser sees, it shows its face to the eye, and the normal it
    // writes is its corners' own.
    const std::vector<Rgba> normals = texels(hdr().bundle(corelib::HDR::kDeffered)->GetColorTexture(1));
    const Rgba n = at(normals, kMiddle, kHeight / 2);
    EXPECT_LT(n[1] * 2 - 1, -0.9f) << "towards the eye, not away from it";
}

TEST_F(TreeDraw, BillboardsStandAtTheirRecordsAndNeedAVisibleCell) {
    addBillboards(m_species, {{-6, 30, -4}});
    // A species without billboards names a billboard material it does not have; its records draw nothing.
    assetgen::TreeSpeciesDesc bare = quadSpecies();
    bare.billboardImages.clear();
    bare.billboardMaterial = 7;
    writeFile(kBarePath, assetgen::writeTreeSpecies(bare));
    m_forest->loadSRT(kBarePath);
    ASSERT_EQ(m_forest->Forest().SpeciesCount(), m_species + 2);
    cull().SetSpecies(&m_forest->Forest().Species());
    addBillboards(m_species + 1, {{6, 30, -4}});
    std::vector<Rgba> albedo = drawFrame("tree-billboards-hidden");
    EXPECT_LT(at(albedo, kLeft, kBranchRow)[0], 0.05f) << "no visible cell: no billboard";
    ForestCell cell;
    cull().visibleCells.push_back(&cell);
    albedo = drawFrame("tree-billboards");
    for (int row : {kBranchRow, kLeafRow}) {
        const Rgba p = at(albedo, kLeft, row);
        EXPECT_GT(p[0], 0.6f) << "the billboard's white picture, row " << row;
        EXPECT_GT(p[2], 0.6f) << row;
    }
    EXPECT_LT(at(albedo, kRight, kBranchRow)[0], 0.05f) << "nothing for the species without billboards";
}

TEST_F(TreeDraw, ABillboardShowsTheViewAlongTheEyesAzimuthInTheTreesFrame) {
    // Two views: looking along +x (red) and along -x (green). The eye looks along +y.
    assetgen::TreeSpeciesDesc ring = quadSpecies();
    ring.billboardImages = {{0, 0, 0.5f, 1}, {0.5f, 0, 0.5f, 1}};
    ring.materials[2].textures[0] = "Ring.dds";
    writeFile(kRingPicture, ringAtlas());
    writeFile(kRingPath, assetgen::writeTreeSpecies(ring));
    m_forest->loadSRT(kRingPath);
    const int species = m_forest->Forest().SpeciesCount() - 1;
    cull().SetSpecies(&m_forest->Forest().Species());
    ForestCell cell;
    cull().visibleCells.push_back(&cell);
    // Heading a quarter turn: the eye's azimuth is 0 in the tree's frame. Heading three quarters: pi.
    addBillboards(species, {{-6, 30, -4}}, 0.25f);
    addBillboards(species, {{6, 30, -4}}, 0.75f);
    const std::vector<Rgba> albedo = drawFrame("tree-billboard-views");
    const Rgba left = at(albedo, kLeft, kBranchRow), right = at(albedo, kRight, kBranchRow);
    EXPECT_GT(left[0], 0.6f) << "the view along the tree's own x";
    EXPECT_LT(left[1], 0.2f);
    EXPECT_GT(right[1], 0.6f) << "the view along the tree's -x";
    EXPECT_LT(right[0], 0.2f);
}

TEST_F(TreeDraw, ValuesGoOnlyToTheStagesThatDeclareThemAndEmptyLayersBindWhite) {
    corelib::halShaderProgram2* program = m_forest->Shader(kBranches, 0);
    ASSERT_NE(program, nullptr);
    corelib::g_ShaderManager->setProgram(program);
    const float v[4] = {1, 2, 3, 4};
    struct Case {
        const char* name;
        int type;
        TreeStages stages;
        int taken;
    };
    const Case cases[] = {
        {"g_vWindDir", SPT_FLOAT3, TreeStages::Both, 1},          // the vertex stage alone bends the tree
        {"g_vMaterialDiffuse", SPT_FLOAT4, TreeStages::Both, 1},  // the pixel stage alone colours it
        {"g_vMaterialDiffuse", SPT_FLOAT4, TreeStages::Vertex, 0},
        {"g_vMaterialTransmission", SPT_FLOAT3, TreeStages::Both, 0},
        {"g_vWindDir", SPT_FLOAT4, TreeStages::Both, 0},  // declared with another type
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SetTreeParam(program, c.stages, c.name, c.type, v), c.taken) << c.name;
    }
    // The species' wind goes on while the forest's wind is on, and nothing of it while it is off.
    const CCore& species = *m_forest->Forest().GetSpecies(m_species);
    corelib::halShaderParameter2* times = program->shaders[0]->FindParameter("g_vWindTimes", SPT_FLOAT4);
    ASSERT_NE(times, nullptr);
    auto timesSet = [&] {
        return static_cast<const float*>(corelib::ShaderParamRegistry::GetLevelValue(
            corelib::ShaderParamRegistry::kTemporaryLevel, times->registryId));
    };
    corelib::ShaderParamRegistry::ClearLevel(corelib::ShaderParamRegistry::kTemporaryLevel);
    m_forest->Forest().SetWindEnabled(false);
    m_forest->SetSpeciesParams(species, program);
    EXPECT_EQ(timesSet(), nullptr) << "no wind value without wind";
    m_forest->Forest().SetWindEnabled(true);
    m_forest->SetSpeciesParams(species, program);
    ASSERT_NE(timesSet(), nullptr);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(timesSet()[k], species.GetWind().GetShaderValues()[size_t(3 + k)]) << "wind times float " << k;
    }

    MySMaterial bare;
    EXPECT_EQ(m_forest->SetMaterialParams(bare, false, program), 4) << "the four layers the branch shader samples";
    corelib::halShaderParameter2* diffuse = program->shaders[1]->FindParameter("samDiffuse", SPT_SAMPLER);
    ASSERT_NE(diffuse, nullptr);
    EXPECT_EQ(corelib::ShaderParamRegistry::GetLevelValue(corelib::ShaderParamRegistry::kTemporaryLevel,
                                                          diffuse->registryId),
              corelib::GetRenderManager().GetWhiteTexture());
}

TEST_F(TreeDraw, TreesCastIntoTheShadowCascades) {
    auto* shadows = static_cast<corelib::Shadows*>(corelib::GetGlobalShadowsObject());
    ASSERT_NE(shadows, nullptr);
    shadows->UpdateLightCameras({0.0f, -0.5f, 0.866f}, false);  // from behind the eye, onto the quads' faces
    // The atlas after the shadow pass, drawn with the forest's shadow programs and states.
    auto castAll = [&] {
        corelib::SetRenderPassMode(corelib::kPassShadow);
        const int cascades = shadows->BeginShadowPass();
        for (int c = 0; c < cascades; ++c) {
            shadows->SetCascade(c);
            refreshGlobals();
            EXPECT_TRUE(m_forest->RenderBranches(cull()));
            EXPECT_TRUE(m_forest->RenderLeafMeshes(cull()));
        }
        shadows->EndShadowPass();
        corelib::SetRenderPassMode(corelib::kPassMain);
        auto* atlas = static_cast<corelib::TTexture_D3D11*>(shadows->GetShadowMap());
        return corelib::d3d11context.immediate().readBack(*atlas->resource);
    };
    const std::vector<uint8_t> empty = castAll();
    addTree(m_species, -6, 30, -4, 0, 0);
    const std::vector<uint8_t> cast = castAll();
    ASSERT_EQ(cast.size(), empty.size());
    size_t changed = 0;
    for (size_t k = 0; k < cast.size(); k += 4) {
        changed += std::memcmp(&cast[k], &empty[k], 4) != 0 ? 1 : 0;
    }
    EXPECT_GT(changed, 20u) << "the tree's depth in the atlas";
}

TEST_F(TreeDraw, AGrownSpeciesShowsAtEachOfItsLevels) {
    assetgen::TreeGrowth growth = assetgen::stockTreeGrowths()[0];
    const assetgen::TreeSpeciesDesc grown = assetgen::growTree(growth);
    writeFile(kGrownPath, assetgen::writeTreeSpecies(assetgen::speciesInFeet(grown)));
    m_forest->loadSRT(kGrownPath);
    const int species = m_forest->Forest().SpeciesCount() - 1;
    auto* tree = dynamic_cast<MyTree*>(m_forest->Forest().GetSpecies(species));
    ASSERT_NE(tree, nullptr);
    cull().SetSpecies(&m_forest->Forest().Species());
    const int levels = tree->GetGeometry()->NumLods(MeshKind::Branches);
    ASSERT_GE(levels, 3);
    for (int l = 0; l < levels; ++l) {
        cull().Clear();
        SInstanceLod record;
        record.instance.SetPos({0, 30, -growth.height * 0.5f});
        record.instance.SetHeading(0.3f);
        record.lod = 1.0f - float(l) / float(levels);
        for (int k = 0; k < kMeshKindCount; ++k) {
            record.snapshot.levels[size_t(k)] = int8_t(CCore::LevelForValue(record.lod, tree->GetGeometry()->NumLods(MeshKind(k))));
        }
        cull().Lods(size_t(species)).push_back(record);
        const std::vector<Rgba> albedo = drawFrame("tree-grown-level-" + std::to_string(l));
        int covered = 0;
        for (const Rgba& p : albedo) {
            covered += p[0] + p[1] + p[2] > 0.05f ? 1 : 0;
        }
        EXPECT_GT(covered, kWidth * kHeight / 20) << "level " << l << " covers a twentieth of the picture";
    }
}

}  // namespace
