// The passes of the scattering sky: ground, deferred lighting, sky dome with stars, cube face; the shared
// parameters other sky programs take; the sun glare with its occlusion query; the moon texture.
#include "sky/NewSky.h"

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "context/Context.h"
#include "core/Clock.h"
#include "land/water/WaterLighting.h"
#include "render/Camera.h"
#include "render/RenderSettings.h"
#include "render/TSliderStates.h"
#include "sky/SkyHooks.h"
#include "sky/SkyLevel.h"
#include "sky/Stars.h"
#include "sky/Sun.h"

#include <cmath>
#include <cstdio>

namespace corelib {

I_Texture* LoadSkyTexture(const char* name, bool mips);

// Each call through these hooks here tests the pointer first, so an unset hook falls back to a
// default: null G-buffer textures, no HDR, no landscape, gamma 1, zero fog, clear clouds.
SkyHooks g_skyHooks;

// A level below 1 switches the sky off: NewSky::render and renderSunGlare then return and keep
// their device objects, while Sky::render frees its own. With no slider the default level applies.
int SkyLevel() {
    TSliderStatesUpd* sky = renderManagerSettings().Sky;
    return sky ? sky->getState() : kSkyLevelDefault;
}

namespace {

constexpr int kVertexStage = 0, kPixelStage = 1;
constexpr int kMoonTextures = 27;
constexpr double kSunDistance = 150000.0;
constexpr float kQueryHalfSize = 10.0f;
// The area of a square of half size 10, 20 x 20 = 400, which turns the query's sample count into a
// share: 100 samples passed give 0.25.
constexpr float kQueryPixels = 10.0f * 10.0f * 4.0f;
constexpr float kGlareSize = 600.0f;
constexpr float kLeastVisibility = 0.001f;
enum GBufferTarget { kAlbedo = 0, kNormals = 1, kMisc = 2, kDepth = 3, kFlags = 4 };

struct Inverses {
    Matrix4_<float> view;
    Matrix4_<float> projection;
};

/// viewInverse by the general inversion (a singular matrix stays as it is); projInverse without the
/// singularity threshold, which wide orthographic projections fall below.
Inverses cameraInverses() {
    Inverses out;
    out.view = Cam.GetMatrix_Real();
    out.view.invert();
    Matrix4_<float>::invertSSE(out.projection, Cam.GetProjection());
    return out;
}

I_Texture* gBuffer(int index) { return g_skyHooks.gBufferTexture ? g_skyHooks.gBufferTexture(index) : nullptr; }

bool hdrExists() { return g_skyHooks.hdrExists && g_skyHooks.hdrExists(); }

bool landscapeExists() { return g_skyHooks.landscapeExists && g_skyHooks.landscapeExists(); }

I_Texture* defaultTexture(const char* name) { return TexMan ? TexMan->FindTexture(name) : nullptr; }

// SetSkyParam ignores a shader that does not declare the name, so one value can be offered to both
// stages, and one shared list of parameters to programs that use only part of it.
void setBoth(halShaderProgram2* program, const char* name, int kind, const void* value) {
    SetSkyParam(program->shaders[kVertexStage], name, kind, value);
    SetSkyParam(program->shaders[kPixelStage], name, kind, value);
}

void setPixel(halShaderProgram2* program, const char* name, int kind, const void* value, unsigned count = 1) {
    SetSkyParam(program->shaders[kPixelStage], name, kind, value, count);
}

/// out = v x m for a row vector (element (r, c) of m at m[4 r + c]).
void rowTimes(const float v[4], const Matrix4_<float>& m, float out[4]) {
    // With v[3] = 1 the fourth row adds the translation. out must be a different array from v,
    // because v is still read after out[0] has been written.
    for (int c = 0; c < 4; ++c) {
        out[c] = v[0] * m.m[c] + v[1] * m.m[4 + c] + v[2] * m.m[8 + c] + v[3] * m.m[12 + c];
    }
}

void timeParameter(float out[2]) {
    out[0] = float(GetTimeMs(1));
    out[1] = float(rts::GetGameTimeMs());
}

}  // namespace

int NewSky::moonIndexOf(float phase) {
    // Only the fraction of the lunation counts: a phase past 1, below 0 or at no number is wrapped first,
    // so that the conversion to an index never sees a value outside [0, 27].
    const float wrapped = std::isfinite(phase) ? phase - std::floor(phase) : 0.0f;
    // Phase 0.5 gives 13.5 and so 13; phase -0.25 wraps to 0.75 and gives 20. The remainder is
    // needed because a tiny negative phase can round to exactly 1 when wrapped, which would give
    // 27, one past the last texture.
    const int index = int(wrapped * kMoonTextures) % kMoonTextures;
    return index < 0 ? 0 : index;
}

void NewSky::updateMoonTexture() {
    const int index = moonIndexOf(Sun::moonPhase);
    // While the texture is null the load is tried again on each call, even for an unchanged phase.
    if (index == m_moonPhase && m_moonTexture) {
        return;
    }
    m_moonPhase = index;
    if (m_moonTexture && TexMan) {
        TexMan->DeleteTexture(&m_moonTexture);
    }
    m_moonTexture = nullptr;
    char name[64];
    std::snprintf(name, sizeof name, "$core\\effects\\SunGlare\\Moon%04d.tga", index);
    m_moonTexture = LoadSkyTexture(name, true);
}

// Shared by the sky's own passes and, through setSkyParameters, by other programs, so values of a
// single pass stay out of it. The view inverse comes from GetMatrix_Real, the matrix
// renderSunGlare feeds with full world positions, which fits the world camera position sent as
// "c".
void NewSky::setCommonParameters(halShaderProgram2* program) {
    const Inverses inverses = cameraInverses();
    setLayerParameters(program);
    const float far = Cam.zFar;
    const float camera[3] = {float(Cam.pos.x), float(Cam.pos.y), float(Cam.pos.z)};
    const float toSun[3] = {Sun::toSun.x, Sun::toSun.y, Sun::toSun.z};
    const float exposure = 1.0f;
    float time[2];
    timeParameter(time);
    setPixel(program, "fDepthFar", SPT_FLOAT, &far);
    setPixel(program, "fTime", SPT_FLOAT2, time);
    setPixel(program, "c", SPT_FLOAT3, camera);
    setPixel(program, "s", SPT_FLOAT3, toSun);
    setPixel(program, "exposure", SPT_FLOAT, &exposure);
    setBoth(program, "projInverse", SPT_FLOAT4X4, inverses.projection.m);
    setBoth(program, "viewInverse", SPT_FLOAT4X4, inverses.view.m);
    setPixel(program, "CloudsNoiseTex", SPT_SAMPLER, m_cloudNoise);
    setPixel(program, "CloudsTex", SPT_SAMPLER, m_clouds);
}

void NewSky::setGroundTextures(halShaderProgram2* program) {
    // A true result means the hook has bound the ground textures itself. With no landscape, no
    // hook or a false result, black textures are bound instead, so that the samplers do not keep
    // what an earlier draw left.
    if (landscapeExists() && g_skyHooks.setVirtualTextureParams && g_skyHooks.setVirtualTextureParams(program)) {
        return;
    }
    I_Texture* black = defaultTexture("$$BlackTexture");
    I_Texture* blackArray = defaultTexture("$$Black2dArray");
    for (const char* name : {"clipMap", "clipNormals", "GlobalDiffuseMap", "GlobalNormalMap", "FoamMap", "LayerTex0"}) {
        setPixel(program, name, SPT_SAMPLER, black);
    }
    setPixel(program, "LayerTex0RV", SPT_RESOURCEVIEW, blackArray);
}

void NewSky::setPassParameters(halShaderProgram2* program, eRenderPass pass) {
    if (pass == RP_EARTH && landscapeExists() && g_skyHooks.setLandShaderParams) {
        g_skyHooks.setLandShaderParams(program);
    }
    if (halConstantBuffer* global = g_ShaderManager->GetConstantBuffer("cbGlobal", false)) {
        halShader_HLSLD3D11::RefreshGlobalConstants(global);
    }
    setCommonParameters(program);
    setPixel(program, "MoonTex", SPT_SAMPLER, m_moonTexture);
    const float screen[4] = {float(Cam.visibleW), float(Cam.visibleH), 0, 0};
    setPixel(program, "screenSize", SPT_FLOAT4, screen);
    // Without the HDR chain neither depthSampler nor fGamma is set here, unlike setSkyParameters,
    // which then sends a gamma of 1.
    if (hdrExists()) {
        setPixel(program, "depthSampler", SPT_SAMPLER, gBuffer(kDepth));
        const float gamma = g_skyHooks.hdrGamma ? g_skyHooks.hdrGamma() : 1.0f;
        setPixel(program, "fGamma", SPT_FLOAT, &gamma);
    }
    float bounds[4] = {}, coefficients[4] = {};
    if (g_skyHooks.fog) {
        g_skyHooks.fog(bounds, coefficients);
    }
    setPixel(program, "_FogHBounds", SPT_FLOAT4, bounds);
    setPixel(program, "_FogABAB", SPT_FLOAT4, coefficients);
    setGroundTextures(program);
}

void NewSky::setHostLight(halShaderProgram2* program) {
    const float ambient[3] = {Sun::ambientColor.x * Sun::ambientK, Sun::ambientColor.y * Sun::ambientK,
                              Sun::ambientColor.z * Sun::ambientK};
    const float diffuse[3] = {Sun::diffuseColor.x * Sun::diffuseK, Sun::diffuseColor.y * Sun::diffuseK,
                              Sun::diffuseColor.z * Sun::diffuseK};
    // lightDir points from the light into the scene; the shader gets the reverse.
    const float toLight[3] = {-Sun::lightDir.x, -Sun::lightDir.y, -Sun::lightDir.z};
    float daySun[3], daySky[3];
    Sun::dayShares(daySun, daySky);
    setPixel(program, "HostAmbient", SPT_FLOAT3, ambient);
    setPixel(program, "HostDiffuse", SPT_FLOAT3, diffuse);
    setPixel(program, "HostToLight", SPT_FLOAT3, toLight);
    setPixel(program, "HostDaySun", SPT_FLOAT3, daySun);
    setPixel(program, "HostDaySky", SPT_FLOAT3, daySky);
}

void NewSky::render(eRenderPass pass) {
    if (SkyLevel() < 1 || !m_deviceObjects || !g_ShaderManager) {
        return;
    }
    // Must come before setPassParameters, which binds m_moonTexture: a change of phase deletes the
    // old texture, so binding first could leave a deleted one in the shader.
    updateMoonTexture();
    const ProgramIndex index = pass == RP_EARTH ? kEarth : pass == RP_LIGHT ? kLight : pass == RP_CUBE ? kCube : kSky;
    halShaderProgram2* program = m_programs[index];
    if (!program) {
        return;
    }
    g_ShaderManager->setProgram(program);
    setPassParameters(program, pass);
    drawPass(pass);
}

void NewSky::drawPass(eRenderPass pass) {
    halShaderProgram2* program = m_programs[kLight];
    switch (pass) {
    case RP_CUBE:
        drawQuad(&m_states[kStateCube]);
        break;
    case RP_EARTH:
        drawQuad(&m_states[kStateGround]);
        break;
    case RP_LIGHT: {
        const WaterLighting& water = g_waterLighting;
        // The address of x stands for three floats, so the colour's components must lie next to
        // each other in memory.
        setPixel(program, "SeaColor", SPT_FLOAT3, &water.seaColor.x);
        setPixel(program, "SeaColorDeep", SPT_FLOAT3, &water.seaColorDeep.x);
        setPixel(program, "DeepColor", SPT_FLOAT3, &water.deepColor.x);
        setPixel(program, "CoastColor", SPT_FLOAT3, &water.coastColor.x);
        setPixel(program, "Density", SPT_FLOAT, &water.density);
        setHostLight(program);
        if (hdrExists()) {
            setPixel(program, "AlbedoTex", SPT_SAMPLER, gBuffer(kAlbedo));
            setPixel(program, "NormalTex", SPT_SAMPLER, gBuffer(kNormals));
            setPixel(program, "MiscTex", SPT_SAMPLER, gBuffer(kMisc));
            setPixel(program, "FlagsTex", SPT_SAMPLER, gBuffer(kFlags));
        }
        drawQuad(&m_states[kStateLighting]);
        break;
    }
    case RP_SKY:
        drawQuad(&m_states[kStateSky]);
        // The stars go over the dome just drawn, and only under a perspective projection.
        if (Cam.type == PROJECTION_PERSPECTIVE) {
            m_stars->render();
        }
        break;
    default:
        break;
    }
}

void NewSky::setSkyParameters(halShaderProgram2* program) {
    if (!program) {
        return;
    }
    setCommonParameters(program);
    if (hdrExists()) {
        setPixel(program, "depthSampler", SPT_SAMPLER, gBuffer(kDepth));
        const float gamma = g_skyHooks.hdrGamma ? g_skyHooks.hdrGamma() : 1.0f;
        setPixel(program, "fGamma", SPT_FLOAT, &gamma);
    } else {
        const float gamma = 1.0f;
        setPixel(program, "fGamma", SPT_FLOAT, &gamma);
    }
    const float toSun[3] = {Sun::toSun.x, Sun::toSun.y, Sun::toSun.z};
    setPixel(program, "_DirToSun", SPT_FLOAT3, toSun);
}

// ---- sun glare -------------------------------------------------------------------------------------------------

void NewSky::renderSunGlare(bool, double, bool, double) {
    // Visibility runs one query behind: the result read here belongs to a quad drawn on an earlier
    // call, and the new quad is drawn for a later one. The glare then uses the weaker of that
    // share and the cloud visibility.
    if (SkyLevel() < 1 || !m_deviceObjects || !context || !g_ShaderManager) {
        return;
    }
    // Clip position of a point 150 km along toSun: row vector times view, then projection.
    double sun[3];
    for (int i = 0; i < 3; ++i) {
        const float along = (&Sun::toSun.x)[i] * float(kSunDistance);
        sun[i] = double((&Cam.pos.x)[i]) + double(along);
    }
    const float p[4] = {float(sun[0]), float(sun[1]), float(sun[2]), 1.0f};
    float view[4], clip[4];
    rowTimes(p, Cam.GetMatrix_Real(), view);
    rowTimes(view, Cam.GetProjection(), clip);
    const float width = float(Cam.renderW), height = float(Cam.renderH);
    const float screen[4] = {width, height, 0, 0};
    // The division precedes the sign test on clip[3], so these values mean nothing for a sun
    // behind the camera: clip x = -50 with w = -100 gives 0.5, which looks like a point on the
    // screen. That is why the first branch below must be the w test.
    const float sunPosition[3] = {clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3]};
    if (clip[3] < 0) {
        sunVisibility = 0;
    } else if (std::fabs(sunPosition[0]) > kQueryHalfSize / width + 1 ||
               std::fabs(sunPosition[1]) > kQueryHalfSize / height + 1) {
        // The limit leaves a small margin, 1.0052 at a width of 1920, so the sun's centre may pass
        // the edge slightly before the glare ends. Beyond it no query is issued and the visibility
        // drops at once.
        sunVisibility = 0;
    } else if (m_sunQuery && context->isQueryReady(m_sunQuery)) {
        // Read only when ready, so the frame does not wait for the GPU; until then the last value
        // stays. The cap at 1 covers counts above 400, as with several samples per pixel.
        sunVisibility = std::min(1.0f, float(context->getQueryResult(m_sunQuery)) / kQueryPixels);
        // Only after the result is read: the one query object is reused, and beginning it again
        // would drop a pending result.
        issueSunQuery(sunPosition, screen);
    }
    if (sunVisibility <= kLeastVisibility) {
        return;
    }
    float clouds = 1.0f;
    if (g_skyHooks.cloudsVisibility) {
        const float from[3] = {float(Cam.pos.x), float(Cam.pos.y), float(Cam.pos.z)};
        clouds = g_skyHooks.cloudsVisibility(from, p);
    }
    // The smaller share, not the product: 0.8 past the geometry and 0.5 through the clouds give
    // 0.5, not 0.4.
    const float visibility = std::min(sunVisibility, clouds);
    if (visibility > kLeastVisibility) {
        drawGlare(sunPosition, screen, visibility);
    }
}

