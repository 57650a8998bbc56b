// The soak: the whole engine driven through its exports as the game drives it, frame after frame, with map
// reloads, every render setting taken through its states, window resizes and a device restart (the render
// context destroyed and made again over the loaded map). It ends with the memory where it was after the
// warm-up and with no leak or error line in the log.
//
// The short form (a few hundred frames, each kind of change at least once) runs with every test run; the long
// form runs when DORNEL_SOAK_FRAMES names a frame count (`./test --soak` sets 10000). Memory is measured as
// the process's resident size (after the allocator has given back its free pages), as what the C heap has
// handed out, and as the live blocks of the engine's own allocator. After each device restart no device may be
// left alive: nothing held across may keep the old one. The short form runs under the validation layer (unless
// DORNEL_VALIDATION says 0), the long one as DORNEL_VALIDATION says, so that the layer's own memory does not
// enter its figures: not one message may come from a settings change, a resize or a restart.
#include "HAL/d3d11/TextureCache.h"
#include "core/Memory.h"
#include "engine/Engine.h"
#include "platform/gpu/Device.h"
#include "render/GenericSlider.h"
#include "render/TFlagStates.h"
#include "sfs/SFS.h"
#include "support/AllocationCount.h"
#include "support/BackgroundJobs.h"
#include "support/HostBridge.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/FlightExports.h"

