#pragma once
/// The HDR object: the one owner of every off-screen target the frame is drawn into before it reaches the
/// back buffer (the deferred G-buffer, the floating-point HDR image, the half-resolution depth and particle
/// targets, the luminance, bloom and tone-map chains, the ambient-occlusion targets), of the post-processing
/// programs and pass states, of the full-screen quad and the light sphere, and of the tone-map, bloom,
/// stereo and red-out / black-out settings.
///
/// One process-wide instance (`getHDR`, null when none). The frame pass enters and leaves numbered render
/// stages (0 to 6) that push and pop its bundles; `begin` clears the frame's targets once, `end` runs the
/// luminance, adaptation and bloom chain and the final composition into the current target. Every
/// full-screen step draws through `BeginPass`, which never pushes or pops. While an HDR object exists the
/// context's global shader defines hold "-DUSE_DEPTH".
///
/// The object is a device-resource holder (priority 0): a device release drops the targets, a restore makes
/// them again from the "<screen>" bundle; the settings survive both but not a resize, which makes a new
/// object. The SSAO bundles are released only by switching SSAO off. Render thread only.

#include "context/DeviceResources.h"
#include "core/Event.h"
#include "core/Vector3.h"
#include "core/Vector4.h"
#include "image/CaptureHost.h"
#include "render/MatRenderState.h"

#include <cstdint>
#include <memory>

namespace corelib {

class I_RenderBundle;
class I_Texture;
class halShaderProgram2;
class I_VertexBuffer;
class I_IndexBuffer;

enum eStereoMode : int { STEREO_NONE = 0, STEREO_INTERLEAVED = 1 };
enum eStereoEye : int { STEREO_EYE_LEFT = 0, STEREO_EYE_RIGHT = 1, STEREO_EYE_CENTER = 2, PRESENT_TO_VR = 3 };

/// The tone-map and bloom settings (see the managed interface for who reads each).
struct HdrSettings {
    float gamma = 1.15f;
    float bloomThreshold = 3.0f;
    float bloomDeviation = 3.0f;
    float bloomMultiplier = 2.0f;
    float bloomOpacity = 0.5f;
    Vector3<float> whitePoint{1, 1, 1};
    Vector3<float> middleGrey{0.5f, 0.5f, 0.5f};
    float eyeLimitDark = 0.54f;
    float eyeLimitLight = 0.934f;
    float bloomDesaturation = 0.5f;
    float antiEpilepsy = 0;
};

class HDR : public accessorContext, public accessor {
public:
    static constexpr int kPriority = 0;
    static constexpr int kStageCount = 7;
    static constexpr int kTextureCount = 11;
    static constexpr int kBundleCount = 16;
    static constexpr int kToneMapCount = 4;
    static constexpr int kBloomCount = 3;
    static constexpr int kSphereVertices = 544;
    static constexpr int kSphereIndices = 3072;
    static constexpr float kBilateralThreshold = 10.0f;
    static constexpr float kHalfResDivisor = 2.0f;
    static constexpr float kPointLightAngle = 360.0f;
    static constexpr const char* kDepthDefine = "-DUSE_DEPTH";

    /// The 11 single textures, in creation order.
    enum TextureIndex : int {
        kARGB8_0, kARGB8_1, kARGB8_2, kARGB8_3, kARGB8_4, kARGB160, kR322, kR32, kFLAGS, kHalfResColour, kHalfResDepth
    };
    /// The 16 named bundles, in creation order; the first seven share the screen's depth.
    enum BundleIndex : int {
        kGroundMask, kLandAlbedo, kDeffered, kDefferedl, kDefferedlZ, kHDRImage, kHDRImageD, kAASource, kAAEdge,
        kAATemp, kAADist, kDepth, kB4, kFlags, kHalfResDepthMax, kLoResParticles
    };
    /// The 16 programs.
    enum ProgramIndex : int {
        kClearProgram, kAviProgram, kFinalProgram, kScaleProgram, kSampleLumProgram, kResampleLumProgram,
        kResampleLumExpProgram, kAdaptProgram, kBrightPassProgram, kBloomProgram, kUpsampleProgram,
        kCompressDepthProgram, kCopyProgram, kSsaoProgram, kSsaoBlurProgram, kLightProgram, kProgramCount
    };

    HDR();
    ~HDR() override;
    HDR(const HDR&) = delete;
    HDR& operator=(const HDR&) = delete;

    // ---- the global instance ------------------------------------------------------------------------------
    /// Makes the global instance when there is none; with withScreen also its screen targets.
    static void Create(bool withScreen);