void NewSky::setSunParameters(halShaderProgram2* program, const float sunParam[3], const float sunPosition[3],
                              const float screen[4]) {
    g_ShaderManager->setProgram(program);
    setLayerParameters(program);
    const float camera[3] = {float(Cam.pos.x), float(Cam.pos.y), float(Cam.pos.z)};
    const float toSun[3] = {Sun::toSun.x, Sun::toSun.y, Sun::toSun.z};
    setBoth(program, "sunParam", SPT_FLOAT3, sunParam);
    setBoth(program, "sunPosition", SPT_FLOAT3, sunPosition);
    setBoth(program, "screenSize", SPT_FLOAT4, screen);
    setPixel(program, "c", SPT_FLOAT3, camera);
    setPixel(program, "s", SPT_FLOAT3, toSun);
    setPixel(program, "transmittanceSampler", SPT_SAMPLER, m_transmittance);
    setPixel(program, "SunGlareSampler", SPT_SAMPLER, m_glare);
}

void NewSky::issueSunQuery(const float sunPosition[3], const float screen[4]) {
    halShaderProgram2* program = m_programs[kSunQuery];
    if (!program) {
        return;
    }
    // sunParam holds a size, a visibility, and a third value that is 1 for the query quad and 0
    // for the glare.
    const float sunParam[3] = {kQueryHalfSize, 1.0f, 1.0f};
    setSunParameters(program, sunParam, sunPosition, screen);
    // Begin and end enclose just this one draw, so that the count holds no other pixels.
    context->beginQuery(m_sunQuery);
    drawQuad(&m_states[kStateSunQuery]);
    context->endQuery(m_sunQuery);
}

void NewSky::drawGlare(const float sunPosition[3], const float screen[4], float visibility) {
    halShaderProgram2* program = m_programs[kSun];
    if (!program) {
        return;
    }
    const float sunParam[3] = {kGlareSize, visibility, 0.0f};
    setSunParameters(program, sunParam, sunPosition, screen);
    setPixel(program, "MoonSampler", SPT_SAMPLER, m_moonTexture);
    drawQuad(&m_states[kStateSun]);
}

}  // namespace corelib
