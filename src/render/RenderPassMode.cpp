// The render-pass mode word.
#include "render/RenderPassMode.h"

namespace corelib {

namespace {
int g_renderPassMode = 0;
}

int GetRenderPassMode() {
    return g_renderPassMode;
}

void SetRenderPassMode(int mode) {
    g_renderPassMode = mode;
}

}  // namespace corelib
