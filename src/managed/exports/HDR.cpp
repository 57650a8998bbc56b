// The HDR object for dornel.core.WHDR: frame begin and end, the tone-map, bloom, gamma, stereo and effect
// settings, the headset state, and pass-throughs to the scattering sky and the water lighting. Every call
// looks the object up anew; without one, setters do nothing and getters answer the stated defaults.
// Float3 values cross as arrays of three floats (x, y, z).

#include "frame/hdr/HDR.h"
#include "frame/hdr/SkyScattering.h"
#include "land/water/WaterLighting.h"
#include "managed/exports/Bridge.h"

#include <iterator>

namespace {

using corelib::getHDR;
using corelib::HDR;

/// No HDR object: the getters' answer.
constexpr float kNoSetting = 0.0f;
// Gamma is an exponent, and 1 leaves a value unchanged, so it gets its own neutral answer in place
// of the 0 used for the other settings.
constexpr float kNoGamma = 1.0f;

// Reads one value from the settings, or answers none when there is no object. The getter runs only
// with an object, so checks made inside it, such as the range check in WHDR_getSetting, do not
// affect the fallback.
template <class Get>
float settingOr(Get get, float none = kNoSetting) {
    HDR* hdr = getHDR();
    return hdr ? get(hdr->settings()) : none;
}

// Without an object the setter is not run and the value is dropped; nothing is kept here to be
// applied to an object created later.
template <class Set>
void setSetting(Set set) {
    if (HDR* hdr = getHDR()) {
        set(hdr->settings());
    }
}

// Writes exactly three floats, so out must have room for them; there is no null check.
void put(const corelib::Vector3<float>& v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// The counterpart of put: in must point at three readable floats, taken in the order x, y, z.
void take(corelib::Vector3<float>& v, const float* in) { v.set(in[0], in[1], in[2]); }

// Returned by reference, so each use reads the hooks as they are at that moment. Any hook may be
// null and is tested before it is called.
corelib::SkyScatteringHooks& sky() { return corelib::skyScatteringHooks(); }
// The test for the hook must come first: a null exists hook counts as no sky and is then never
// called.
bool skyExists() { return sky().exists && sky().exists(); }

}  // namespace

DORNEL_EXPORT(bool) WHDR_isExist() {
    return dornel::bridge::guarded([] { return getHDR() != nullptr; });
}

DORNEL_EXPORT(void) WHDR_begin(float r, float g, float b) {
    dornel::bridge::guarded([&] {
        if (HDR* hdr = getHDR()) {
            hdr->begin(r, g, b);
        }
    });
}

DORNEL_EXPORT(void) WHDR_end(bool mirror) {
    dornel::bridge::guarded([&] {
        if (HDR* hdr = getHDR()) {
            hdr->end(mirror);
        }
    });
}

DORNEL_EXPORT(bool) WHDR_beginDepth() {
    // False has two meanings the host cannot tell apart: there is no object, or startDepthPass
    // itself answered false.
    return dornel::bridge::guarded([] { return getHDR() ? getHDR()->startDepthPass() : false; });
}

DORNEL_EXPORT(void) WHDR_endDepth() {
    dornel::bridge::guarded([] {
        if (HDR* hdr = getHDR()) {
            hdr->endDepthPass();
        }
    });
}

DORNEL_EXPORT(void) WHDR_enable(bool on) {
    dornel::bridge::guarded([&] {
        if (HDR* hdr = getHDR()) {
            hdr->enable(on);
        }
    });
}

DORNEL_EXPORT(bool) WHDR_isEnabled() {
    return dornel::bridge::guarded([] { return getHDR() ? getHDR()->isEnabled() : false; });
}

DORNEL_EXPORT(void) WHDR_enableSSAO(bool on) {
    dornel::bridge::guarded([&] {
        if (HDR* hdr = getHDR()) {
            // The second argument is fixed at false, so the host has no say in it through this
            // call.
            hdr->enableSSAO(on, false);
        }
    });
}

DORNEL_EXPORT(bool) WHDR_isSSAOEnabled() {
    return dornel::bridge::guarded([] { return getHDR() ? getHDR()->isSSAOEnabled() : false; });
}

DORNEL_EXPORT(void) WHDR_setStereoMode(int mode) {
    dornel::bridge::guarded([&] {
        if (HDR* hdr = getHDR()) {
            // The number is cast without conversion, so the host's constants must keep the same
            // values as eStereoMode. The same holds for eStereoEye below.
            hdr->setStereoMode(corelib::eStereoMode(mode));
        }
    });
}

DORNEL_EXPORT(int) WHDR_getStereoMode() {
    return dornel::bridge::guarded([] { return getHDR() ? int(getHDR()->getStereoMode()) : 0; });
}

DORNEL_EXPORT(void) WHDR_setStereoEye(int eye) {
    dornel::bridge::guarded([&] {
        if (HDR* hdr = getHDR()) {
            hdr->setStereoEye(corelib::eStereoEye(eye));
        }
    });
}

DORNEL_EXPORT(int) WHDR_getStereoEye() {
    return dornel::bridge::guarded([] { return getHDR() ? int(getHDR()->getStereoEye()) : 0; });
}

DORNEL_EXPORT(void) WHDR_effectRedOut(float factor) {
    dornel::bridge::guarded([&] {
        if (HDR* hdr = getHDR()) {
            hdr->effectRedOut(factor);
        }
    });
}

DORNEL_EXPORT(void) WHDR_effectBlackOut(float factor) {
    dornel::bridge::guarded([&] {
        if (HDR* hdr = getHDR()) {
            hdr->effectBlackOut(factor);
        }
    });
}

/// which: 0 gamma, 1 bloom threshold, 2 deviation, 3 multiplier, 4 opacity, 5 desaturation, 6 eye limit
/// dark, 7 eye limit light, 8 anti-epilepsy.
DORNEL_EXPORT(void) WHDR_setSetting(int which, float value) {
    dornel::bridge::guarded([&] {
        setSetting([&](corelib::HdrSettings& s) {
            // The position in this table is the number the host passes, so its order is a contract
            // with the managed side and must match the table in WHDR_getSetting. For example, 3
            // writes bloomMultiplier. A new field belongs at the end of both tables, or existing
            // numbers change meaning.
            float* fields[] = {&s.gamma,           &s.bloomThreshold,    &s.bloomDeviation,
                               &s.bloomMultiplier, &s.bloomOpacity,      &s.bloomDesaturation,
                               &s.eyeLimitDark,    &s.eyeLimitLight,     &s.antiEpilepsy};
            // The bound comes from the table itself, now 0 to 8, and grows with it. Any other
            // number is ignored.
            if (which >= 0 && which < int(std::size(fields))) {
                *fields[which] = value;
            }
        });
    });
}

DORNEL_EXPORT(float) WHDR_getSetting(int which) {
    // Worked cases: without an object, 0 answers 1 and 3 answers 0; with an object, 3 answers
    // bloomMultiplier and 9 answers 0, as it lies past the table.
    return dornel::bridge::guarded([&] {
        return settingOr(
            [&](const corelib::HdrSettings& s) {
                const float fields[] = {s.gamma,           s.bloomThreshold,    s.bloomDeviation,
                                        s.bloomMultiplier, s.bloomOpacity,      s.bloomDesaturation,
                                        s.eyeLimitDark,    s.eyeLimitLight,     s.antiEpilepsy};
                return which >= 0 && which < int(std::size(fields)) ? fields[which] : kNoSetting;
            },
            which == 0 ? kNoGamma : kNoSetting);
    });
}

/// which: 0 white point, 1 middle grey; value: three floats.
DORNEL_EXPORT(void) WHDR_setTonemap(int which, const float* value) {
    dornel::bridge::guarded([&] {
        // Every number but 0 selects the middle grey, so there is no out-of-range case. The array
        // is read only when an object exists.
        setSetting([&](corelib::HdrSettings& s) { take(which == 0 ? s.whitePoint : s.middleGrey, value); });
    });
}

/// result: three floats, (0, 0, 0) without an HDR object.
DORNEL_EXPORT(void) WHDR_getTonemap(int which, float* result) {
    dornel::bridge::guarded([&] {
        // Cleared before the lookup, so the host gets defined values even when there is no object
        // to overwrite them.
        result[0] = result[1] = result[2] = 0;
        if (HDR* hdr = getHDR()) {
            put(which == 0 ? hdr->settings().whitePoint : hdr->settings().middleGrey, result);
        }
    });
}

DORNEL_EXPORT(bool) WHDR_IsVREnabled() {
    // The headset state is held in static members of HDR, so this call and the next need no object
    // and skip the lookup.
    return dornel::bridge::guarded([] { return HDR::IsVREnabled; });
}

/// state (9 doubles): orientation x, y, z, w; translation x, y, z; eye distance; vertical field of view.
DORNEL_EXPORT(void) WHDR_GetVRState(double* state) {
    dornel::bridge::guarded([&] {
        // The positions are fixed by the host's reading of the array: w is the fourth value, not
        // the first, and all nine are written on each call.
        state[0] = HDR::VRHMDOrientation.x;
        state[1] = HDR::VRHMDOrientation.y;
        state[2] = HDR::VRHMDOrientation.z;
        state[3] = HDR::VRHMDOrientation.w;
        state[4] = HDR::VRHMDTranslation.x;
        state[5] = HDR::VRHMDTranslation.y;
        state[6] = HDR::VRHMDTranslation.z;
        state[7] = HDR::VREyeDistance;
        state[8] = HDR::VRVerticalFOV;
    });
}

// ---- the scattering sky ---------------------------------------------------------------------------------

DORNEL_EXPORT(bool) WHDR_isNewSky() {
    return dornel::bridge::guarded([] { return skyExists() && sky().isNewSky && sky().isNewSky(); });
}

/// which: 0 Rayleigh scale height, 1 Mie scale height, 2 Mie asymmetry.
DORNEL_EXPORT(void) WHDR_skySet(int which, float value) {
    dornel::bridge::guarded([&] {
        if (!skyExists()) {
            return;
        }
        // The table is built anew on each call, so it holds the hooks as currently registered; a
        // table kept between calls could hold outdated ones.
        void (*setters[])(float) = {sky().setHR, sky().setHM, sky().setMieG};
        // The range test must precede the indexing, and the null test the call. With 2 the call
        // goes to setMieG; with 3, or with a hook that is not set, nothing happens.
        if (which >= 0 && which < 3 && setters[which]) {
            setters[which](value);
        }
    });
}

DORNEL_EXPORT(float) WHDR_skyGet(int which) {
    return dornel::bridge::guarded([&] {
        if (!skyExists()) {
            return 0.0f;
        }
        float (*getters[])() = {sky().getHR, sky().getHM, sky().getMieG};
        // The answer 0 covers three cases: no sky, a number outside 0 to 2, and a hook that is not
        // set.
        return which >= 0 && which < 3 && getters[which] ? getters[which]() : 0.0f;
    });
}

/// which: 0 Rayleigh coefficients, 1 Mie scattering coefficients; three floats.
DORNEL_EXPORT(void) WHDR_skySet3(int which, const float* value) {
    dornel::bridge::guarded([&] {
        // Any number but 0 selects the Mie hook. Only the pointer is read here; it is called after
        // the sky is known to exist.
        auto set = which == 0 ? sky().setBetaR : sky().setBetaMSca;
        if (skyExists() && set) {
            set(value);
        }
    });
}

/// value is left as it is without a sky.
DORNEL_EXPORT(void) WHDR_skyGet3(int which, float* value) {
    dornel::bridge::guarded([&] {
        auto get = which == 0 ? sky().getBetaR : sky().getBetaMSca;
        // Nothing is cleared first, unlike in WHDR_getTonemap, so the caller's array should hold
        // sensible values beforehand.
        if (skyExists() && get) {
            get(value);
        }
    });
}

DORNEL_EXPORT(void) WHDR_sky_recompute() {
    dornel::bridge::guarded([] {
        // The sky setters above do not call this hook themselves, so the host can change several
        // values and then ask for one recomputation.
        if (skyExists() && sky().recompute) {
            sky().recompute();
        }
    });
}

// ---- the water lighting -----------------------------------------------------------------------------------

namespace {
// Gives a reference into the global water lighting, so take writes straight into it. The local
// table holds only pointers to those members, so the reference stays valid after the return.
corelib::Vector3<float>& waterColour(int which) {
    corelib::WaterLighting& w = corelib::g_waterLighting;
    corelib::Vector3<float>* colours[] = {&w.seaColor, &w.seaColorDeep, &w.deepColor, &w.coastColor};
    // A number outside 0 to 3 falls back to the sea colour: 7 reads, or in the setter overwrites,
    // seaColor.
    return *colours[which >= 0 && which < 4 ? which : 0];
}
}  // namespace

/// which: 0 sea, 1 deep sea, 2 deep, 3 coast; three floats.
DORNEL_EXPORT(void) WHDR_GetWaterColor(int which, float* value) {
    // The water lighting is a global object, so these calls work with or without an HDR object.
    dornel::bridge::guarded([&] { put(waterColour(which), value); });
}

DORNEL_EXPORT(void) WHDR_SetWaterColor(int which, const float* value) {
    dornel::bridge::guarded([&] { take(waterColour(which), value); });
}

/// which: 0 to 3 a colour as above, 4 the density.
DORNEL_EXPORT(void) WHDR_ResetWater(int which) {
    dornel::bridge::guarded([&] {
        corelib::WaterLighting& w = corelib::g_waterLighting;
        switch (which) {
        case 0: w.ResetSeaColor(); break;
        case 1: w.ResetSeaColorDeep(); break;
        case 2: w.ResetDeepColor(); break;
        case 3: w.ResetCoastColor(); break;
        // Everything outside 0 to 3 lands here, so -1 resets the density too, whereas waterColour
        // treats such a number as the sea colour.
        default: w.ResetDensity(); break;
        }
    });
}

DORNEL_EXPORT(float) WHDR_GetWaterDensity() {
    return dornel::bridge::guarded([] { return corelib::g_waterLighting.density; });
}

DORNEL_EXPORT(void) WHDR_SetWaterDensity(float value) {
    // Stored as given, with no clamping.
    dornel::bridge::guarded([&] { corelib::g_waterLighting.density = value; });
}
