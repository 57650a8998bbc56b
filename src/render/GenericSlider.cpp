// The abstract setting and the function-backed slider.
#include "render/GenericSlider.h"

namespace corelib {

namespace {
CppClass g_sliderClass("GenericSlider");
WrapClass g_sliderWrap("dornel.core.WCfgIntCore");
/// What SimpleSlider::setState answers for every state it passes on.
constexpr int kSimpleSetAnswer = 2;
}  // namespace

CppClass* GenericSlider::GetCppClass() const {
    return &g_sliderClass;
}

WrapClass* GenericSlider::GetWrapClass() const {
    return &g_sliderWrap;
}

int SimpleSlider::setState(int state) {
    if (state < 0) {
        return 0;
    }
    m_state(state);
    return kSimpleSetAnswer;
}

int SimpleSlider::getStateStatus(int state) {
    if (state < 0) {
        return 0;
    }
    return m_state(kAvailableCode - state) != 0 ? kStatusAvailable : 0;
}

}  // namespace corelib
