// The global slider list and the start-up event of late sliders.
#include "render/TSlidersList.h"

namespace corelib {

// Constant initialization sets the list up before any dynamic initializer runs, so a static slider
// in another source file can register whatever the link order.
constinit TSlidersList SlidersList;
constinit event<void> g_InitSliders;

namespace {
SliderContextHooks g_contextHooks;
}

GenericSlider* TSlidersList::Get(int i) const {
    if (i < 0 || i >= m_count || i >= kCapacity) {
        return nullptr;
    }
    return m_sliders[i];
}

bool TSlidersList::Add(GenericSlider* slider) {
    if (!slider || m_count >= kCapacity) {
        return false;
    }
    m_sliders[m_count++] = slider;
    ++m_generation;
    return true;
}

void TSlidersList::ClearAll() {
    int count = m_count;
    // The count drops to 0 before the first unlink, so code that runs during an unlink sees an
    // empty list.
    m_count = 0;
    ++m_generation;
    for (int i = 0; i < count; ++i) {
        GObj::UnlinkB(m_sliders[i]);
        m_sliders[i] = nullptr;
    }
}

SliderContextHooks& sliderContextHooks() {
    return g_contextHooks;
}

bool FlushForSliderChange() {
    if (!g_contextHooks.created || !g_contextHooks.created()) {
        return false;
    }
    // A created context without this hook still answers true, and the change event is raised.
    if (g_contextHooks.renderFlush) {
        g_contextHooks.renderFlush();
    }
    return true;
}

}  // namespace corelib
