// The stock box drawn on a small headless target: loaded with its material, painter and shaders, built into
// buffers, queued as an instance and drawn by the frame's queued drawing, in the main and shadow passes.
#include "3d/decal/ObjDecals.h"
#include "3d/mesh/MeshObj.h"
#include "3d/mesh/MeshSettings.h"
#include "3d/mesh/SIM.h"
#include "3d/mesh/StaticsStorage.h"
#include "../MeshDrawDevice.h"
#include "MeshFixture.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "frame/RenderPassMode.h"
#include "frame/QueuedMeshDraw.h"
#include "frame/RenderQueue.h"
#include "render/MeshMaterial.h"
#include "render/Camera.h"
#include "sfs/SFS.h"
#include "HAL/d3d11/TextureCache.h"
#include "writers/ImageWriters.h"
#include "support/OffscreenContext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace corelib;

namespace dornel::test {
namespace {

constexpr int kSize = 32;

class MeshDrawTest : public MeshFiles {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(m_device.open(u"mesh test", kSize));
        const double eye[3] = {-4, 0, 0.5};
        const float nose[3] = {1, 0, 0};
        const float up[3] = {0, 0, 1};
        placeCamera(kSize, kSize, 60.0f, 0.5f, 100.0f, eye, nose, up);
    }
    void TearDown() override {
        MeshFiles::TearDown();
        m_device.close();
    }
    std::vector<uint32_t> pixels() { return readRgb(kSize, kSize); }
    /// One frame of the main pass: the target cleared (depth far, stored reversed), the mesh prepared, drawn
    /// and flushed.
    static void drawMain(MeshObj* mesh) {
        d3d11context.clear(true, 0, 0, 0, 0, true, 1.0f, false);
        SetRenderPassMode(kPassMain);
        mesh->PreRender();
        mesh->Render(nullptr, 0, 0, nullptr);
        FlushDrawBucket(context, kBucketOpaque);
    }
    MeshObj* box() {
        auto* mesh = new MeshObj;
        m_loaded.push_back(mesh);
        EXPECT_EQ(mesh->Load("$core/3do/DefaultMesh/box.sim", nullptr), 1);
        mesh->location().setPos(Vector3<double>(0, 0, 0));
        const float ypr[3] = {0, 0, 0};
        mesh->location().setRotYPR(ypr);
        return mesh;
    }
    MeshDrawDevice m_device;
};

TEST_F(MeshDrawTest, TheStockBoxDrawsWhereItStands) {
    MeshObj* mesh = box();
    ASSERT_NE(mesh->GetLods(), nullptr);
    ASSERT_EQ(mesh->GetLods()->LodCount(), 1);
    LODMesh* lod = mesh->GetLods()->GetLod(0);
    ASSERT_NE(lod->GetVertexBuffer(), nullptr);
    ASSERT_EQ(lod->entries.size(), 1u);
    EXPECT_EQ(lod->entries[0].faceCount, 12);
    EXPECT_NE(lod->GetIndexBuffer(), nullptr);
    EXPECT_EQ(mesh->DrawnMaterials().N(), 1);
    EXPECT_EQ(mesh->ShadowMode(), 0);
    d3d11context.clear(true, 0, 0, 0, 0, true, 1.0f, false);  // depth far (stored reversed)
    SetRenderPassMode(kPassMain);
    ASSERT_EQ(mesh->PreRender(), 1);
    mesh->Render(nullptr, 0, 0, nullptr);
    MeshMaterial_t* material = mesh->DrawnMaterials().Get(0);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetPendingCount(), 1);
    FlushDrawBucket(context, kBucketOpaque);
    const std::vector<uint32_t> p = pixels();
    // The box fills the middle of the view in its grey, lit at least by the ambient; the corners see nothing.
    const uint32_t centre = p[kSize / 2 * kSize + kSize / 2];
    const int r = int(centre >> 16 & 0xFF), g = int(centre >> 8 & 0xFF), b = int(centre & 0xFF);
    EXPECT_GE(r, 50);
    EXPECT_GE(r, g);
    EXPECT_GE(g, b);
    EXPECT_LE(r - b, 20);
    EXPECT_EQ(p[0], 0u);
    EXPECT_EQ(p[kSize * kSize - 1], 0u);
    // Moved out of the view, it leaves the target black.
    d3d11context.clear(true, 0, 0, 0, 0, true, 1.0f, false);  // depth far (stored reversed)
    mesh->location().setPos(Vector3<double>(0, 50, 0));
    mesh->Render(nullptr, 0, 0, nullptr);
    FlushDrawBucket(context, kBucketOpaque);
    EXPECT_EQ(pixels()[kSize / 2 * kSize + kSize / 2], 0u);
}

