// The render settings' start-up for the managed tests, as the render manager runs it: the sliders on the
// start-up event, then the device statuses when a context is created.
#include "render/RenderSettings.h"
#include "render/TSlidersList.h"

namespace {
bool g_context = false;
}  // namespace

/// Empties the slider list and creates the render settings; with a context also runs the device step.
extern "C" __attribute__((visibility("default"))) void TestSettings_StartUp(int withContext) {
    corelib::SlidersList.ClearAll();
    corelib::ResetRenderSettings();
    g_context = false;
    corelib::renderSettingsHooks().contextExists = [] { return g_context; };
    corelib::renderManagerSettings().InitSliders();
    corelib::CreateStateSliders();
    if (withContext) {
        g_context = true;
        corelib::renderManagerSettings().InitSliders();
        corelib::MakeStateSlidersAvailable();
    }
}

/// A late subsystem: registers "LateSlider" each time the host raises the slider event.
struct LateSubsystem : corelib::accessor {
    static void registerSliders(void*) { new corelib::TSliderStates(0, 1, 1, 0, "LateSlider", nullptr); }
};
LateSubsystem g_late;

extern "C" __attribute__((visibility("default"))) void TestSettings_ListenForInit() {
    corelib::g_InitSliders.Subscribe(&g_late, nullptr, LateSubsystem::registerSliders);
}
