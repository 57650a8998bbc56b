// Sliders that keep their own states: construction, state changes with their fallback, names, statuses.
#include "render/TSliderStates.h"

#include "core/Error.h"
#include "core/Memory.h"
#include "render/TSlidersList.h"

#include <cstdio>

namespace corelib {

namespace {

/// The most states one slider may have.
constexpr int64_t kMaxStates = 65536;
// Returned for a state outside the range, but only by a slider that has names; one without names
// prints the number instead.
constexpr const char* kInvalidName = "Invalid";

/// The text of an unnamed state, shared by every slider until the next such call.
char g_stateNumber[16];

}  // namespace

int TSliderStates::s_prevState = 0;

TSliderStates::TSliderStates(Unregistered, int first, int last, int defaultState, int permanent, const char* name,
                             const char* const* stateNames)
    : m_state(defaultState),
      m_first(first),
      m_last(last),
      m_default(defaultState),
      m_name(name ? name : ""),
      m_stateNames(stateNames) {
    // The count is taken in 64 bits because last - first can overflow an int. A range 0..3 gives 4
    // words; 1..0 gives 0 and leaves m_status null, which the other methods take as a slider
    // without states.
    int64_t count = int64_t(last) - int64_t(first) + 1;
    if (count > kMaxStates) {
        INTERNAL_ERROR("Slider '%s': %lld states are too many", m_name, static_cast<long long>(count));
    }
    if (count <= 0) {
        return;
    }
    m_status = static_cast<uint32_t*>(mem_alloc(static_cast<size_t>(count) * sizeof(uint32_t)));
    if (!m_status) {
        NOT_ENOUGH_MEMORY("Slider '%s': %lld status words", m_name, static_cast<long long>(count));
    }
    for (int64_t i = 0; i < count; ++i) {
        m_status[i] = permanent ? kStatusPermanent : 0;
    }
}

TSliderStates::TSliderStates(int first, int last, int defaultState, int permanent, const char* name,
                             const char* const* stateNames)
    : TSliderStates(Unregistered{}, first, last, defaultState, permanent, name, stateNames) {
    if (m_status) {
        if (!inRange(defaultState)) {
            // The delegated constructor has already completed, so an exception thrown from here on
            // still runs the destructor. Clearing the pointer after the free keeps that destructor
            // from freeing the block a second time.
            mem_free(m_status);
            m_status = nullptr;
            INTERNAL_ERROR("Slider '%s': default state %i is outside %i..%i", m_name, defaultState, first, last);
        }
        status(defaultState) |= kStatusAvailable;
    }
    registerInList();
}

TSliderStates::~TSliderStates() noexcept(false) {
    mem_free(m_status);
}

void TSliderStates::registerInList() {
    if (m_last - m_first + 1 < 1 || !m_status) {
        WARNING("*** Slider '%s' registration failed. It contains no elements!", m_name);
        return;
    }
    // A full list makes Add answer false, so m_listed then stays false without a warning.
    m_listed = SlidersList.Add(this);
}

bool TSliderStates::isPermanent() {
    uint32_t all = 0;
    for (int st = m_first; m_status && st <= m_last; ++st) {
        all |= status(st);
    }
    return (all & kStatusPermanent) != 0;
}

int TSliderStates::getStateStatus(int state) {
    if (!m_status || !inRange(state)) {
        return kStatusInvalid;
    }
    return static_cast<int>(status(state));
}

int TSliderStates::setState(int state) {
    int s = getStateStatus(state);
    if (s & kStatusInvalid) {
        return m_state;
    }
    // Steps down one state at a time. In a range 0..4 with only 0 and 2 available, a request for 4
    // tries 3 and stops at 2. When nothing lower is available, the default is taken without a look
    // at its own status bits.
    if (!(s & kStatusAvailable)) {
        while (state > m_first) {
            --state;
            s = getStateStatus(state);
            if (s & kStatusAvailable) {
                break;
            }
        }
        if (!(s & kStatusAvailable)) {
            state = m_default;
        }
    }
    // Compared after the fallback, so a request that ends at the current state runs no hook and
    // leaves s_prevState alone.
    if (state == m_state) {
        return m_state;
    }
    s_prevState = m_state;
    m_state = state;
    OnStateSet();
    bool flushed = FlushForSliderChange();
    OnChanged(s_prevState);
    if (flushed) {
        changeEvent.raise(this);
    }
    return m_state;
}

const char* TSliderStates::nameState(int state) {
    if (!m_stateNames) {
        std::snprintf(g_stateNumber, sizeof g_stateNumber, "%d", state);
        return g_stateNumber;
    }
    if (!inRange(state) || (getStateStatus(state) & kStatusInvalid)) {
        return kInvalidName;
    }
    // The table needs one entry per state in range order: with first 2, state 4 reads entry 2.
    return m_stateNames[state - m_first];
}

// Replaces the whole word, so a permanent bit is lost unless value carries it; AddStatus keeps the
// bits already there. Neither moves the current state.
void TSliderStates::SetStatus(int state, int value) {
    if (m_status && inRange(state)) {
        status(state) = static_cast<uint32_t>(value);
    }
}

void TSliderStates::AddStatus(int state, int bits) {
    if (m_status && inRange(state)) {
        status(state) |= static_cast<uint32_t>(bits);
    }
}

int TSliderStates::GetPrevState() {
    return s_prevState;
}

}  // namespace corelib
