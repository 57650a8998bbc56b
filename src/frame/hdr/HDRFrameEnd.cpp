// The frame end of the HDR object: the quarter-size copy, the luminance reduction, eye adaptation, the
// bright pass, the bloom and the final composition with its anti-aliasing and capture hand-offs.
#include "frame/hdr/HDR.h"

#include "HAL/d3d11/RenderBundle.h"
#include "context/Context.h"
#include "core/Clock.h"
#include "frame/aa/AntiAlias.h"
#include "frame/hdr/PostPass.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace corelib {
namespace {

constexpr int kDownScaleSamples = 16;
constexpr int kLuminanceSamples = 9;
// The centre tap plus seven on either side. The arrays passed to GetSampleOffsetsBloom hold 16
// entries, and the zero last one is not sent to the program.
constexpr int kBloomSamples = 15;
// Stands in for 1 / subFrames while no sub-frame has been counted, which avoids a division by
// zero.
constexpr float kEmptyCountWeight = 0.025f;

/// The last adaptation time in whole milliseconds: process-wide, first read at the first adaptation.
int64_t& lastAdaptationMs() {
    // Initialised on the first call only, so the value outlives any one HDR object and the first
    // adaptation measures an elapsed time of about zero. Milliseconds are truncated: 12.3456 s is
    // stored as 12345.
    static int64_t last = int64_t(objectTime.load() * 1000.0);
    return last;
}

// A null bundle yields a null texture instead of a dereference.
I_Texture* colourOf(I_RenderBundle* bundle) { return bundle ? bundle->GetColorTexture(0) : nullptr; }

}  // namespace

void HDR::GetSampleOffsetsDownScale4x4(int width, int height, float out[16][4]) {
    const float w = float(width), h = float(height);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            float* o = out[4 * y + x];
            // The steps run from -2 to 1, since a block of four texels has no middle one. With a
            // 1920 x 1080 source, entry 0 is (-2/1920, -2/1080) and entry 15 is (1/1920, 1/1080),
            // so the sizes to pass are those of the texture being read.
            o[0] = float(x - 2) / w;
            o[1] = float(y - 2) / h;
            o[2] = o[3] = 0;
        }
    }
}

void HDR::GetSampleOffsetsBloom(int size, float offsets[16], float weights[16][4], float deviation,
                                float multiplier) {
    const float t = 1.0f / float(size);
    const float twoPi = 6.28318530717958647692f;
    // The distance is in texels while the stored offsets are in texture units, so the blur's shape
    // in texels depends on the deviation and not on the size. With deviation 3 the centre value is
    // about 0.133, and multiplier 2 makes its weight about 0.266.
    auto gauss = [&](float x) {
        return std::exp(-(x * x) / (2.0f * deviation * deviation)) / std::sqrt(twoPi * deviation * deviation);
    };
    auto setWeight = [&](int i, float g) {
        weights[i][0] = weights[i][1] = weights[i][2] = multiplier * g;
        weights[i][3] = 1.0f;
    };
    offsets[0] = 0;
    setWeight(0, gauss(0));
    for (int i = 1; i < 8; ++i) {
        offsets[i] = float(i) * t;
        setWeight(i, gauss(float(i)));
    }
    // Entries 8 to 14 mirror 1 to 7 with the offset negated and the weight unchanged: entry 8 is
    // one texel to the other side, entry 14 seven. The first half must therefore be filled before
    // this loop.
    for (int i = 8; i < 15; ++i) {
        offsets[i] = -offsets[i - 7];
        for (int c = 0; c < 4; ++c) {
            weights[i][c] = weights[i - 7][c];
        }
    }
    offsets[15] = 0;
    weights[15][0] = weights[15][1] = weights[15][2] = weights[15][3] = 0;
}

// Draws one step of the chain and pops the bundle its caller pushed. Callers push the target,
// select the program and set its parameters first; leaving out the push would unbalance the bundle
// stack.
void HDR::chainPass(I_RenderBundle* target, halShaderProgram2* program) {
    BeginPass(target, program, nullptr);
    context->popRenderBundle();
}

