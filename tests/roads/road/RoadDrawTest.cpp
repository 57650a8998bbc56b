// The road draw on a headless device: the three programs of the shader "Road" compile, the render
// resources follow the device through release and restore, and a visible block's layers upload their
// buffers and draw with the types' textures.

#include "roads/road/RoadManager.h"

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureCache.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "frame/hdr/HDR.h"
#include "land/LandConf.h"
#include "land/blocks/THFBlock.h"
#include "platform/gpu/Device.h"
#include "render/Camera.h"
#include "render/MatTexture.h"
#include "render/TRenderManager.h"
#include "render/TSliderStates.h"
#include "roads/linear/LinearObjectManager.h"
#include "roads/road/Road.h"
#include "sfs/SFS.h"
#include "support/LogCapture.h"
#include "support/OffscreenContext.h"
#include "support/RenderCoreTest.h"
#include "support/TempFolder.h"
#include "writers/ImageWriters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

using namespace corelib;

class RoadDrawTest : public dornel::test::RenderCoreTest {
protected:
    RoadDrawTest() : RenderCoreTest(u"road test", 64, 48) {}
    void TearDown() override {
        RenderCoreTest::TearDown();
        LandConf::Init(nullptr);
    }

    /// A map ini naming a road-type file of one flat type with two small textures: a pattern, or one grey
    /// at half opacity, under which an overlap of two triangles shows brighter.
    void writeMap(bool halfGrey = false) {
        assetgen::RgbaImage image = assetgen::patternImage(8, 8);
        for (size_t i = 0; i < image.rgba.size(); ++i) {
            if (i % 4 == 3) {
                image.rgba[i] = halfGrey ? 128 : 255;
            } else if (halfGrey) {
                image.rgba[i] = 160;
            }
        }
        assetgen::TgaOptions options;
        options.depth = 32;
        options.alphaBits = 8;
        const std::string tga = assetgen::writeTga(image, options);
        folder.write("road.tga", tga);
        folder.write("bump.tga", tga);
        folder.write("Roads.xml",
                     "<GROUP><Anisotropy>1</Anisotropy><ROAD><DescriptionString>Road</DescriptionString>"
                     "<Texture>" +
                         folder.file("road.tga") + "</Texture><BumpTexture>" + folder.file("bump.tga") +
                         "</BumpTexture><Width>8</Width>"
                         "<NumTexLayers>1</NumTexLayers></ROAD></GROUP>");
        folder.write("load.ini", "[storage]\nroadXML Roads.xml\n");
        LandConf::Init(folder.file("load.ini").c_str());
    }

    /// The block's road geometry packed as a map stores it and unpacked into the block, and the frame's
    /// texture-cache step that swaps the loaded textures in (until then the blank texture draws).
    static void unpackRoads(RoadManager& manager, const roadpack::BlockMeshData& d, THFBlock& block) {
        const std::vector<uint8_t> buffer = roadpack::EncodeUnpackBuffer(d, 0, 0);
        manager.UnpackBlockRoads(&block, reinterpret_cast<const uint32_t*>(buffer.data()), false, buffer.size());
        if (g_pTextureCache) {
            g_pTextureCache->Process(true);
        }
    }
    /// One white, upward-facing quad from (x0, y0) to (x1, y1), as the block's only road geometry.
    static roadpack::BlockMeshData flatQuad(float x0, float y0, float x1, float y1) {
        roadpack::BlockMeshData d;
        for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
            RoadVert v{};
            v.x = x;
            v.y = y;
            v.colour = 0xFFFFFFFF;
            v.nz = 1.0f;
            d.vertices.push_back(v);
        }
        d.indices[0] = {0, 1, 2, 0, 2, 3};
        return d;
    }
    /// The manager's roads of the visible blocks drawn into the current target, as the frame draws them.
    static void drawVisible(RoadManager& manager, const RoadVisibleBlocks& visible) {
        g_PrerenderRes = &visible;
        halShader_HLSLD3D11::RefreshGlobalConstants(g_ShaderManager->GetConstantBuffer("cbGlobal", false));
        manager.Render();
        g_PrerenderRes = nullptr;
        Context::renderFlush();
    }

    dornel::test::TempFolder folder;
};

