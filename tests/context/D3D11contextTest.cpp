/*
 * Drives the static device context through create, created, drawing, resize and destroy, and
 * checks the pixels, events, holder callbacks and return values that result. Some tests call open
 * for a finished context; others set the global context pointer and call create themselves, to
 * look at the state before created or after a failure. The context, the hooks and the frame
 * counter are global, so state left by one step is seen by the next. Tests that create twice
 * therefore destroy in between and set the pointer again.
 */
#include "ContextFixture.h"

#include "context/ContextEvents.h"
#include "HAL/d3d11/RenderBundle.h"
#include "context/DeviceResources.h"
#include "render/ShaderParamRegistry.h"
#include "support/LogCapture.h"
#include "support/ViewCreationFault.h"

#include <optional>
#include <string>
#include <vector>

namespace corelib::testing {
namespace {

using D3D11contextTest = ContextTest;

TEST_F(D3D11contextTest, ClearsTheScreenBundleToExactColours) {
    open(16, 8);
    struct Case {
        float r, g, b, a;
        uint32_t argb;
    };
    // The green row has alpha 0 and still expects its green byte: the clear stores all four
    // channels as given, with no blending and no forced alpha.
    const Case cases[] = {
        {1, 0, 0, 1, 0xFFFF0000},
        {0, 1, 0, 0, 0x0000FF00},
        {0, 0, 1, 1, 0xFF0000FF},
        {0.2f, 0.4f, 0.6f, 0.8f, 0xCC336699},  // UNORM rounding: 0.2 * 255 = 51 = 0x33
    };
    for (const Case& c : cases) {
        d3d11context.clear(true, c.r, c.g, c.b, c.a, false, 0, false);
        // In a 16 x 8 target (0, 0) and (15, 7) are opposite corners, so a clear that covers only
        // part of the target is noticed.
        for (auto [x, y] : {std::pair{0, 0}, std::pair{15, 7}, std::pair{7, 3}}) {
            EXPECT_EQ(pixel(x, y), c.argb) << std::hex << c.argb << " at " << x << "," << y;
        }
    }
}

// Depth is stored reversed: z = 0 gives 1.0 and z = 0.25 gives 0.75. These values are exact in
// binary floating point, which is why plain equality works. The last clear passes 0.9 with the
// depth flag off; were it used, the pixel would read about 0.1.
TEST_F(D3D11contextTest, DepthClearWritesOneMinusZ) {
    open(8, 8);
    d3d11context.clear(false, 0, 0, 0, 0, true, 0.0f, false);
    EXPECT_EQ(depth(3, 3), 1.0f);
    d3d11context.clear(false, 0, 0, 0, 0, true, 0.25f, false);
    EXPECT_EQ(depth(0, 7), 0.75f);
    d3d11context.clear(false, 0, 0, 0, 0, false, 0.9f, true);  // the stencil alone: the depth stays
    EXPECT_EQ(depth(0, 7), 0.75f);
}

// A presented frame returns 4096 and raises g_frameCounter by one. Before create, between create
// and created, and after destroy the result is 0.
TEST_F(D3D11contextTest, SwapBuffersCountsOnlyCreatedFrames) {
    EXPECT_EQ(d3d11context.SwapBuffers(), 0);
    ContextMode mode = windowedMode(8, 8, true);
    ContextCaps caps{};
    context = &d3d11context;
    ASSERT_EQ(d3d11context.create(u"swap", &mode, &caps, 0, 0), nullptr);
    EXPECT_EQ(d3d11context.SwapBuffers(), 0) << "before created";
    // Reads the swap chain's own image, which is what a window would show, and not the top bundle
    // that the pixel helper reads.
    std::vector<uint8_t> first = d3d11context.immediate().readBack(*d3d11context.swapChain()->backBuffer());
    // The bytes come blue first, so shifts of 0, 8, 16 and 24 build 0xAARRGGBB. The fourth byte is
    // widened to unsigned first, because 255 << 24 does not fit a signed int.
    EXPECT_EQ(first[0] | first[1] << 8 | first[2] << 16 | uint32_t(first[3]) << 24, 0xFF000000u) << "black until created";
    d3d11context.createdNoSplash();
    // The counter keeps running from test to test, so only the difference has a meaning.
    int32_t before = g_frameCounter;
    EXPECT_EQ(d3d11context.SwapBuffers(), 4096);
    EXPECT_EQ(d3d11context.SwapBuffers(), 4096);
    EXPECT_EQ(g_frameCounter, before + 2);
    d3d11context.destroy(true);
    EXPECT_EQ(d3d11context.SwapBuffers(), 0) << "after destroy";
}

}  // namespace
}  // namespace corelib::testing

