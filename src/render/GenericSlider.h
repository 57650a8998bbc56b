#pragma once
/// A setting: a named object with a small range of integer states, a current and a default state, and a
/// status word per state. The host walks every registered setting through the slider list and changes it
/// through the managed `dornel.core.WCfgIntCore`; the subsystems read the current state where they draw.
///
/// Status words: bit 0 (`kStatusPermanent`) permanent, bit 1 (`kStatusAvailable`) the state may be set
/// (for a flag: the flag is enabled), 0x4 and 0x10 the host's own marks, 0x8000 (`kStatusInvalid`) answered
/// for a state outside the range and never stored.
///
/// `SimpleSlider` is a setting whose state lives elsewhere, reached through two plain functions. Its
/// constructor does not register it; its creator adds it to the list. Render thread only.

#include "core/GObj.h"

namespace corelib {

enum SliderStatus : int {
    kStatusPermanent = 0x1,
    kStatusAvailable = 0x2,
    kStatusHostMark4 = 0x4,
    kStatusHostMark10 = 0x10,
    kStatusInvalid = 0x8000,
};

class GenericSlider : public GObj {
public:
    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;

    virtual const char* name() = 0;
    virtual bool isPermanent() { return true; }
    virtual int firstState() = 0;
    virtual int countStates() = 0;
    virtual int defaultState() = 0;
    virtual int getState() = 0;
    /// The current state after the call.
    virtual int setState(int state) = 0;
    virtual const char* nameState(int state) = 0;
    virtual int getStateStatus(int state) { return kStatusAvailable; }
};

/// A slider over a state function and a name function.
///
/// The state function answers the current state for -1, the last state for -2, the default for -3,
/// non-zero for -4 - st when state st is available, and for a code >= 0 sets that state and answers it.
/// The name function answers the slider's name for a negative index and a state's name otherwise.
class SimpleSlider : public GenericSlider {
public:
    using StateFunction = int (*)(int code);
    using NameFunction = const char* (*)(int index);

    SimpleSlider(StateFunction state, NameFunction names) : m_state(state), m_names(names) {}

    const char* name() override { return m_names(-1); }
    bool isPermanent() override { return true; }
    int firstState() override { return 0; }
    int countStates() override { return m_state(-2) + 1; }
    int defaultState() override { return m_state(-3); }
    int getState() override { return m_state(-1); }
    /// Answers 2 for every state it passes on, 0 for a negative one.
    int setState(int state) override;
    const char* nameState(int state) override { return state >= 0 ? m_names(state) : ""; }
    int getStateStatus(int state) override;

private:
    static constexpr int kAvailableCode = -4;

    StateFunction m_state;
    NameFunction m_names;
};

}  // namespace corelib
