// The vegetation of the sample map, as the game drives the engine. The grass: a camera a couple of metres
// over a meadow, frames drawn until the grass job has sampled the ground ahead, then the same view with the
// grass turned off; the grass must change the lower part of the picture, and both pictures are written to
// "out/" for a look ("grass-scene.bmp", "grass-scene-off.bmp"). The woods: the trees the forest places
// around a lane that runs through them stand clear of the lanes' and roads' ribbons. The background jobs that
// build land cells and grass: a map reload and a device restart while jobs are in flight lose none that is
// still wanted and reach no block or device that has gone; once the jobs have completed, every block in
// view can be drawn. The land in sight: the first frame after a map load, and the first after a jump of the
// camera, draw every block the camera sees. The sun's shadow: the trees shade the ground beside them.
#include "HAL/d3d11/AsyncJobQueue.h"
#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/Texture.h"
#include "context/D3D11context.h"
#include "context/Context.h"
#include "grass/ScreenPicture.h"
#include "land/HFLand.h"
#include "land/Landscape.h"
#include "land/LandscapeSettings.h"
#include "land/blocks/TBlockManager.h"
#include "land/blocks/THFBlock.h"
#include "land/draw/BlockDraw.h"
#include "land/textures/GroundTypeInfo.h"
#include "land/textures/I_LandTextureObject.h"
#include "render/Camera.h"
#include "render/GenericSlider.h"
#include "render/TFlagStates.h"
#include "render/TSliderStates.h"
#include "roads/road/RoadBlockMesh.h"
#include "sfs/SFS.h"
#include "support/HostBridge.h"
#include "support/TempFolder.h"
#include "vegetation/forest/SpeedTree_Wrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/FlightExports.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 320, kHeight = 200;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr float kSky[3] = {0.36f, 0.58f, 0.90f};
constexpr int kGrassOff = 0, kGrassOn = 3;
constexpr int kCreateHdrFlag = 3, kScatteringSky = 3, kFullForest = 4;
constexpr int kPrePreRenders = 12, kPostPreRenders = 13, kPostRenders = 14;
/// The sample's start, over the village; the meadow is looked for around it.
constexpr double kStartX = 7600, kStartY = 9000;
constexpr int kMeadowType = 52;  ///< the land sub-type of the sample's grass texture
constexpr double kEyeHeight = 2.5;
/// Frames drawn low: a job is posted on every 32nd frame and completes within the next.
constexpr int kLowFrames = 70;

using dornel::test::expectNoBridgeError;

