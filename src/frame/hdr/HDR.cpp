/*
 * Owns the process-wide HDR object and runs the passes of a deferred frame: clearing, the render
 * stages, ambient occlusion, deferred lights and the half-resolution composite. Most full-screen
 * passes work alike: push a target, make a program current, set its inputs, then let BeginPass
 * activate a state and draw the quad. begin comes first in a frame, each BeginRenderStage is
 * closed by SetRenderStage with the same number, and BeginDeferredLights must precede
 * DrawDeferredLight. The passes share the bundles, programs and textures held as members, and many
 * return early when a bundle they need is missing.
 */
#include "frame/hdr/HDR.h"

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/Texture.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/Context.h"
#include "context/D3D11context.h"
#include "frame/RenderPassMode.h"
#include "frame/hdr/PostPass.h"
#include "render/Camera.h"

#include <memory>

namespace corelib {

namespace {

// Bytes per vertex, which must match the formats used in the draws: four position floats and two
// UV floats are 16 + 8 = 24, and the sphere's four floats are 16.
constexpr uint32_t kQuadStride = 24;
constexpr uint32_t kSphereStride = 16;
constexpr uint32_t kQuadIndices = 6;
constexpr float kAADistClear[4] = {0, 0, 0.1f, 0};

std::unique_ptr<HDR>& globalHdr() {
    static std::unique_ptr<HDR> hdr;
    return hdr;
}

}  // namespace

// Static, so the headset hooks can store their values before an HDR object exists and the values
// outlive its destruction.
bool HDR::IsVREnabled = false;
Vector4<double> HDR::VRHMDOrientation{0, 0, 0, 1};
Vector3<double> HDR::VRHMDTranslation{0, 0, 0};
double HDR::VREyeDistance = 0.06;
double HDR::VRVerticalFOV = 100.0;

HDR* getHDR() { return globalHdr().get(); }

void DestroyHDR() { globalHdr().reset(); }

void HDR::Create(bool withScreen) {
    std::unique_ptr<HDR>& hdr = globalHdr();
    if (!hdr) {
        hdr = std::make_unique<HDR>();
    }
    // Without this flag just the object is made. Its targets follow from a device restore or a
    // later call with the flag set.
    if (withScreen) {
        hdr->CreateScreenTargets();
    }
}

HDR::HDR() : accessorContext(kPriority) {
    addDepthDefine();
    Register();
    // The device callbacks receive this pointer as self, so the object must unregister before its
    // memory goes away, as the destructor does.
    node().target = this;
    node().release = [](void* self) { static_cast<HDR*>(self)->ReleaseTargets(); };
    node().restore = [](void* self) { static_cast<HDR*>(self)->CreateScreenTargets(); };
}

HDR::~HDR() {
    ReleaseTargets();
    releaseSsaoBundles();
    // The define is taken back only if this object added it and the context still exists.
    if (context && m_depthDefineAdded) {
        context->removeShaderDefine(kDepthDefine);
    }
    Unregister();
}

void HDR::addDepthDefine() {
    // Made before the context exists (the render flag switched on early), the object adds the define with
    // its first targets.
    if (context && !m_depthDefineAdded) {
        context->addShaderDefine(kDepthDefine);
        // Keeps the define from being added twice and tells the destructor that there is one to
        // remove.
        m_depthDefineAdded = true;
    }
}

// Without a context or a "<screen>" bundle this does nothing, so it may be called early; the
// restore callback calls it again.
void HDR::CreateScreenTargets() {
    if (!context) {
        return;
    }
    if (I_RenderBundle* screen = context->findRenderBundle("<screen>")) {
        CreateTargets(screen);
    }
}

I_Texture* HDR::GetHDRImageTexture() const {
    return m_bundles[kHDRImage] ? m_bundles[kHDRImage]->GetColorTexture(0) : nullptr;
}

I_Texture* HDR::linearDepth() const {
    // Colour target 3 of the G-buffer, the same texture that BeginDeferredLights binds as
    // "depthSampler".
    return m_bundles[kDeffered] ? m_bundles[kDeffered]->GetColorTexture(3) : nullptr;
}

// ---- the full-screen pass ---------------------------------------------------------------------------------------

void HDR::drawQuad() {
    if (!m_quadVB || !m_quadIB || !VAMan) {
        return;
    }
    VAMan->SetStreamSource(0, m_quadVB, 0, kQuadStride, VBF_POS4_UV);
    VAMan->SetPrimitiveType(HALPT_TRIANGLELIST);
    // Two triangles: six indices over four vertices.
    VAMan->DrawIndexed(m_quadIB, kQuadIndices, 0, 0, 4, 0);
}

// The bundle is not bound here; it only supplies the size for "pixelSize". The caller must already
// have pushed the target and made the program current.
void HDR::BeginPass(I_RenderBundle* bundle, halShaderProgram2* program, MatRenderState_t* state) {
    if (state) {
        // A caller's state keeps NoWire switched on after the pass. The changed flag is raised
        // only when the value really flips.
        if (!state->NoWire) {
            state->NoWire = true;
            state->changed = true;
        }
        state->Activate();
    } else {
        m_defaultState.Activate();
    }
    // With no bundle given the size of "<screen>" is used. A 1920 x 1080 bundle gives a pixelSize
    // of about 0.00052 x 0.00093.
    I_RenderBundle* sized = bundle ? bundle : (context ? context->findRenderBundle("<screen>") : nullptr);
    if (sized && sized->width > 0 && sized->height > 0) {
        SetPassFloat2(program, "pixelSize", 1.0f / float(sized->width), 1.0f / float(sized->height), kPassVertex);
    }
    drawQuad();
}

// Fills by drawing the quad rather than by a clear, because a draw obeys the render state, and
// that lets m_alphaOnlyState take effect.
void HDR::FillTarget(I_RenderBundle* bundle, const float colour[4], bool alphaOnly) {
    if (!bundle || !context) {
        return;
    }
    context->pushRenderBundle(bundle);
    halShaderProgram2* clear = m_programs[kClearProgram];
    UseProgram(clear);
    SetPassFloat4(clear, "color", colour, kPassPixel);
    BeginPass(bundle, clear, alphaOnly ? &m_alphaOnlyState : nullptr);
    context->popRenderBundle();
}

// ---- frame begin and render stages --------------------------------------------------------------------------------

void HDR::begin(float, float, float) {
    if (context) {
        // Set before the early return below, so a repeated begin in the same frame still passes on
        // the current eye.
        context->stereoEye = m_stereoEye;
    }
    if (!m_enabled || m_frameBegun) {
        return;
    }
    // While this flag is set, further calls leave the targets alone and do not wipe what has been
    // drawn.
    m_frameBegun = true;
    I_RenderBundle* const cleared[] = {
        m_bundles[kAASource], m_bundles[kAAEdge], m_bundles[kAATemp],     m_bundles[kAADist],
        m_bundles[kB4],       m_bundles[kFlags],  m_bundles[kHDRImage],   m_bundles[kHalfResDepthMax],
        m_bundles[kLoResParticles], m_pScaledRT,  m_pHDRBrightPassFilter, m_pHDRBloomSource,
        m_pHDRBloom[0],       m_pHDRBloom[1],     m_pHDRBloom[2],         m_pHDRToneMaps[0],
        m_pHDRToneMaps[1],    m_pHDRToneMaps[2],  m_pHDRToneMaps[3],      m_pGBuffer,
        m_pGBufferBlur,       m_bundles[kDepth],
    };
    for (I_RenderBundle* bundle : cleared) {
        ClearBundle(bundle, 0, 0, 0, 0);
    }
}

I_RenderBundle* HDR::stageBundle(int stage) const {
    // Indexed by stage number: stage 2 is the G-buffer kDeffered and stage 5 the HDR image. A
    // number outside the table gives null, and the two stage methods then do nothing.
    static constexpr BundleIndex kStageBundles[kStageCount] = {kLandAlbedo, kGroundMask, kDeffered, kDefferedl,
                                                               kDefferedlZ, kHDRImage,   kHDRImageD};
    return stage >= 0 && stage < kStageCount ? m_bundles[kStageBundles[stage]] : nullptr;
}

void HDR::BeginRenderStage(int stage) {
    I_RenderBundle* stageBundle = this->stageBundle(stage);
    if (!context || !stageBundle) {
        return;
    }
    if (stage == 2) {
        // begin cleared this target to zero; from stage 2 on it starts with 0.1 in the third
        // channel.
        ClearBundle(m_bundles[kAADist], kAADistClear[0], kAADistClear[1], kAADistClear[2], kAADistClear[3]);
    }
    // Must be read before the push, since afterwards the stage's own bundle is the current one.
    I_RenderBundle* below = context->getCurrentRenderBundle();
    context->pushRenderBundle(stageBundle);
    // Stage 0 is the only one that clears its bundle here; the others keep what is already in
    // theirs.
    if (stage == 0) {
        context->clear(true, 0, 0, 0, 0, false, 0.0f, false);
    }
    // A mirror call draws into a smaller target: the stage keeps to that target's size, so that the copy
    // at the end of stage 5 finds the whole picture in the corner it reads.
    if (GetRenderPassMode() == kPassMirrorCall && below &&
        (below->width < stageBundle->width || below->height < stageBundle->height)) {
        // With a 1920 x 1080 stage and a 512 x 512 mirror target, drawing is confined to the 512 x
        // 512 corner at the origin.
        const ViewportRecord viewport{0, 0, int32_t(below->width), int32_t(below->height), 0.0f, 1.0f};
        context->setViewport(&viewport);
    }
}

void HDR::SetRenderStage(int stage) {
    I_RenderBundle* stageBundle = this->stageBundle(stage);
    if (!context || !stageBundle || context->getCurrentRenderBundle() != stageBundle) {
        return;  // the stage was not entered
    }
    // The check above ensures that this pop matches the push in BeginRenderStage; otherwise it
    // could remove a target that another caller had pushed.
    context->popRenderBundle();
    // This has to follow the pop: ambient occlusion reads the linear depth, which was a colour
    // target of the stage until then.
    if (stage == 2 && m_pGBuffer && m_pGBufferBlur && m_ssaoEnabled) {
        RenderSSAOWithBlur();
    }
    if (stage == 5 && GetRenderPassMode() == kPassMirrorCall) {
        I_RenderBundle* current = context->getCurrentRenderBundle();
        I_RenderBundle* image = m_bundles[kHDRImage];
        if (current && image && image->width > 0 && image->height > 0) {
            // The scale limits the copy to the corner that was drawn: a 512 x 512 mirror target
            // and a 1920 x 1080 image give about 0.267 and 0.474.
            copyHdrImage(float(current->width) / float(image->width), float(current->height) / float(image->height));
        }
    }
}

void HDR::copyHdrImage(float uScale, float vScale) {
    halShaderProgram2* copy = m_programs[kCopyProgram];
    UseProgram(copy);
    SetPassTexture(copy, "Tex", GetHDRImageTexture());
    SetPassFloat2(copy, "UVScale", uScale, vScale);
    // No target is pushed, so the copy lands in the bundle that is current at the call. The null
    // bundle makes "pixelSize" follow the screen.
    BeginPass(nullptr, copy, nullptr);
}

// ---- ambient occlusion --------------------------------------------------------------------------------------------

void HDR::enableSSAO(bool on, bool flagOnly) {
    // With flagOnly the bundles are neither made nor freed, so the effect can be paused and
    // resumed without new textures. Without it, switching on creates the pair of bundles and
    // switching off releases them.
    if (flagOnly && m_ssaoEnabled == on) {
        return;
    }
    m_ssaoEnabled = on;
    if (flagOnly) {
        return;
    }
    if (!on) {
        releaseSsaoBundles();
        return;
    }
    // Bundles that already exist are kept, so switching on twice does not make a second pair.
    // Without a context the flag stays on but the passes find no bundles and return.
    if (m_pGBuffer || m_pGBufferBlur || !context) {
        return;
    }
    I_RenderBundle* screen = context->findRenderBundle("<screen>");
    if (!screen) {
        return;
    }
    m_screenW = int(screen->width);
    m_screenH = int(screen->height);
    m_pGBuffer = CreateBundlePair("HDR::m_pGBuffer", m_screenW, m_screenH, HALFMT_R8G8B8A8, LinearSampling());
    m_pGBufferBlur = CreateBundlePair("HDR::m_pGBufferBlur", m_screenW, m_screenH, HALFMT_R8G8B8A8, LinearSampling());
}

void HDR::releaseSsaoBundles() {
    ReleaseBundlePair(m_pGBuffer);
    ReleaseBundlePair(m_pGBufferBlur);
}

void HDR::RenderSSAO() {
    if (!m_pGBuffer || !m_pGBufferBlur || !context) {
        return;
    }
    // The raw occlusion goes into m_pGBufferBlur, and BlurSSAO then reads it and writes
    // m_pGBuffer. The finished result is therefore in m_pGBuffer, and the two passes cannot be
    // swapped.
    context->pushRenderBundle(m_pGBufferBlur);
    halShaderProgram2* ssao = m_programs[kSsaoProgram];
    UseProgram(ssao);
    const float w = float(m_pGBufferBlur->width), h = float(m_pGBufferBlur->height);
    // The size and a quarter of it: 1920 x 1080 gives 1920, 1080, 480, 270.
    const float screenData[4] = {w, h, w * 0.25f, h * 0.25f};
    SetPassFloat4(ssao, "g_vScreenData", screenData);
    SetPassTexture(ssao, "DepthMap", linearDepth());
    SetPassTexture(ssao, "RandSample", m_pRandSampleTexture);
    // Taken from the global camera, so Cam must still have the clip distances the depth was drawn
    // with.
    const float clip[4] = {Cam.zNear, Cam.zFar, 1, 1};
    SetPassFloat4(ssao, "PS_NearFarClipDist", clip);
    BeginPass(m_pGBufferBlur, ssao, nullptr);
    context->popRenderBundle();
}

void HDR::BlurSSAO() {
    if (!m_pGBuffer || !m_pGBufferBlur || !context) {
        return;
    }
    context->pushRenderBundle(m_pGBuffer);
    halShaderProgram2* blur = m_programs[kSsaoBlurProgram];
    UseProgram(blur);
    SetPassTexture(blur, "BlurSrcSampler", m_pGBufferBlur->GetColorTexture(0));
    SetPassTexture(blur, "zMap", linearDepth());
    // Drawn into the other bundle of the pair, because a texture cannot be its own source and
    // target.
    BeginPass(m_pGBuffer, blur, nullptr);
    context->popRenderBundle();
}

void HDR::RenderSSAOWithBlur() {
    if (m_pGBuffer && m_pGBufferBlur && m_ssaoEnabled) {
        RenderSSAO();
        BlurSSAO();
    }
}

// ---- deferred lights ----------------------------------------------------------------------------------------------

void HDR::BeginDeferredLights() {
    if (!VAMan) {
        return;
    }
    // Primitive type, state, program and G-buffer inputs are set once for a whole run of lights.
    // DrawDeferredLight sets just the values of its light, so nothing in between may change these
    // bindings.
    VAMan->SetPrimitiveType(HALPT_TRIANGLELIST);
    m_lightState.Activate();
    halShaderProgram2* light = m_programs[kLightProgram];
    UseProgram(light);
    I_RenderBundle* gbuffer = m_bundles[kDeffered];
    if (!gbuffer) {
        return;
    }
    // The order is that of the G-buffer's colour targets: entry i is bound to target i, so
    // "depthSampler" gets target 3.
    static constexpr const char* kInputs[] = {"AlbedoMap", "NormalMap", "MiscMap", "depthSampler", "FlagsMap"};
    for (uint32_t i = 0; i < 5; ++i) {
        SetPassTexture(light, kInputs[i], gbuffer->GetColorTexture(i), kPassPixel);
    }
}

void HDR::DrawDeferredLight(const float position[3], float radius, const float colour[3], float intensity,
                            const float* spotDirection, float coneAngle) {
    halShaderProgram2* light = m_programs[kLightProgram];
    if (!m_sphereVB || !m_sphereIB || !VAMan) {
        return;
    }
    // Each light uses the same sphere mesh. Its centre and radius travel together in one vector.
    const float centre[4] = {position[0], position[1], position[2], radius};
    SetPassFloat4(light, "g_LightCenterVirt", centre);
    const float emit[4] = {colour[0], colour[1], colour[2], intensity};
    SetPassFloat4(light, "g_LightColor", emit, kPassPixel);
    // Starts as a point light, marked by kPointLightAngle in the fourth component. It becomes a
    // spot only when there is a direction and the angle differs from that marker, so a null
    // direction is allowed.
    float spot[4] = {0, 0, 0, kPointLightAngle};
    if (spotDirection && coneAngle != kPointLightAngle) {
        spot[0] = spotDirection[0];
        spot[1] = spotDirection[1];
        spot[2] = spotDirection[2];
        spot[3] = coneAngle;
    }
    SetPassFloat4(light, "g_SpotVector", spot);
    // The sphere's float4 positions with the layout of format 0; 544 vertices.
    VAMan->SetStreamSource(0, m_sphereVB, 0, kSphereStride, VBF_POS4);
    VAMan->DrawIndexed(m_sphereIB, kSphereIndices, 0, 0, kSphereVertices, 0);
}

// ---- mixed resolution ---------------------------------------------------------------------------------------------

void HDR::CompressDepth(float zMax) {
    I_RenderBundle* target = m_bundles[kHalfResDepthMax];
    if (!target || !context) {
        return;
    }
    // The target is pushed and popped here, so the caller's target is current again afterwards.
    context->pushRenderBundle(target);
    context->clear(true, 0, 0, 0, 1, false, 0.0f, false);
    halShaderProgram2* compress = m_programs[kCompressDepthProgram];
    UseProgram(compress);
    SetPassFloat(compress, "zMax", zMax);
    SetPassTexture(compress, "depthSampler", linearDepth());
    // Handing over the default state itself, instead of null, also makes BeginPass switch on its
    // NoWire.
    BeginPass(target, compress, &m_defaultState);
    context->popRenderBundle();
}

void HDR::UpsampleLowResolution(I_RenderBundle* sizeBundle, float zMax) {
    I_Texture* halfDepth = m_textures[kHalfResDepth];
    I_Texture* depth = linearDepth();
    I_RenderBundle* particles = m_bundles[kLoResParticles];
    // All three inputs are needed: the half-resolution depth, the full depth and the
    // low-resolution particles. Without one of them nothing is drawn.
    if (!halfDepth || !depth || !particles) {
        return;
    }
    halShaderProgram2* upsample = m_programs[kUpsampleProgram];
    UseProgram(upsample);
    if (!m_halfDepthLinear) {
        // The half-resolution depth is read between its texels from now until the targets are made again.
        HALTexSamplerState linearWrap = LinearSampling();
        linearWrap.address = HALTADDRESS_WRAP;
        halfDepth->CreateSamplerState(linearWrap);
        // Remembers that the sampler has been replaced, so a new one is not created at each call.
        m_halfDepthLinear = true;
    }
    // Half a texel of the small depth texture: at 960 x 540 this is about 0.00052 across, the
    // width of one pixel at 1920.
    SetPassFloat2(upsample, "half_texel_size", 0.5f / float(halfDepth->width), 0.5f / float(halfDepth->height));
    SetPassFloat(upsample, "depth_threshold", m_depthThreshold);
    SetPassFloat(upsample, "zMax", zMax);
    // Despite its name this is half a pixel of the full depth texture, about 0.00026 across at a
    // width of 1920. It is computed in double and then narrowed.
    SetPassFloat2(upsample, "pixel_size", float(1.0 / double(depth->width) * 0.5),
                  float(1.0 / double(depth->height) * 0.5));
    SetPassTexture(upsample, "TexMap", particles->GetColorTexture(0));
    SetPassTexture(upsample, "depthSampler", depth);
    SetPassTexture(upsample, "downsampled_depthSampler", halfDepth);
    // The composite goes into the target that is current at the call; sizeBundle is not pushed and
    // only sets "pixelSize". m_compositeState governs how the particles are combined with that
    // target.
    BeginPass(sizeBundle, upsample, &m_compositeState);
}

}  // namespace corelib