TEST_F(MeshDrawTest, TheShadowPassDrawsTheSameEntriesWithoutColour) {
    MeshObj* mesh = box();
    d3d11context.clear(true, 0, 0, 0, 0, true, 1.0f, false);
    SetRenderPassMode(kPassShadow);
    queuedDrawCounters() = QueuedDrawCounters();
    mesh->Render(nullptr, 0, 0, nullptr);
    FlushDrawBucket(context, kBucketOpaque);
    EXPECT_EQ(queuedDrawCounters().instancedDraws, 1u);
    EXPECT_EQ(pixels()[kSize / 2 * kSize + kSize / 2], 0u);  // colour writes are off for shadow casters
}

TEST_F(MeshDrawTest, TheCollisionSphereAloneWhenOnlySpheresAreShown) {
    MeshObj* mesh = box();
    d3d11context.clear(true, 0, 0, 0, 0, true, 1.0f, false);
    SetRenderPassMode(kPassMain);
    g_drawCollisions = kDrawCollisionSpheres;
    mesh->Render(nullptr, 0, 0, nullptr);
    // A bucket of immediate geometry alone does not refresh the shared constants; a frame's opaque
    // bucket has done so before.
    ASSERT_NE(renderQueueHooks().refreshGlobalConstants, nullptr);
    renderQueueHooks().refreshGlobalConstants();
    FlushDrawBucket(context, kBucketOpaque);
    FlushDrawBucket(context, kBucketBlended);
    const uint32_t centre = pixels()[kSize / 2 * kSize + kSize / 2];
    EXPECT_NE(centre, 0u);
    EXPECT_GT(centre & 0xFF, centre >> 16 & 0xFF) << "the sphere's blue tint, not the box's grey";
}