TEST_F(RoadDrawTest, ProgramsCompileAndFollowTheDevice) {
    auto manager = std::make_unique<RoadManager>(nullptr);
    for (const char* name : {"RoadShader", "RoadShaderGrassPass"}) {
        halShaderProgram2* program = g_ShaderManager->FindProgram(name);
        ASSERT_NE(program, nullptr) << name;
        ASSERT_NE(program->shaders[0], nullptr) << name;
        ASSERT_NE(program->shaders[1], nullptr) << name;
        EXPECT_TRUE(program->shaders[0]->IsDrawable()) << name;
        EXPECT_TRUE(program->shaders[1]->IsDrawable()) << name;
        EXPECT_NE(program->shaders[1]->FindParameter("RoadTex", SPT_SAMPLER), nullptr) << name;
    }
    EXPECT_NE(g_ShaderManager->FindProgram("RoadShader")->shaders[0]->FindParameter("BlockShift", SPT_FLOAT4), nullptr);
    // The stock types have their textures, and the rail its profile with the start section first.
    for (const XMLRoadData& type : manager->types.types) {
        EXPECT_NE(manager->GetRoadTexture(type.texture, 0.0f), nullptr) << type.name;
        EXPECT_NE(manager->GetRoadTexture(type.bumpTexture, 0.0f), nullptr) << type.name;
    }
    const RoadProfileMesh* rail = manager->types.types[2].profile.get();
    ASSERT_NE(rail, nullptr);
    ASSERT_EQ(rail->vertexCount % 2, 0);
    for (int i = 0; i < rail->vertexCount; ++i) {
        EXPECT_EQ(rail->vertices[size_t(i)].x < 0.0f, i < rail->vertexCount / 2) << i;
    }
    const int declarations = liveDeclarationCount();
    dornel::test::closeOffscreen();
    open();  // the restore callback makes everything again
    EXPECT_NE(g_ShaderManager->FindProgram("RoadShaderGrassPass"), nullptr);
    EXPECT_EQ(liveDeclarationCount(), declarations);
    manager.reset();
    EXPECT_EQ(g_ShaderManager->FindProgram("RoadShader"), nullptr);  // given back with the manager
}

/// The landscape's "Roads" setting, registered once for the process.
TSliderStates* roadsSetting() {
    static TSliderStates* roads = new TSliderStates(-1, 1, 1, 0, "Roads", nullptr);
    return roads;
}

TEST_F(RoadDrawTest, AVisibleBlockUploadsItsLayersAndDraws) {
    writeMap();
    TSliderStates* roads = roadsSetting();
    ASSERT_EQ(roads->getState(), 1);
    auto manager = std::make_unique<RoadManager>(nullptr);
    ASSERT_EQ(manager->types.count(), 1);
    ASSERT_NE(manager->GetRoadTexture(manager->types.types[0].texture, 0.0f), nullptr);

    THFBlock block(nullptr, 0, 0);
    roadpack::BlockMeshData d;
    for (int k = 0; k < 3; ++k) {
        RoadVert v{};
        v.x = -4096.0f + 100.0f * float(k);
        v.y = -4096.0f + 100.0f * float(k == 2);
        v.colour = 0xFFFFFFFF;
        v.nz = 1.0f;
        d.vertices.push_back(v);
    }
    d.indices[0] = {0, 1, 2};
    const std::vector<uint8_t> buffer = roadpack::EncodeUnpackBuffer(d, 0, 0);
    manager->UnpackBlockRoads(&block, reinterpret_cast<const uint32_t*>(buffer.data()), false, buffer.size());
    ASSERT_EQ(block.roads->block.types, (std::vector<int>{0}));

    const RoadVisibleBlock entry{{0, 0, 0}, 100.0f, 1.0f, &block};
    const RoadVisibleBlocks list{1, &entry};
    dornel::test::LogCapture log(1);
    g_PrerenderRes = nullptr;
    manager->Render();
    EXPECT_TRUE(log.contains("RoadManager::Render (before loop): g_PrerenderRes has become null"));
    const int buffers = liveVertexBufferCount();
    g_PrerenderRes = &list;
    manager->Render();
    EXPECT_EQ(liveVertexBufferCount(), buffers + 1);  // uploaded once, at its first draw
    manager->Render();
    EXPECT_EQ(liveVertexBufferCount(), buffers + 1);
    roads->setState(0);
    block.roads.reset();  // its buffers go at the next draw
    manager->Render();
    EXPECT_EQ(liveVertexBufferCount(), buffers);
    roads->setState(1);
    g_PrerenderRes = nullptr;
}

}  // namespace

