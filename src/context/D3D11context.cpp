/*
 * Brings up the window, device and swap chain, presents and resizes through them, and takes them
 * down again. create settles the display mode and headset size first, because the window needs the
 * size and the swap chain needs the window; a failing step goes through undoCreate. SwapBuffers
 * and Resize do their work only while m_created is set, and Resize clears that flag while the
 * buffers change. destroy lets go of the objects living on the device before the device itself.
 * The bound-state caches are forgotten after a new device and after each present, so later code
 * assumes nothing is still bound.
 */
#include "context/D3D11context.h"

#include "context/ContextEvents.h"
#include "context/ContextHooks.h"
#include "render/RenderSettings.h"
#include "render/ShaderParamRegistry.h"
#include "render/TSlidersList.h"
#include "context/DeviceResources.h"
#include "context/RSData11.h"
#include "context/RenderWindow.h"
#include "core/Error.h"
#include "core/Utf16.h"
#include "HAL/d3d11/RenderBundle.h"
#include "platform/gpu/GpuError.h"
#include "platform/signals/StopSignals.h"
#include "platform/window/MessageBox.h"

#include <cstdio>
#include <new>

namespace corelib {

namespace gpu = dornel::platform::gpu;

// Constructed during static initialisation, so the constructor only copies tables and makes no
// device. Those tables are constexpr and therefore ready, although they are defined further down.
D3D11context d3d11context;

namespace {

// A single slot: setting a callback replaces the previous one, and null turns it off.
// releaseDeviceObjects calls it.
void (*g_invalidateCallback)() = nullptr;

/// The result code a refused device creation reports.
constexpr unsigned long kCreationFailed = 0x80004005ul;

/// The name of the result code a failed buffer resize reports, or null for a code that is not reported (a
/// lost device).
const char* failureName(gpu::GpuFailure failure) {
    switch (failure) {
        case gpu::GpuFailure::OutOfMemory:
            return "E_OUTOFMEMORY";
        case gpu::GpuFailure::BadArgument:
            return "E_INVALIDARG";
        case gpu::GpuFailure::DeviceLost:
            return nullptr;
        // Refused shares the name below with any value the switch does not list.
        case gpu::GpuFailure::Refused:
            break;
    }
    return "D3DERR_INVALIDCALL";
}

constexpr uint32_t kStyleFullScreen = 0x86000000u;
constexpr uint32_t kStyleWindowed = 0x00CF0000u;

/// The capability table of this device, entries 0 to 35 (36 is never written).
constexpr int kCapabilities[D3D11context::kLastCapability] = {
    0, 0, 0, 0, 0, 0, 0, 0,  // 0-7
    1, 1, 1, 1, 1, 1,        // 8-13
    1, 1, 1, 1,              // 14-17 shader models 3.0, 4.0, 4.1, 5.0
    0, 0, 0,                 // 18-20
    1, 1, 1, 1, 1,           // 21-25
    1, 1, 0, 0, 0,           // 26 derivatives, 27 and 29 shadow formats
    1, 1, 8192, 16, 1,       // 31 texture arrays, ..., 35 frames in the multi-GPU cycle
};

// The constructor copies these by index, so their order has to follow the stage numbering: vertex,
// pixel, geometry, hull, domain, compute.
constexpr const char* kStageDefines[kStageCount] = {
    "-DD3D11_RENDER-DVERTEX_SHADER", "-DD3D11_RENDER-DPIXEL_SHADER",  "-DD3D11_RENDER-DGEOMETRY_SHADER",
    "-DD3D11_RENDER-DHULL_SHADER",   "-DD3D11_RENDER-DDOMAIN_SHADER", "-DD3D11_RENDER-DCOMPUTE_SHADER",
};

/// The device's format for each HALFORMAT.
constexpr gpu::Format kNativeFormats[kHalFormatCount] = {
    gpu::Format::RGBA8,   gpu::Format::A8,    gpu::Format::RG8_SNORM, gpu::Format::BC1,    gpu::Format::BC2,
    gpu::Format::BC3,     gpu::Format::D32F,  gpu::Format::D32F,      gpu::Format::D32F,   gpu::Format::D16,
    gpu::Format::D24S8,   gpu::Format::RG16F, gpu::Format::RGBA16F,   gpu::Format::R32F,   gpu::Format::RG32F,
    gpu::Format::RGBA32F, gpu::Format::R8,    gpu::Format::RG8,       gpu::Format::R16,    gpu::Format::R8_UINT,
    gpu::Format::R16F,
};

}  // namespace

D3D11context::D3D11context() {
    for (int stage = 0; stage < kStageCount; ++stage) {
        m_baseDefines[stage] = kStageDefines[stage];
        m_currentDefines[stage] = kStageDefines[stage];
    }
    for (int f = 0; f < kHalFormatCount; ++f) {
        m_nativeFormats[f] = static_cast<int>(kNativeFormats[f]);
    }
    m_defaultMaxAnisotropy = 16.0f;
}

D3D11context::~D3D11context() {
    // The pointer is cleared only when it refers to this object, so another current context stays
    // in place.
    if (context == this) {
        context = nullptr;
    }
}

void D3D11context::setInvalidateCallback(void (*callback)()) { g_invalidateCallback = callback; }

// ---- adapters and modes --------------------------------------------------------------------------------------

void D3D11context::enumAdapters() {
    m_driverType = 0;
    m_displayModes = RenderWindow::modes();
}

bool D3D11context::enumDisplayMode(int index, ContextMode* out) {
    // The cast also rejects negative indexes: -1 becomes 4294967295, which is beyond any list
    // size.
    if (static_cast<unsigned>(index) >= m_displayModes.size()) {
        return false;
    }
    const pw::DisplayMode& mode = m_displayModes[static_cast<unsigned>(index)];
    // Fields not assigned below keep whatever the caller had in them.
    out->cx = mode.width;
    out->cy = mode.height;
    out->bpp = 32;
    out->frequency = mode.refreshRate;
    out->bChangeScreenRes = 1;
    out->bEnableResize = 0;
    out->bEnableClose = 0;
    return true;
}

int D3D11context::CheckSupport(int query) {
    if (query > kLastCapability) {
        CoreERROR("HAL Error: %s: %s(%d)", "Invalide value for CheckSupport", "context\\d3d11context", 1449);
    }
    // A negative query loads the table instead of reading it. create does this with -1, after
    // which CheckSupport(33), for example, returns 8192.
    if (query < 0) {
        for (int n = 0; n < kLastCapability; ++n) {
            m_capabilities[n] = kCapabilities[n];
        }
        return 0;
    }
    return m_capabilities[query];
}

unsigned D3D11context::getMultisampleQuality(unsigned samples) {
    if (!m_device) {
        return 0;
    }
    gpu::Format format = gpu::Format::RGBA8;
    // While HDR targets exist, the levels are asked for their colour format. A missing hook or an
    // index outside the HALFORMAT range falls back to RGBA8.
    if (g_contextHooks.hdrExists && g_contextHooks.hdrExists() && g_contextHooks.hdrColourFormat) {
        int hdr = g_contextHooks.hdrColourFormat();
        if (hdr >= 0 && hdr < kHalFormatCount) {
            format = kNativeFormats[hdr];
        }
    }
    return m_device->multisampleQualityLevels(format, samples);
}

// ---- create ------------------------------------------------------------------------------------------------------

const char* D3D11context::createWindow(const char16_t* title, ContextMode* mode, int left, int top) {
    RenderWindowDescription description;
    description.title = Utf16ToUtf8(title ? title : u"");
    description.width = mode->cx;
    description.height = mode->cy;
    bool centre = false;
    // An active headset takes precedence over a requested resolution change.
    if (m_vrActive) {
        description.x = description.y = 0;
        description.bordered = false;
        m_windowStyle = kStyleWindowed;
    } else if (mode->bChangeScreenRes != 0) {
        // These flags are cleared in the caller's mode, which createDeviceAndSwapChain later
        // copies into m_mode, so the stored mode agrees with the borderless window.
        mode->bEnableResize = 0;
        mode->bEnableClose = 0;
        description.x = description.y = 0;
        description.bordered = false;
        m_windowStyle = kStyleFullScreen;
    } else {
        m_windowStyle = kStyleWindowed;
        description.resizable = mode->bEnableResize != 0;
        // Both coordinates must lie below kCentreBelow. If only one does, left and top are used as
        // given.
        centre = left < kCentreBelow && top < kCentreBelow;
        pw::DisplayMode desktop = RenderWindow::desktop();
        description.x = centre ? (desktop.width - mode->cx) / 2 : left;
        description.y = centre ? (desktop.height - mode->cy) / 2 : top;
    }
    std::string error;
    m_window = RenderWindow::create(description, error);
    if (!m_window) {
        WARNING("Window NOT created: %s", error.c_str());
        return "Window NOT created";
    }
    // The first position was worked out from the client size, since the frame is known only once
    // the window exists. On a 1920 x 1080 desktop, a 1280 x 720 client starts at 320, 180; if the
    // outer size is 1296 x 759, the window moves to 312, 160.
    if (centre) {
        pw::DisplayMode desktop = RenderWindow::desktop();
        pw::Size outer = m_window->outerSize();
        m_window->move((desktop.width - outer.width) / 2, (desktop.height - outer.height) / 2);
    }
    return nullptr;
}

bool D3D11context::createDeviceAndSwapChain(ContextMode* mode, ContextCaps* caps) {
    pw::DisplayMode closest = asClosest(*mode);
    // The caller's mode is changed to the size the display really offers, and that corrected size
    // is what m_mode receives below.
    if (mode->bChangeScreenRes == 1) {
        mode->cx = closest.width;
        mode->cy = closest.height;
    }
    m_driverType = 3;
    // The old chain is dropped first, so it is no longer attached to the window when a new one is
    // made.
    m_swapChain.reset();
    uint32_t width = 0, height = 0;
    // The buffer size comes from the headset if active, then from the closest display mode, and
    // otherwise from the window's client area, which leaves out the frame.
    if (m_vrActive) {
        width = m_vrWidth;
        height = m_vrHeight;
    } else if (mode->bChangeScreenRes == 1) {
        width = static_cast<uint32_t>(closest.width);
        height = static_cast<uint32_t>(closest.height);
    } else {
        pw::Size client = m_window->clientSize();
        width = static_cast<uint32_t>(client.width);
        height = static_cast<uint32_t>(client.height);
    }
    std::string failure;
    constexpr int kDriverTypes = 2;
    // The second try runs only if the first threw. Each failure drops chain and device together,
    // so no device is left without a chain, and failure keeps the last message.
    for (int attempt = 0; attempt < kDriverTypes && !m_swapChain; ++attempt) {
        m_driverType = 0;
        try {
            m_device = Device::create();
            m_swapChain = m_device->createSwapChain(width, height, m_window->platform());
        } catch (const gpu::GpuError& error) {
            failure = error.what();
            m_swapChain.reset();
            m_device.reset();
        }
    }
    if (!m_swapChain) {
        char text[64];
        // The message box shows a fixed code, while the actual reason goes to the log.
        std::snprintf(text, sizeof text, "Error 0x%lX", kCreationFailed);
        WARNING("Error initializing DirectX: %s", failure.c_str());
        pw::showMessage({"Error initializing DirectX", text, pw::MessageButtons::Ok, pw::MessageIcon::Error});
        return false;
    }
    // Bytes to MiB: 8589934592 gives 8192. The sum is done in float, so very large odd sizes are
    // rounded.
    m_adapterMemoryMiB = static_cast<int>(static_cast<float>(m_device->adapterMemoryBytes()) * (1.0f / 1024.0f) *
                                          (1.0f / 1024.0f));
    // Must be stored before the full-screen step, because setFullscreen reads m_mode and ignores
    // the call unless bChangeScreenRes is 1.
    m_mode = *mode;
    m_caps = *caps;
    if (m_mode.bChangeScreenRes == 1 && !m_swapChain->fullScreen()) {
        setFullscreen(true);
    }
    if (context) {
        context->setRealFocus(true);
    }
    // Nothing has been bound on the new device yet, so records of earlier bindings would be false.
    m_stateCaches.forgetBound();
    callHook(g_contextHooks.forgetBoundStates);
    std::unique_lock<std::recursive_mutex> hold = deviceLock();
    immediate().clearTarget(*m_swapChain->backBufferView(), {0.0f, 0.0f, 0.0f, 1.0f});  // black until created
    m_swapChain->present(false);
    return true;
}

pw::DisplayMode D3D11context::asClosest(const ContextMode& mode) const {
    return RenderWindow::closestMode({mode.cx, mode.cy, 32, mode.frequency});
}

void D3D11context::undoCreate() {
    // Usable after any failed step of create, since members not made yet are null and skipped. The
    // swap chain goes before the window it presents to.
    releaseSwapChainAndDevice();
    m_window.reset();
    if (context == this) {
        context = nullptr;
    }
}

const char* D3D11context::create(const char16_t* title, ContextMode* mode, ContextCaps* caps, int left, int top) {
    m_caps = *caps;
    // The startup mode is read once, before changeDisplayMode can alter the display. Later calls
    // to create skip it.
    if (!m_modeInitialised) {
        getStartupMode(&m_mode);
        m_modeInitialised = 1;
    }
    if (mode->bChangeScreenRes != 0 && !changeDisplayMode(mode)) {
        undoCreate();
        return "Screen resolution NOT changed";
    }
    enumAdapters();
    // Cleared so that a second create does not inherit the headset state of the first.
    m_vrActive = false;
    m_vrWidth = m_vrHeight = 0;
    if (mode->StereoMode == kStereoModeVR) {
        // An installed hook replaces the built-in startVR entirely, and then has to fill in both
        // sizes itself.
        m_vrActive = g_contextHooks.startVR ? g_contextHooks.startVR(&m_vrWidth, &m_vrHeight) : startVR();
    }
    if (m_vrActive) {
        // The headset's size overrides the requested one before the window is created from it.
        mode->cx = static_cast<int32_t>(m_vrWidth);
        mode->cy = static_cast<int32_t>(m_vrHeight);
    } else {
        callHook(g_contextHooks.clearVREnabled);
    }
    if (const char* failure = createWindow(title, mode, left, top)) {
        undoCreate();
        return failure;
    }
    if (!createDeviceAndSwapChain(mode, caps)) {
        undoCreate();
        return "Error initialize D3D";
    }
    createEyeTargets();
    setWindowIcons();
    // Shown only now, when the back buffer has already been cleared to black and presented.
    m_window->show();
    m_focus = m_window->hasFocus() ? 1 : 0;
    storeWindowRectangle();
    // Events caused by creating and showing the window are handled here and then discarded, so the
    // main loop does not take them for new ones.
    dispatchWindowEvents();
    m_windowEvents = 0;
    CheckSupport(-1);
    // The lambda looks up the current context at each call, so it answers false once destroy has
    // cleared the pointer.
    sliderContextHooks().created = [] { return context != nullptr && context->isCreated() != 0; };
    // Raised after the capability table is loaded, so listeners can already call CheckSupport.
    g_ContextCreatedEvent.raise();
    callHook(g_contextHooks.createTextureManager);
    ShaderParamRegistry::RegisterPersonalParams();
    return nullptr;
}

// ---- destroy -------------------------------------------------------------------------------------------------------

void D3D11context::releaseSwapChainAndDevice() {
    // DXGI does not allow a swap chain to be released while it is full screen. A failure to leave
    // is ignored because teardown goes on regardless.
    if (m_swapChain && m_swapChain->fullScreen()) {
        std::string error;
        m_swapChain->setFullScreen(false, error);
    }
    m_swapChain.reset();
    m_screenDepth.reset();
    for (int eye = 0; eye < 2; ++eye) {
        m_eyeViews[eye].reset();
        m_eyes[eye].reset();
    }
    if (m_device) {
        // Waits for submitted work before this reference is dropped. Others holding a deviceHandle
        // keep the device alive beyond this point.
        m_device->context().finish();
    }
    m_device.reset();
}

void D3D11context::destroy(bool restoreMode) {
    if (m_created) {
        g_ShadowObjectEvent.raise(nullptr);  // while the device its targets live on still exists
    }
    // Either condition is enough, so a context whose create succeeded but which was never marked
    // created is cleaned up too.
    if (m_created || m_device) {
        releaseDeviceObjects();
        m_created = 0;
    }
    if (m_window) {
        releaseSwapChainAndDevice();
        // Read before the window is destroyed. Without a platform window there is no desktop mode
        // to restore.
        bool onDisplay = m_window->platform() != nullptr;
        m_window.reset();
        if (restoreMode && onDisplay) {
            pw::restoreDesktopMode();
        }
    }
    m_resizePending = false;
    m_windowEvents = 0;
    m_focus = 0;
    dornel::platform::signals::StopSignals::disarm();  // no loop reads the close request any more
    if (context == this) {
        context = nullptr;  // loaders that test for a context find none
    }
}

void D3D11context::releaseDeviceObjects() {
    if (m_device) {
        // The lock ends with this block, so the invalidate callback and the hooks below do not run
        // under it.
        std::unique_lock<std::recursive_mutex> hold = deviceLock();
        immediate().reset();
    }
    if (g_invalidateCallback) {
        g_invalidateCallback();
    }
    accessorContext::releaseAll();
    m_screenDepth.reset();
    releaseBaseDeviceObjects();
    m_renderStates.reset();
    RSData11::ReleaseAllBlocks();
    callHook(g_contextHooks.releaseShaderManager);
    // The cache is emptied while the texture manager still exists, and the manager is deleted
    // next.
    callHook(g_contextHooks.emptyTextureCache);
    callHook(g_contextHooks.deleteTextureManager);
    callHook(g_contextHooks.deleteVertexArrayManager);
    m_stateCaches.release();
    callHook(g_contextHooks.releaseStateCaches);
}

// ---- present and resize ----------------------------------------------------------------------------------------------

int D3D11context::SwapBuffers() {
    if (!m_created) {
        return 0;
    }
    callHook(g_contextHooks.unbindProgram);
    {
        // Without a swap chain the call still reports a presented frame, but the frame counter
        // does not advance.
        if (!m_swapChain) {
            return kPresentedFrame;
        }
        std::unique_lock<std::recursive_mutex> hold = deviceLock();
        m_swapChain->present((renderFlagWord() & kTexVSync) != 0);
    }
    ++g_frameCounter;
    int cycle = CheckSupport(kFrameCycleQuery);
    // A cycle of 1 keeps the slot at 0 and a cycle of 2 would alternate 0 and 1. The test avoids a
    // modulo by zero.
    m_frameSlot = cycle > 0 ? g_frameCounter % cycle : 0;
    callHook(g_contextHooks.resetVertexStreams);
    m_stateCaches.forgetBound();
    callHook(g_contextHooks.forgetBoundStates);
    return kPresentedFrame;
}

bool D3D11context::resizeBuffers(int width, int height) {
    // Checked before the casts below, which would turn -1 into 4294967295.
    if (width <= 0 || height <= 0) {
        WARNING("Resize: %s (%d x %d)", "E_INVALIDARG", width, height);
        return false;
    }
    try {
        std::unique_lock<std::recursive_mutex> hold = deviceLock();
        m_swapChain->resize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        return true;
    } catch (const gpu::GpuError& error) {
        // A lost device returns false without a warning, as failureName gives null for it.
        if (const char* name = failureName(error.failure())) {
            WARNING("Resize: %s (%s)", name, error.what());
        }
        return false;
    } catch (const std::bad_alloc&) {
        WARNING("Resize: %s (%d x %d)", "E_OUTOFMEMORY", width, height);
        return false;
    }
}

bool D3D11context::Resize() {
    if (!m_created || !m_swapChain) {
        return false;
    }
    // While this is 0, SwapBuffers returns at once, so no frame is presented from half-changed
    // buffers.
    m_created = 0;
    callHook(g_contextHooks.textureManagerResize);
    // DXGI refuses to resize while views of the back buffer are still held, so the screen bundle
    // has to go first.
    dropScreenBundle();
    m_screenDepth.reset();
    int width = m_vrActive ? static_cast<int>(m_vrWidth) : m_mode.cx;
    int height = m_vrActive ? static_cast<int>(m_vrHeight) : m_mode.cy;
    bool resized = resizeBuffers(width, height);
    // After a failed resize the stored mode falls back to the size the chain really has, and the
    // screen bundle is rebuilt either way.
    if (!resized) {
        m_mode.cx = static_cast<int32_t>(m_swapChain->width());
        m_mode.cy = static_cast<int32_t>(m_swapChain->height());
    }
    createScreenBundle(&m_mode);
    // HDR targets are deleted and made again rather than resized. They return only if the render
    // flags still ask for them.
    if (g_contextHooks.hdrExists && g_contextHooks.hdrExists()) {
        callHook(g_contextHooks.deleteHDR);
    }
    if (renderFlagWord() & kTexCreateHDR) {
        callHook(g_contextHooks.createHDR);
    }
    // Set even after a failed resize, so rendering goes on at the old size. Only the return value
    // tells the caller.
    m_created = 1;
    std::unique_lock<std::recursive_mutex> hold = deviceLock();
    m_swapChain->present(false);
    return resized;
}

}  // namespace corelib
