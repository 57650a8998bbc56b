#include "render/MatRenderState.h"

#include "context/RSData11.h"

namespace corelib {

MatRenderState_t::~MatRenderState_t() { delete stateBlock; }

void MatRenderState_t::ResetBlendDesc() {
    for (MatBlendTarget_t& target : blend) {
        target = MatBlendTarget_t{};
    }
}

void MatRenderState_t::SetDefaults() {
    AlbedoOnly = false;
    ResetBlendDesc();
    DepthTestEnable = true;
    DepthFunc = 4;
    DepthMask = true;
    StencilEnable = false;
    StencilOp = 1;
    StencilFunc = 8;
    for (uint8_t& mask : colorMask) {
        mask = 15;
    }
    PolygonOffsetEnable = false;
    PolygonOffset[0] = PolygonOffset[1] = 0.0f;
    CullMode = 3;
    sRGBWrite = false;
    NoWire = false;
    changed = true;
}

}  // namespace corelib
