#pragma once
/// The render-pass mode word: what kind of pass the frame is drawing. Painters draw their shadow technique
/// while bit 1 is set; bit 0 marks mirrored views, whose culling is exchanged. Render thread only.

namespace corelib {

enum RenderPassModeValue : int {
    kPassMirrorCall = 1,
    kPassShadow = 2,
    kPassMain = 4,
    kPassReflection = 5,
    kPassSkyCube = 8,
};

/// The bits that select the shadow technique and mark a mirrored view.
enum RenderPassModeBit : int { kPassModeMirrored = 1, kPassModeShadow = 2 };

/// The current mode word (0 at load).
int GetRenderPassMode();
void SetRenderPassMode(int mode);

}  // namespace corelib
