#pragma once
/// The records the host and the render context exchange: the display and window mode, the pixel-format
/// wishes, and the six per-stage define strings every shader name carries. Plain values; the managed twins
/// (`dornel.core.WRenderContext.Mode`, `.Caps`) have the same fields in the same order.

#include "core/String.h"

#include <cstdint>

namespace corelib {

/// Stereo mode that asks `create` for headset output.
inline constexpr int kStereoModeVR = 8682;

struct ContextMode {
    int32_t cx = 0;  ///< client width, pixels
    int32_t cy = 0;  ///< client height, pixels
    int32_t bpp = 0;
    int32_t frequency = 0;  ///< hertz
    int32_t StereoMode = 0;
    int32_t bChangeScreenRes = 0;  ///< 1 full screen, 0 windowed
    int32_t bEnableResize = 0;
    int32_t bEnableClose = 0;  ///< closing the window is reported (loopMsgs bit 4)
};

/// Pixel-format wishes; stored by the device and otherwise unused.
struct ContextCaps {
    int32_t deviceType = 0;  ///< 1 draw to window, 0 draw to bitmap
    int32_t doubleBuffered = 0;
    int32_t stereo = 0;
    int32_t pixelType = 0;
    int32_t colourBits = 0;
    int32_t redBits = 0;
    int32_t redShift = 0;
    int32_t greenBits = 0;
    int32_t greenShift = 0;
    int32_t blueBits = 0;
    int32_t blueShift = 0;
    int32_t alphaBits = 0;
    int32_t alphaShift = 0;
    int32_t accumBits = 0;
    int32_t accumRedBits = 0;
    int32_t accumGreenBits = 0;
    int32_t accumBlueBits = 0;
    int32_t accumAlphaBits = 0;
    int32_t depthBits = 0;
    int32_t stencilBits = 0;
    int32_t auxiliaryBuffers = 0;
};

static_assert(sizeof(ContextMode) == 8 * 4 && sizeof(ContextCaps) == 21 * 4, "the managed twins copy these bytes");

/// Shader stages in the order every per-stage table uses.
enum ShaderStage : int { kStageVertex, kStagePixel, kStageGeometry, kStageHull, kStageDomain, kStageCompute, kStageCount };

/// One define string per shader stage; shader code copies the context's record and appends its own defines.
struct ShaderMacros {
    String_<char, 32> stage[kStageCount];

    String_<char, 32>& operator[](int i) { return stage[i]; }
    const String_<char, 32>& operator[](int i) const { return stage[i]; }
};

/// A viewport: top-left origin, pixels; depth range.
struct ViewportRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

/// Transform slots of the context.
enum HALTRANSFORMSTATETYPE : int { HALTS_VIEW = 0, HALTS_PROJECTION = 1, HALTS_COUNT = 2 };

}  // namespace corelib