namespace dornel::soak {
namespace {

namespace fs = std::filesystem;

constexpr int kShortFrames = 600;
/// The warm-up, before the first measurement, lasts a fifth of the run and at least one round of every
/// setting change: each state's shader programs and each size's targets are made once. Its level is the
/// highest resident size of its second half (a restart or a reload passes through a higher one for a while).
constexpr int kWarmUpShare = 5;
/// What the end may lie above the warm-up: resident and C heap kilobytes (the heap swings by some 20 MB with
/// the texture streaming), and live blocks of the engine's allocator.
constexpr long kResidentMarginKb = 32 * 1024;
constexpr double kLiveBlockMargin = 0.02;
constexpr long kLiveBlockSlack = 64;  // a few blocks more on a short run with few of them
constexpr int kWarmUpSampleEvery = 5;
constexpr int kJudgedResidentFrames = 5000;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr int kWidth = 160, kHeight = 120;
/// The long form also flies a stretch of each period at the sample's own size, so that no draw that only a
/// large frame makes goes unflown.
constexpr int kLargeWidth = 1280, kLargeHeight = 720, kLargeStretch = 60;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr float kSky[3] = {0.36f, 0.58f, 0.90f};
/// Over the village, heading north towards the lake, as the sample starts.
constexpr double kStartX = 7600, kStartY = 9000, kClearance = 300, kSpeed = 70;
/// The frame hooks of the render context.
constexpr int kPrePreRenders = 12, kPostPreRenders = 13, kPostRenders = 14;
constexpr int kWindowClosed = 4;
constexpr int kFairClouds = 2, kCloudHeight = 1500;
/// Settings whose change takes effect only when the context is made: they are cycled before a restart.
constexpr const char* kMadeWithTheContext[] = {"TexFlags", "Sky"};

int askedFrames() {
    const char* asked = std::getenv("DORNEL_SOAK_FRAMES");
    return asked ? std::max(std::atoi(asked), 0) : 0;
}

int framesToRun() {
    return askedFrames() > 0 ? askedFrames() : kShortFrames;
}

long residentKb() {
    malloc_trim(0);  // what the allocator keeps in its free lists is held by no one
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

/// What the C allocator has handed out and not been given back, in all its arenas (mapped blocks included).
long heapInUseKb() {
    const struct mallinfo2 heap = mallinfo2();
    return long((heap.uordblks + heap.hblkhd) / 1024);
}

long liveBlocks() {
    const corelib::MemCounters c = corelib::mem_counters();
    return long(c.allocations - c.releases);
}

struct Sample {
    int frame;
    long residentKb;
    long heapKb;
    long liveBlocks;
};

/// Every export call is followed by a check: a guard that caught an error fails the test with its line.
using dornel::test::expectNoBridgeError;

bool isMadeWithTheContext(const char* name) {
    return std::any_of(std::begin(kMadeWithTheContext), std::end(kMadeWithTheContext),
                       [&](const char* n) { return std::string(n) == name; });
}

/// One change of a render setting: a state of a slider, or one flag of a flag set turned over.
struct SettingStep {
    corelib::GenericSlider* slider;
    int value;
    bool flag;
};

/// Every available state of every slider, each flag of every flag set turned over and back, and each slider
/// put back to the state it had; the settings that act when the context is made are left out (they are
/// cycled around the device restart).
std::vector<SettingStep> settingSteps(bool madeWithTheContext) {
    std::vector<SettingStep> steps;
    for (int i = 0; i < WCfgCore_SliderCount(); ++i) {
        auto* slider = static_cast<corelib::GenericSlider*>(WCfgCore_Slider(i));
        if (!slider || isMadeWithTheContext(slider->name()) != madeWithTheContext) {
            continue;
        }
        const int first = slider->firstState(), count = slider->countStates();
        if (dynamic_cast<corelib::TFlagStates*>(slider)) {
            for (int flag = 0; flag < count; ++flag) {
                if (slider->getStateStatus(first + flag) & corelib::kStatusAvailable) {
                    steps.push_back({slider, flag, true});
                    steps.push_back({slider, flag, true});
                }
            }
            continue;
        }
        const int was = slider->getState();
        for (int state = first; state < first + count; ++state) {
            if (slider->getStateStatus(state) & corelib::kStatusAvailable) {
                steps.push_back({slider, state, false});
            }
        }
        steps.push_back({slider, was, false});
    }
    return steps;
}

/// The registered settings that the steps never move off their state, by name: a setting with one available
/// state cannot move, any other one left out would go unsoaked.
std::vector<std::string> settingsLeftAlone(const std::vector<SettingStep>& a, const std::vector<SettingStep>& b) {
    std::vector<std::string> alone;
    for (int i = 0; i < WCfgCore_SliderCount(); ++i) {
        auto* slider = static_cast<corelib::GenericSlider*>(WCfgCore_Slider(i));
        const int was = slider->getState();
        const auto moves = [&](const SettingStep& s) { return s.slider == slider && (s.flag || s.value != was); };
        if (std::none_of(a.begin(), a.end(), moves) && std::none_of(b.begin(), b.end(), moves)) {
            alone.push_back(slider->name());
        }
    }
    return alone;
}

void apply(const SettingStep& step) {
    if (step.flag) {
        auto* flags = static_cast<corelib::TFlagStates*>(step.slider);
        flags->SetFlag(step.value, !flags->GetFlag(step.value));
    } else {
        step.slider->setState(step.value);
    }
}

class Soak : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DORNEL_SOAK_FRAMES")) {
            setenv("DORNEL_VALIDATION", "1", 0);
        }
        ASSERT_NO_FATAL_FAILURE(dornel::test::startLikeTheHost(m_user.path()));
        WRenderContext_InitStartUp();  // as the host's render context object: the window's settings, the grass's among them
        expectNoBridgeError("start-up");
    }

    void TearDown() override { Bridge_Clear(); }

    static fs::path assets() { return fs::current_path() / "assets"; }
    static std::string mapIni() { return (assets() / "maps" / "sample" / "load.ini").string(); }

    void createContext() {
        int32_t mode[8] = {m_width, m_height, 32, 60, 0, 0, 1, 1};
        int32_t caps[21] = {};
        const char* error = WRenderContext_Create(u"Dornel soak", mode, caps, -1, -1);
        ASSERT_EQ(error, nullptr) << error;
        WRenderContext_Created(nullptr, 0, 0);
        if (WHDR_isExist()) {
            WHDR_sky_recompute();
        }
        expectNoBridgeError("create the context");
    }

    void loadMap() {
        ASSERT_EQ(WLandscape_cLoadMap(mapIni().c_str()), 1);
        expectNoBridgeError("load the map");
    }

