/*
 * Registers the landscape's sliders, marks their states as available and reacts when some of them
 * change. InstallLandscapeSettings ties this to engine events: two of them create sliders, and the
 * one for a created context marks states and subscribes to changes. Since marking and subscribing
 * find sliders by name, a slider must be registered before that event to take part. Lookups go
 * through a small cache that is emptied whenever the settings list reports a new generation.
 */
#include "land/LandscapeSettings.h"

#include <algorithm>
#include <cstring>

#include "context/Context.h"
#include "context/ContextEvents.h"
#include "core/Event.h"
#include "frame/shadow/Shadows.h"
#include "land/HFLand.h"
#include "land/Landscape.h"
#include "land/LandscapeParts.h"
#include "land/textures/I_LandTextureObject.h"
#include "land/virtual/Clipmaps.h"
#include "land/virtual/I_VirtualTexture.h"
#include "render/TRenderManager.h"
#include "render/TSliderStates.h"
#include "render/TSlidersList.h"

namespace land {
namespace {

constexpr int kPermanent = 1;

// Each name table has one entry for each state from the slider's first to its last: "Grass" runs
// from -1 to 3 and has five names.
const char* const kLandCubeNames[] = {"Off", "2 frame per face", "5 frame per face"};
const char* const kShadowMapNames[] = {"128", "256", "512", "1024", "2048", "4096"};
const char* const kGrassNames[] = {"DontCreated", "Grass off", "Grass vertical", "Grass horizontal", "Grass on"};
const char* const kRoadNames[] = {"DontCreated", "Road off", "Road on"};

/// A slider of the landscape: range, default and state names.
struct SliderSpec {
    const char* name;
    int first;
    int last;
    int defaultState;
    const char* const* names;
    /// Every state may be chosen from the start (no device needed).
    bool allAvailable;
};

constexpr SliderSpec kOnInit[] = {
    {"LinearObjectManager", 0, 1, 0, nullptr, true},
    {"SpawnHumans", 0, 1, 0, nullptr, true},
    {"Roads", -1, 1, 0, kRoadNames, true},
};

// None of these states is marked at registration; MarkSettingsForDevice does it from the table
// below.
constexpr SliderSpec kOnStartUp[] = {
    {"UseFog", 0, 1, 0, nullptr, false},
    {"UseLandCube", 0, 2, 1, kLandCubeNames, false},
    {"ShadowMapSize", 0, 5, 3, kShadowMapNames, false},
    {"UseLandConnectedObject", 0, 1, 1, nullptr, false},
    {"Grass", -1, 3, 3, kGrassNames, false},
    {"Sun", 0, 1, 1, nullptr, false},
};

/// States marked available once the device exists: first .. last of each.
struct Availability {
    const char* name;
    int first;
    int last;
};
// A range here may be narrower than the slider's own: "Grass" reaches 3, but -1 to 2 are marked.
constexpr Availability kAvailable[] = {
    {"UseFog", 0, 0},
    {"UseLandCube", 0, 2},
    {"ShadowMapSize", 0, 5},
    {"UseLandConnectedObject", 0, 1},
    {"Grass", -1, 2},
    {"Sun", 0, 1},
};

const char* const kFollowed[] = {"MegaTexture", "Forest", "Sky", "LandShading"};

void markAvailable(corelib::TSliderStates& slider, int first, int last) {
    for (int state = first; state <= last; ++state) {
        // States flagged invalid are left as they are.
        if (!(slider.getStateStatus(state) & corelib::kStatusInvalid)) {
            slider.AddStatus(state, corelib::kStatusAvailable);
        }
    }
}

void registerAll(const SliderSpec* specs, int count) {
    for (int k = 0; k < count; ++k) {
        const SliderSpec& s = specs[k];
        // A slider that already has this name is kept, so registering twice adds no second one.
        if (findSetting(s.name)) {
            continue;
        }
        // The pointer is not stored here; later code reaches the slider by name through
        // findSetting.
        auto* slider = new corelib::TSliderStates(s.first, s.last, s.defaultState, kPermanent, s.name, s.names);
        if (s.allAvailable) {
            markAvailable(*slider, s.first, s.last);
        }
    }
}

// Replaces the virtual texture according to the old and new state. With a context, 0 to 1 reloads,
// destroys and creates again, -1 to 0 just creates, and 1 to -1 just reloads and destroys. Without
// a context the teardown is skipped.
void onMegaTexture(corelib::TSliderStates& slider) {
    const bool created = corelib::context && corelib::context->isCreated();
    if (created && corelib::TSliderStates::GetPrevState() >= 0) {
        corelib::VidRestartReload();
        DestroyVirtualTexture();
    }
    if (slider.getState() >= 0) {
        CreateVirtualTexture();
    }
}

// Acts just when the setting leaves -1 and a forest creator is present; other changes of the
// slider are ignored here.
void onForest() {
    TLandscape* landscape = globalLandscape();
    const LandscapeParts& parts = landscapeParts();
    if (!landscape || corelib::TSliderStates::GetPrevState() != -1 || !parts.createForest) {
        return;
    }
    HFLand& land = landscape->heightField();
    landscape->setForest(parts.createForest(land));
    int i0 = 0, j0 = 0, i1 = -1, j1 = -1;
    land.blocks().GetLoadedBlocks(&i0, &j0, &i1, &j1);
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
            if (THFBlock* block = land.blocks().block(i, j)) {
                // Blocks loaded before the forest existed are announced again, so that listeners
                // can treat them as changed data with the forest in place.
                OnBlockDataChanged().raise(block);
            }
        }
    }
}

void onLandShading() {
    TLandscape* landscape = globalLandscape();
    if (landscape && landscape->GetLandTextureObject()) {
        landscape->GetLandTextureObject()->CreatePrograms();
    }
}

