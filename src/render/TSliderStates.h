#pragma once
/// A slider that keeps its states itself: a range first..last, a current and a default state, optional
/// state names and one status word per state. The constructor registers it in `SlidersList` (the list
/// then owns the creator's reference); a slider without states is not listed and a warning names it.
///
/// `setState` takes an unavailable state down to the nearest lower available one, else to the default;
/// a state outside the range changes nothing. A real change stores the previous state (`GetPrevState`),
/// calls `OnStateSet`, flushes the queued drawing when a render context is created, calls `OnChanged`
/// and, only after such a flush, raises the change event with the slider. Derived classes add their
/// reactions in `OnChanged` and `OnStateSet`. The name pointers are kept, not copied.
///
/// Render thread only; the previous-state value and the text buffer of unnamed states are process-wide.

#include "core/Event.h"
#include "render/GenericSlider.h"

#include <cstdint>

namespace corelib {

class TSliderStates : public GenericSlider {
public:
    /// Raised with the slider after a change made while a render context was created.
    event<TSliderStates*> changeEvent;

    /// permanent non-zero: every state's word gets the permanent bit. The default state is made available.
    /// A default outside a non-empty range is refused (internal error).
    TSliderStates(int first, int last, int defaultState, int permanent, const char* name,
                  const char* const* stateNames);
    ~TSliderStates() noexcept(false) override;

    const char* name() override { return m_name; }
    bool isPermanent() override;
    int firstState() override { return m_first; }
    int countStates() override { return m_last - m_first + 1; }
    int defaultState() override { return m_default; }
    int getState() override { return m_state; }
    int setState(int state) override;
    /// The state's name; "Invalid" outside the range; the decimal number when the slider has no names.
    const char* nameState(int state) override;
    int getStateStatus(int state) override;

    /// The class's reaction after a change, with the state before it.
    virtual void OnChanged(int oldState) {}
    /// Called right after a new state is stored.
    virtual void OnStateSet() {}

    /// Writes a state's status word (the owning subsystem adjusts availability); outside the range: none.
    void SetStatus(int state, int status);
    /// ORs bits into a state's status word; outside the range: none.
    void AddStatus(int state, int bits);
    /// Whether the constructor listed the slider.
    bool isListed() const { return m_listed; }

    /// The state the last changed slider had before its change.
    static int GetPrevState();

protected:
    /// Sets up the fields without the default's availability and without registering (flag sets).
    struct Unregistered {};
    TSliderStates(Unregistered, int first, int last, int defaultState, int permanent, const char* name,
                  const char* const* stateNames);
    /// Lists the slider, or warns when it has no states.
    void registerInList();
    bool inRange(int state) const { return state >= m_first && state <= m_last; }
    uint32_t& status(int state) { return m_status[state - m_first]; }

    int m_state;
    int m_first;
    int m_last;
    int m_default;
    const char* m_name;
    const char* const* m_stateNames;
    uint32_t* m_status = nullptr;
    bool m_listed = false;

    static int s_prevState;
};

}  // namespace corelib