namespace {

TEST_F(RoadDrawTest, ARoadSeenFromAboveCoversItsStripOfTheTarget) {
    writeMap();
    roadsSetting()->setState(1);
    auto manager = std::make_unique<RoadManager>(nullptr);
    // A camera 60 m above (100, 100) looking down, north up the picture.
    const double eye[3] = {100.5, 100.25, 60.0};
    const float nose[3] = {0, 0, -1}, up[3] = {0, 1, 0}, right[3] = {1, 0, 0};
    dornel::test::placeCamera(64, 48, 60.0f, 1.0f, 1000.0f, eye, nose, up, right);
    Camera::ApplyCurrentToContext();
    // An east-west road 8 m wide through the middle of the view, drawn as built by the mesh builder.
    corelib::SplineBezier2d spline;
    spline.nodes.count = 0;
    spline.nodes.Add({{0, 100}, {0, 100}, {60, 100}});
    spline.nodes.Add({{140, 100}, {200, 100}, {200, 100}});
    Road road(manager.get(), manager->types.types[0], 0, spline, nullptr, 0);
    road.BuildMesh(roadScratchSet(0), 0, nullptr, 0, nullptr);
    ASSERT_FALSE(road.mesh.vertices.empty());
    roadpack::BlockMeshData d;
    d.vertices = road.mesh.vertices;
    d.indices[0].assign(road.mesh.indices.begin(), road.mesh.indices.end());
    THFBlock block(nullptr, 0, 0);
    unpackRoads(*manager, d, block);
    context->clear(true, 0, 0, 0, 0, true, 1.0f, false);
    const RoadVisibleBlock entry{{100, 100, 0}, 100.0f, 1.0f, &block};
    const RoadVisibleBlocks list{1, &entry};
    const uint64_t messages = dornel::platform::gpu::Device::validationMessages();
    drawVisible(*manager, list);
    const std::vector<uint8_t> rgba = dornel::test::readBgra(64, 48);
    auto lit = [&](int x, int y) {
        const uint8_t* p = &rgba[(size_t(y) * 64 + size_t(x)) * 4];
        return p[0] + p[1] + p[2] > 0;
    };
    // The view is 2 x 60 x tan 30 = 69 m tall over 48 rows: the road's 8 m make about 5.5 rows.
    EXPECT_EQ(dornel::platform::gpu::Device::validationMessages(), messages);
    int rows = 0;
    for (int y = 0; y < 48; ++y) {
        rows += lit(32, y) ? 1 : 0;
        EXPECT_EQ(lit(8, y), lit(56, y)) << y;  // the road runs across the whole picture
    }
    EXPECT_GE(rows, 4);
    EXPECT_LE(rows, 7);
    EXPECT_TRUE(lit(32, 24));
    EXPECT_FALSE(lit(32, 2));
    EXPECT_FALSE(lit(32, 45));
}

}  // namespace