class SampleFlight : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(dornel::test::startLikeTheHost(m_user.path()));
        float sun[10];
        WSun_UpdateAstronomic(46.05, 14.5, 2026, 6, 21, 11.0f, sun);
        WRenderContext_InitStartUp();  // as the managed context's constructor: the window's settings
        WCfgCore_Init();
        int32_t mode[8] = {kWidth, kHeight, 32, 60, 0, 0, 1, 1};
        int32_t caps[21] = {};
        const char* error = WRenderContext_Create(u"Dornel grass", mode, caps, -1, -1);
        ASSERT_EQ(error, nullptr) << error;
        // As the sample flies: the HDR chain, the scattering sky and the whole forest.
        if (auto* flags = dynamic_cast<corelib::TFlagStates*>(setting("TexFlags"))) {
            flags->SetFlag(kCreateHdrFlag, true);
        }
        setSetting("Sky", kScatteringSky);
        setSetting("Forest", kFullForest);
        WRenderContext_Created(nullptr, 0, 0);
        if (WHDR_isExist()) {
            WHDR_sky_recompute();
        }
        ASSERT_EQ(WLandscape_cLoadMap((assets() / "maps" / "sample" / "load.ini").string().c_str()), 1);
        expectNoBridgeError("set-up");
    }

    void TearDown() override {
        WLandscape_cUnLoadMap();
        RenderWorld_ClearDynamic();
        WRenderContext_Destroy(true);
        expectNoBridgeError("shut down");
        Bridge_Clear();
    }

    static fs::path assets() { return fs::current_path() / "assets"; }


    static corelib::GenericSlider* setting(const char* name) {
        for (int i = 0; i < WCfgCore_SliderCount(); ++i) {
            auto* slider = static_cast<corelib::GenericSlider*>(WCfgCore_Slider(i));
            if (slider && std::strcmp(slider->name(), name) == 0) {
                return slider;
            }
        }
        ADD_FAILURE() << "no setting " << name;
        return nullptr;
    }
    /// The landscape's own setting.
    static void setGrass(int state) {
        corelib::TSliderStates* grass = land::findSetting("Grass");
        ASSERT_NE(grass, nullptr);
        grass->setState(state);
    }
    static void setSetting(const char* name, int state) {
        if (corelib::GenericSlider* slider = setting(name)) {
            slider->setState(state);
        }
    }

    /// One frame as the sample draws it, seen from eye along nose; the picture as blue, green, red, alpha.
    std::vector<uint8_t> frame(const double eye[3], const float nose[3]) {
        const double time = m_frame * kFrameSeconds;
        TimeCurrent_Set(time, time);
        WRenderContext_LoopMsgs(true);
        WRenderContext_FrameHook(kPrePreRenders);
        // The camera's up axis: the vertical, made square to the nose.
        const float lift = nose[2];
        float up[3] = {-nose[0] * lift, -nose[1] * lift, 1 - nose[2] * lift};
        const float length = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
        for (float& u : up) {
            u /= length;
        }
        WCamera_SetIndex(-1);
        WCamera_SetViewportCrop(1.0, kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 1);
        WCamera_SetFOV(60.0, 0.5, 12000.0);
        WCamera_SetCameraPos(eye, nose, up);
        WLandscape_cPreRender();
        WRenderContext_FrameHook(kPostPreRenders);
        WRenderContext_Clear(true, kSky[0], kSky[1], kSky[2], 1, true, 1, true);
        WHDR_begin(kSky[0], kSky[1], kSky[2]);
        RenderWorld_ClearDynamic();
        RenderWorld_Render(false, true, true);
        WHDR_end(false);
        std::vector<uint8_t> picture(size_t(kWidth) * kHeight * 4);
        corelib::context->readRenderTarget(kWidth, kHeight, picture.data());
        WRenderContext_FrameHook(kPostRenders);
        WRenderContext_SwapBuffers();
        expectNoBridgeError("frame");
        ++m_frame;
        return picture;
    }

    /// Whether the ground around (x, y), and 40 m north of it, is meadow.
    static bool meadow(double x, double y) {
        land::TLandscape* landscape = land::globalLandscape();
        I_LandTextureObject* textures = landscape ? landscape->GetLandTextureObject() : nullptr;
        if (!textures) {
            return false;
        }
        for (double dy = -8; dy <= 48; dy += 4) {
            for (double dx = -24; dx <= 24; dx += 4) {
                land::GroundTypeInfo info;
                if (textures->GetType(float(x + dx), float(y + dy), info, land::GroundTypeInfo::kWantSubType).subType !=
                    kMeadowType) {
                    return false;
                }
            }
        }
        return true;
    }

    static void save(const std::vector<uint8_t>& bgra, const std::string& name) {
        vegetationtest::saveScreen(bgra, kWidth, kHeight, name);
    }

    /// Blocks in view that have nothing to draw (neither the whole block nor all of its sub-blocks).
    static int holesInView() {
        land::TLandscape* landscape = land::globalLandscape();
        if (!landscape) {
            return -1;
        }
        int holes = 0;
        TBlockManager& blocks = landscape->heightField().blocks();
        for (int j = 0; j < TBlockManager::kGridSide; ++j) {
            for (int i = 0; i < TBlockManager::kGridSide; ++i) {
                THFBlock* b = blocks.block(i, j);
                if (!b || !b->visible || b->wholeGeometry().HasGeometry()) {
                    continue;
                }
                bool subs = true;
                for (int k = 0; k < THFBlock::kSubBlocks; ++k) {
                    subs = subs && b->subGeometry(k).HasGeometry();
                }
                holes += subs ? 0 : 1;
            }
        }
        return holes;
    }
    /// Blocks that the camera sees within the land's 12 km reach (the block centre no farther than 12000
    /// units plus half a block diagonal) and that have nothing to draw; seen counts the blocks it sees.
    static int holesInSight(int& seen) {
        constexpr double kReach = 12000.0 + 4096.0 * 1.4142135623730951;
        seen = 0;
        int holes = 0;
        TBlockManager& blocks = land::globalLandscape()->heightField().blocks();
        for (int j = 0; j < TBlockManager::kGridSide; ++j) {
            for (int i = 0; i < TBlockManager::kGridSide; ++i) {
                THFBlock* b = blocks.block(i, j);
                if (!b || corelib::Cam.ClipBoxD(b->bounds().min, b->bounds().max) == corelib::kClipOutside ||
                    std::hypot(b->x0() + 4096.0 - corelib::Cam.pos.x, b->y0() + 4096.0 - corelib::Cam.pos.y) > kReach) {
                    continue;
                }
                ++seen;
                bool subs = true;
                for (int k = 0; k < THFBlock::kSubBlocks; ++k) {
                    subs = subs && b->subGeometry(k).HasGeometry();
                }
                holes += b->wholeGeometry().HasGeometry() || subs ? 0 : 1;
            }
        }
        return holes;
    }
    static bool jobsInFlight() {
        corelib::TAsyncJobQueue* jobs = corelib::g_asyncJobQueue.load();
        return jobs && jobs->busy();
    }
    /// Frames until one leaves background jobs behind (once the blocks in view have been read).
    bool flyUntilJobsInFlight(const double eye[3], const float nose[3]) {
        for (int f = 0; f < 200; ++f) {
            frame(eye, nose);
            if (jobsInFlight()) {
                return true;
            }
        }
        return false;
    }
    /// Frames over the start until the jobs are done and the view has no hole; the number of frames drawn.
    int flyUntilComplete(int most) {
        const double eye[3] = {kStartX, kStartY, WLandscape_cHQ(float(kStartX), float(kStartY)) + 300.0};
        const float down[3] = {0.0f, 0.8f, -0.6f};
        for (int f = 1; f <= most; ++f) {
            frame(eye, down);
            if (!jobsInFlight() && holesInView() == 0) {
                return f;
            }
        }
        return most;
    }
    void makeContext() {
        int32_t mode[8] = {kWidth, kHeight, 32, 60, 0, 0, 1, 1};
        int32_t caps[21] = {};
        const char* error = WRenderContext_Create(u"Dornel grass", mode, caps, -1, -1);
        ASSERT_EQ(error, nullptr) << error;
        WRenderContext_Created(nullptr, 0, 0);
    }

    dornel::test::TempFolder m_user;
    int m_frame = 0;
};