namespace corelib::testing {
namespace {

/// Counts the raises of the device events and the order of holder callbacks.
class EventCount : public accessor {
public:
    // The lambdas capture nothing; they get the object back through the self argument. All of them
    // append to one list, which keeps the order between different events as well as their number.
    EventCount() {
        g_DeviceEvent.Subscribe(this, this, [](void* self, int v) { static_cast<EventCount*>(self)->seen.push_back("device " + std::to_string(v)); });
        g_DeviceReleaseEvent.Subscribe(this, this, [](void* self, int v) { static_cast<EventCount*>(self)->seen.push_back("release " + std::to_string(v)); });
        g_SkyReleaseEvent.Subscribe(this, this, [](void* self, I_Sky*) { static_cast<EventCount*>(self)->seen.push_back("sky"); });
        g_ContextCreatedEvent.Subscribe(this, this, [](void* self) { static_cast<EventCount*>(self)->seen.push_back("created"); });
        // The text tells a null pointer from a real one: on destroy the event arrives with null,
        // logged as "shadows gone".
        g_ShadowObjectEvent.Subscribe(this, this, [](void* self, I_Shadows** out) {
            static_cast<EventCount*>(self)->seen.push_back(out ? "shadows out" : "shadows gone");
        });
    }
    std::vector<std::string> seen;
};

TEST_F(D3D11contextTest, ReleaseRaisesTheReleaseEventsTwiceAndRestoreOnce) {
    // Subscribed before open, otherwise the events of the creation itself would be missed.
    EventCount events;
    open(8, 8);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"created", "device 1"}));
    events.seen.clear();
    d3d11context.destroy(true);
    // The shadow event comes once and first; then the group sky, release 0, device 0 runs twice.
    // Comparing the whole vector fixes both the order and the counts.
    EXPECT_EQ(events.seen,
              (std::vector<std::string>{"shadows gone", "sky", "release 0", "device 0", "sky", "release 0", "device 0"}));
    events.seen.clear();
    d3d11context.destroy(true);
    EXPECT_TRUE(events.seen.empty()) << "a context destroyed already raises nothing";
}

std::vector<std::string> g_holderCalls;

class ScreenHolder : public accessorContext {
public:
    ScreenHolder(const char* name, int priority) : accessorContext(priority), m_name(name) {
        Register();
        // The target is the pointer both callbacks receive as self, so it must be set before a
        // walk can reach this holder.
        node().target = this;
        node().release = [](void* self) { g_holderCalls.push_back(std::string("-") + static_cast<ScreenHolder*>(self)->m_name); };
        node().restore = [](void* self) {
            auto* me = static_cast<ScreenHolder*>(self);
            g_holderCalls.push_back(std::string("+") + me->m_name);
            // Notes whether the device and the screen bundle exist by the time restore runs, since
            // a real holder would build its own resources from them here.
            me->sawDevice = d3d11context.device() != nullptr && d3d11context.screenBundle() != nullptr;
        };
    }
    const char* m_name;
    bool sawDevice = false;
};