void HDR::end(bool mirror) {
    if (!context) {
        return;
    }
    // Handled before the enabled and begun checks, so the headset submission happens even with HDR
    // switched off, and the begun flag stays as it was.
    if (!mirror && m_stereoEye == PRESENT_TO_VR) {
        context->submitVRFrame(PRESENT_TO_VR);
        return;
    }
    if (!m_enabled || !m_frameBegun) {
        return;
    }
    // Cleared before any later exit, so a second call without a new begin does nothing, even after
    // a wireframe or mirror frame.
    m_frameBegun = false;
    // Wireframe frames show the HDR image directly, with no luminance, bloom or composition.
    if (context->IsWireFrame()) {
        copyHdrImage(1, 1);
        return;
    }
    if (mirror || !m_pScaledRT) {
        return;
    }
    // Each step reads what earlier ones wrote. The scaled copy feeds both the luminance and the
    // bright pass, and adaptation must precede the bright pass and the composition because both
    // read the current adapted luminance.
    ScaleScene();
    MeasureLuminance();
    CalculateAdaptation();
    BrightPass();
    MakeBloomSource();
    RenderBloom();
    ComposeFinal();
    UseProgram(nullptr);
}

void HDR::ScaleScene() {
    context->pushRenderBundle(m_pScaledRT);
    halShaderProgram2* scale = m_programs[kScaleProgram];
    UseProgram(scale);
    float offsets[16][4];
    GetSampleOffsetsDownScale4x4(m_screenW, m_screenH, offsets);
    SetPassParam(scale, "avSampleOffsets", SPT_FLOAT4, offsets, kDownScaleSamples);
    SetPassTexture(scale, "TexMap", GetHDRImageTexture());
    chainPass(m_pScaledRT, scale);
}

void HDR::MeasureLuminance() {
    I_RenderBundle* first = m_pHDRToneMaps[kToneMapCount - 1];
    context->pushRenderBundle(first);
    halShaderProgram2* sample = m_programs[kSampleLumProgram];
    UseProgram(sample);
    // A third of a target texel, so the nine taps spread inside the area that one output texel
    // covers. For a target 64 wide the step is 1/192.
    const float tU = 1.0f / (3.0f * float(first->width)), tV = 1.0f / (3.0f * float(first->height));
    float nine[kLuminanceSamples][4] = {};
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            float* o = nine[3 * (x + 1) + (y + 1)];
            o[0] = float(x) * tU;
            o[1] = float(y) * tV;
        }
    }
    SetPassParam(sample, "avSampleOffsets", SPT_FLOAT4, nine, kLuminanceSamples);
    SetPassTexture(sample, "TexMap", colourOf(m_pScaledRT));
    chainPass(first, sample);

    // Walks down from the last tone map to index 0, each level reading the one above it. The final
    // level uses its own program, and its result is what CalculateAdaptation reads. Offsets come
    // from the source's size, not the target's.
    for (int i = kToneMapCount - 2; i >= 0; --i) {
        I_RenderBundle* source = m_pHDRToneMaps[i + 1];
        context->pushRenderBundle(m_pHDRToneMaps[i]);
        halShaderProgram2* resample = m_programs[i == 0 ? kResampleLumExpProgram : kResampleLumProgram];
        UseProgram(resample);
        float offsets[16][4];
        GetSampleOffsetsDownScale4x4(int(source->width), int(source->height), offsets);
        SetPassParam(resample, "avSampleOffsets", SPT_FLOAT4, offsets, kDownScaleSamples);
        SetPassTexture(resample, "TexMap", colourOf(source));
        chainPass(m_pHDRToneMaps[i], resample);
    }
}

void HDR::CalculateAdaptation() {
    // The previous frame's result becomes the input and the older bundle is overwritten, so the
    // pass never reads the bundle it draws into. Anything that keeps either pointer across this
    // call sees the roles reversed.
    std::swap(m_pHDRAdaptedLuminanceCur, m_pHDRAdaptedLuminanceLast);
    context->pushRenderBundle(m_pHDRAdaptedLuminanceCur);
    // Fetched before the clock is read: on the first call this initialises the stored time, which
    // would otherwise be taken later than now.
    int64_t& last = lastAdaptationMs();
    const int64_t now = int64_t(objectTime.load() * 1000.0);
    // Subtracted as integers and only then scaled to seconds, so precision does not fade as the
    // clock grows. A difference of 16 ms gives 0.016.
    const float elapsed = float(double(now - last) * 0.001);
    last = now;
    halShaderProgram2* adapt = m_programs[kAdaptProgram];
    UseProgram(adapt);
    const float timeLimits[3] = {elapsed, m_settings.eyeLimitDark, m_settings.eyeLimitLight};
    SetPassParam(adapt, "fElapsedTimeEyeLimit", SPT_FLOAT3, timeLimits);
    SetPassTexture(adapt, "TexMap1", colourOf(m_pHDRAdaptedLuminanceLast));
    SetPassTexture(adapt, "TexMap2", colourOf(m_pHDRToneMaps[0]));
    chainPass(m_pHDRAdaptedLuminanceCur, adapt);
}