TEST_F(SampleFlight, AMapReloadWithJobsInFlightEndsWithTheLandComplete) {
    setGrass(kGrassOn);
    const double eye[3] = {kStartX, kStartY, WLandscape_cHQ(float(kStartX), float(kStartY)) + 300.0};
    const float down[3] = {0.0f, 0.8f, -0.6f};
    ASSERT_TRUE(flyUntilJobsInFlight(eye, down)) << "the first frames post cell jobs, completed by later frames";
    WLandscape_cUnLoadMap();
    EXPECT_FALSE(jobsInFlight()) << "the old map's jobs went with its blocks";
    ASSERT_EQ(WLandscape_cLoadMap((assets() / "maps" / "sample" / "load.ini").string().c_str()), 1);
    EXPECT_LT(flyUntilComplete(300), 300);
    EXPECT_EQ(holesInView(), 0);
}

TEST_F(SampleFlight, ADeviceRestartWithJobsInFlightEndsWithTheLandComplete) {
    setGrass(kGrassOn);
    const double eye[3] = {kStartX, kStartY, WLandscape_cHQ(float(kStartX), float(kStartY)) + 300.0};
    const float down[3] = {0.0f, 0.8f, -0.6f};
    ASSERT_TRUE(flyUntilJobsInFlight(eye, down));
    WRenderContext_Destroy(true);
    expectNoBridgeError("destroy");
    EXPECT_FALSE(jobsInFlight()) << "no job keeps a device object across the restart";
    makeContext();
    EXPECT_LT(flyUntilComplete(300), 300);
    EXPECT_EQ(holesInView(), 0);
}