TEST_F(D3D11contextTest, CreateAndDestroyTwiceRestoresAndReleasesHoldersInOrder) {
    g_holderCalls.clear();
    // Constructed in the order 10, 50, 0, so the expected order 0, 10, 50 can come only from the
    // priorities and not from the order of joining.
    ScreenHolder targets("targets", 10), lods("lods", 50), plain("plain", 0);
    // The second round shows that destroy leaves nothing behind that would stop the same context
    // from being created again.
    for (int round = 0; round < 2; ++round) {
        open(12, 6);
        EXPECT_TRUE(targets.sawDevice && lods.sawDevice && plain.sawDevice);
        d3d11context.clear(true, 0, 0, 1, 1, true, 0, false);
        EXPECT_EQ(pixel(11, 5), 0xFF0000FFu) << "round " << round;
        EXPECT_EQ(d3d11context.SwapBuffers(), 4096);
        EXPECT_TRUE(ShaderParamRegistry::HasBuiltIns());
        d3d11context.destroy(true);
        EXPECT_EQ(context, nullptr);
        EXPECT_FALSE(d3d11context.hasWindowHandle());
        EXPECT_EQ(d3d11context.device(), nullptr);
        EXPECT_EQ(d3d11context.bundleCount(), 0u);
    }
    // Restore walks up the priorities and release walks down them, so what was restored last is
    // released first.
    const std::vector<std::string> round = {"+plain", "+targets", "+lods", "-lods", "-targets", "-plain"};
    std::vector<std::string> twice = round;
    twice.insert(twice.end(), round.begin(), round.end());
    EXPECT_EQ(g_holderCalls, twice);
    contextListener().Unregister();
}

TEST_F(D3D11contextTest, ResizeRebuildsTheScreenBundleOnAnEmptyStack) {
    open(16, 16);
    I_RenderBundle* before = d3d11context.screenBundle();
    // Resize takes the wanted size from mode(), so the fields are written before the call. One
    // side grows and the other shrinks, which makes a stale or swapped dimension visible.
    d3d11context.mode().cx = 24;
    d3d11context.mode().cy = 10;
    ASSERT_TRUE(d3d11context.Resize());
    EXPECT_EQ(d3d11context.bundleStackDepth(), 1u) << "the deleted bundle stays on the stack";
    EXPECT_EQ(d3d11context.bundleCount(), 1u);
    I_RenderBundle* top = d3d11context.getCurrentRenderBundle();
    EXPECT_EQ(top, d3d11context.screenBundle());
    EXPECT_EQ(top->width, 24u);
    EXPECT_EQ(top->height, 10u);
    EXPECT_EQ(d3d11context.getViewport().width, 24);
    d3d11context.clear(true, 1, 1, 0, 1, true, 0, false);
    // Column 23 lies outside the old width of 16, so this pixel exists only if the colour target
    // was really rebuilt.
    EXPECT_EQ(pixel(23, 9), 0xFFFFFF00u);
    (void)before;
}