namespace {

TEST_F(RoadDrawTest, ACrossroadSeenFromAboveIsOnePlusWithoutHolesOrOverlaps) {
    constexpr int kW = 128, kH = 96;
    dornel::test::closeOffscreen();
    open(kW, kH);
    writeMap(true);
    roadsSetting()->setState(1);
    auto manager = std::make_unique<RoadManager>(nullptr);
    const double eye[3] = {100.0, 100.0, 60.0};
    const float nose[3] = {0, 0, -1}, up[3] = {0, 1, 0}, right[3] = {1, 0, 0};
    dornel::test::placeCamera(kW, kH, 60.0f, 1.0f, 1000.0f, eye, nose, up, right);
    Camera::ApplyCurrentToContext();
    // Two roads of the one type, 8 m wide, crossing at right angles at (100, 100), their middle nodes.
    auto spline = [](double x0, double y0, double dx, double dy) {
        corelib::SplineBezier2d s;
        s.nodes.count = 0;
        for (int i = 0; i < 3; ++i) {
            const double x = x0 + dx * i, y = y0 + dy * i;
            s.nodes.Add({{x - dx / 3, y - dy / 3}, {x, y}, {x + dx / 3, y + dy / 3}});
        }
        return s;
    };
    auto& list = manager->roads[4];
    list.push_back(
        std::make_unique<Road>(manager.get(), manager->types.types[0], 0, spline(20, 100, 80, 0), nullptr, 0));
    list.push_back(
        std::make_unique<Road>(manager.get(), manager->types.types[0], 0, spline(100, 20, 0, 80), nullptr, 0));
    cross_road_t c;
    c.turn = 1.0f;
    c.point = {100.0f, 100.0f, 0.0f};
    c.roadA = 0;
    c.roadB = 1;
    c.nodeA = c.nodeB = 1;
    I_CrossRoad* crossings[] = {&c, nullptr};
    roadpack::BlockMeshData d;
    for (int k = 0; k < 2; ++k) {
        Road& road = *list[size_t(k)];
        road.BuildMesh(roadScratchSet(4), 4, nullptr, k, crossings);
        const uint32_t base = uint32_t(d.vertices.size());
        d.vertices.insert(d.vertices.end(), road.mesh.vertices.begin(), road.mesh.vertices.end());
        for (int i : road.mesh.indices) {
            d.indices[0].push_back(base + uint32_t(i));
        }
    }
    THFBlock block(nullptr, 0, 0);
    unpackRoads(*manager, d, block);
    context->clear(true, 0, 0, 0, 0, true, 1.0f, false);
    const RoadVisibleBlock entry{{100, 100, 0}, 100.0f, 1.0f, &block};
    const RoadVisibleBlocks visible{1, &entry};
    drawVisible(*manager, visible);
    const std::vector<uint8_t> rgba = dornel::test::readBgra(kW, kH);
    auto level = [&](int x, int y) { return int(rgba[(size_t(y) * kW + size_t(x)) * 4 + 1]); };
    // The view is 2 x 60 x tan 30 = 69.3 m tall: 0.72 m a pixel, the roads 11 pixels wide about the middle.
    const double metres = 2.0 * 60.0 * std::tan(30.0 * 3.14159265358979 / 180.0) / kH;
    const int road = level(kW / 2 + 30, kH / 2);
    ASSERT_GT(road, 20);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const double mx = (x + 0.5 - kW / 2.0) * metres, my = (y + 0.5 - kH / 2.0) * metres;
            const bool inside = std::fabs(mx) < 3.2 || std::fabs(my) < 3.2;
            const bool outside = std::fabs(mx) > 5.5 && std::fabs(my) > 5.5;
            if (inside) {
                ASSERT_NEAR(level(x, y), road, 3) << "hole or overlap at pixel " << x << ", " << y;
            } else if (outside) {
                ASSERT_EQ(level(x, y), 0) << "road outside the plus at pixel " << x << ", " << y;
            }
        }
    }
}

}  // namespace