void onSettingChanged(void*, corelib::TSliderStates* slider) {
    // A null slider becomes an empty name, which matches no branch.
    const char* name = slider ? slider->name() : "";
    if (std::strcmp(name, "MegaTexture") == 0) {
        onMegaTexture(*slider);
    } else if (std::strcmp(name, "Forest") == 0) {
        onForest();
    } else if (std::strcmp(name, "LandShading") == 0) {
        onLandShading();
    }
}

/// The render context's device objects made (1) or released (0): while the clipmaps are the virtual texture
/// their level count follows "LandDetails", and a context made again gets their shader define.
void onDeviceObjects(void*, int made) {
    // A missing slider reads as -1 and so returns here too, like any state but 0.
    if (settingState("MegaTexture", -1) != 0) {
        return;
    }
    // The cast gives null when there is no virtual texture or it is of another kind, and then
    // nothing is updated.
    if (auto* clipmaps = dynamic_cast<Clipmaps*>(GetVirtualTexture())) {
        clipmaps->UpdateLevelDefine(made != 0);
    }
}

/// The listener: its subscriptions end with it.
corelib::accessor& listener() {
    static corelib::accessor instance;
    return instance;
}

/// The list's first slider of that name, as a settings slider, or null.
corelib::TSliderStates* searchSettings(const char* name) {
    for (int i = 0; i < corelib::SlidersList.GetCount(); ++i) {
        corelib::GenericSlider* slider = corelib::SlidersList.Get(i);
        if (slider && std::strcmp(slider->name(), name) == 0) {
            // The search ends at the first slider of that name; if it is of another kind the
            // answer is null, even if a later one would fit.
            return dynamic_cast<corelib::TSliderStates*>(slider);
        }
    }
    return nullptr;
}

/// The last answers of `findSetting`, misses too, under one generation of the settings list: the frame's
/// readers ask for the same few names in every pass.
struct SettingAnswers {
    static constexpr int kKept = 16;
    struct Answer {
        // The name is copied, so the caller's string need not outlive the call.
        char name[32];
        corelib::TSliderStates* slider;
    };
    Answer kept[kKept];
    int count = 0;
    int next = 0;
    unsigned generation = ~0u;
};
// Read and changed without a lock, so findSetting and settingState must stay on one thread.
SettingAnswers g_settingAnswers;

}  // namespace

corelib::TSliderStates* findSetting(const char* name) {
    SettingAnswers& answers = g_settingAnswers;
    const unsigned generation = corelib::SlidersList.Generation();
    // A changed list may have added or removed sliders, so kept pointers and kept misses are
    // dropped together.
    if (answers.generation != generation) {
        answers.count = 0;
        answers.next = 0;
        answers.generation = generation;
    }
    for (int k = 0; k < answers.count; ++k) {
        if (std::strcmp(answers.kept[k].name, name) == 0) {
            return answers.kept[k].slider;
        }
    }
    corelib::TSliderStates* found = searchSettings(name);
    // Names of up to 31 characters fit with their terminator, which is what makes the strcpy below
    // valid. Longer names are still found, but searched for on each call.
    if (std::strlen(name) < sizeof answers.kept[0].name) {
        SettingAnswers::Answer& kept = answers.kept[answers.next];
        std::strcpy(kept.name, name);
        kept.slider = found;
        // The slots are used in a ring: the 17th different name overwrites slot 0, while the count
        // stays at 16.
        answers.next = (answers.next + 1) % SettingAnswers::kKept;
        answers.count = std::min(answers.count + 1, SettingAnswers::kKept);
    }
    return found;
}

int settingState(const char* name, int fallback) {
    corelib::TSliderStates* slider = findSetting(name);
    // The fallback stands for a missing slider, not for a particular state of an existing one.
    return slider ? slider->getState() : fallback;
}

void RegisterSettingsOnInit() {
    registerAll(kOnInit, int(std::size(kOnInit)));
}

void RegisterSettingsOnStartUp() {
    registerAll(kOnStartUp, int(std::size(kOnStartUp)));
}

void MarkSettingsForDevice() {
    for (const Availability& a : kAvailable) {
        if (corelib::TSliderStates* slider = findSetting(a.name)) {
            markAvailable(*slider, a.first, a.last);
        }
    }
    // Fog cannot be switched on from the settings.
    if (corelib::TSliderStates* fog = findSetting("UseFog")) {
        // Clears just the available bit and keeps the state's other flags.
        fog->SetStatus(1, fog->getStateStatus(1) & ~corelib::kStatusAvailable);
    }
    for (const char* name : kFollowed) {
        // A followed slider that does not exist at this moment is skipped and gets no subscription
        // from this call.
        if (corelib::TSliderStates* slider = findSetting(name)) {
            slider->changeEvent.Subscribe(&listener(), nullptr, onSettingChanged);
        }
    }
    corelib::g_DeviceEvent.Subscribe(&listener(), nullptr, onDeviceObjects);
}

void InstallLandscapeSettings() {
    // These subscriptions share one listener object, so they last as long as it does.
    corelib::g_InitSliders.Subscribe(&listener(), nullptr, [](void*) { RegisterSettingsOnInit(); });
    corelib::g_StartUpEvent.Subscribe(&listener(), nullptr, [](void*) { RegisterSettingsOnStartUp(); });
    corelib::g_ContextCreatedEvent.Subscribe(&listener(), nullptr, [](void*) { MarkSettingsForDevice(); });
    corelib::g_ShadowObjectEvent.Subscribe(&listener(), nullptr,
                                           [](void*, corelib::I_Shadows** out) { corelib::OnShadowObjectEvent(out); });
}

}  // namespace land