void HDR::BrightPass() {
    context->pushRenderBundle(m_pHDRBrightPassFilter);
    halShaderProgram2* bright = m_programs[kBrightPassProgram];
    UseProgram(bright);
    const Vector3<float>& white = m_settings.whitePoint;
    const Vector3<float>& grey = m_settings.middleGrey;
    // The fourth components differ from those in ComposeFinal, which uses the same parameter
    // names: desaturation and threshold here, opacity and gamma there.
    const float data1[4] = {white.x, white.y, white.z, m_settings.bloomDesaturation};
    const float data2[4] = {grey.x, grey.y, grey.z, m_settings.bloomThreshold};
    SetPassFloat4(bright, "dataHDR1", data1);
    SetPassFloat4(bright, "dataHDR2", data2);
    SetPassTexture(bright, "TexMap", colourOf(m_pScaledRT));
    SetPassTexture(bright, "TexMap2", colourOf(m_pHDRAdaptedLuminanceCur));
    chainPass(m_pHDRBrightPassFilter, bright);
}

void HDR::MakeBloomSource() {
    context->pushRenderBundle(m_pHDRBloomSource);
    halShaderProgram2* scale = m_programs[kScaleProgram];
    UseProgram(scale);
    float offsets[16][4];
    GetSampleOffsetsDownScale4x4(m_screenW, m_screenH, offsets);
    SetPassParam(scale, "avSampleOffsets", SPT_FLOAT4, offsets, kDownScaleSamples);
    SetPassTexture(scale, "TexMap", colourOf(m_pHDRBrightPassFilter));
    chainPass(m_pHDRBloomSource, scale);
}

void HDR::RenderBloom() {
    halShaderProgram2* blur = m_programs[kBloomProgram];
    float offsets[16];
    float weights[16][4];
    float packed[16][4] = {};
    auto pass = [&](I_RenderBundle* source, I_RenderBundle* target, int size, bool vertical) {
        GetSampleOffsetsBloom(size, offsets, weights, m_settings.bloomDeviation, m_settings.bloomMultiplier);
        // Both components are rewritten for each direction, so no horizontal offset is left over
        // in the vertical pass.
        for (int i = 0; i < 16; ++i) {
            packed[i][0] = vertical ? 0 : offsets[i];
            packed[i][1] = vertical ? offsets[i] : 0;
        }
        context->pushRenderBundle(target);
        UseProgram(blur);
        SetPassParam(blur, "avSampleOffsets", SPT_FLOAT4, packed, kBloomSamples);
        SetPassParam(blur, "avSampleWeights", SPT_FLOAT4, weights, kBloomSamples);
        SetPassTexture(blur, "TexMap", colourOf(source));
        chainPass(target, blur);
    };
    // Horizontal first into bundle 1, then vertical into bundle 0, which the composition reads.
    // The multiplier is in the weights of both passes, so changing it affects the bloom twice.
    pass(m_pHDRBloomSource, m_pHDRBloom[1], int(m_pHDRBloomSource->width), false);
    pass(m_pHDRBloom[1], m_pHDRBloom[0], int(m_pHDRBloomSource->height), true);
}