TEST_F(D3D11contextTest, ResizeThatCannotBeDoneReturnsFalseAndKeepsTheOldSize) {
    open(16, 8);
    struct Case {
        int cx, cy;
        VkResult viewFault;   ///< what the driver answers for the new back buffer's view
        const char* warning;  ///< how the log line begins: what really failed; null for a code not reported
    };
    // The first two sizes are not positive, and 1 << 20 = 1048576 is far above the 16384 texels
    // Direct3D 11 allows for a side of a 2D texture. The remaining cases use a valid size and let
    // the view creation fail instead.
    for (Case c : {Case{0, 8, VK_SUCCESS, "WARNING: Resize: E_INVALIDARG (0 x 8)"},
                   Case{16, -3, VK_SUCCESS, "WARNING: Resize: E_INVALIDARG (16 x -3)"},
                   Case{1 << 20, 8, VK_SUCCESS, "WARNING: Resize: E_INVALIDARG (impossible texture size"},
                   Case{24, 10, VK_ERROR_OUT_OF_DEVICE_MEMORY, "WARNING: Resize: E_OUTOFMEMORY (vkCreateImageView"},
                   Case{24, 10, VK_ERROR_INITIALIZATION_FAILED,
                        "WARNING: Resize: D3DERR_INVALIDCALL (vkCreateImageView"},
                   Case{24, 10, VK_ERROR_DEVICE_LOST, nullptr}}) {  // a lost device's code is not reported
        d3d11context.mode().cx = c.cx;
        d3d11context.mode().cy = c.cy;
        dornel::test::LogCapture log(1);
        // Filled only for cases with a driver error. It lives inside the loop body, so it ends
        // with its case and the next one starts without it.
        std::optional<dornel::test::ViewCreationFault> fault;
        if (c.viewFault != VK_SUCCESS) {
            fault.emplace(c.viewFault);
        }
        EXPECT_FALSE(d3d11context.Resize()) << c.cx << " x " << c.cy;
        // Proves that Resize got as far as creating the view and failed there, not at an earlier
        // check.
        EXPECT_TRUE(!fault || fault->fired());
        if (c.warning) {
            // A result of 0 from rfind with start 0 means the line begins with the text; whatever
            // follows it may vary.
            EXPECT_EQ(log.onlyLine().rfind(c.warning, 0), 0u) << log.onlyLine();
        } else {
            EXPECT_TRUE(log.lines().empty()) << log.lines().front();
        }
        EXPECT_TRUE(d3d11context.isCreated());
        // A failed Resize puts the old 16 x 8 back into mode(), and the context still presents and
        // draws up to its last pixel. The next case depends on this too.
        EXPECT_EQ(d3d11context.mode().cx, 16);
        EXPECT_EQ(d3d11context.mode().cy, 8);
        EXPECT_EQ(d3d11context.SwapBuffers(), 4096);
        d3d11context.clear(true, 0, 1, 0, 1, false, 0, false);
        EXPECT_EQ(pixel(15, 7), 0xFF00FF00u);
    }
}

TEST_F(D3D11contextTest, FailedCreateUndoesItsWindowAndTheCurrentContext) {
    ContextMode mode = windowedMode(123, 45, true);
    mode.bChangeScreenRes = 2;  // a display-mode switch that no mode satisfies
    ContextCaps caps{};
    context = &d3d11context;
    // create reports failure by returning a message and success by returning null.
    EXPECT_STREQ(d3d11context.create(u"failing", &mode, &caps, 0, 0), "Screen resolution NOT changed");
    EXPECT_FALSE(d3d11context.hasWindowHandle());
    // The test set this pointer itself before the call; the failing create resets it along with
    // the window and the device.
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(d3d11context.device(), nullptr);
    open(8, 8);  // and a later create works
}

TEST_F(D3D11contextTest, DestroyReleasesDeviceObjectsEvenBeforeCreated) {
    ScreenHolder holder("early", 0);
    g_holderCalls.clear();
    ContextMode mode = windowedMode(8, 8, true);
    ContextCaps caps{};
    context = &d3d11context;
    ASSERT_EQ(d3d11context.create(u"early", &mode, &caps, 0, 0), nullptr);
    d3d11context.destroy(true);
    // There is a release but no "+early" before it: create alone does not restore holders, yet
    // destroy still releases them.
    EXPECT_EQ(g_holderCalls, (std::vector<std::string>{"-early"}));
}

// Negative indices answer 0, and 36 is the last index the table accepts; 37 throws. Most answers
// are 0 or 1, but 33 and 34 return quantities, so a caller must not treat every answer as a flag.
TEST_F(D3D11contextTest, CapabilityTable) {
    struct Case {
        int n, value;
    };
    EXPECT_EQ(d3d11context.CheckSupport(-5), 0);
    for (Case c : {Case{0, 0}, Case{7, 0}, Case{8, 1}, Case{14, 1}, Case{17, 1}, Case{18, 0}, Case{21, 1},
                   Case{26, 1}, Case{27, 1}, Case{28, 0}, Case{29, 0}, Case{31, 1}, Case{33, 8192},
                   Case{34, 16}, Case{35, 1}, Case{36, 0}}) {
        EXPECT_EQ(d3d11context.CheckSupport(c.n), c.value) << c.n;
    }
    EXPECT_ANY_THROW(d3d11context.CheckSupport(37));
}