TEST_F(MeshDrawTest, TheSampleMeshesLoadWithTheirMaterialsAndLods) {
    const struct {
        const char* name;
        int materials;
    } cases[] = {{"hangar", 3}, {"tower", 3}, {"house", 2}, {"fueltruck", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* mesh = new MeshObj;
        m_loaded.push_back(mesh);
        ASSERT_EQ(mesh->Load(("$core/3do/sample/" + std::string(c.name) + ".sim").c_str(), nullptr), 1);
        EXPECT_EQ(mesh->GetLodCount(), 2);
        EXPECT_EQ(mesh->DrawnMaterials().N(), c.materials);
        EXPECT_EQ(mesh->GetLods()->LodCount(), 2);
        EXPECT_EQ(mesh->Collision().HasParts(), true);
    }
    // The truck seen from behind: its pale tank (nearer than the red cab) fills the middle of the view.
    MeshObj* truck = static_cast<MeshObj*>(m_loaded.back());
    truck->location().setPos(Vector3<double>(2.0, 0, -1.0));
    const float ypr[3] = {0, 0, 0};
    truck->location().setRotYPR(ypr);
    d3d11context.clear(true, 0, 0, 0, 0, true, 1.0f, false);
    SetRenderPassMode(kPassMain);
    truck->Render(nullptr, 0, 0, nullptr);
    FlushDrawBucket(context, kBucketOpaque);
    const uint32_t centre = pixels()[kSize / 2 * kSize + kSize / 2];
    const int r = int(centre >> 16 & 0xFF), g = int(centre >> 8 & 0xFF), b = int(centre & 0xFF);
    EXPECT_GE(r, 40) << std::hex << centre;
    EXPECT_LE(std::abs(r - g), 2);
    EXPECT_LE(b, g);
}

TEST_F(MeshDrawTest, ADecalDarkensTheFaceWhereItWasPutAndNowhereElse) {
    const int savedDecals = g_meshDecals;
    g_meshDecals = 4;
    // Close to the box's face at x = -0.5, which then fills most of the view.
    const double eye[3] = {-1.5, 0, 0.5};
    const float nose[3] = {1, 0, 0};
    const float up[3] = {0, 0, 1};
    Cam.SetPos(eye, nose, up, 0, nullptr);
    MeshObj* mesh = box();
    SetRenderPassMode(kPassMain);
    auto frame = [&] {
        d3d11context.clear(true, 0, 0, 0, 0, true, 1.0f, false);
        mesh->PreRender();
        mesh->Render(nullptr, 0, 0, nullptr);
        FlushDrawBucket(context, kBucketOpaque);
        FlushDrawBucket(context, kBucketDecal);
        return pixels();
    };
    const std::vector<uint32_t> before = frame();
    const int scorch = AddDecalMaterial("$core/3do/materials/collision.mma", "scorch.mma");
    ASSERT_GE(scorch, 0);
    // Shot along +x onto the face, centred a quarter of the face's width to one side (y = 0.25).
    Matrix4_<float> place;
    place.setIdentity();
    place.m[12] = -0.5f;
    place.m[13] = 0.25f;
    place.m[14] = 0.5f;
    EXPECT_ANY_THROW(mesh->applyDecal(static_cast<uint8_t>(scorch + 1), 0.2f, 0, 0, place, Vector3<float>(-1, 0, 0)))
        << "a code that no decal material has";
    ASSERT_EQ(mesh->applyDecal(static_cast<uint8_t>(scorch), 0.2f, 0, 0, place, Vector3<float>(-1, 0, 0)), 1);
    const std::vector<uint32_t> after = frame();
    auto red = [](uint32_t c) { return int(c >> 16 & 0xFF); };
    // y = +-0.25 at distance 1 with a 60 degree view of 32 pixels: 0.25 / tan(30) x 16 = 6.9 pixels off the middle.
    const int row = kSize / 2, middle = kSize / 2, offset = 7;
    const int left = red(after[row * kSize + middle - offset]), right = red(after[row * kSize + middle + offset]);
    const int leftBefore = red(before[row * kSize + middle - offset]);
    const int rightBefore = red(before[row * kSize + middle + offset]);
    ASSERT_GE(leftBefore, 50) << "the box's grey on both sides";
    ASSERT_GE(rightBefore, 50);
    const bool darkLeft = left < leftBefore * 6 / 10, darkRight = right < rightBefore * 6 / 10;
    EXPECT_NE(darkLeft, darkRight) << "the mark on exactly one side: " << left << " " << right;
    EXPECT_NEAR(darkLeft ? right : left, darkLeft ? rightBefore : leftBefore, 2) << "the other side untouched";
    // The middle of the face lies 0.25 from the mark's centre, beyond its half width of 0.2.
    EXPECT_NEAR(red(after[row * kSize + middle]), red(before[row * kSize + middle]), 2);
    // Scaled by one half, the box and its mark shrink together: the face at x = -0.25 now carries the mark
    // at (y 0.125, z 0.25), 0.125 / 1.25 / tan(30) x 16 = 2.8 pixels to the side and 5.5 below the middle.
    mesh->SetScale(0.5f);
    const std::vector<uint32_t> small = frame();
    const int lower = row + 5, near = darkLeft ? middle - 3 : middle + 2, across = darkLeft ? middle + 2 : middle - 3;
    EXPECT_LT(red(small[lower * kSize + near]), red(small[lower * kSize + across]) * 6 / 10)
        << red(small[lower * kSize + near]) << " " << red(small[lower * kSize + across]);
    ClearDecalMaterials();
    g_meshDecals = savedDecals;
}

TEST_F(MeshDrawTest, ATexturedMaterialColoursTheFaceByItsTexture) {
    // A texture whose left half is red and right half green, on every face of a unit box.
    assetgen::RgbaImage halves{8, 8, std::vector<uint8_t>(8 * 8 * 4)};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = halves.at(x, y);
            p[0] = x < 4 ? 255 : 0;
            p[1] = x < 4 ? 0 : 255;
            p[2] = 0;
            p[3] = 255;
        }
    }
    put("$test/tex/halves.tga", assetgen::writeTga(halves));
    // Sprite textures load whole at once; streamed ones would show their placeholder for a few frames.
    put("$test/tex/box.mma", "[Common]\nPainter MeshTextured\nDiffuseTexture @asis Sprite $test/tex/halves.tga\n"
                             "DiffuseColor 1 1 1 1\n");
    put("$test/tex/cube.msh", assetgen::MeshWriter::text(boxMesh()));
    put("$test/tex/cube.sim", assetgen::MeshWriter::sim("cube"));
    auto* mesh = new MeshObj;
    m_loaded.push_back(mesh);
    ASSERT_EQ(mesh->Load("$test/tex/cube.sim", nullptr), 1);
    mesh->location().setPos(Vector3<double>(0, 0, 0.5));
    const float ypr[3] = {0, 0, 0};
    mesh->location().setRotYPR(ypr);
    const double eye[3] = {-1.5, 0, 0.5};
    const float nose[3] = {1, 0, 0};
    const float up[3] = {0, 0, 1};
    Cam.SetPos(eye, nose, up, 0, nullptr);
    drawMain(mesh);
    const std::vector<uint32_t> p = pixels();
    auto channels = [&](int x) {
        const uint32_t c = p[kSize / 2 * kSize + x];
        return std::pair<int, int>(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF));
    };
    // The face seen from -x runs from u = 0 on one side to u = 1 on the other: one half red, one half green.
    const auto [leftRed, leftGreen] = channels(kSize / 2 - 6);
    const auto [rightRed, rightGreen] = channels(kSize / 2 + 5);
    EXPECT_GT(std::abs(leftRed - leftGreen), 40) << leftRed << " " << leftGreen;
    EXPECT_GT(std::abs(rightRed - rightGreen), 40) << rightRed << " " << rightGreen;
    EXPECT_NE(leftRed > leftGreen, rightRed > rightGreen) << "the two halves of the texture";
}