TEST_F(SampleFlight, TheFirstFrameAfterAMapLoadOrAJumpShowsEveryBlockInSight) {
    struct View {
        double x, y, height;
        float nose[3];
    } views[] = {
        {kStartX, kStartY, 300.0, {0.0f, 0.8f, -0.6f}},      // the start, looking north and down
        {kStartX, kStartY, 300.0, {0.0f, -0.8f, -0.6f}},     // turned round
        {26000.0, 26000.0, 3000.0, {-0.6f, -0.6f, -0.53f}},  // a jump to the far corner, high up
        {3000.0, 28000.0, 40.0, {0.99f, 0.0f, -0.14f}},      // and down low on the other side
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.x + v.y + v.height);
        const double eye[3] = {v.x, v.y, WLandscape_cHQ(float(v.x), float(v.y)) + v.height};
        frame(eye, v.nose);
        int seen = 0;
        EXPECT_EQ(holesInSight(seen), 0);
        EXPECT_GT(seen, 0);
    }
    // After a load of the map, too; the blocks out of sight go on streaming in the background.
    WLandscape_cUnLoadMap();
    ASSERT_EQ(WLandscape_cLoadMap((assets() / "maps" / "sample" / "load.ini").string().c_str()), 1);
    const double eye[3] = {kStartX, kStartY, WLandscape_cHQ(float(kStartX), float(kStartY)) + 300.0};
    const float north[3] = {0.0f, 0.8f, -0.6f};
    frame(eye, north);
    int seen = 0;
    EXPECT_EQ(holesInSight(seen), 0);
    EXPECT_GT(seen, 0);
    int built = 0;
    TBlockManager& blocks = land::globalLandscape()->heightField().blocks();
    for (int k = 0; k < 16; ++k) {
        built += land::BlockDraw::CanDraw(*blocks.block(k % 4, k / 4)) ? 1 : 0;
    }
    EXPECT_LT(built, 16) << "only what the camera sees is made at once";
}

TEST_F(SampleFlight, BladesShowOverAMeadowSeenFromAFewMetres) {
    setGrass(kGrassOn);
    // The blocks around the start stream in while the camera waits high above it.
    const float down[3] = {0.0f, 0.6f, -0.8f};
    const double high[3] = {kStartX, kStartY, WLandscape_cHQ(float(kStartX), float(kStartY)) + 300.0};
    for (int f = 0; f < 30; ++f) {
        frame(high, down);
    }
    double x = 0, y = 0;
    bool found = false;
    for (int ring = 1; ring < 40 && !found; ++ring) {
        for (int k = 0; k < 8 * ring && !found; ++k) {
            const double a = 2 * M_PI * k / (8 * ring);
            x = kStartX + 64.0 * ring * std::cos(a);
            y = kStartY + 64.0 * ring * std::sin(a);
            found = meadow(x, y);
        }
    }
    ASSERT_TRUE(found) << "no meadow near the start";

    const float north[3] = {0.0f, 0.97f, -0.24f};
    const double eye[3] = {x, y, WLandscape_cHQ(float(x), float(y)) + kEyeHeight};
    std::vector<uint8_t> grass;
    for (int f = 0; f < kLowFrames; ++f) {
        grass = frame(eye, north);
    }
    setGrass(kGrassOff);
    const std::vector<uint8_t> bare = frame(eye, north);
    save(grass, "grass-scene.bmp");
    save(bare, "grass-scene-off.bmp");

    int changed = 0;
    for (int row = kHeight / 2; row < kHeight; ++row) {
        for (int column = 0; column < kWidth; ++column) {
            const uint8_t* a = &grass[size_t(row * kWidth + column) * 4];
            const uint8_t* b = &bare[size_t(row * kWidth + column) * 4];
            changed += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24;
        }
    }
    EXPECT_GT(changed, kWidth * kHeight / 2 / 5) << "the grass changes a fifth of the ground at least";
}

