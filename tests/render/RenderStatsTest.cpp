// Render statistics: the log keeps the 16 newest events with stamps from the first, the overlay's lines
// and their order, the summary before the first frame, and counters cleared by a reset.

#include "render/RenderStats.h"

#include "core/Memory.h"
#include "frame/DrawPass.h"
#include "frame/RenderQueue.h"
#include "render/Camera.h"
#include "support/QueuedStandIns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

using corelib::RenderStats;

// The clock that RenderStats reads during these tests. It moves only when a test adds to it, so
// stamps can be compared exactly.
uint32_t g_now = 0;
uint32_t fakeTicks() { return g_now; }

// Swaps in the fake clock for each test and takes it out again, as the tick source is shared by
// the whole program.
struct StatsFixture : ::testing::Test {
    StatsFixture() { RenderStats::setTickSource(&fakeTicks); }
    ~StatsFixture() override { RenderStats::setTickSource(nullptr); }
};

TEST_F(StatsFixture, LogKeepsTheNewestAndShowsAges) {
    g_now = 5000;  // the first event ever sets the zero of the stamps
    // The log outlives a test and its zero is set once per process. The absolute stamp is
    // therefore checked only if nothing had been logged before, while the differences hold in
    // either case.
    const bool firstEver = RenderStats::logStamp(0) == 0 && RenderStats::logText(0).empty();
    for (int i = 0; i < 20; ++i) {
        g_now += 100;
        // The "%i" in the name must come out unchanged: event texts are plain text and not format
        // strings.
        RenderStats::LogEvent(("%i file" + std::to_string(i)).c_str());
    }
    EXPECT_EQ(RenderStats::logText(0), "%i file19");
    // Index 0 is the newest. Of files 0 to 19 the last 16 are kept, so index 15 is file4.
    EXPECT_EQ(RenderStats::logText(15), "%i file4");
    if (firstEver) {
        // The first event, at 5100, sets the zero and the twentieth comes at 7000, which makes
        // 1900.
        EXPECT_EQ(RenderStats::logStamp(0), 19u * 100u);
    }
    EXPECT_EQ(RenderStats::logStamp(0) - RenderStats::logStamp(1), 100u);
    RenderStats::LogEvent(std::string(400, 'x').c_str());
    EXPECT_EQ(RenderStats::logText(0).size(), 255u);

    const auto lines = RenderStats::overlayLines(10, 3, 4);
    // Five fixed lines come first, then one for each of the 16 events, newest first.
    ASSERT_EQ(lines.size(), 5u + 16u);
    EXPECT_EQ(lines[0].text.rfind("Eff[0] sprites[0    ]", 0), 0u);
    EXPECT_EQ(lines[3].text.find("houses(vis/all)[0/0]") != std::string::npos, true);
    EXPECT_NE(lines[3].text.find("cb[0/0Kb] [3/4]"), std::string::npos);
    EXPECT_EQ(lines[4].y, lines[3].y + 30);
    EXPECT_EQ(lines[4].r, 128);
    // The line opens with the stamp's whole seconds and a point, the stamp being in thousandths.
    EXPECT_EQ(lines[5].text.rfind(std::to_string(RenderStats::logStamp(0) / 1000) + ".", 0), 0u);
    EXPECT_EQ(lines[5].b, 255);
}

TEST_F(StatsFixture, SummaryGoesToTheLogBeforeTheFirstFrame) {
    EXPECT_TRUE(RenderStats::overlayLines(0, 0, 0).empty());
}

TEST_F(StatsFixture, CountersFromTheResetOn) {
    RenderStats::ResetFrame();
    RenderStats::counters().sprites += 7;
    void* blocks[3];
    for (void*& b : blocks) {
        b = corelib::mem_alloc(1000);
    }
    corelib::mem_free(blocks[0]);
    const RenderStats::Counters c = RenderStats::counters();
    EXPECT_EQ(c.sprites, 7u);
    // Lower bounds, because other allocations in the program may be counted as well.
    EXPECT_GE(c.allocations, 3u);
    EXPECT_GE(c.allocatedBytes, 3000u);
    EXPECT_GE(c.releases, 1u);
    corelib::mem_free(blocks[1]);
    corelib::mem_free(blocks[2]);
    RenderStats::ResetFrame();
    const RenderStats::Counters z = RenderStats::counters();
    EXPECT_EQ(z.sprites, 0u);
    // Again a bound and not zero: the three blocks from before the reset must be gone, but an
    // unrelated allocation may slip in.
    EXPECT_LT(z.allocations, 3u);
}