    void loadWeather() {
        m_weather = WWeather_GetIWeather();
        WWeather_cloudsLoad(m_weather, kFairClouds, kCloudHeight);
        WWeather_spritefogLoad(m_weather);
        expectNoBridgeError("load the weather");
    }

    void dropWeather() {
        WWeather_cloudsDestroy(m_weather);
        expectNoBridgeError("drop the weather");
    }

    /// The world the sample flies: the settings, the context, the map, the clouds, the instruments' font and
    /// a midsummer noon sun.
    void startFlight() {
        WCfgCore_Init();
        createContext();
        loadMap();
        loadWeather();
        getFont();
        float sunState[10];
        WSun_UpdateAstronomic(46.05, 14.5, 2026, 6, 21, 12.0f, sunState);
    }

    /// Everything startFlight made, let go in reverse.
    void endFlight() {
        dropFont();
        dropWeather();
        WLandscape_cUnLoadMap();
        RenderWorld_ClearDynamic();
        WRenderContext_Destroy(true);
        expectNoBridgeError("shut down");
    }

    /// The frame as the sample flies it: messages, hooks, chase camera, land, HDR world, text, present.
    void frame() {
        const double time = m_frame * kFrameSeconds;
        TimeCurrent_Set(time, time);
        EXPECT_EQ(WRenderContext_LoopMsgs(true) & kWindowClosed, 0);
        WRenderContext_FrameHook(kPrePreRenders);
        placeCamera(time);
        WLandscape_cPreRender();
        WRenderContext_FrameHook(kPostPreRenders);
        WRenderContext_Clear(true, kSky[0], kSky[1], kSky[2], 1, true, 1, true);
        WHDR_begin(kSky[0], kSky[1], kSky[2]);
        RenderWorld_ClearDynamic();
        addText();
        RenderWorld_Render(false, true, true);
        WHDR_end(false);
        WRenderContext_FrameHook(kPostRenders);
        WRenderContext_SwapBuffers();
        expectNoBridgeError("frame");
        ++m_frame;
    }

    /// Flies north over the map in a slow weave, so that blocks and trees come and go; a still flight hangs
    /// where the weave starts, looking the same way.
    void placeCamera(double time) {
        if (m_still) {
            time = 0;
        }
        const double y = kStartY + kSpeed * std::fmod(time, 240.0);
        const double x = kStartX + 400 * std::sin(time * 0.2);
        const double z = WLandscape_cHQ(float(x), float(y)) + kClearance;
        const double heading = 0.4 * std::cos(time * 0.2);
        const double eye[3] = {x, y, z};
        // The nose dips a little below the horizon; the up axis stands at right angles to it, as the camera
        // takes both as given.
        constexpr double kDip = 0.15;
        const double length = std::sqrt(1 + kDip * kDip);
        const float nose[3] = {float(std::sin(heading) / length), float(std::cos(heading) / length),
                               float(-kDip / length)};
        const float up[3] = {float(kDip * std::sin(heading) / length), float(kDip * std::cos(heading) / length),
                             float(1 / length)};
        WCamera_SetIndex(-1);
        WCamera_SetViewportCrop(1.0, m_width, m_height, 0, 0, m_width, m_height, 0, 0, m_width, m_height, 0, 1);
        WCamera_SetFOV(60.0, 1.2, 12000.0);
        WCamera_SetCameraPos(eye, nose, up);
    }

    /// The font of the instruments, with the reference the host holds while it flies.
    void getFont() { m_font = TTFont_Get(reinterpret_cast<const uint8_t*>("sans")); }
    void dropFont() {
        if (m_font) {
            GObj_Unlink(m_font);
            m_font = nullptr;
        }
    }