namespace {

/// A road square seen down a ray that meets the ground at a grazing angle, the depth buffer cleared to the
/// depth where that ray meets ground standing h over the road. The land draws its far ground from coarser
/// cells that stand over the fine ground by up to about three pixels' worth of height, so the road's depth
/// comes closer along the ray by that height over the grazing sine, at most a quarter of its distance: it
/// comes through ground standing less than e = min(3 d / f, d sin / 4) over it, and not through more.
TEST_F(RoadDrawTest, ARoadComesThroughTheCoarserGroundItsDistanceAndAngleAllow) {
    writeMap(true);
    roadsSetting()->setState(1);
    auto manager = std::make_unique<RoadManager>(nullptr);
    constexpr double kHeight = 100.0, kNear = 1.0, kFar = 20000.0, kFov = 10.0, kRad = 3.14159265358979 / 180.0;
    const double focal = 24.0 / std::tan(kFov / 2 * kRad);  // pixels, half of the 48 rows
    THFBlock block(nullptr, 0, 0);
    const RoadVisibleBlock entry{{5000, 5000, 0}, 1.0e6f, 1.0f, &block};  // far off: never a steep view
    const RoadVisibleBlocks visible{1, &entry};
    const double k = kNear * kFar / (kFar - kNear);  // reversed depth: a point at view depth w stores k / w
    const struct {
        double sine, share;
        bool seen;
    } cases[] = {{0.2, 0.6, true},  {0.2, 1.5, false},  {0.1, 0.6, true},
                 {0.1, 1.5, false}, {0.02, 0.6, true}, {0.02, 1.5, false}};  // the last two at the quarter
    for (const auto& c : cases) {
        const double cosine = std::sqrt(1.0 - c.sine * c.sine), road = kHeight / c.sine;
        const double eye[3] = {5000.0, 5000.0 - road * cosine, kHeight};
        const float nose[3] = {0.0f, float(cosine), float(-c.sine)}, up[3] = {0.0f, float(c.sine), float(cosine)};
        const float right[3] = {1, 0, 0};
        dornel::test::placeCamera(64, 48, float(kFov), float(kNear), float(kFar), eye, nose, up, right);
        Camera::ApplyCurrentToContext();
        unpackRoads(*manager, flatQuad(4900, float(5000 - 0.4 * road), 5100, float(5000 + 0.4 * road)), block);
        const double allowed = std::min(3.0 * road / focal, 0.25 * road * c.sine);
        const double h = c.share * allowed;
        const double ground = road - h / c.sine;
        context->clear(true, 0, 0, 0, 0, true, float(1.0 - k / ground), false);
        drawVisible(*manager, visible);
        const std::vector<uint8_t> rgba = dornel::test::readBgra(64, 48);
        const uint8_t* p = &rgba[(size_t(24) * 64 + 32) * 4];
        EXPECT_EQ(p[0] + p[1] + p[2] > 0, c.seen) << "ground " << h << " m over the road " << road << " m off";
    }
}

/// A railway far off and seen flat: the stock rail type's profile is 4.8 m wide and 0.6 m high, less than a
/// twentieth of a pixel on this screen. Its foot moves out along the ground by a pixel's worth on each side,
/// so the line it draws across the picture has no gap.
TEST_F(RoadDrawTest, AFarRailwayDrawsALineWithoutGaps) {
    constexpr int kRail = 2;  // the stock types: road, dirt, rail, embankment
    roadsSetting()->setState(1);
    auto manager = std::make_unique<RoadManager>(nullptr);
    ASSERT_NE(manager->types.types[kRail].profile, nullptr);
    constexpr double kHeight = 100.0, kSine = 0.05, kRad = 3.14159265358979 / 180.0;
    const double cosine = std::sqrt(1.0 - kSine * kSine), road = kHeight / kSine;
    const double eye[3] = {5000.0, 5000.0 - road * cosine, kHeight};
    const float nose[3] = {0.0f, float(cosine), float(-kSine)}, up[3] = {0.0f, float(kSine), float(cosine)};
    const float right[3] = {1, 0, 0};
    dornel::test::placeCamera(64, 48, 30.0f, 1.0f, 20000.0f, eye, nose, up, right);
    Camera::ApplyCurrentToContext();
    ASSERT_LT(0.84 * 24.0 / std::tan(15.0 * kRad) / road, 0.05) << "the bank's height across the ray, in pixels";
    // Points every 500 m along an east-west line through (5000, 5000), chained in pairs.
    roadpack::BlockMeshData d;
    for (int k = 0; k <= 12; ++k) {
        RoadVert v{};
        v.x = float(2000 + 500 * k);
        v.y = 5000.0f;
        v.u = float(k % 2);
        v.colour = 0xFFFFFFFF;
        v.nz = 1.0f;
        d.vertices.push_back(v);
        if (k > 0) {
            d.indices[kRail].push_back(uint32_t(k - 1));
            d.indices[kRail].push_back(uint32_t(k));
        }
    }
    THFBlock block(nullptr, 0, 0);
    unpackRoads(*manager, d, block);
    ASSERT_EQ(block.roads->block.types, (std::vector<int>{kRail}));
    context->clear(true, 0, 0, 0, 0, true, 1.0f, false);
    const RoadVisibleBlock entry{{5000, 5000, 0}, 1.0e6f, 1.0f, &block};
    const RoadVisibleBlocks visible{1, &entry};
    drawVisible(*manager, visible);
    const std::vector<uint8_t> rgba = dornel::test::readBgra(64, 48);
    int columns = 0, pixels = 0;
    for (int x = 0; x < 64; ++x) {
        int lit = 0;
        for (int y = 0; y < 48; ++y) {
            const uint8_t* p = &rgba[(size_t(y) * 64 + size_t(x)) * 4];
            lit += p[0] + p[1] + p[2] > 0 ? 1 : 0;
        }
        columns += lit > 0 ? 1 : 0;
        pixels += lit;
    }
    EXPECT_EQ(columns, 64) << "the line has gaps";
    EXPECT_LE(pixels, 64 * 4) << "a line of a pixel or two, not a band";
}

}  // namespace

