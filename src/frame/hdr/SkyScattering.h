#pragma once
/// What the managed HDR interface asks of the scattering sky: its Rayleigh and Mie parameters and the
/// rebuild of its tables. The sky's owner fills these hooks when its sky exists; while `exists` is null or
/// answers false there is no sky: setters do nothing, float getters answer 0 and float3 getters leave their
/// argument as it is. Render thread only.

namespace corelib {

struct SkyScatteringHooks {
    bool (*exists)() = nullptr;
    bool (*isNewSky)() = nullptr;
    void (*setHR)(float value) = nullptr;
    float (*getHR)() = nullptr;
    void (*setHM)(float value) = nullptr;
    float (*getHM)() = nullptr;
    void (*setMieG)(float value) = nullptr;
    float (*getMieG)() = nullptr;
    void (*setBetaR)(const float value[3]) = nullptr;
    void (*getBetaR)(float value[3]) = nullptr;
    void (*setBetaMSca)(const float value[3]) = nullptr;
    void (*getBetaMSca)(float value[3]) = nullptr;
    void (*recompute)() = nullptr;
};

SkyScatteringHooks& skyScatteringHooks();

}  // namespace corelib