// Ground-type queries are counted from the background jobs as well as from the render thread: no count is
// lost while both count and the render thread reads.
TEST_F(StatsFixture, SubtypeQueriesCountFromManyThreadsWithoutLoss) {
    RenderStats::ResetFrame();
    constexpr int kThreads = 4, kEach = 50000;
    std::vector<std::thread> counting;
    for (int t = 0; t < kThreads; ++t) {
        counting.emplace_back([] {
            for (int i = 0; i < kEach; ++i) {
                RenderStats::CountSubtypeQuery();
            }
        });
    }
    // Keeps the highest count read while the threads run. No reading may exceed the final 4 *
    // 50000 = 200000, as a torn or doubled count would.
    uint32_t seen = 0;
    for (int i = 0; i < 1000; ++i) {
        seen = std::max(seen, RenderStats::counters().subtype);
    }
    // The exact total can be checked only once every thread has finished.
    for (std::thread& t : counting) {
        t.join();
    }
    EXPECT_LE(seen, uint32_t(kThreads * kEach));
    EXPECT_EQ(RenderStats::counters().subtype, uint32_t(kThreads * kEach));
    RenderStats::ResetFrame();
    EXPECT_EQ(RenderStats::counters().subtype, 0u);
}

}  // namespace

#include "context/Context.h"
#include "render/Camera.h"

namespace {

// Written by the painter, a lambda without captures, and read by the test after the overlay is
// drawn.
int g_painted = 0;
corelib::PROJECTION_TYPES g_typeWhilePainting;

/// A text's material in the interface bucket, noting the projection under which the queue empties it.
class GuiText : public corelib::QueuedMaterial {
public:
    corelib::DrawPass* currentPass() override { return &pass; }
    void bindParams(corelib::DrawPass&, float) override {}
    void drawPending() override {}
    void clearPending() override {
        ++emptied;
        typeWhenEmptied = corelib::Cam.type;
    }
    dornel::test::StandInPass pass{corelib::kBucketGui};
    int emptied = 0;
    // Starts as perspective, so the later check for the two-dimensional type cannot pass on the
    // initial value.
    corelib::PROJECTION_TYPES typeWhenEmptied = corelib::PROJECTION_PERSPECTIVE;
};
GuiText g_text;

TEST_F(StatsFixture, OverlayDrawsInTwoDimensionsAndRestoresAnOrthographicCamera) {
    using corelib::Cam;
    const corelib::Camera saved = Cam;
    Cam.SetViewport(1.0f, 200, 100, 0, 0, 200, 100, 0, 0, 200, 100, 0, 1);
    Cam.SetProjection_Ortho(50.0f, 1.0f, 500.0f);
    const double eye[3] = {3, 4, 5};
    const float nose[3] = {1, 0, 0}, up[3] = {0, 0, 1};
    Cam.SetPos(eye, nose, up, 0, nullptr);
    // A copy by value, taken before the overlay replaces the projection, to compare with the
    // restored one.
    const corelib::Matrix4_<float> projection = Cam.GetProjection();
    const int frames = corelib::g_frameCounter;
    corelib::g_frameCounter = 5;
    RenderStats::DrawOverlay();  // no painter: nothing
    RenderStats::setOverlayPainter([](const std::vector<RenderStats::Line>& lines) {
        g_painted = int(lines.size());
        g_typeWhilePainting = corelib::Cam.type;
        // Queues the text without drawing it. The overlay has to empty the bucket itself before it
        // restores the camera, or the text would be drawn under the orthographic projection.
        corelib::AddMaterialToDrawBucket(&g_text);
    });
    RenderStats::DrawOverlay();
    // Taken out before the checks so that no later overlay calls this painter.
    RenderStats::setOverlayPainter(nullptr);
    corelib::g_frameCounter = frames;
    // At least the five fixed lines; events logged by earlier tests can add more.
    EXPECT_GE(g_painted, 5);
    EXPECT_EQ(g_typeWhilePainting, corelib::PROJECTION_2D);
    EXPECT_EQ(g_text.emptied, 1) << "the text queued by the painter is flushed by the overlay";
    EXPECT_EQ(g_text.typeWhenEmptied, corelib::PROJECTION_2D);
    EXPECT_TRUE(corelib::GetRenderQueue().bucket(corelib::kBucketGui).queuedMaterials().empty());
    EXPECT_EQ(Cam.type, corelib::PROJECTION_ORTHO);
    EXPECT_EQ(Cam.pos.x, 3.0);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Cam.GetProjection().m[i], projection.m[i]) << i;
    }
    Cam = saved;
}

}  // namespace