    void addText() {
        if (!m_font) {
            return;
        }
        WCamera_SetIndex(0);
        WCamera_SetViewportCrop(1.0, m_width, m_height, 0, 0, m_width, m_height, 0, 0, m_width, m_height, 0, 1);
        WCamera_SetOrtho2D(0, m_width, 0, m_height, -1, 1);
        WCamera_SetIndex(-1);
        // Written without the heap, so that the frame's allocations are the engine's alone.
        char line[32];
        std::snprintf(line, sizeof line, "frame %d", m_frame);
        char16_t text[32] = {};
        std::copy(line, line + std::strlen(line), text);
        RenderWorld_AddText(m_font, 0xff40e0ffu, 8, float(m_height - 20), 0.5f, text);
    }

    void resize(int width, int height) {
        int32_t mode[8] = {};
        WRenderContext_GetCurrentMode(mode);
        mode[0] = width;
        mode[1] = height;
        WRenderContext_Resize(mode);
        m_width = width;
        m_height = height;
        expectNoBridgeError("resize");
    }

    /// The render context released and made again under the loaded map; the clouds hold device textures, so
    /// they go first and come back after. The settings made with the context change meanwhile.
    void restartDevice() {
        dropWeather();
        WRenderContext_Destroy(false);
        expectNoBridgeError("destroy the context");
        EXPECT_EQ(WRenderContext_IsCreated(), 0);
        EXPECT_EQ(dornel::platform::gpu::Device::liveDevices(), 0) << "an object held across keeps the old device";
        for (const SettingStep& step : m_contextSteps) {
            apply(step);
        }
        createContext();
        loadWeather();
    }

    void reloadMap() {
        WLandscape_cUnLoadMap();
        expectNoBridgeError("unload the map");
        loadMap();
    }

    void measure() {
        m_samples.push_back({m_frame, residentKb(), heapInUseKb(), liveBlocks()});
        const Sample& s = m_samples.back();
        std::printf("soak: frame %6d  resident %7ld kB  C heap in use %7ld kB  live blocks %8ld\n", m_frame,
                    s.residentKb, s.heapKb, s.liveBlocks);
        std::fflush(stdout);
    }

    /// No sample of the run's last quarter lies above every earlier one (and the warm-up's peak) by more than
    /// the margin: a slow growth shows there before it reaches the end.
    void expectFlatLastQuarter(int frames, long warmPeakKb) const {
        const int lastQuarter = frames - frames / 4;
        long earlierKb = warmPeakKb;
        for (const Sample& s : m_samples) {
            if (s.frame <= lastQuarter) {
                earlierKb = std::max(earlierKb, s.residentKb);
            }
        }
        for (const Sample& s : m_samples) {
            if (s.frame > lastQuarter) {
                EXPECT_LE(s.residentKb, earlierKb + kResidentMarginKb) << "resident memory grew by frame " << s.frame;
            }
        }
    }

    test::TempFolder m_user;
    void* m_weather = nullptr;
    void* m_font = nullptr;
    int m_frame = 0;
    bool m_still = false;
    int m_width = kWidth, m_height = kHeight;
    std::vector<SettingStep> m_contextSteps;
    std::vector<Sample> m_samples;
};

/// What happens at a frame of a run of n frames: each kind of change comes round a few times in a long run,
/// at least once in a short one.
struct Schedule {
    explicit Schedule(int frames) : frames(frames), period(std::max(frames / 5, 60)), longForm(askedFrames() > 0) {}
    int frames;
    int period;
    bool longForm;
    bool settingStep(int frame) const { return frame % 2 == 1; }
    bool resize(int frame) const { return frame % period == period / 4; }
    /// Only in the long form: the stretch before each resize is flown at the large size.
    int enlargedFrom() const { return std::max(period / 4 - kLargeStretch, 0); }
    bool enlarge(int frame) const { return longForm && frame % period == enlargedFrom(); }
    bool restart(int frame) const { return frame % period == period / 2; }
    bool reload(int frame) const { return frame % period == 3 * period / 4; }
};

