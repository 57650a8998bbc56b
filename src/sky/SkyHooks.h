#pragma once
/// What the sky asks of parts that are built beside it: the HDR object's G-buffer and gamma, the
/// landscape's land and virtual-texture parameters, its fog and its land setting "UseLandCube", and the
/// weather's clouds. Each owner sets its entries when it starts; an entry left null answers "not there"
/// (no HDR object, no landscape, no cloud engine: a clear line of sight, "UseLandCube" off).
/// Render thread only.

namespace corelib {

class halShaderProgram2;
class I_Texture;

struct SkyHooks {
    // The HDR object.
    bool (*hdrExists)() = nullptr;
    float (*hdrGamma)() = nullptr;
    /// Colour target `index` of the HDR object's G-buffer bundle: 0 albedo, 1 normals, 2 misc, 3 the
    /// frame's depth, 4 flags; null when there is none.
    I_Texture* (*gBufferTexture)(int index) = nullptr;

    // The landscape.
    bool (*landscapeExists)() = nullptr;
    /// The land-texture object's parameters on a program.
    void (*setLandShaderParams)(halShaderProgram2* program) = nullptr;
    /// The virtual texture's and then the water's parameters; false when there is no virtual texture.
    bool (*setVirtualTextureParams)(halShaderProgram2* program) = nullptr;
    /// The current fog object's height bounds and coefficients.
    void (*fog)(float bounds[4], float coefficients[4]) = nullptr;
    /// The land setting "UseLandCube": 0 off, 1 two frames a face, 2 five frames a face.
    int (*useLandCube)() = nullptr;

    // The weather.
    /// Transmission through the clouds between two points (1 without a cloud engine).
    float (*cloudsVisibility)(const float from[3], const float to[3]) = nullptr;
    /// The "Clouds" level, or -2 when the setting does not exist; and the "CloudsFlags" word.
    int (*cloudsLevel)() = nullptr;
    unsigned (*cloudsFlags)() = nullptr;
    bool (*cloudsShown)() = nullptr;
    bool (*missionStarting)() = nullptr;
    void (*cloudsPrepareRender)() = nullptr;
    void (*engineHook25)() = nullptr;
    void (*cloudsDraw)() = nullptr;
    void (*spritefogRender)() = nullptr;
};

/// The one table; constant-initialised.
extern SkyHooks g_skyHooks;

/// Calls a hook that is set.
inline void callIf(void (*hook)()) {
    if (hook) {
        hook();
    }
}

}  // namespace corelib
