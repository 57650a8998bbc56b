#include "FuzzDevice.h"

#include "FuzzInput.h"

#include "context/Context.h"
#include "context/D3D11context.h"
#include "platform/gpu/Context.h"
#include "render/Camera.h"
#include "support/OffscreenContext.h"

#include <cstdio>
#include <cstdlib>

namespace dornel::fuzz {

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 64;

/// The device closed before the process ends: its driver's threads must stop before the driver's own
/// libraries tear down their state.
void closeDevice() {
    test::closeOffscreen();
}

}  // namespace

int openDevice() {
    if (attachEngine() != 0) {
        return 1;
    }
    mapStockAssets();
    test::installRenderCoreHooks();
    corelib::Context::initStartUp();
    if (const char* error = test::createOffscreen(u"fuzz", kWidth, kHeight)) {
        std::fprintf(stderr, "no device for the fuzz target: %s\n", error);
        return 1;
    }
    std::atexit(closeDevice);
    corelib::Cam.SetProjection_Ortho2D(0.0f, 0.0f, float(kWidth), float(kHeight), -1.0f, 1.0f, corelib::PROJECTION_2D);
    corelib::Camera::ApplyCurrentToContext();
    return 0;
}

void flushDevice() {
    corelib::Context::renderFlush();
    // Submitted and waited for, as a frame's end does: what the input freed on the device is destroyed once
    // the work that used it is complete, and the upload space it took is free for the next input.
    corelib::d3d11context.immediate().finish();
}

}  // namespace dornel::fuzz