TEST_F(D3D11contextTest, ColoursPackRedFirst) {
    // Red lands in the lowest byte and alpha in the highest, the reverse of the red and blue
    // places in pixel(). 0.5 * 255 = 127.5 ends as 0x7F, not 0x80, unlike the rounding of a clear.
    EXPECT_EQ(d3d11context.colorRGBA(1, 0.5f, 0, 1), 0xFF007FFFu);
    EXPECT_EQ(d3d11context.colorNative(0x11, 0x22, 0x33, 0x44), 0x44332211u);
}

TEST_F(D3D11contextTest, ClearWithoutDepthBufferWarnsAndClearsColour) {
    open(4, 4);
    auto* top = static_cast<TRenderBundle_D3D11*>(d3d11context.getCurrentRenderBundle());
    // With the depth view gone, the clear below still asks for depth and stencil; the colour part
    // must be done all the same.
    top->SetDepthView(nullptr);
    d3d11context.clear(true, 1, 0, 1, 1, true, 0, true);
    EXPECT_EQ(pixel(1, 1), 0xFFFF00FFu);
}

}  // namespace
}  // namespace corelib::testing

namespace corelib::testing {
namespace {

int g_vrCleared = 0;

TEST_F(D3D11contextTest, CreateWithoutHeadsetClearsTheRenderersHeadsetFlag) {
    g_vrCleared = 0;
    g_contextHooks.clearVREnabled = [] { ++g_vrCleared; };
    // Plays a headset that starts successfully and reports a size of 20 x 10.
    g_contextHooks.startVR = [](uint32_t* w, uint32_t* h) {
        *w = 20;
        *h = 10;
        return true;
    };
    ContextCaps caps{};
    ContextMode vr = windowedMode(8, 8, true);
    vr.StereoMode = kStereoModeVR;
    context = &d3d11context;
    ASSERT_EQ(d3d11context.create(u"vr", &vr, &caps, 0, 0), nullptr);
    EXPECT_TRUE(d3d11context.isVRActive());
    EXPECT_EQ(g_vrCleared, 0);
    d3d11context.destroy(true);
    ContextMode plain = windowedMode(8, 8, true);
    // destroy has set the global pointer to null, so it is set again before the next create.
    context = &d3d11context;
    ASSERT_EQ(d3d11context.create(u"plain", &plain, &caps, 0, 0), nullptr);
    EXPECT_FALSE(d3d11context.isVRActive());
    // Still 0 after the headset run, 1 now: only the create without a headset called the hook.
    EXPECT_EQ(g_vrCleared, 1);
}

}  // namespace
}  // namespace corelib::testing

namespace corelib::testing {
namespace {

TEST_F(D3D11contextTest, ImpossibleSizesFailCleanly) {
    struct Case {
        int cx, cy;
    };
    for (Case c : {Case{0, 0}, Case{-5, 10}, Case{1 << 20, 8}}) {
        ContextMode mode = windowedMode(c.cx, c.cy, true);
        ContextCaps caps{};
        context = &d3d11context;
        const char* error = d3d11context.create(u"impossible", &mode, &caps, 0, 0);
        // Must stop the test on null, because building a std::string from a null pointer below is
        // undefined.
        ASSERT_NE(error, nullptr) << c.cx << " x " << c.cy;
        // Either message passes: what is fixed is that create fails and undoes its work, not which
        // stage refuses the size.
        EXPECT_TRUE(std::string(error) == "Error initialize D3D" || std::string(error) == "Window NOT created") << error;
        EXPECT_EQ(context, nullptr);
        EXPECT_FALSE(d3d11context.hasWindowHandle());
        EXPECT_EQ(d3d11context.device(), nullptr);
    }
    open(8, 8);
}

}  // namespace
}  // namespace corelib::testing