    // ---- targets ----------------------------------------------------------------------------------------------
    /// Makes the targets from the context's "<screen>" bundle; nothing without it.
    void CreateScreenTargets();
    void CreateTargets(I_RenderBundle* screen);
    /// Drops every target, program and buffer made with the targets except the SSAO bundles; safe twice.
    void ReleaseTargets();

    // ---- passes -------------------------------------------------------------------------------------------------
    /// One full-screen pass into the current target with the current program (null state: the default).
    void BeginPass(I_RenderBundle* bundle, halShaderProgram2* program, MatRenderState_t* state);
    void FillTarget(I_RenderBundle* bundle, const float colour[4], bool alphaOnly);
    void begin(float r, float g, float b);
    void begin() { begin(0, 0, 0); }
    void BeginRenderStage(int stage);
    void SetRenderStage(int stage);
    bool startDepthPass() { return true; }
    void endDepthPass() {}
    I_Texture* GetHDRImageTexture() const;

    // ---- ambient occlusion ----------------------------------------------------------------------------------
    void enableSSAO(bool on, bool flagOnly);
    bool isSSAOEnabled() const { return m_ssaoEnabled; }
    void RenderSSAO();
    void BlurSSAO();
    void RenderSSAOWithBlur();

    // ---- deferred lights -------------------------------------------------------------------------------------
    void BeginDeferredLights();
    void DrawDeferredLight(const float position[3], float radius, const float colour[3], float intensity,
                           const float* spotDirection, float coneAngle);

    // ---- mixed resolution ------------------------------------------------------------------------------------
    void CompressDepth(float zMax);
    void UpsampleLowResolution(I_RenderBundle* sizeBundle, float zMax);

    // ---- frame end: luminance, adaptation, bloom, composition --------------------------------------------------
    void end(bool mirror);
    void ScaleScene();
    void MeasureLuminance();
    void CalculateAdaptation();
    void BrightPass();
    void MakeBloomSource();
    void RenderBloom();
    void ComposeFinal();
    void ShowCaptureAverage();
    void BeginCaptureFrame(I_RenderBundle* captureBundle);
    void EndCaptureFrame();
    /// Element 4y + x = ((x - 2) / w, (y - 2) / h, 0, 0).
    static void GetSampleOffsetsDownScale4x4(int width, int height, float out[16][4]);
    /// The Gaussian offsets and weights of one bloom direction (16 entries, the last all zero).
    static void GetSampleOffsetsBloom(int size, float offsets[16], float weights[16][4], float deviation,
                                      float multiplier);

    // ---- settings -----------------------------------------------------------------------------------------------
    void enable(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }
    HdrSettings& settings() { return m_settings; }
    const HdrSettings& settings() const { return m_settings; }
    void setStereoMode(eStereoMode mode) { m_stereoMode = mode; }
    eStereoMode getStereoMode() const { return m_stereoMode; }
    void setStereoEye(eStereoEye eye) { m_stereoEye = eye; }
    eStereoEye getStereoEye() const { return m_stereoEye; }
    void effectRedOut(float factor) { m_redBlackOut[0] = factor; }
    void effectBlackOut(float factor) { m_redBlackOut[1] = factor; }

    // ---- what other modules read -------------------------------------------------------------------------------
    bool targetsCreated() const { return m_targetsCreated; }
    int colourFormat() const { return m_colourFormat; }
    int screenWidth() const { return m_screenW; }
    int screenHeight() const { return m_screenH; }
    bool frameBegun() const { return m_frameBegun; }
    I_RenderBundle* bundle(BundleIndex index) const { return m_bundles[index]; }
    /// The bundle a render stage pushes; null for a stage outside 0 to 6 or before the targets exist.
    I_RenderBundle* stageBundle(int stage) const;
    I_Texture* texture(TextureIndex index) const { return m_textures[index]; }
    I_Texture* linearDepth() const;
    I_RenderBundle* gBuffer() const { return m_pGBuffer; }
    I_RenderBundle* adaptedLuminanceCur() const { return m_pHDRAdaptedLuminanceCur; }
    I_RenderBundle* adaptedLuminanceLast() const { return m_pHDRAdaptedLuminanceLast; }
    I_RenderBundle* toneMap(int i) const { return m_pHDRToneMaps[i]; }
    I_RenderBundle* bloom(int i) const { return m_pHDRBloom[i]; }
    I_RenderBundle* scaled() const { return m_pScaledRT; }
    halShaderProgram2* program(ProgramIndex index) const { return m_programs[index]; }
    float pixelShiftToggle() const { return m_pixelShift; }
    /// The capture fields the capture module sets.
    HdrCapture& capture() { return m_capture; }
    MatRenderState_t& defaultState() { return m_defaultState; }