TEST_F(Soak, FliesWithReloadsSettingsResizesAndARestartAndEndsFlatWithoutLeaks) {
    const int frames = framesToRun();
    const Schedule schedule(frames);
    test::LogCapture log(2);
    CoreDLL_SetLogLevel(2);
    const uint64_t messagesBefore = dornel::platform::gpu::Device::validationMessages();
    startFlight();
    const std::vector<SettingStep> steps = settingSteps(false);
    m_contextSteps = settingSteps(true);
    ASSERT_FALSE(steps.empty());
    const int settings = WCfgCore_SliderCount();
    for (const std::string& name : settingsLeftAlone(steps, m_contextSteps)) {
        std::printf("soak: setting %s has no other available state\n", name.c_str());
    }
    std::printf("soak: %d frames, %zu setting changes in turn, a resize, restart and reload every %d frames\n",
                frames, steps.size(), schedule.period);
    if (schedule.longForm) {
        std::printf("soak: frames %d to %d of each period at %d x %d\n", schedule.enlargedFrom(),
                    schedule.period / 4 - 1, kLargeWidth, kLargeHeight);
    }

    const int warmUp = std::min(frames / 2, std::max(frames / kWarmUpShare, 2 * int(steps.size()) + 2));
    const int measureEvery = std::max(frames / 10, 1);
    long warmResidentKb = 0, warmHeapKb = 0;  // the highest resident size and C heap of the warm-up's second half
    size_t nextStep = 0, resizes = 0, enlargements = 0, restarts = 0, reloads = 0;
    for (int f = 0; f < frames && !HasFatalFailure(); ++f) {
        if (schedule.settingStep(f)) {
            apply(steps[nextStep++ % steps.size()]);
        }
        if (schedule.enlarge(f)) {
            resize(kLargeWidth, kLargeHeight);
            ++enlargements;
        }
        if (schedule.resize(f)) {
            const bool wide = resizes++ % 2 == 0;
            resize(wide ? kWidth + 64 : kWidth, wide ? kHeight + 24 : kHeight);
        }
        if (schedule.restart(f)) {
            restartDevice();
            ++restarts;
        }
        if (schedule.reload(f)) {
            reloadMap();
            ++reloads;
        }
        frame();
        if (f + 1 < warmUp && f + 1 >= warmUp / 2 && (f + 1) % kWarmUpSampleEvery == 0) {
            warmResidentKb = std::max(warmResidentKb, residentKb());
            warmHeapKb = std::max(warmHeapKb, heapInUseKb());
        }
        if (f + 1 >= warmUp && (f + 1 - warmUp) % measureEvery == 0) {
            measure();
        }
    }
    measure();
    EXPECT_GE(nextStep, steps.size()) << "every setting change came round";
    EXPECT_EQ(WCfgCore_SliderCount(), settings) << "a setting registered during the flight was never changed";
    EXPECT_GE(resizes, 1u);
    EXPECT_EQ(enlargements > 0, schedule.longForm) << "the long form flies at the large size too";
    EXPECT_GE(restarts, 1u);
    EXPECT_GE(reloads, 1u);
    EXPECT_EQ(dornel::platform::gpu::Device::validationMessages(), messagesBefore)
        << "the validation layer reported problems (its lines begin 'gpu validation:')";

    endFlight();
    engine::detach();  // the leak report of what the run left behind
    engine::attach();

    ASSERT_GE(m_samples.size(), 2u);
    std::printf("soak: warm-up peak %ld kB resident, %ld kB C heap\n", warmResidentKb, warmHeapKb);
    const Sample& warm = m_samples.front();
    const Sample& end = m_samples.back();
    // The resident size is judged on a long run only: over a few hundred frames the driver's pools and the
    // allocator's arenas still swing by tens of megabytes around an event, and the sanitizers' quarantine
    // makes it wander by hundreds.
    if (!kSanitized && frames >= kJudgedResidentFrames) {
        EXPECT_LE(end.residentKb, std::max(warm.residentKb, warmResidentKb) + kResidentMarginKb)
            << "resident memory grew";
        EXPECT_LE(end.heapKb, std::max(warm.heapKb, warmHeapKb) + kResidentMarginKb)
            << "the C heap holds more than after the warm-up";
        expectFlatLastQuarter(frames, std::max(warm.residentKb, warmResidentKb));
    }
    EXPECT_LE(end.liveBlocks, long(double(warm.liveBlocks) * (1 + kLiveBlockMargin)) + kLiveBlockSlack)
        << "the engine's allocator holds more blocks than after the warm-up";
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("Leak!!!"), std::string::npos) << line;
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    }
}

