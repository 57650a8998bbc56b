// The render context for the host (dornel.core.WRenderContext, dornel.core.WCfgCore). Mode and caps travel as
// arrays of 8 and 21 ints that the wrapper has sized; texts as UTF-16, splash paths as one block of
// zero-terminated 8-bit texts. Every call works on the current context, `corelib::context`.

#include "context/ContextEvents.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "context/RenderWindow.h"
#include "core/CrashDump.h"
#include "core/Error.h"
#include "managed/exports/Bridge.h"
#include "render/TSlidersList.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using corelib::Context;
using corelib::ContextCaps;
using corelib::ContextMode;

ContextMode modeFrom(const int32_t* values) {
    ContextMode mode;
    std::memcpy(static_cast<void*>(&mode), values, sizeof mode);
    return mode;
}

void modeTo(const ContextMode& mode, int32_t* values) { std::memcpy(values, &mode, sizeof mode); }

Context& current() {
    if (!corelib::context) {
        corelib::CoreERROR("RenderContext NOT created");
    }
    return *corelib::context;
}

/// The window of the current context, or null.
corelib::RenderWindow* currentWindow() {
    return corelib::context ? corelib::context->getWindowHandle() : nullptr;
}

/// The static context holds a window or a device: another wrapper's create would replace them under every
/// device object made on them, so it is refused until destroy.
bool alreadyExists() { return corelib::d3d11context.getWindowHandle() || corelib::d3d11context.deviceHandle(); }

}  // namespace

DORNEL_EXPORT(void) WRenderContext_InitStartUp() {
    dornel::bridge::guarded([] { Context::initStartUp(); });
}

/// Makes the static context current and creates it; the failure text, or null. A failure leaves no current
/// context, except "RenderContext already exist", which leaves the live one as it was. Create, created and destroy run inside a stack-trace scope, so that a fatal error within them
/// leaves a crash report.
DORNEL_EXPORT(const char*) WRenderContext_Create(const char16_t* title, int32_t* mode, int32_t* caps, int left,
                                                 int top) {
    return dornel::bridge::guarded([&]() -> const char* {
        corelib::TStackTraceMethodBody dumpScope;
        if (alreadyExists()) {
            return "RenderContext already exist";
        }
        ContextMode native = modeFrom(mode);
        ContextCaps nativeCaps;
        std::memcpy(static_cast<void*>(&nativeCaps), caps, sizeof nativeCaps);
        nativeCaps.deviceType = 0;
        corelib::context = &corelib::d3d11context;
        const char* error = corelib::d3d11context.create(title, &native, &nativeCaps, left, top);
        if (error) {
            corelib::context = nullptr;
        }
        return error;
    });
}

/// paths: count zero-terminated texts one after another (length bytes in all), or count 0.
DORNEL_EXPORT(void) WRenderContext_Created(const uint8_t* paths, int length, int count) {
    dornel::bridge::guarded([&] {
        corelib::TStackTraceMethodBody dumpScope;
        std::vector<const char*> images;
        for (int at = 0; paths && static_cast<int>(images.size()) < count && at < length;) {
            const char* text = reinterpret_cast<const char*>(paths + at);
            size_t size = strnlen(text, static_cast<size_t>(length - at));
            if (at + static_cast<int>(size) >= length) {
                break;  // unterminated
            }
            images.push_back(text);
            at += static_cast<int>(size) + 1;
        }
        current().created(images.empty() ? nullptr : images.data(), static_cast<int>(images.size()));
    });
}

/// Destroys the context's device and window; the current context stays, not created.
DORNEL_EXPORT(void) WRenderContext_Destroy(bool restoreMode) {
    dornel::bridge::guarded([&] {
        corelib::TStackTraceMethodBody dumpScope;
        if (corelib::context) {
            corelib::context->destroy(restoreMode);
        }
    });
}

/// The current context, null when there is none.
DORNEL_EXPORT(void*) WRenderContext_Current() {
    return dornel::bridge::guarded([]() -> void* { return corelib::context; });
}

DORNEL_EXPORT(int) WRenderContext_IsCreated() {
    return dornel::bridge::guarded([] { return corelib::context ? corelib::context->isCreated() : 0; });
}

