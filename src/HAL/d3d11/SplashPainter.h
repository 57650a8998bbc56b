#pragma once
/// The splash frame's painter: the shader and texture layers' half of the context's start-up frame.
///
/// `begin` makes the "SplashScreen" program (kind 4) current: SplashScreen_vp with null_fp and
/// "-DTEXTURING" for images, null_vp and null_fp both with "-DTEXTURING" for the plain frame. The quad
/// is the render manager's screen quad (format 0, stream 0, stride 16, triangle strip), drawn with the
/// colour-only clear states (no culling, no depth, opaque), since the default state culls its winding.
/// `loadImage` loads an image with clamp addressing, linear filters and mips; a file that cannot be
/// loaded is skipped. `end` deletes the program and drops the splash's reference on each image, which
/// stays in the texture manager. Render thread only; does nothing without a device or shader manager.

#include "context/ContextHooks.h"

namespace corelib {

/// The one painter, set as the context's splash entry by the shader hooks.
I_SplashPainter& splashPainter();

}  // namespace corelib
