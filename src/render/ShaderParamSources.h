#pragma once
/// Where the built-in shader parameters take their values: the owners of cameras, transforms, the sun, the
/// sky, shadows, the HDR chain, the landscape and the render manager each install a hook that answers a
/// view of their current values, or null while they have nothing. A provider whose hook is missing or
/// answers null gives the fallback of its parameter (often null, the default texture or a zero value).
///
/// Views are read when a provider runs; providers copy what they hand out into their own storage, so a
/// view may be a temporary of its owner. Textures are the device's texture objects, as void pointers.
/// The landscape's virtual texture is asked for through `g_GetVirtualTexture` (I_VirtualTexture.h).
/// Render thread only.

namespace corelib {

/// The current camera, as the parameters read it.
struct CameraParamView {
    float virtView[16];    ///< world (relative to the virtual origin) to view
    float viewToVirt[16];  ///< view to virtual
    float projection[16];
    bool perspective;  ///< false for orthographic and two-dimensional cameras
    float nearZ, farZ, minZ, maxZ;
    float posVirt[3];  ///< position relative to the virtual origin
    float pos[3];      ///< position as floats
    float nose[3];     ///< nose axis
    int visibleX, visibleY, visibleW, visibleH;
    int renderWidth;
};

/// The device context's current transforms and target.
struct ContextParamView {
    float view[16];        ///< transform 0
    float projection[16];  ///< transform 1
    int targetW, targetH;  ///< size of the render target on top of the stack
};

/// The sun and moon light state.
struct SunParamView {
    float toMain[3];
    float lightDir[3];  ///< the negated main light vector
    float toSun[3];
    float toMoon[3];
    float moonPhase;
};

struct SkyParamView {
    float hr, hm, mieG;
    float betaR[3], betaMEx[3], betaMSca[3];
    void* irradiance;
    void* inscatter;
    void* transmittance;
    void* penumbra;
    void* envMap;  ///< the sky cube map's texture
};

struct ShadowParamView {
    float matrices[4][16];
    float distances[4];
    float texelWorldSize[4][4];
    float offsets[8][4];
    float right[3], up[3];
    int fourCascadeWidth;
    void* shadowMap;
};

struct HdrParamView {
    bool targetsCreated;
    bool ssao;
    float gamma;
    void* gBuffer0;         ///< colour texture 0 of the G-buffer bundle
    void* mainDepth3;       ///< colour texture 3 of the main bundle
    void* compressedDepth0; ///< colour texture 0 of the compressed-depth bundle
    void* groundMask0;      ///< colour texture 0 of the ground-mask bundle
};

struct LandParamView {
    void* detail;
    void* globalDiffuse;
    void* globalNormal;
    float fogBounds[4];
    float fogCoefficients[4];
};

/// The render manager's textures and frame state.
struct RenderManagerParamView {
    void* defaultTexture;
    void* secondDefaultTexture;
    void* reflect0;    ///< colour texture 0 of "ReflectRB", or null
    void* effShadow0;  ///< colour texture 0 of the effect-shadow bundle, or null
    float effShadowProjection[16];
    bool noDeferredFrame;
    bool showCabin;  ///< the render world's show-cabin switch
};

struct ShaderParamSources {
    const CameraParamView* (*camera)() = nullptr;
    const ContextParamView* (*context)() = nullptr;
    const SunParamView* (*sun)() = nullptr;
    const SkyParamView* (*sky)() = nullptr;
    const ShadowParamView* (*shadows)() = nullptr;
    const HdrParamView* (*hdr)() = nullptr;
    const LandParamView* (*land)() = nullptr;
    const RenderManagerParamView* (*renderManager)() = nullptr;
    /// The game time in seconds.
    double (*gameTime)() = nullptr;
    /// The clipmap level count at registration; null: 7.
    int (*clipmapLevels)() = nullptr;
};

/// The installed hooks (all null at load).
ShaderParamSources& shaderParamSources();

/// The "agingKoef" value the provider hands out: 0 except while a prepared texture is filled.
extern float g_agingKoef;

/// Stores the four "lum_params" floats.
void setLumParams(float x, float y, float z, float k);

}  // namespace corelib