TEST_F(MeshDrawTest, AFarStaticDrawsAsTheSharedHorizonBoxWithItsPackedColours) {
    setStaticStorageMode("horizon.mma", true);
    StaticsStorageData& statics = GetStaticsStorage();
    ASSERT_NE(statics.boxLod, nullptr);
    ASSERT_NE(statics.boxMaterial, nullptr);
    // LOD 0 a plain box; LOD 1 one group in a horizon material whose bottom corners read (0.3, 0.05) and
    // whose top corners read (0.25, 0.1) of the atlas: both in the band of its red roofs.
    put("$test/far/wall.mma", "[Common]\nPainter Mesh\nDiffuseColor 0.5 0.5 0.5 1\n");
    put("$test/far/far_horizon.mma", "[Common]\nPainter Mesh\nDiffuseColor 0.5 0.5 0.5 1\n");
    assetgen::MeshDescription building;
    building.lodSection = true;
    building.lods.resize(2);
    building.lods[0].farDistance = 50.0f;
    building.lods[0].materials = {{"wall"}};
    building.lods[0].groups.push_back(assetgen::MeshWriter::box({-2, -2, 0}, {2, 2, 4}));
    building.lods[1].farDistance = 5000.0f;
    building.lods[1].materials = {{"far_horizon"}};
    assetgen::MeshGroup far = assetgen::MeshWriter::box({-2, -2, 0}, {2, 2, 4});
    for (size_t i = 0; i < far.vertices.size(); ++i) {
        far.uv[i] = far.vertices[i][2] > 0.0f ? std::array<float, 2>{0.25f, 0.1f} : std::array<float, 2>{0.3f, 0.05f};
    }
    building.lods[1].groups.push_back(far);
    put("$test/far/building.msh", assetgen::MeshWriter::text(building));
    put("$test/far/building.sim", assetgen::MeshWriter::sim("building"));
    auto* mesh = new MeshObj;
    m_loaded.push_back(mesh);
    ASSERT_EQ(mesh->Load("$test/far/building.sim", nullptr), 1);
    LodsContainer* container = mesh->GetLods();
    ASSERT_EQ(container->LodCount(), 2);
    EXPECT_NE(container->GetLod(0), statics.boxLod);
    ASSERT_EQ(container->GetLod(1), statics.boxLod) << "the last LOD became the shared box";
    // bottom u + floor(top u x 1000) and bottom v + floor(top v x 1000).
    EXPECT_NEAR(container->boxValues[0], 250.3f, 1e-4f);
    EXPECT_NEAR(container->boxValues[1], 100.05f, 1e-4f);
    // Seen from 300 m the box is drawn with the atlas's colours at those places: the red of a roof.
    mesh->location().setPos(Vector3<double>(300, 0, 0));
    const float ypr[3] = {0, 0, 0};
    mesh->location().setRotYPR(ypr);
    const double eye[3] = {0, 0, 2};
    const float nose[3] = {1, 0, 0};
    const float up[3] = {0, 0, 1};
    Cam.SetPos(eye, nose, up, 0, nullptr);
    Cam.SetProjection_Perspective(2.0f, 0.5f, 1000.0f);
    SetRenderPassMode(kPassMain);
    // The atlas streams in through the texture cache; until it arrives its placeholder shows.
    uint32_t centre = 0;
    int r = 0, g = 0;
    for (int round = 0; round < 200 && !(r * 10 > g * 16); ++round) {
        if (g_pTextureCache) {
            g_pTextureCache->Process(false);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        d3d11context.clear(true, 0, 0, 0, 0, true, 1.0f, false);
        mesh->PreRender();
        mesh->Render(nullptr, 0, 0, nullptr);
        FlushDrawBucket(context, kBucketOpaque);
        centre = pixels()[kSize / 2 * kSize + kSize / 2];
        r = int(centre >> 16 & 0xFF);
        g = int(centre >> 8 & 0xFF);
    }
    EXPECT_GT(r, 8) << std::hex << centre << ": the box stands in the middle of the narrow view";
    EXPECT_GT(r * 10, g * 16) << std::hex << centre << ": red as the roofs of the atlas";
    resetStaticsStorage();
}

TEST_F(MeshDrawTest, CopiesOfAStaticDifferInBrightnessByTheirPlace) {
    // The variation of a place on the x axis at x = 8 X, y = 0: (X - 21 (X / 21)) AND 63, out of 63.
    auto variation = [](int X) { return static_cast<double>((X - 21 * (X / 21)) & 63) / 63.0; };
    auto centreRed = [&](double x) {
        MeshObj* mesh = box();
        mesh->location().setPos(Vector3<double>(x, 0, 0));
        const double eye[3] = {x - 4, 0, 0.5};
        const float nose[3] = {1, 0, 0};
        const float up[3] = {0, 0, 1};
        Cam.SetPos(eye, nose, up, 0, nullptr);
        drawMain(mesh);
        return static_cast<double>(pixels()[kSize / 2 * kSize + kSize / 2] >> 16 & 0xFF);
    };
    const double low = centreRed(40.0), high = centreRed(160.0);  // X = 5 and X = 20
    ASSERT_GT(low, 30.0);
    // The stock program's brightness is 1 + 0.3 variation of the material's colour.
    const double expected = (1.0 + 0.3 * variation(20)) / (1.0 + 0.3 * variation(5));
    EXPECT_NEAR(high / low, expected, 0.03) << low << " " << high;
}

TEST_F(MeshDrawTest, NothingIsDrawnWhileMeshesAreSwitchedOff) {
    MeshObj* mesh = box();
    d3d11context.clear(true, 0, 0, 0, 0, true, 1.0f, false);  // depth far (stored reversed)
    SetRenderPassMode(kPassMain);
    g_drawCollisions = 0;
    mesh->Render(nullptr, 0, 0, nullptr);
    FlushDrawBucket(context, kBucketOpaque);
    EXPECT_EQ(pixels()[kSize / 2 * kSize + kSize / 2], 0u);
    // A flag mask that the material does not match draws nothing either.
    g_drawCollisions = kDrawMeshes;
    mesh->Render(nullptr, kMatFlagGroundMask, kMatFlagGroundMask, nullptr);
    FlushDrawBucket(context, kBucketOpaque);
    EXPECT_EQ(pixels()[kSize / 2 * kSize + kSize / 2], 0u);
}

}  // namespace
}  // namespace dornel::test
