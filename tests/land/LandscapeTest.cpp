/*
 * Runs the landscape as the host does, through its create and destroy calls, the wLand_ functions
 * and the frame passes, and checks which parts it makes, what its queries answer and which blocks
 * it lists. Nearly all tests share a fixture that swaps the tool layer functions for counting ones
 * and lets map loading create the landscape. Much of the state is global: the landscape, the
 * settings list, the creation flags, the pass mode and the end-of-frame event. Tear-down therefore
 * puts it back, and a new landscape invalidates pointers to the one before.
 */
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../file/FatalError.h"
#include "MapFixture.h"
#include "context/ContextEvents.h"
#include "frame/RenderPassMode.h"
#include "land/HFLand.h"
#include "land/Landscape.h"
#include "land/LandscapeParts.h"
#include "land/LandscapeQueries.h"
#include "land/LandscapeSettings.h"
#include "land/MapLoader.h"
#include "roads/road/RoadManager.h"
#include "render/GenericSlider.h"
#include "render/TSliderStates.h"
#include "render/TSlidersList.h"
#include "support/LogCapture.h"
#include "support/OffscreenContext.h"

namespace landtest {
namespace {

using dornel::test::fatalLine;

/// Stand-ins for the parts built beside the landscape, counting what the landscape asks of them.
struct PartCounts {
    // Static because the part functions are lambdas without captures and have no other place to
    // count. The values outlive a test, so each set-up resets them.
    static inline int toolLayersMade = 0, toolLayersDestroyed = 0, layerRenders = 0;
    static void reset() { toolLayersMade = toolLayersDestroyed = layerRenders = 0; }
};

// Opaque stand-ins: the landscape only holds and hands back these pointers.
alignas(16) char g_partStorage[16];
I_ToolLayer* const g_toolLayer = reinterpret_cast<I_ToolLayer*>(g_partStorage);

// Starts each test with no landscape made by the set-up itself. A test either calls
// CreateLandscape after choosing its flags, or loads a written map, which makes the landscape
// through the factory.
class Landscape : public LandTest {
protected:
    /// Loads a map of the blocks iMin .. iMax of the grid's first row; whether it loaded.
    bool loadFirstRow(int iMin, int iMax) {
        MapLayout layout;
        layout.iMin = iMin;
        layout.iMax = iMax;
        layout.jMin = 0;
        layout.jMax = 0;
        return corelib::wLand_LoadMap(writeWholeMap(layout).c_str()) == 1;
    }
    void SetUp() override {
        LandTest::SetUp();
        // The stock road types, for the road manager.
        dornel::test::mapStockAssets();
        // Copied before the functions below are replaced, since landscapeParts() is one shared
        // table and the tear-down writes this copy back.
        m_savedParts = land::landscapeParts();
        PartCounts::reset();
        land::LandscapeParts& parts = land::landscapeParts();
        parts.createToolLayer = [](HFLand&) -> I_ToolLayer* {
            ++PartCounts::toolLayersMade;
            return g_toolLayer;
        };
        parts.destroyToolLayer = [](I_ToolLayer*) { ++PartCounts::toolLayersDestroyed; };
        parts.renderToolLayer = [](I_ToolLayer*) { ++PartCounts::layerRenders; };
        // wLand_LoadMap gets its landscape from here. CreateLandscape answers an I_Landscape
        // pointer, while the factory must return a MapLandscape, so the object is fetched again
        // through the global one.
        land::setLandscapeFactory([]() -> land::MapLandscape* {
            CreateLandscape();
            return land::globalLandscape();
        });
    }
    void TearDown() override {
        DestroyLandscape(GetGlobalLandscape());
        land::setLandscapeFactory(nullptr);
        land::setProgressCallback(nullptr);
        land::landscapeParts() = m_savedParts;
        corelib::SlidersList.ClearAll();
        bG_UseTexture = 1;
        bG_UseToolLayer = 0;
        corelib::SetRenderPassMode(corelib::kPassMain);
        LandTest::TearDown();
    }
    // Valid only once a landscape exists, as the global pointer is dereferenced unchecked. Don't
    // keep the reference over another create or load.
    land::TLandscape& current() { return *land::globalLandscape(); }

