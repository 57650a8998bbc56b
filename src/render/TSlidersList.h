#pragma once
/// The one list of every registered setting, in registration order, as the host enumerates it.
///
/// `SlidersList` holds at most 256 sliders and one reference to each; a registration beyond that, or of
/// null, is dropped without a message. The list offers no lookup by name: each subsystem keeps its own
/// pointers, or its answers under the list's generation. `ClearAll` gives every reference back in list
/// order (library unload, and between the start-ups of tests). `g_InitSliders` is raised by the host's
/// `WCfgCore.Init`; late subsystems register their sliders on it.
///
/// A change of a slider flushes the queued drawing first when a render context is created; the render
/// context installs `SliderContextHooks` for that. Render thread only.

#include "core/Event.h"
#include "render/GenericSlider.h"

namespace corelib {

class TSlidersList {
public:
    static constexpr int kCapacity = 256;

    constexpr TSlidersList() = default;
    TSlidersList(const TSlidersList&) = delete;
    TSlidersList& operator=(const TSlidersList&) = delete;
    ~TSlidersList() { ClearAll(); }

    int GetCount() const { return m_count; }
    /// The slider at i, or null outside 0..count-1.
    GenericSlider* Get(int i) const;
    /// Appends slider (taking over one reference) when it is not null and the list is not full.
    bool Add(GenericSlider* slider);
    /// Unlinks every slider in list order and empties the list.
    void ClearAll();
    /// Changes with every slider added and every clear: a name looked up under one generation names the
    /// same slider while it lasts.
    unsigned Generation() const { return m_generation; }

private:
    GenericSlider* m_sliders[kCapacity] = {};
    int m_count = 0;
    unsigned m_generation = 0;
};

extern constinit TSlidersList SlidersList;

/// Raised by the host's WCfgCore.Init.
extern constinit event<void> g_InitSliders;

/// What a slider change asks of the render context; null hooks: no context.
struct SliderContextHooks {
    /// Whether a render context exists and is created.
    bool (*created)() = nullptr;
    /// Draws the queued buckets and resets them.
    void (*renderFlush)() = nullptr;
};
SliderContextHooks& sliderContextHooks();

/// Flushes the queued drawing when a created context exists; answers whether one did.
bool FlushForSliderChange();

}  // namespace corelib