/// Slots 8, 12, 13, 14, 15 and 16: FinishedDrawing, PrePreRenders, PostPreRenders, PostRenders,
/// renderPrepareStates, renderClearStates.
DORNEL_EXPORT(void) WRenderContext_FrameHook(int slot) {
    dornel::bridge::guarded([&] {
        Context& c = current();
        switch (slot) {
            case 8: c.FinishedDrawing(); break;
            case 12: c.PrePreRenders(); break;
            case 13: c.PostPreRenders(); break;
            case 14: c.PostRenders(); break;
            case 15: c.renderPrepareStates(); break;
            case 16: c.renderClearStates(); break;
            default: corelib::CoreERROR("WRenderContext: no frame hook in slot %d", slot);
        }
    });
}

DORNEL_EXPORT(int) WRenderContext_SwapBuffers() {
    return dornel::bridge::guarded([] { return current().SwapBuffers(); });
}

DORNEL_EXPORT(bool) WRenderContext_IsWindowEnabled() {
    return dornel::bridge::guarded([] {
        corelib::RenderWindow* window = currentWindow();
        return window && window->enabled();
    });
}

DORNEL_EXPORT(int) WRenderContext_HasWindow() {
    return dornel::bridge::guarded([] { return currentWindow() ? 1 : 0; });
}

/// loopMsgs of a context with a window; otherwise the thread's waiting events are delivered (with peek)
/// and the result is 0.
DORNEL_EXPORT(int) WRenderContext_LoopMsgs(bool peek) {
    return dornel::bridge::guarded([&] {
        if (currentWindow()) {
            return corelib::context->loopMsgs(peek);
        }
        if (peek) {
            corelib::RenderWindow::pump();
        }
        return 0;
    });
}

DORNEL_EXPORT(void) WRenderContext_GetStartupMode(int32_t* mode) {
    dornel::bridge::guarded([&] {
        ContextMode out;
        Context::getStartupMode(&out);
        modeTo(out, mode);
    });
}

DORNEL_EXPORT(void) WRenderContext_GetCurrentMode(int32_t* mode) {
    dornel::bridge::guarded([&] { modeTo(current().mode(), mode); });
}

DORNEL_EXPORT(void) WRenderContext_GetCaps(int32_t* caps) {
    dornel::bridge::guarded([&] { std::memcpy(caps, &current().caps(), sizeof(ContextCaps)); });
}

/// Full-screen mode index of the device (changeScreenRes 1) or preset and display mode (otherwise); with
/// no context yet the display's modes are listed.
DORNEL_EXPORT(bool) WRenderContext_GetMode(int changeScreenRes, int index, int32_t* mode) {
    return dornel::bridge::guarded([&] {
        ContextMode out = modeFrom(mode);
        if (changeScreenRes == 1) {
            corelib::D3D11context& c = corelib::d3d11context;
            if (c.displayModes().empty()) {
                c.enumAdapters();  // before create: the display's modes
            }
            if (!c.enumDisplayMode(index, &out)) {
                return false;
            }
            ContextMode startUp;
            Context::getStartupMode(&startUp);
            out.StereoMode = startUp.StereoMode;
            modeTo(out, mode);
            return true;
        }
        if (!Context::getMode(index, &out)) {
            return false;
        }
        modeTo(out, mode);
        return true;
    });
}

DORNEL_EXPORT(void*) WRenderContext_GetWindowHandle() {
    return dornel::bridge::guarded([]() -> void* { return currentWindow(); });
}

DORNEL_EXPORT(int) WRenderContext_IsFocused() {
    return dornel::bridge::guarded([] { return current().isFocused(); });
}

DORNEL_EXPORT(bool) WRenderContext_IsRealFocus() {
    return dornel::bridge::guarded([] { return currentWindow() && corelib::context->isRealFocus(); });
}

DORNEL_EXPORT(bool) WRenderContext_IsWireFrame() {
    return dornel::bridge::guarded([] { return currentWindow() && corelib::context->IsWireFrame(); });
}

/// The host disables (0) or enables (1) the render window.
DORNEL_EXPORT(void) WRenderContext_Enable(bool enable) {
    dornel::bridge::guarded([&] {
        corelib::RenderWindow* window = currentWindow();
        if (!window) {
            return;
        }
        Context& c = *corelib::context;
        bool fullScreenMode = c.getRenderType() != 0 && c.mode().bChangeScreenRes == 1;
        if (!enable) {
            c.setRealFocus(false);
            c.setFullscreen(false);
            window->setEnabled(false);
            if (fullScreenMode) {
                window->show();
            }
            return;
        }
        if (fullScreenMode) {
            window->minimise();
        }
        c.setFullscreen(true);
        if (fullScreenMode) {
            window->restore();
        }
        c.setRealFocus(true);
        window->setEnabled(true);
        window->activate();
    });
}