/// The road and lane triangles of the loaded blocks around (x, y), by 16 m cell of their first corner.
class Ribbons {
public:
    static constexpr int kRoadType = 0, kLaneType = 1;
    static constexpr float kCell = 16.0f;

    Ribbons(HFLand& land, double x, double y) {
        const int ci = int(x / 8192), cj = int(y / 8192);
        for (int j = cj - 1; j <= cj + 1; ++j) {
            for (int i = ci - 1; i <= ci + 1; ++i) {
                const THFBlock* block = land.blocks().block(i, j);
                const RoadLayerMesh* mesh = block && block->roads ? block->roads->block.mesh.get() : nullptr;
                if (mesh) {
                    add(*mesh, block->roads->block.types);
                }
            }
        }
    }
    size_t triangles() const { return m_triangles.size(); }
    /// Whether (x, y) lies on a ribbon or within `margin` metres of one; `near` tells whether a ribbon
    /// passes within a cell.
    bool touches(float x, float y, float margin, bool& near) const {
        near = false;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const auto found = m_cells.find({int(std::floor(x / kCell)) + dx, int(std::floor(y / kCell)) + dy});
                if (found == m_cells.end()) {
                    continue;
                }
                near = true;
                for (size_t t : found->second) {
                    if (within(x, y, m_triangles[t], margin)) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

private:
    struct Triangle {
        float x[3], y[3];
    };
    void add(const RoadLayerMesh& mesh, const std::vector<int>& types) {
        const std::vector<RoadVert>& v = mesh.vertices();
        for (int k = 0; k < mesh.setCount() && k < int(types.size()); ++k) {
            if (types[size_t(k)] != kRoadType && types[size_t(k)] != kLaneType) {
                continue;
            }
            const RoadLayerMesh::IndexSet& set = mesh.set(k);
            for (size_t n = 0; n + 2 < set.indices.size(); n += 3) {
                Triangle t;
                for (int c = 0; c < 3; ++c) {
                    const RoadVert& p = v.at(set.indices[n + size_t(c)] + set.baseVertex);
                    t.x[c] = p.x;
                    t.y[c] = p.y;
                }
                m_cells[{int(std::floor(t.x[0] / kCell)), int(std::floor(t.y[0] / kCell))}].push_back(
                    m_triangles.size());
                m_triangles.push_back(t);
            }
        }
    }
    /// Inside the triangle, or nearer than margin to it (signed distances from its three edges).
    static bool within(float x, float y, const Triangle& t, float margin) {
        float s[3];
        for (int e = 0; e < 3; ++e) {
            const int f = (e + 1) % 3;
            const float ex = t.x[f] - t.x[e], ey = t.y[f] - t.y[e];
            const float length = std::hypot(ex, ey);
            s[e] = length > 0 ? (ex * (y - t.y[e]) - ey * (x - t.x[e])) / length : 0.0f;
        }
        return (s[0] > -margin && s[1] > -margin && s[2] > -margin) ||
               (s[0] < margin && s[1] < margin && s[2] < margin);
    }

    std::vector<Triangle> m_triangles;
    std::map<std::pair<int, int>, std::vector<size_t>> m_cells;
};

TEST_F(SampleFlight, TheWoodsKeepClearOfTheRoadsAndLanes) {
    // Over the lane south of the village, where it runs through the woods, looking down along it.
    const double x = 8100, y = 9000;
    const double eye[3] = {x, y, WLandscape_cHQ(float(x), float(y)) + 80.0};
    const float down[3] = {0.42f, 0.7f, -0.58f};
    for (int f = 0; f < 40; ++f) {
        frame(eye, down);
    }
    save(frame(eye, down), "woods-by-the-lane.bmp");
    land::TLandscape* landscape = land::globalLandscape();
    const SpeedTree_Wrapper* forest = getSpeedTree();
    ASSERT_NE(landscape, nullptr);
    ASSERT_NE(forest, nullptr);
    const Ribbons ribbons(landscape->heightField(), x, y);
    ASSERT_GT(ribbons.triangles(), 100u);
    int trees = 0, nearRibbons = 0;
    const int cx = int(x / 256), cy = int(y / 256);
    for (int r = cy - 7; r <= cy + 7; ++r) {
        for (int c = cx - 7; c <= cx + 7; ++c) {
            for (const auto& species : forest->Cell(c, r).instances) {
                for (const SpeedTree::CInstance& tree : species) {
                    ++trees;
                    bool near = false;
                    // A foot a metre off the edge would still put the trunk on the verge and the crown over it.
                    EXPECT_FALSE(ribbons.touches(tree.GetPos().x, tree.GetPos().y, 1.0f, near))
                        << "a tree at " << tree.GetPos().x << " " << tree.GetPos().y;
                    nearRibbons += near ? 1 : 0;
                }
            }
        }
    }
    EXPECT_GT(trees, 1000);      // the nearest cells hold every tree of their woods
    EXPECT_GT(nearRibbons, 10);  // and the woods reach the lane
}

/// The G-buffer of the last frame: one colour target, as stored (four bytes a pixel, rows from the top).
std::vector<uint8_t> gBufferTarget(int index) {
    corelib::I_RenderBundle* bundle = corelib::context->findRenderBundle("HDR::Deffered");
    corelib::I_Texture* target = bundle ? bundle->GetColorTexture(uint32_t(index)) : nullptr;
    if (!target) {
        ADD_FAILURE() << "no G-buffer target " << index;
        return {};
    }
    auto hold = corelib::d3d11context.deviceLock();
    return corelib::d3d11context.immediate().readBack(*static_cast<corelib::TTexture_D3D11*>(target)->resource);
}

TEST_F(SampleFlight, TreesShadeTheGroundBesideThem) {
    // The afternoon sun, low in the west, over the scattered trees south of the village, looking down on them.
    float sun[10];
    WSun_UpdateAstronomic(46.05, 14.5, 2026, 6, 21, 16.5f, sun);
    const double eye[3] = {kStartX, kStartY, WLandscape_cHQ(float(kStartX), float(kStartY)) + 60.0};
    const float down[3] = {0.0f, 0.5f, -0.8660254f};
    for (int f = 0; f < 40; ++f) {
        frame(eye, down);
    }
    const std::vector<uint8_t> misc = gBufferTarget(2), depth = gBufferTarget(3);
    ASSERT_EQ(misc.size(), size_t(kWidth) * kHeight * 4);
    ASSERT_EQ(depth.size(), misc.size());
    // A pixel shows the ground where the point its view depth gives lies on the land's own height.
    const corelib::Camera& cam = corelib::Cam;
    const float xScale = cam.GetProjection().m[0], yScale = cam.GetProjection().m[5];
    // The blue byte holds the sun's light, 255 in full sun; the leaves' shadow is dappled and softened.
    constexpr int kShadedBelow = 224;
    int ground = 0, shaded = 0;
    for (int py = 0; py < kHeight; py += 2) {
        for (int px = 0; px < kWidth; px += 2) {
            const size_t at = (size_t(py) * kWidth + px) * 4;
            float metres = 0;
            std::memcpy(&metres, &depth[at], 4);
            const double sx = ((px + 0.5) / kWidth * 2 - 1) / xScale, sy = (1 - (py + 0.5) / kHeight * 2) / yScale;
            const double point[3] = {eye[0] + metres * (cam.nose.x + sx * cam.right.x + sy * cam.up.x),
                                     eye[1] + metres * (cam.nose.y + sx * cam.right.y + sy * cam.up.y),
                                     eye[2] + metres * (cam.nose.z + sx * cam.right.z + sy * cam.up.z)};
            if (metres <= 0 || std::abs(point[2] - WLandscape_cHQ(float(point[0]), float(point[1]))) > 0.3) {
                continue;
            }
            ++ground;
            shaded += misc[at + 2] < kShadedBelow ? 1 : 0;
        }
    }
    const int samples = (kWidth / 2) * (kHeight / 2);
    ASSERT_GT(ground, samples / 3) << "most of the view is open ground";
    EXPECT_GT(shaded, ground / 100) << "the trees' shadows lie on the ground";
    EXPECT_LT(shaded, ground / 2) << "the open ground between them is in the sun";
}

}  // namespace
