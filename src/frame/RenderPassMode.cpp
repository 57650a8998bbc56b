/*
 * Holds the render-pass mode word in one global, which starts as the main pass.
 */
#include "frame/RenderPassMode.h"

namespace corelib {
namespace {

constinit uint32_t g_renderPassMode = kPassMain;

}  // namespace

uint32_t GetRenderPassMode() { return g_renderPassMode; }

void SetRenderPassMode(uint32_t mode) { g_renderPassMode = mode; }

}  // namespace corelib