namespace {

/// The grass's mask pass: its bundle current, the camera's view left loaded and a projection that maps the
/// ground (virtual-space points) onto the mask, here 100 m square. A road ribbon 8 m wide across it covers
/// its strip of the mask, so no grass grows there.
TEST_F(RoadDrawTest, ARoadCoversItsStripOfTheGrassMask) {
    constexpr int kSide = 64;
    constexpr double kMetres = 100.0;
    constexpr uint32_t kFullSize = 0x8000;  // a target of its own size, not the screen's
    writeMap(true);
    roadsSetting()->setState(1);
    auto manager = std::make_unique<RoadManager>(nullptr);
    // Far from the world's origin, so the camera's virtual origin is not 0 either.
    constexpr float kX = 5000.0f, kY = 3000.0f;
    const double eye[3] = {kX + 30.0, kY + 20.0, 40.0};
    const float nose[3] = {0, 0, -1}, up[3] = {0, 1, 0}, right[3] = {1, 0, 0};
    dornel::test::placeCamera(64, 48, 60.0f, 1.0f, 1000.0f, eye, nose, up, right);
    Camera::ApplyCurrentToContext();

    THFBlock block(nullptr, 0, 0);
    unpackRoads(*manager, flatQuad(kX + 10, kY + 46, kX + 90, kY + 54), block);

    I_RenderBundle* mask = context->createRenderBundlePair("road mask test", kFullSize, 0, kSide, kSide,
                                                           HALFMT_R8G8B8A8, true, HALFMT_D16, true);
    ASSERT_NE(mask, nullptr);
    setRoadGrassMaskBundle(mask);
    context->pushRenderBundle(mask);
    context->clear(true, 0, 0, 0, 0, false, 0, false);
    // World metres (kX, kY) + 0 .. 100 onto the mask: virtual point v lies at world v + o.
    const Vector3<float>& o = Cam.virtOrigin;
    const float s = float(2.0 / kMetres);
    float projection[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, 0, 0, (o.x - kX - 50.0f) * s,
                          (o.y - kY - 50.0f) * s, 0.5f, 1};
    ASSERT_NE(o.x, 0.0f);
    context->SetTransform(HALTS_PROJECTION, projection);
    const RoadVisibleBlock entry{{kX + 50, kY + 50, 0}, 100.0f, 1.0f, &block};
    const RoadVisibleBlocks visible{1, &entry};
    drawVisible(*manager, visible);
    const std::vector<uint8_t> rgba = dornel::test::readBgra(kSide, kSide);
    context->popRenderBundle();
    setRoadGrassMaskBundle(nullptr);
    context->releaseRenderBundlePair(&mask);

    auto covered = [&](int x, int y) { return rgba[(size_t(y) * kSide + size_t(x)) * 4] > 0; };
    // 100 m over 64 texels: the road's 8 m make about 5 rows across its middle, from 10 m to 90 m.
    int rows = 0;
    for (int y = 0; y < kSide; ++y) {
        rows += covered(32, y) ? 1 : 0;
        EXPECT_EQ(covered(16, y), covered(48, y)) << y;
    }
    EXPECT_GE(rows, 4);
    EXPECT_LE(rows, 6);
    EXPECT_TRUE(covered(32, 31) || covered(32, 32));
    EXPECT_FALSE(covered(32, 10));
    EXPECT_FALSE(covered(2, 32)) << "west of the road's end";
}

}  // namespace
