// The light state for dornel.core.WSun: every value from the host, or the sun and the moon from a place and
// a date. The wrapper passes arrays of the lengths named here.

#include "managed/exports/Bridge.h"
#include "sky/Sun.h"

namespace {

/// Floats of the state read back: toMain, lightDir, shadowLightDir, toSun, toMoon, moonPhase, the three
/// factors, the three colours, timeOfDay.
constexpr int kStateFloats = 3 * 5 + 1 + 3 + 9 + 1;

void put(float* out, int& at, const corelib::Vector3<float>& v) {
    out[at++] = v.x;
    out[at++] = v.y;
    out[at++] = v.z;
}

void put(float* out, int& at, const corelib::Tuple3_<float>& v) {
    out[at++] = v.x;
    out[at++] = v.y;
    out[at++] = v.z;
}

}  // namespace

/// values: lx, ly, lz, sx, sy, sz, mx, my, mz, a, d, s, AR, AG, AB, DR, DG, DB, SR, SG, SB, moonphase.
DORNEL_EXPORT(void) WSun_SetNative(const float* v) {
    dornel::bridge::guarded([&] {
        using corelib::Sun;
        Sun::setMainLight(v[0], v[1], v[2]);
        Sun::toSun.set(v[3], v[4], v[5]);
        Sun::toMoon.set(v[6], v[7], v[8]);
        Sun::ambientK = v[9];
        Sun::diffuseK = v[10];
        Sun::specularK = v[11];
        Sun::ambientColor.set(v[12], v[13], v[14]);
        Sun::diffuseColor.set(v[15], v[16], v[17]);
        Sun::specularColor.set(v[18], v[19], v[20]);
        Sun::moonPhase = v[21];
    });
}

/// state (10 floats): toMain, toSun, toMoon, moonPhase after the update.
DORNEL_EXPORT(void) WSun_UpdateAstronomic(double latitude, double longitude, int year, int month, int day,
                                          float timeOfDay, float* state) {
    dornel::bridge::guarded([&] {
        using corelib::Sun;
        Sun::activateAstronomic(latitude, longitude, year, month, day, timeOfDay);
        int at = 0;
        put(state, at, Sun::toMain);
        put(state, at, Sun::toSun);
        put(state, at, Sun::toMoon);
        state[at] = Sun::moonPhase;
    });
}

DORNEL_EXPORT(int) WSun_StateSize() { return kStateFloats; }

/// state (WSun_StateSize floats): the whole light state, for the host's tests.
DORNEL_EXPORT(void) WSun_State(float* state) {
    dornel::bridge::guarded([&] {
        using corelib::Sun;
        int at = 0;
        put(state, at, Sun::toMain);
        put(state, at, Sun::lightDir);
        put(state, at, Sun::shadowLightDir);
        put(state, at, Sun::toSun);
        put(state, at, Sun::toMoon);
        state[at++] = Sun::moonPhase;
        state[at++] = Sun::ambientK;
        state[at++] = Sun::diffuseK;
        state[at++] = Sun::specularK;
        put(state, at, Sun::ambientColor);
        put(state, at, Sun::diffuseColor);
        put(state, at, Sun::specularColor);
        state[at++] = Sun::timeOfDay;
    });
}

DORNEL_EXPORT(double) WSun_JulianDay(int year, int month, int day, float hours) {
    return dornel::bridge::guarded([&] { return corelib::Sun::julianDay(year, month, day, hours); });
}
