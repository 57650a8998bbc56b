#pragma once
/// The render-pass mode word: which pass of the frame is drawing. Painters draw with their shadow technique
/// while bit 1 is set (shadow maps), else with their main one; a material looks its pass up by it, and
/// the draw buckets draw what was queued under one mode before the mode changes. Render thread only.

#include <cstdint>

namespace corelib {

enum RenderPassModeWord : uint32_t {
    kPassMirrorCall = 1,
    kPassShadow = 2,
    kPassMain = 4,
    kPassReflection = 5,  ///< the planar reflection: the main pass drawn again as a mirror call
    kPassSkyCube = 8,
};

/// Bit 1 of the word.
constexpr uint32_t kShadowTechniqueBit = 2;

uint32_t GetRenderPassMode();
void SetRenderPassMode(uint32_t mode);
/// The word ANDed with mask.
inline uint32_t IsRenderPassMode(uint32_t mask) { return GetRenderPassMode() & mask; }
/// Whether painters draw with their shadow technique under the current word.
inline bool UseShadowTechnique() { return (GetRenderPassMode() & kShadowTechniqueBit) != 0; }

}  // namespace corelib