/// The texture cache's clock in the still flight: moved by hand, a fixed step a frame, from the moment it is
/// set until the scope ends.
uint32_t g_stillTicks = 0;
uint32_t stillTicks() { return g_stillTicks; }
struct StillClock {
    StillClock() { corelib::TTextureCache::setTickSource(&stillTicks); }
    ~StillClock() { corelib::TTextureCache::setTickSource(nullptr); }
};

// The count sees every form of operator new, the over-aligned ones among them (the particle pool's records).
TEST(AllocationCount, CountsEveryFormOfOperatorNew) {
    if (kSanitized) {
        GTEST_SKIP() << "the sanitizers keep their own operators";
    }
    struct alignas(64) Wide {
        float lanes[16];
    };
    // Each block escapes before it is freed, so that no new and delete pair is folded away.
    const auto kept = [](auto* block) {
        asm volatile("" : : "g"(block) : "memory");
        return block;
    };
    const uint64_t before = test::allocationCount();
    delete kept(new int(1));
    delete[] kept(new int[3]);
    delete kept(new (std::nothrow) int(2));
    Wide* wide = kept(new Wide{});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % alignof(Wide), 0u);
    delete wide;
    delete[] kept(new Wide[5]);
    delete kept(new (std::nothrow) Wide{});
    EXPECT_EQ(test::allocationCount() - before, 6u);
}

// Once a still flight has run long enough to make its programs, targets and pools, its frames allocate nothing:
// not in the engine's allocator and not through operator new (the landscape, the clouds and the text included).
// Texture streaming, blocks and trees coming into view are not part of a still frame.
TEST_F(Soak, AFrameOfAStillFlightAllocatesNothing) {
    if (kSanitized) {
        // Frames five to twenty times slower leave the wall-clock work of streaming (the texture cache's
        // level changes, the block reader) still going after the warm-up, and the sanitizers keep their own
        // operators: the count is a release build's.
        GTEST_SKIP() << "counted in the release build";
    }
    // The texture cache moves each texture's level towards what its use asks by the time that has passed,
    // at most 100 ms a frame, and reloads it once the level has moved far enough. Driven by the wall clock,
    // the last of those reloads falls in the counted frames or not as the machine's load has it; on a clock
    // that moves 100 ms a frame every level has settled within the warm-up, whatever the load.
    constexpr uint32_t kStepMs = 100;
    const auto stillFrame = [&] {
        g_stillTicks += kStepMs;
        frame();
    };
    constexpr int kWarmUpFrames = 400, kSettleFrames = 10, kCountedFrames = 30, kMaxLoadFrames = 200;
    const StillClock clock;
    setenv("DORNEL_VALIDATION", "0", 1);  // the layer allocates on its own account
    startFlight();
    m_still = true;
    for (int f = 0; f < kWarmUpFrames; ++f) {
        stillFrame();
    }
    // The cell jobs of the blocks in view run on the worker, and the last reloads on the loader's: on a slow
    // run they may still be coming in.
    ASSERT_TRUE(test::completeBackgroundJobs());
    for (int f = 0; f < kMaxLoadFrames && corelib::g_pTextureCache && !corelib::g_pTextureCache->IsStable(); ++f) {
        stillFrame();
    }
    for (int f = 0; f < kSettleFrames; ++f) {
        stillFrame();
    }
    const uint64_t before = test::allocationCount();
    for (int f = 0; f < kCountedFrames; ++f) {
        stillFrame();
    }
    const uint64_t allocations = test::allocationCount() - before;
    EXPECT_EQ(allocations, 0u) << allocations << " allocations in " << kCountedFrames << " still frames";
    endFlight();
}

}  // namespace
}  // namespace dornel::soak
