/*
 * Checks which hooks a frame calls and in what order, and what the splash screen draws. The hooks
 * and the end-of-frame event append short names to one list, and a recorder takes the place of the
 * splash painter. The context is driven through its public calls, and the logs are then compared
 * as a whole.
 */
#include "ContextFixture.h"

#include "context/ContextEvents.h"
#include "render/RenderSettings.h"

#include <string>
#include <vector>

namespace corelib::testing {
namespace {

std::vector<std::string> g_order;
uint32_t g_flags = 0;

void record(const char* what) { g_order.push_back(what); }

class FrameHooksTest : public ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        g_order.clear();
        g_flags = 0;
        // Hooks are plain globals without a self argument, so the lambdas write to file-level
        // variables.
        ContextHooks& h = g_contextHooks;
        h.beginFrame = [] { record("begin"); };
        h.processTextureCache = [](int force) { record(force ? "cache forced" : "cache"); };
        h.applyRenderFlags = [] { record("flags"); };
        h.clearGroundMaskLists = [] { record("masks"); };
        h.drawStatsOverlay = [] { record("stats"); };
        h.resetFrameStats = [] { record("reset"); };
        h.unbindProgram = [] { record("unbind"); };
        h.resetVertexStreams = [] { record("streams"); };
        h.forgetBoundStates = [] { record("states"); };
        // Read at the time of the call, so a test can change g_flags between frames.
        h.renderFlags = [] { return g_flags; };
        g_EndFrameEvent.Subscribe(&m_listener, nullptr, [](void*) { record("end event"); });
    }
    accessor m_listener;
};

TEST_F(FrameHooksTest, FrameStepsRunInOrder) {
    open(8, 8);
    // Drops whatever the creation recorded, leaving only the steps of the frame.
    g_order.clear();
    d3d11context.PrePreRenders();
    d3d11context.PostPreRenders();
    d3d11context.PostRenders();
    EXPECT_EQ(d3d11context.SwapBuffers(), 4096);
    // The second list below shows what PostRenders does alone: from "cache" to "reset". So "begin"
    // belongs to the calls before it, and "unbind", "streams" and "states" to SwapBuffers.
    EXPECT_EQ(g_order, (std::vector<std::string>{"begin", "cache", "flags", "end event", "masks", "reset", "unbind",
                                                 "streams", "states"}));
    g_order.clear();
    // The flag adds the overlay just before the statistics are reset, while their numbers are
    // still there to draw.
    g_flags = kTexShowStats;
    d3d11context.PostRenders();
    EXPECT_EQ(g_order, (std::vector<std::string>{"cache", "flags", "end event", "masks", "stats", "reset"}));
}

/// Records the splash frame: what is drawn where.
class SplashRecorder : public I_SplashPainter {
public:
    void begin(bool textured) override { log.push_back(textured ? "begin textured" : "begin plain"); }
    void* loadImage(const char* path, int* width, int* height) override {
        if (std::string(path) == "missing") {
            return nullptr;
        }
        *width = 100;
        *height = std::string(path) == "tall" ? 300 : 100;
        // The path itself serves as the texture handle, so draw can log which image it was given.
        // It must outlive the splash, which string literals do.
        return const_cast<char*>(path);
    }
    void draw(const float bias[4], const float offset[4], void* texture) override {
        log.push_back(std::string("draw ") + (texture ? static_cast<const char*>(texture) : "none"));
        offsets.push_back(offset[1]);
        biases.push_back(bias[1]);
    }
    void end(void* const*, int count) override { log.push_back("end " + std::to_string(count)); }
    std::vector<std::string> log;
    std::vector<float> offsets, biases;
};

TEST_F(FrameHooksTest, SplashOnlyInFullScreenStackingTheImagesThatLoad) {
    SplashRecorder splash;
    g_contextHooks.splash = &splash;
    // The middle image fails to load; the others are 100 and 300 pixels high.
    const char* images[] = {"wide", "missing", "tall"};

    ContextMode windowed = windowedMode(16, 16, true);
    ContextCaps caps{};
    context = &d3d11context;
    ASSERT_EQ(d3d11context.create(u"splash", &windowed, &caps, 0, 0), nullptr);
    int32_t before = g_frameCounter;
    d3d11context.created(images, 3);
    EXPECT_TRUE(splash.log.empty()) << "windowed: no splash";
    EXPECT_EQ(g_frameCounter, before) << "windowed: nothing presented";
    EXPECT_EQ(d3d11context.getRenderState(137), 0u);
    EXPECT_EQ(d3d11context.getRenderState(22), 1u);
    d3d11context.destroy(true);

    ContextMode full{};
    Context::getStartupMode(&full);
    // The startup mode with this field set asks for full screen, the only case here in which a
    // splash appears.
    full.bChangeScreenRes = 1;
    context = &d3d11context;
    ASSERT_EQ(d3d11context.create(u"splash", &full, &caps, 0, 0), nullptr);
    // Makes sure that create kept the full-screen request, or the splash checks below would fail
    // for another reason.
    ASSERT_EQ(d3d11context.mode().bChangeScreenRes, 1);
    int cy = d3d11context.mode().cy;
    before = g_frameCounter;
    d3d11context.created(images, 3);
    EXPECT_EQ(g_frameCounter, before + 1) << "one splash frame";
    EXPECT_EQ(splash.log, (std::vector<std::string>{"begin textured", "draw wide", "draw tall", "end 2"}));
    ASSERT_EQ(splash.offsets.size(), 2u);
    // 100 + 300 = 400 pixels: the missing image takes no room. At a height of 1080 the total is
    // 0.370, the first offset 0.370 - 0.093 = 0.278 and the second 0.370 - 0.185 - 0.278 = -0.093.
    float total = 400.0f / float(cy);
    EXPECT_FLOAT_EQ(splash.offsets[0], total - 100.0f / float(cy));
    EXPECT_FLOAT_EQ(splash.offsets[1], total - 200.0f / float(cy) - 300.0f / float(cy));
    EXPECT_FLOAT_EQ(splash.biases[1], 300.0f / float(cy));
    d3d11context.destroy(true);

    splash.log.clear();
    context = &d3d11context;
    ASSERT_EQ(d3d11context.create(u"splash", &full, &caps, 0, 0), nullptr);
    d3d11context.created(nullptr, 0);
    // Without images there is still one draw, with a null texture, and no texture is handed to
    // end.
    EXPECT_EQ(splash.log, (std::vector<std::string>{"begin plain", "draw none", "end 0"}));
}

}  // namespace
}  // namespace corelib::testing