void HDR::ComposeFinal() {
    auto* accumulateInto = static_cast<I_RenderBundle*>(m_capture.target);
    // Needs both the flag and a bundle, since EndCaptureFrame clears the flag but keeps the
    // bundle.
    const bool accumulate = m_capture.capture && accumulateInto;
    AntiAlias* antiAlias = AntiAlias::Get();
    const bool antiAliased = antiAlias && antiAlias->mode() != 0 && antiAlias->technique() && m_bundles[kAASource];
    if (accumulate) {
        context->pushRenderBundle(accumulateInto);
        // Only the first sub-frame of a capture clears the bundle; later ones add to what it
        // holds.
        if (m_capture.restart) {
            context->clear(true, 0, 0, 0, 1, true, 1.0f, false);
            m_capture.restart = 0;
        }
    }
    // Pushed on top of the capture bundle, so the scene is composed here first and the later pops
    // must run in reverse order.
    if (antiAliased) {
        context->pushRenderBundle(m_bundles[kAASource]);
    }
    halShaderProgram2* final = m_programs[kFinalProgram];
    UseProgram(final);
    // Flips between 1 and 0 with each composition, starting at 1. For an image 1920 wide the
    // horizontal shift alternates between 1/1920 and 0.
    const float t = m_pixelShift <= 0 ? 1.0f : 0.0f;
    m_pixelShift = t;
    I_RenderBundle* image = m_bundles[kHDRImage];
    SetPassFloat2(final, "PixelShift", t / float(image->width), t / float(image->height));
    SetPassTexture(final, "TexMap1", GetHDRImageTexture());
    SetPassTexture(final, "TexMap2", colourOf(m_pHDRAdaptedLuminanceCur));
    SetPassTexture(final, "BloomMap", colourOf(m_pHDRBloom[0]));
    if (m_pGBuffer) {
        SetPassTexture(final, "SSAOMap", colourOf(m_pGBuffer));
    }
    SetPassTexture(final, "BlackOutTexture", m_overload);
    const float stereo[4] = {1, 1, 1, 1};
    const Vector3<float>& white = m_settings.whitePoint;
    const Vector3<float>& grey = m_settings.middleGrey;
    const float data1[4] = {white.x, white.y, white.z, m_settings.bloomOpacity};
    const float data2[4] = {grey.x, grey.y, grey.z, m_settings.gamma};
    // Integer division drops the remainder before the conversion: a width of 1366 gives 170.
    const float bloomSize[4] = {float(m_screenW / 8), float(m_screenH / 8), 0, 0};
    SetPassFloat4(final, "StereoData", stereo);
    SetPassFloat4(final, "RedBlackOut", m_redBlackOut);
    SetPassFloat4(final, "dataHDR1", data1);
    SetPassFloat4(final, "dataHDR2", data2);
    SetPassFloat4(final, "bloomTexSize", bloomSize);
    // The additive state is used only when drawing straight into the capture bundle. With
    // anti-aliasing the intermediate image must be replaced, and the technique does the adding
    // when it resolves into the capture.
    BeginPass(nullptr, final, accumulate && !antiAliased ? &m_additiveState : &m_defaultState);
    if (antiAliased) {
        context->popRenderBundle();
        antiAlias->technique()->Apply(colourOf(m_bundles[kAASource]), accumulate ? &m_additiveState : &m_defaultState);
    }
    // The capture bundle is popped before its average is drawn, because it is then read as a
    // texture. Counting first gives the new sub-frame its share in the weight.
    if (accumulate) {
        context->popRenderBundle();
        ++m_capture.subFrames;
        ShowCaptureAverage();
    }
    context->submitVRFrame(unsigned(m_stereoEye));
}

void HDR::ShowCaptureAverage() {
    auto* captureBundle = static_cast<I_RenderBundle*>(m_capture.target);
    if (!captureBundle) {
        return;
    }
    halShaderProgram2* avi = m_programs[kAviProgram];
    UseProgram(avi);
    SetPassTexture(avi, "TexMap", colourOf(captureBundle));
    // Turns the accumulated sum into an average: four sub-frames give a weight of 0.25.
    const float weight = m_capture.subFrames == 0 ? kEmptyCountWeight : 1.0f / float(m_capture.subFrames);
    const float options[4] = {weight, 1, 0, 0};
    SetPassFloat4(avi, "options", options);
    BeginPass(nullptr, avi, nullptr);
}

void HDR::BeginCaptureFrame(I_RenderBundle* captureBundle) {
    // A null bundle leaves any capture in progress untouched.
    if (!captureBundle) {
        return;
    }
    // The clear is only requested here; the next accumulating ComposeFinal carries it out and
    // resets the flag.
    m_capture.restart = 1;
    m_capture.capture = 1;
    m_capture.target = captureBundle;
    m_capture.subFrames = 0;
}

void HDR::EndCaptureFrame() {
    if (m_capture.target) {
        // Stops accumulation but keeps the bundle and the count, so ShowCaptureAverage can still
        // draw the finished average.
        m_capture.capture = 0;
    }
}

}  // namespace corelib
