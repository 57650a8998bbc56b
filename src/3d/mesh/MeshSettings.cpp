/*
 * Drives six sliders whose state is an integer, over plain globals. Each state function passes its
 * range and two small callables to one template, which clamps, stores and answers. The globals are
 * the only record of the current state, so a state is worked out from them whenever it is asked
 * for. The detail setting goes further: it packs an exponent and a flag into one state and pushes
 * a change out to the geometries already loaded.
 */
#include "3d/mesh/MeshSettings.h"

#include "3d/mesh/Skin.h"
#include "core/FObj.h"
#include "core/GObj.h"
#include "render/GenericSlider.h"
#include "render/TSlidersList.h"
#include "sfs/StrSafe.h"

#include <mutex>

namespace corelib {

int g_meshShowLod = -1;
int g_meshFirstLod = 0;
int g_meshStatics = 28672;
int g_meshDecals = 80;
int g_drawCollisions = 0;
float g_staticsDetailK = 1.0f;
bool g_staticsDetailFar = false;

namespace {

constexpr int kAvailable = 1;
constexpr int kCurrent = -1;
constexpr int kLast = -2;
constexpr int kDefault = -3;

/// A setting whose states 0 .. last are all available, with its default and its state names.
struct StateRange {
    int last;
    int byDefault;
    const char* name;
    const char* const* states;
};

/// The protocol shared by all six state functions; set(state) stores a clamped state.
template <class Current, class Set>
int answer(const StateRange& range, int code, Current current, Set set) {
    if (code >= 0) {
        const int state = code > range.last ? range.last : code;
        set(state);
        return state;
    }
    switch (code) {
    case kCurrent:
        return current();
    case kLast:
        return range.last;
    case kDefault:
        return range.byDefault;
    default:
        return kAvailable;
    }
}

const char* nameOf(const StateRange& range, int index) {
    if (index < 0) {
        return range.name;
    }
    return index <= range.last ? range.states[index] : "";
}

/// The state whose table value is value, else fallback.
int stateOfValue(const int* table, int count, int value, int fallback) {
    // The first match wins, so a table with a repeated value would never answer the later state.
    for (int s = 0; s < count; ++s) {
        if (table[s] == value) {
            return s;
        }
    }
    return fallback;
}

const char* const kShowLodNames[] = {"AsIs", "0", "1", "2", "3", "4", "5"};
const char* const kFirstLodNames[] = {"0", "1", "2"};
const char* const kStaticsNames[] = {"Low", "Medium", "High", "Max"};
const char* const kDecalNames[] = {"Low", "Medium", "High"};
// The index is the bit set of DrawCollisionBits itself: 5 = 1 + 4 names meshes and collision
// spheres. Reordering the names would detach them from the bits.
const char* const kCollisionNames[] = {"Nothing",  "Meshes",          "CMeshes",         "Meshes+CMeshes",
                                       "CSpheres", "Meshes+CSpheres", "CMeshes+CSpheres", "Meshes+CMeshes+CSpheres"};
const char* const kDetailNames[] = {"LowLowQuality", "LowQuality", "LowMediumQuality", "MediumQuality",
                                    "HighQuality"};

// The fields are the last state, the default state, the setting's name and the state names. The
// last state must stay one below the length of its name array, because nameOf indexes the array up
// to and including it.
constexpr StateRange kShowLod{6, 0, "MeshShowLod", kShowLodNames};
constexpr StateRange kFirstLod{2, 0, "MeshFirstLod", kFirstLodNames};
constexpr StateRange kStatics{3, 3, "MeshStatics", kStaticsNames};
constexpr StateRange kDecals{2, 2, "Decals", kDecalNames};
constexpr StateRange kCollisions{7, 1, "DrawCollisions", kCollisionNames};
constexpr StateRange kDetail{4, 4, "MeshStaticsDetail", kDetailNames};

// Indexed by state when storing and searched by value when answering. The lengths are repeated as
// the literals 4 and 3 in the state functions, so a new entry must change those and the StateRange
// as well.
constexpr int kStaticsValues[] = {2048, 4096, 8192, 28672};
constexpr int kDecalValues[] = {0, 10, 80};
// Answered when a global holds a number outside its table: 5000 statics reads as state 1 (Medium),
// and 50 decals as state 2 (High).
constexpr int kStaticsUnknownState = 1;
constexpr int kDecalsUnknownState = 2;

constexpr float kDetailHigh = 1.5f;
constexpr float kDetailMedium = 1.2f;
constexpr float kDetailNone = 1.0f;

/// Recomputes the LOD distances of every geometry in the name table for the new statics detail.
void refreshStaticsDetail() {
    // The lock is held for the whole walk, since each step continues from the object that the step
    // before it found.
    std::lock_guard lock(GObj::CS);
    for (FObj* object = FObj::NextFObj(nullptr); object; object = FObj::NextFObj(object)) {
        if (auto* skin = dynamic_cast<Skin*>(object)) {
            skin->UpdateLodDistances();
        }
    }
}

void setStaticsDetail(int state) {
    // States 0 to 4 give the pairs 1.5 far, 1.5, 1.2 far, 1.2 and 1.0. Two states share an
    // exponent, and only the flag tells them apart. The state indexes both arrays unchecked, which
    // relies on the clamp in answer.
    static constexpr float kExponents[] = {kDetailHigh, kDetailHigh, kDetailMedium, kDetailMedium, kDetailNone};
    static constexpr bool kFar[] = {true, false, true, false, false};
    g_staticsDetailK = kExponents[state];
    g_staticsDetailFar = kFar[state];
    // Must follow both assignments, because UpdateLodDistances reads the two globals; run earlier,
    // it would apply the previous setting.
    refreshStaticsDetail();
}

// The inverse of setStaticsDetail. Comparing floats exactly works because the setter stores these
// same constants. An exponent of 1.2 with the flag set gives 3 - 1 = 2; an exponent that is
// neither 1.5 nor 1.2 reads as state 4, whatever the flag holds.
int staticsDetailState() {
    const int flag = g_staticsDetailFar ? 1 : 0;
    if (g_staticsDetailK == kDetailHigh) {
        return 1 - flag;
    }
    if (g_staticsDetailK == kDetailMedium) {
        return 3 - flag;
    }
    return 4;
}

/// Whether the slider list holds the mesh settings already (it is emptied at shutdown).
bool slidersListed() {
    // One name stands for all six settings, since InitMeshSliders lists them together.
    for (int i = 0; i < SlidersList.GetCount(); ++i) {
        GenericSlider* slider = SlidersList.Get(i);
        if (slider && Str_SameNoCase(slider->name(), kDetail.name)) {
            return true;
        }
    }
    return false;
}

void list(SimpleSlider::StateFunction state, SimpleSlider::NameFunction names) {
    auto* slider = new SimpleSlider(state, names);
    // A slider that the list does not take is released here, as its pointer is kept nowhere else.
    if (!SlidersList.Add(slider)) {
        slider->Unlink();
    }
}

}  // namespace

int MeshShowLodState(int code) {
    // States lie one above the global: state 0 (AsIs) stores -1, and state 6 stores LOD 5.
    return answer(kShowLod, code, [] { return g_meshShowLod + 1; }, [](int s) { g_meshShowLod = s - 1; });
}
const char* MeshShowLodName(int index) {
    return nameOf(kShowLod, index);
}

int MeshFirstLodState(int code) {
    return answer(kFirstLod, code, [] { return g_meshFirstLod; }, [](int s) { g_meshFirstLod = s; });
}
const char* MeshFirstLodName(int index) {
    return nameOf(kFirstLod, index);
}

int MeshStaticsState(int code) {
    return answer(
        kStatics, code, [] { return stateOfValue(kStaticsValues, 4, g_meshStatics, kStaticsUnknownState); },
        [](int s) { g_meshStatics = kStaticsValues[s]; });
}
const char* MeshStaticsName(int index) {
    return nameOf(kStatics, index);
}

int DecalsState(int code) {
    return answer(
        kDecals, code, [] { return stateOfValue(kDecalValues, 3, g_meshDecals, kDecalsUnknownState); },
        [](int s) { g_meshDecals = kDecalValues[s]; });
}
const char* DecalsName(int index) {
    return nameOf(kDecals, index);
}

int DrawCollisionsState(int code) {
    return answer(kCollisions, code, [] { return g_drawCollisions; }, [](int s) { g_drawCollisions = s; });
}
const char* DrawCollisionsName(int index) {
    return nameOf(kCollisions, index);
}

int MeshStaticsDetailState(int code) {
    return answer(kDetail, code, staticsDetailState, setStaticsDetail);
}
const char* MeshStaticsDetailName(int index) {
    return nameOf(kDetail, index);
}

void InitMeshSliders() {
    if (!slidersListed()) {
        list(MeshStaticsDetailState, MeshStaticsDetailName);
        list(DrawCollisionsState, DrawCollisionsName);
        list(DecalsState, DecalsName);
        list(MeshStaticsState, MeshStaticsName);
        list(MeshFirstLodState, MeshFirstLodName);
        list(MeshShowLodState, MeshShowLodName);
    }
    // Set through the state function rather than by writing the globals, so that geometries loaded
    // before this call get their LOD distances recomputed too.
    MeshStaticsDetailState(kDetail.byDefault);
    g_drawCollisions = kDrawMeshes;
    DecalsState(kDecals.byDefault);
    MeshStaticsState(kStatics.byDefault);
    g_meshFirstLod = 0;
    g_meshShowLod = -1;
}

}  // namespace corelib