    // ---- headset state, written by the VR output --------------------------------------------------------------
    static bool IsVREnabled;
    static Vector4<double> VRHMDOrientation;
    static Vector3<double> VRHMDTranslation;
    static double VREyeDistance;
    static double VRVerticalFOV;

private:
    void addDepthDefine();
    void releaseBuffers();
    void makeProgram(ProgramIndex index, const char* name, const char* vertex, const char* pixel, bool anew);
    void createQuad();
    void createSphere();
    void createRandomTexture();
    void createTextures();
    void createBundles(I_RenderBundle* screen);
    void createChainBundles();
    void setUpStates();
    void releaseSsaoBundles();
    void copyHdrImage(float uScale, float vScale);
    void drawQuad();
    void chainPass(I_RenderBundle* target, halShaderProgram2* program);

    bool m_targetsCreated = false;
    float m_redBlackOut[4] = {0, 0, 0, 0};
    int m_screenW = 0;
    int m_screenH = 0;
    int m_colourFormat = 12;
    float m_depthThreshold = kBilateralThreshold;
    I_Texture* m_textures[kTextureCount] = {};
    I_Texture* m_overload = nullptr;
    I_RenderBundle* m_bundles[kBundleCount] = {};
    I_RenderBundle* m_pScaledRT = nullptr;
    I_RenderBundle* m_pHDRAdaptedLuminanceCur = nullptr;
    I_RenderBundle* m_pHDRAdaptedLuminanceLast = nullptr;
    I_RenderBundle* m_pHDRBrightPassFilter = nullptr;
    I_RenderBundle* m_pHDRBloomSource = nullptr;
    I_RenderBundle* m_pHDRBloom[kBloomCount] = {};
    I_RenderBundle* m_pHDRToneMaps[kToneMapCount] = {};
    I_RenderBundle* m_pGBuffer = nullptr;
    I_RenderBundle* m_pGBufferBlur = nullptr;
    halShaderProgram2* m_programs[kProgramCount] = {};
    MatRenderState_t m_defaultState;
    MatRenderState_t m_compositeState;
    MatRenderState_t m_lightState;
    MatRenderState_t m_additiveState;
    MatRenderState_t m_alphaOnlyState;
    I_VertexBuffer* m_quadVB = nullptr;    ///< "HDRQuadVB"
    I_IndexBuffer* m_quadIB = nullptr;     ///< "HDRQuadIB"
    I_VertexBuffer* m_sphereVB = nullptr;  ///< "OmniLVB"
    I_IndexBuffer* m_sphereIB = nullptr;   ///< "OmniLIB"
    bool m_enabled = true;
    HdrSettings m_settings;
    I_Texture* m_pRandSampleTexture = nullptr;
    bool m_ssaoEnabled = true;
    HdrCapture m_capture{nullptr, 1, 0, 1};  ///< capture bundle, clear capture, accumulate, sub-frames
    bool m_frameBegun = false;
    float m_pixelShift = 0;
    eStereoMode m_stereoMode = STEREO_NONE;
    eStereoEye m_stereoEye = STEREO_EYE_LEFT;
    float m_halfResDivisor = kHalfResDivisor;
    bool m_halfDepthLinear = false;
    bool m_depthDefineAdded = false;  ///< the half-resolution depth's sampler was switched to linear
};

/// The global instance, or null.
HDR* getHDR();
/// Deletes the global instance, when there is one, and clears the global.
void DestroyHDR();

/// The light sphere: vertex 32 i + j of ring i and segment j, four floats each, w 0.
void MakeLightSphereVertices(float out[HDR::kSphereVertices][4]);
/// Its 16 bands of 32 quads as triangle pairs.
void MakeLightSphereIndices(uint16_t out[HDR::kSphereIndices]);
/// The 4 x 4 random-rotation texels of the ambient occlusion, red in the lowest byte.
extern const uint32_t kSsaoRandomTexels[16];

/// The land pass's ground-mask invalidation (both remembered counts -1), called by every target release.
extern void (*g_invalidateGroundMask)();

/// Sets the hooks through which the context, the render settings, the shader parameters and the capture
/// module reach the HDR object.
void InstallHdrHooks();

}  // namespace corelib