    /// The map with a splines file whose road network is empty.
    std::string writeWholeMap(const MapLayout& layout, const std::string& folder = "map") {
        const std::string ini = writeMap(layout, folder);
        const lw::Bytes none = {0, 0, 0, 0, 0, 0, 0, 0};
        // Written into the same folder as load.ini. The element and crossroad records hold only
        // zeros, and the one label layer carries a single label.
        lw::writeFile(m_dir.path() / folder / "splines.tbin",
                      lw::splinesFile({{lw::kTagElements, none},
                                       {lw::kTagCrossroads, {0, 0, 0, 0}},
                                       {lw::kTagConfig, {}},
                                       {lw::kTagLabels, lw::labelBlob({{"towns", 0xFF00FF00, {{"Arden", 1, 2, 3}}}})}}));
        return ini;
    }

    land::LandscapeParts m_savedParts;
};

TEST_F(Landscape, CreatingASecondDestroysTheFirstAndItsParts) {
    // Set before creation, because the tool layer is made while the landscape is created and not
    // in Init.
    bG_UseToolLayer = 1;
    I_Landscape* first = CreateLandscape();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetToolLayer(), g_toolLayer);
    EXPECT_EQ(land::globalHeightField(), &current().heightField());
    I_Landscape* second = CreateLandscape();
    // The second creation has already destroyed the first landscape, so the counts stand at two
    // made and one destroyed, and `first` must not be used from here on.
    EXPECT_EQ(GetGlobalLandscape(), second);
    EXPECT_EQ(PartCounts::toolLayersMade, 2);
    EXPECT_EQ(PartCounts::toolLayersDestroyed, 1);
    DestroyLandscape(nullptr);
    EXPECT_EQ(GetGlobalLandscape(), second) << "a null argument changes nothing";
    DestroyLandscape(second);
    EXPECT_EQ(GetGlobalLandscape(), nullptr);
    EXPECT_EQ(land::globalHeightField(), nullptr);
    EXPECT_EQ(PartCounts::toolLayersDestroyed, 2);
}

TEST_F(Landscape, CreationFlagsAndSettingsChooseTheParts) {
    // Two stages are told apart here. The creation flags decide on the tool layer and the texture
    // object inside CreateLandscape, while the registered settings decide on the road and linear
    // object managers in Init.
    bG_UseTexture = 0;
    I_Landscape* l = CreateLandscape();
    EXPECT_EQ(l->GetToolLayer(), nullptr) << "the tool layer is off at first";
    EXPECT_EQ(l->GetLandTextureObject(), nullptr);
    l->Init();
    EXPECT_EQ(l->GetRoadManager(), nullptr) << "no road manager while \"Roads\" is not registered";
    EXPECT_EQ(l->GetLinearObjectManager(), nullptr);
    EXPECT_EQ(l->GetRoadWidthArray(), nullptr);
    EXPECT_EQ(l->GetWater(), nullptr) << "no device: no water";

    land::RegisterSettingsOnInit();
    bG_UseTexture = 1;
    // Flags and settings are read for the new object, so changing them calls for a new landscape.
    // The assignment also replaces `l`, whose old target this call destroys.
    l = CreateLandscape();
    EXPECT_NE(l->GetLandTextureObject(), nullptr);
    l->Init();
    ASSERT_NE(l->GetRoadManager(), nullptr);
    EXPECT_EQ(l->GetRoadWidthArray(), l->GetRoadManager()->GetRoadWidthArray());
    EXPECT_NE(l->GetLinearObjectManager(), nullptr);
    EXPECT_EQ(landscapeLinearObjectManager(), l->GetLinearObjectManager());

    // State -1 is the first state of "Roads". Registration leaves the setting at 0, with which the
    // landscape above did get a road manager.
    land::findSetting("Roads")->setState(-1);
    land::findSetting("LinearObjectManager")->setState(0);
    l = CreateLandscape();
    l->Init();
    EXPECT_EQ(l->GetRoadManager(), nullptr) << "\"DontCreated\"";
}

TEST_F(Landscape, BlockOperationsOutsideTheGridAnswerNothing) {
    MapLayout layout;
    layout.heights = [](int gx, int gy) { return 20 + gx % 7 + gy % 3; };
    ASSERT_EQ(corelib::wLand_LoadMap(writeWholeMap(layout).c_str()), 1);
    I_Landscape* l = GetGlobalLandscape();
    std::vector<uint8_t> items(196608);
    std::vector<int> cells(32768);
    int offsets[1024], codes[30];
    // The grid has 48 columns and rows, 0 to 47, so 48 and -1 lie just outside it. (5, 5) is
    // inside the grid but outside the loaded map, which covers two blocks a side, and must be
    // answered the same way.
    const int places[][2] = {{48, 0}, {-1, 5}, {5, 5}, {0, 48}};
    for (const auto& p : places) {
        EXPECT_EQ(l->getBlockRoadHash(p[0], p[1], items.data(), cells.data()), 0) << p[0] << " " << p[1];
        EXPECT_EQ(l->getBuildingCountInBlock(p[0], p[1]), 0);
        EXPECT_FALSE(l->isAnyBuildingInBlock(p[0], p[1]));
        EXPECT_EQ(l->getBuildingBlocks(p[0], p[1], offsets, codes), 0);
        l->activateBlock(p[0], p[1], true);
        // Null arrays are passed on purpose: for these places the call has to return before it
        // reads any sample.
        l->PassHeightMap(p[0], p[1], nullptr, nullptr);
        l->PassRoads(p[0], p[1], nullptr);
    }
    // The map has no buildings, yet the answer is true. It tells that the block has heights, so it
    // can't stand in for getBuildingCountInBlock.
    EXPECT_TRUE(l->isAnyBuildingInBlock(1, 1)) << "any block with heights";
}

TEST_F(Landscape, ShadowParametersKeepOnlyThePolygonOffset) {
    I_Landscape* l = CreateLandscape();
    SceneAdaptationParamShadows in;
    in.DepthNearCull = 1.2f;
    in.PolygonOffsetScale = 1.5f;
    in.PolygonOffsetBias = -2.0f;
    l->SetSceneAdaptationParamShadows(in);
    SceneAdaptationParamShadows out;
    // A value unlike the 1.2 passed in, so the last check can tell a field left alone from one
    // copied back.
    out.DepthNearCull = 9.0f;
    SceneAdaptationParamShadows& back = l->GetSceneAdaptationParamShadows(out);
    EXPECT_EQ(&back, &out);
    EXPECT_EQ(out.PolygonOffsetScale, 1.5f);
    EXPECT_EQ(out.PolygonOffsetBias, -2.0f);
    EXPECT_EQ(out.DepthNearCull, 9.0f) << "the landscape keeps none of the others";
}

// Global so that the progress callback, a lambda without captures, can reach it. It is cleared
// before the load whose calls are counted; later loads in the test add to it unchecked.
std::vector<double> g_steps;

TEST_F(Landscape, MapLoadingMakesTheLandscapeAndAFailedLoadLeavesTheNextOneWhole) {
    MapLayout layout;
    layout.heights = [](int gx, int gy) { return 5 + (gx * 3 + gy) % 40; };
    const std::string good = writeWholeMap(layout);
    land::setProgressCallback([](double dt, int steps) {
        EXPECT_EQ(steps, 39);
        g_steps.push_back(dt);
    });
    g_steps.clear();
    ASSERT_EQ(corelib::wLand_LoadMap(good.c_str()), 1);
    // One load reports progress five times, each time with the same total of 39 steps, while the
    // first argument differs from call to call.
    ASSERT_EQ(g_steps.size(), 5u);
    EXPECT_DOUBLE_EQ(g_steps[1], 3.0 / 7);
    // x = 8192 + 64 is sample column 256 + 2 = 258 and y = 32 is row 1. That gives 5 + 775 % 40 =
    // 20.
    const float expected = float(5 + (258 * 3 + 1) % 40);
    EXPECT_EQ(corelib::wLand_HQ(8192 + 64, 32), expected);
    EXPECT_EQ(corelib::wLand_getSizeX(), 2 * 8192);

    // Three numbers where the range needs four, which makes the load end in a fatal error. The
    // good map loaded afterwards must answer as before, so nothing of the broken attempt may
    // linger.
    m_dir.write("bad/load.ini", "[storage]\nrange 3 4 5\n");
    const std::string bad = (m_dir.path() / "bad" / "load.ini").string();
    EXPECT_EQ(fatalLine([&] { corelib::wLand_LoadMap(bad.c_str()); }),
              "ERROR: load.ini: Can`t find [range] section {IMin, JMin, IMax, JMax}");
    ASSERT_EQ(corelib::wLand_LoadMap(good.c_str()), 1);
    EXPECT_EQ(corelib::wLand_HQ(8192 + 64, 32), expected);
    corelib::wLand_UnLoadMap();
    EXPECT_EQ(GetGlobalLandscape(), nullptr);
    EXPECT_EQ(corelib::wLand_HQ(8192 + 64, 32), -1.0f) << "no landscape";
}

TEST_F(Landscape, FlatQueriesAnswerTheGroundOrTheirNoDataValue) {
    float v[3] = {100.0f, 200.0f, 5.0f};
    // The height 5 in v[2] plays no part in the result: the answer is the ground height negated,
    // and without a landscape that height is -1.
    EXPECT_EQ(corelib::wLand_EQN(v), 1.0) << "-1 without a landscape, negated";
    EXPECT_EQ(corelib::wLand_Hmin(1.0f, 2.0f), -32.0f);
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    EXPECT_EQ(corelib::wLand_getMinMax(&minX, &minY, &maxX, &maxY), 0);
    float hit[3];
    const float from[3] = {100, 100, 500}, to[3] = {100, 100, -500};
    EXPECT_FALSE(corelib::wLand_RayHitHQ(from, to, hit));

    MapLayout layout;
    layout.heights = [](int gx, int) { return gx; };  // the plane z = x / 32
    ASSERT_EQ(corelib::wLand_LoadMap(writeWholeMap(layout).c_str()), 1);
    // The array is both input and output. At x = 1000 the ground is 31.25, so z = 0 gives -31.25
    // and z is overwritten with 1.
    float level[3] = {1000.0f, 3000.0f, 0.0f};
    EXPECT_NEAR(corelib::wLand_EQN(level), -1000.0 / 32, 1e-3);
    EXPECT_EQ(level[2], 1.0f);
    // A negative z picks the other answer: the call returns 0 and writes the ground's unit normal
    // over the array. For z = x / 32 that is (-1/32, 0, 1) scaled by n, about (-0.0312, 0,
    // 0.9995).
    float below[3] = {1000.0f, 3000.0f, -1.0f};
    EXPECT_EQ(corelib::wLand_EQN(below), 0.0);
    const double n = 1.0 / std::sqrt(1.0 + 1.0 / 1024);
    EXPECT_NEAR(below[0], -n / 32, 1e-5);
    EXPECT_NEAR(below[2], n, 1e-5);
    ASSERT_TRUE(corelib::wLand_RayHitHQ(from, to, hit));
    EXPECT_NEAR(hit[2], 100.0 / 32, 1e-3);
    ASSERT_EQ(corelib::wLand_getMinMax(&minX, &minY, &maxX, &maxY), 1);
    EXPECT_EQ(maxX, 16384.0f);
}

// ---- the frame

TEST_F(Landscape, TheMainListIsBuiltOnceAFrameAndOtherPassesKeepTheirOwn) {
    bG_UseToolLayer = 1;  // its drawing shows which passes the landscape draws in
    MapLayout layout;
    layout.iMax = 2;
    layout.jMax = 2;
    ASSERT_EQ(corelib::wLand_LoadMap(writeWholeMap(layout).c_str()), 1);
    land::TLandscape& l = current();
    HFLand& hf = l.heightField();
    hf.SetCurrentView(0, 0, 2, 2);
    // Blocks are seen once their render data is loaded: request it and wait.
    for (int frame = 0; frame < 2; ++frame) {
        // Each round is a whole frame. Without the event at its end the main list would stay
        // built, and the next PreRender would reuse it instead of looking at the blocks loaded
        // meanwhile.
        corelib::SetRenderPassMode(corelib::kPassMain);
        l.PreRender(nullptr);
        hf.blocks().WaitViewLoaded();
        corelib::g_EndFrameEvent.raise();
    }
    corelib::SetRenderPassMode(corelib::kPassMain);
    // A call that builds the list answers 1, while the reusing call further down answers the
    // number of listed blocks. The two results are not the same quantity.
    ASSERT_EQ(l.PreRender(nullptr), 1);
    // A copy, since the list itself is emptied and rebuilt later. Its pointers hold only until the
    // blocks are replaced further down.
    const std::vector<THFBlock*> seen = l.mainList().blocks;
    ASSERT_FALSE(seen.empty());
    corelib::SetRenderPassMode(corelib::kPassShadow);
    l.PreRender(nullptr);
    for (int j = 0; j <= 2; ++j) {
        for (int i = 0; i <= 2; ++i) {
            // The flag lives in the block and is shared by all passes, so reusing the main list
            // has to switch it on again for every listed block. Otherwise blocks would be missing
            // from the main picture after a shadow pass.
            hf.blocks().block(i, j)->visible = false;  // what a shadow cascade may leave
        }
    }
    l.Render();
    EXPECT_EQ(PartCounts::layerRenders, 0) << "nothing is drawn in the shadow pass";
    corelib::SetRenderPassMode(corelib::kPassMain);
    EXPECT_EQ(l.PreRender(nullptr), int(seen.size())) << "the reused list answers its count";
    EXPECT_EQ(l.mainList().blocks, seen);
    for (THFBlock* b : seen) {
        EXPECT_TRUE(b->visible);
    }
    l.Render();
    EXPECT_EQ(PartCounts::layerRenders, 1);
    // Nearest first: the distance keys ascend.
    for (size_t k = 1; k < l.mainList().keys.size(); ++k) {
        EXPECT_LE(l.mainList().keys[k - 1].key, l.mainList().keys[k].key);
    }
    corelib::g_EndFrameEvent.raise();
    // The end of the frame marks the main list as not built and empties the other passes' list, so
    // the next frame starts from the blocks as they are then.
    EXPECT_FALSE(l.mainList().built);
    EXPECT_TRUE(l.otherList().blocks.empty());
    // The editor's new work zone replaces the blocks within a frame: the main list is built again from
    // the new blocks, not reused with the old ones.
    corelib::SetRenderPassMode(corelib::kPassMain);
    l.PreRender(nullptr);
    ASSERT_TRUE(l.mainList().built);
    l.SetEditorWorkZone(0, 0, 2, 2);
    // The list has to be dropped at once, not at the next PreRender: its block pointers and its
    // road view refer to blocks that the new zone has just replaced.
    EXPECT_FALSE(l.mainList().built);
    EXPECT_TRUE(l.mainList().blocks.empty());
    EXPECT_EQ(l.mainList().roadView.count, 0);
    l.PreRender(nullptr);
    for (THFBlock* b : l.mainList().blocks) {
        EXPECT_EQ(b, hf.blocks().block(b->i(), b->j())) << "a listed block is one of the grid's";
    }
    // So does a triangulation asked of the height field itself: the next main pass builds its list again.
    hf.LoadTriangulation(0, 0, 2, 2);
    hf.CreateQuadTree();
    // No end-of-frame event came since the last build, and the landscape was not the one asked to
    // load. The rebuild has to follow from the block manager's generation differing from the one
    // stored in the list.
    l.PreRender(nullptr);
    EXPECT_EQ(l.mainList().generation, hf.blocks().generation());
    for (THFBlock* b : l.mainList().blocks) {
        EXPECT_EQ(b, hf.blocks().block(b->i(), b->j())) << "a listed block is one of the grid's";
    }
    corelib::g_EndFrameEvent.raise();
}

/// A cliff node: position, incoming and outgoing control point (x, y each).
using Node = std::array<double, 6>;
// With both control points on the node the curve leaves and arrives at zero speed, so its sides
// are straight but points at even steps of t are not evenly spaced.
Node corner(double x, double y) { return {x, y, x, y, x, y}; }

/// A cliff element's node stream: the first node as doubles, the rest as float offsets from it.
std::vector<uint8_t> cliffNodes(const std::vector<Node>& nodes) {
    std::vector<uint8_t> out;
    const auto put = [&](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    // 48 bytes for the first node, then 24 for each further one: a stream of two nodes is 72 bytes
    // long.
    put(nodes[0].data(), sizeof(double) * 6);
    for (size_t k = 1; k < nodes.size(); ++k) {
        float rest[6];
        for (int c = 0; c < 6; ++c) {
            // Each value is relative to the same component of the first node, not to the node
            // before: an outgoing control point is taken from the first node's outgoing one. The
            // offsets are small, so floats keep them finely, whereas floats near x = 385000 are
            // 1/32 apart.
            rest[c] = float(nodes[k][size_t(c)] - nodes[0][size_t(c)]);
        }
        put(rest, sizeof rest);
    }
    return out;
}

TEST_F(Landscape, CliffSplinesBecomePointsEvery32UnitsInTheBlocksTheyTouch) {
    ASSERT_TRUE(loadFirstRow(46, 47));
    land::TLandscape& l = current();
    struct Case {
        const char* what;
        std::vector<Node> nodes;
        bool closed;
        std::vector<float> points;
    };
    // Column 47 is the last of the grid, so the points are tested where coordinates are largest.
    // Step counts are rounded down: 100 / 32 gives 3 steps, a 64-unit side 2, and the closing
    // diagonal of about 90.5 units also 2. A node shared by two segments appears once.
    const double x0 = 47 * 8192.0 + 100;
    const Case cases[] = {
        // Control points a third of the way along make the curve a straight line at even speed.
        {"100 units along x: 3 steps",
         {{x0, 50, x0, 50, x0 + 100.0 / 3, 50}, {x0 + 100, 50, x0 + 200.0 / 3, 50, x0 + 100, 50}},
         false,
         {float(x0), 50, float(x0 + 100.0 / 3), 50, float(x0 + 200.0 / 3), 50, float(x0 + 100), 50}},
        // Corners (control points on the node): each 64-unit side's midpoint at t = 1/2.
        {"closed: the first node stands for the last",
         {corner(x0, 50), corner(x0 + 64, 50), corner(x0 + 64, 114), corner(x0 + 999, 999)},
         true,
         {float(x0), 50, float(x0 + 32), 50, float(x0 + 64), 50, float(x0 + 64), 82, float(x0 + 64), 114,
          float(x0 + 32), 82, float(x0), 50}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> stream = cliffNodes(c.nodes);
        const uint8_t* reader = stream.data();
        land::CliffPoints points;
        l.AddCliffSpline(reader, c.closed, 0, int(c.nodes.size()), points);
        // The reader is advanced past all nodes, including the closed curve's last one, whose
        // position is ignored. Elements that follow in a stream would be misread otherwise.
        EXPECT_EQ(reader, stream.data() + stream.size()) << c.what;
        ASSERT_EQ(points.size(), c.points.size()) << c.what;
        for (size_t k = 0; k < points.size(); ++k) {
            // Near x = 385124 neighbouring floats are 1/32, about 0.031, apart. A tolerance of
            // 0.01 therefore accepts only the very same float in x.
            EXPECT_NEAR(points[k], c.points[k], 0.01) << c.what << " " << k;
        }
    }
    // A curve whose box runs past the grid's last column reaches only the blocks inside it.
    const std::vector<uint8_t> stream = cliffNodes({corner(46 * 8192.0 + 8000, 4000), corner(49 * 8192.0, 4000)});
    const uint8_t* reader = stream.data();
    land::CliffPoints points;
    l.AddCliffSpline(reader, false, 0, 2, points);
    // The curve ends at column 49, two past the last. Blocks 46 and 47 must still get their
    // cliffs, with no access to columns 48 and 49.
    EXPECT_NE(l.heightField().blocks().block(46, 0)->cliffMap(), nullptr);
    EXPECT_NE(l.heightField().blocks().block(47, 0)->cliffMap(), nullptr);
}

/// Nodes far apart, as a damaged file gives them, cannot sample a curve into millions of points: the curve
/// keeps its first points up to the limit, says once that it was cut, and still reaches the blocks it crosses.
TEST_F(Landscape, ACliffSplineOfFarApartNodesIsCutAtThePointLimit) {
    ASSERT_TRUE(loadFirstRow(0, 47));
    land::TLandscape& l = current();
    std::vector<Node> nodes;
    // Nodes alternate between x = 100 and x = 3.2 million, so each of the 19 segments is about 3.2
    // million / 32 = 100000 steps long. The limit of 65536 points thus falls within the first
    // segment.
    for (int k = 0; k < 20; ++k) {  // 100000 steps a segment, 1.9 million points without a limit
        nodes.push_back(corner(k % 2 ? 3.2e6 : 100.0, 4000));
    }
    const std::vector<uint8_t> stream = cliffNodes(nodes);
    const uint8_t* reader = stream.data();
    land::CliffPoints points;
    dornel::test::LogCapture log(1);
    l.AddCliffSpline(reader, false, 0, int(nodes.size()), points);
    // The cut applies to the points only: the remaining nodes are still read, so the reader ends
    // where it would for a short curve.
    EXPECT_EQ(reader, stream.data() + stream.size());
    ASSERT_EQ(points.size(), size_t(2 * land::TLandscape::kMaxCliffPoints));
    EXPECT_EQ(points[0], 100.0f);
    for (size_t k = 2; k < points.size(); k += 2) {  // the first segment's points, in order
        // Every kept point comes from the first segment, so x must grow strictly. The first step
        // from a corner moves it by only about 0.001, which a float near 100 still resolves.
        ASSERT_GT(points[k], points[k - 2]) << k / 2;
        ASSERT_EQ(points[k + 1], 4000.0f);
    }
    EXPECT_EQ(log.onlyLine(), "WARNING: Cliff spline of more than 65536 points cut: the one from (100, 4000)");
    // The kept points reach about x = 2.3 million, far beyond the grid's right edge at 48 * 8192 =
    // 393216, so even the shortened curve crosses the whole row.
    EXPECT_NE(l.heightField().blocks().block(0, 0)->cliffMap(), nullptr);
    EXPECT_NE(l.heightField().blocks().block(47, 0)->cliffMap(), nullptr);
}

// ---- settings

TEST_F(Landscape, SettingsRegisterWithTheirStatesAndTheDeviceStepMarksTheChoosable) {
    land::RegisterSettingsOnInit();
    land::RegisterSettingsOnStartUp();
    land::RegisterSettingsOnStartUp();  // a second start-up registers nothing twice
    struct Expect {
        const char* name;
        int first, count, defaultState;
        const char* lastName;
    };
    // States run from `first` to first + count - 1, and the last name belongs to that final state.
    // "Roads" spans -1 to 1 and "Grass" -1 to 3, so a state is not an index from 0.
    const Expect expected[] = {
        {"LinearObjectManager", 0, 2, 0, "1"},      {"SpawnHumans", 0, 2, 0, "1"},
        {"Roads", -1, 3, 0, "Road on"},             {"UseFog", 0, 2, 0, "1"},
        {"UseLandCube", 0, 3, 1, "5 frame per face"}, {"ShadowMapSize", 0, 6, 3, "4096"},
        {"UseLandConnectedObject", 0, 2, 1, "1"},   {"Grass", -1, 5, 3, "Grass on"},
        {"Sun", 0, 2, 1, "1"},
    };
    EXPECT_EQ(corelib::SlidersList.GetCount(), int(std::size(expected)));
    for (const Expect& e : expected) {
        corelib::TSliderStates* s = land::findSetting(e.name);
        ASSERT_NE(s, nullptr) << e.name;
        EXPECT_EQ(s->firstState(), e.first) << e.name;
        EXPECT_EQ(s->countStates(), e.count) << e.name;
        EXPECT_EQ(s->getState(), e.defaultState) << e.name;
        EXPECT_STREQ(s->nameState(e.first + e.count - 1), e.lastName) << e.name;
    }
    corelib::TSliderStates* fog = land::findSetting("UseFog");
    corelib::TSliderStates* grass = land::findSetting("Grass");
    // Registration only lists the states; this step sets the bit that makes a state choosable.
    // "UseFog" keeps just state 0, and asking for state 1 below answers 0.
    land::MarkSettingsForDevice();
    EXPECT_TRUE(fog->getStateStatus(0) & corelib::kStatusAvailable);
    EXPECT_FALSE(fog->getStateStatus(1) & corelib::kStatusAvailable) << "fog cannot be switched on";
    for (int st = -1; st <= 3; ++st) {
        EXPECT_TRUE(grass->getStateStatus(st) & corelib::kStatusAvailable) << st;
    }
    EXPECT_EQ(fog->setState(1), 0);
}

/// The answers by name follow the list: a slider added after a miss, a list cleared and filled again, a
/// name in a reused buffer, a name too long to keep and more names than are kept.
TEST(LandscapeSettings, AFoundSettingIsTheListsSliderOfThatNameWhateverChangedSince) {
    // This test has no fixture, so it empties the global list itself, at the start and again at
    // the end.
    corelib::SlidersList.ClearAll();
    // Constructing a slider is enough to list it: it is found by name with no separate call to add
    // it.
    auto* alpha = new corelib::TSliderStates(0, 1, 0, 0, "Alpha", nullptr);
    EXPECT_EQ(land::findSetting("Alpha"), alpha);
    EXPECT_EQ(land::findSetting("Beta"), nullptr);
    auto* beta = new corelib::TSliderStates(0, 1, 0, 0, "Beta", nullptr);
    EXPECT_EQ(land::findSetting("Beta"), beta) << "a miss before the slider came";
    char asked[8] = "Alpha";
    EXPECT_EQ(land::findSetting(asked), alpha);
    // The address is unchanged while the text differs, so an answer remembered by pointer instead
    // of by the characters would wrongly give alpha.
    std::strcpy(asked, "Beta");
    EXPECT_EQ(land::findSetting(asked), beta) << "the same buffer holding another name";
    const char* longName = "ANameLongerThanAnyKeptNameOfTheList";
    auto* named = new corelib::TSliderStates(0, 1, 0, 0, longName, nullptr);
    std::vector<corelib::TSliderStates*> many;
    std::vector<std::string> names;
    // All names are made before any c_str() is handed out, because a growing vector moves its
    // short strings and leaves pointers to their characters dangling. The vector then outlives the
    // sliders' time in the list.
    for (int k = 0; k < 40; ++k) {
        names.push_back("S" + std::to_string(k));
    }
    for (const std::string& name : names) {
        many.push_back(new corelib::TSliderStates(0, 1, 0, 0, name.c_str(), nullptr));
    }
    // The first round can fill the kept answers, and the later ones ask again after other names
    // may have pushed them out. Each lookup must still give the listed slider.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(land::findSetting(longName), named);
        for (size_t k = 0; k < names.size(); ++k) {
            ASSERT_EQ(land::findSetting(names[k].c_str()), many[k]) << names[k] << " in round " << round;
        }
        EXPECT_EQ(land::findSetting("Alpha"), alpha);
    }
    corelib::SlidersList.ClearAll();
    EXPECT_EQ(land::findSetting("Alpha"), nullptr) << "nothing listed after a clear";
    // A new slider under an old name: an answer kept from before the clear would point to the
    // earlier one. It starts in state 1, which settingState reports, while the unlisted "Beta"
    // gives the caller's fallback of -5.
    auto* again = new corelib::TSliderStates(0, 2, 1, 0, "Alpha", nullptr);
    EXPECT_EQ(land::findSetting("Alpha"), again);
    EXPECT_EQ(land::settingState("Alpha", -5), 1);
    EXPECT_EQ(land::settingState("Beta", -5), -5);
    corelib::SlidersList.ClearAll();
}

}  // namespace
}  // namespace landtest