DORNEL_EXPORT(void) WRenderContext_SetWindowTitle(const char16_t* title) {
    dornel::bridge::guarded([&] { current().setWindowTitle(title); });
}

DORNEL_EXPORT(void) WRenderContext_SetWindowPos(int left, int top) {
    dornel::bridge::guarded([&] { current().setWindowPos(left, top); });
}

DORNEL_EXPORT(void) WRenderContext_GetWindowPos(DORNEL_OUT int* left, DORNEL_OUT int* top) {
    dornel::bridge::guarded([&] {
        *left = *top = 0;
        if (corelib::context) {
            corelib::context->getWindowPos(left, top);
        }
    });
}

DORNEL_EXPORT(void) WRenderContext_Clear(bool color, float r, float g, float b, float a, bool depth, float z,
                                         bool stencil) {
    dornel::bridge::guarded([&] { current().clear(color, r, g, b, a, depth, z, stencil); });
}

DORNEL_EXPORT(void) WRenderContext_ClearRectangle(float x, float y, float width, float height, bool color, float r,
                                                  float g, float b, float a, bool depth, float z, bool stencil) {
    dornel::bridge::guarded(
        [&] { current().clearRectangle(x, y, width, height, color, r, g, b, a, depth, z, stencil); });
}

DORNEL_EXPORT(uint32_t) WRenderContext_ColorRGBA(float r, float g, float b, float a) {
    return dornel::bridge::guarded([&] {
        Context* c = corelib::context ? corelib::context : &corelib::d3d11context;
        return c->colorRGBA(r, g, b, a);
    });
}

DORNEL_EXPORT(uint32_t) WRenderContext_ColorNative(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return dornel::bridge::guarded([&] {
        Context* c = corelib::context ? corelib::context : &corelib::d3d11context;
        return c->colorNative(r, g, b, a);
    });
}

/// The context mode takes the size of mode, then Resize; on success the resize event is raised.
DORNEL_EXPORT(bool) WRenderContext_Resize(int32_t* mode) {
    return dornel::bridge::guarded([&] {
        Context& c = current();
        ContextMode wanted = modeFrom(mode);
        c.mode().cx = wanted.cx;
        c.mode().cy = wanted.cy;
        bool resized = c.Resize();
        if (resized) {
            c.resizeEvent().raise();
        }
        return resized;
    });
}

/// The host's invalidate callback (a rooted delegate without arguments), called by every device release.
DORNEL_EXPORT(void) WRenderContext_SetInvalidateCallback(void* callback) {
    dornel::bridge::guarded(
        [&] { corelib::D3D11context::setInvalidateCallback(reinterpret_cast<void (*)()>(callback)); });
}

/// Top-left pixels of the current render target, blue-green-red-alpha, top row first (width x height x 4).
DORNEL_EXPORT(void) WRenderContext_ReadRenderTarget(unsigned width, unsigned height, uint8_t* pixels) {
    dornel::bridge::guarded([&] { current().readRenderTarget(width, height, pixels); });
}

DORNEL_EXPORT(void) WRenderContext_SetReloadShadersMode(bool reload) {
    dornel::bridge::guarded([&] {
        if (reload) {
            g_UpdateShaderParams.raise(2);
        }
        corelib::g_bReloadShaders = reload;
    });
}

DORNEL_EXPORT(void) WRenderContext_SetSimpleRender(bool simple) {
    dornel::bridge::guarded([&] { corelib::callHook(corelib::g_contextHooks.setSimpleRender, simple); });
}

DORNEL_EXPORT(void) WCfgCore_Init() {
    dornel::bridge::guarded([] { corelib::g_InitSliders.raise(); });
}

DORNEL_EXPORT(int) WCfgCore_SliderCount() {
    return dornel::bridge::guarded([] { return corelib::SlidersList.GetCount(); });
}

/// The native slider of that number, null outside the list.
DORNEL_EXPORT(void*) WCfgCore_Slider(int index) {
    return dornel::bridge::guarded([&]() -> void* { return corelib::SlidersList.Get(index); });
}
