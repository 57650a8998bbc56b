/*
 * Turns platform window events into a few event bits, and keeps the window size, focus,
 * transforms, shader defines and render-target stacks that the device layer draws with. Control
 * starts in loopMsgs, which pumps events through dispatchWindowEvents, RenderWndProc and
 * windowMessage; state changes happen there at once, while m_windowEvents gathers the bits that
 * loopMsgs hands back. Device work is left to virtual calls such as Resize and applyViewport, and
 * to optional hooks in g_contextHooks. The bundle stack and the viewport stack grow and shrink
 * together, so each bundle level has its own viewport. initStartUp has to run before
 * getStartupMode and getMode can reflect the desktop.
 */
#include "context/Context.h"

#include "context/ContextEvents.h"
#include "context/ContextHooks.h"
#include "context/DeviceResources.h"
#include "context/RenderWindow.h"
#include "core/Error.h"
#include "core/FastMath.h"
#include "core/Utf16.h"
#include "HAL/d3d11/RenderBundle.h"
#include "platform/signals/StopSignals.h"

#include <cstring>
#include <strings.h>

namespace corelib {

using dornel::platform::signals::StopSignals;

Context* context = nullptr;
int32_t g_frameCounter = 0;

namespace {

// The desktop mode as it was when initStartUp ran. It is not refreshed afterwards, and the static
// mode queries read it without needing a context.
ContextMode g_startUpMode;
// The last size state windowMessage accepted. It lets a restore from minimised or maximised be
// told from an ordinary size change, which arrives as the same message.
int g_sizeState = kSizeNormal;

/// Windowed presets, widest first; the height is three quarters of the width.
constexpr int kPresetWidths[] = {1024, 800, 640};

int presetCount() {
    if (g_startUpMode.cx > 1024 && g_startUpMode.cy > 768) {
        return 3;
    }
    if (g_startUpMode.cx > 800 && g_startUpMode.cy > 600) {
        return 2;
    }
    return 1;
}

// Keeps only size, depth and refresh rate, so the flags and StereoMode of a ContextMode take no
// part in the comparison in changeDisplayMode.
pw::DisplayMode asDisplayMode(const ContextMode& mode) { return {mode.cx, mode.cy, mode.bpp, mode.frequency}; }

}  // namespace

bool useRender() { return context != nullptr; }

Context::Context() = default;

Context::~Context() = default;

// ---- start-up and display modes ------------------------------------------------------------------------------

void Context::initStartUp() {
    pw::DisplayMode desktop = RenderWindow::desktop();
    g_startUpMode = ContextMode{};
    g_startUpMode.cx = desktop.width;
    g_startUpMode.cy = desktop.height;
    g_startUpMode.bpp = desktop.bitsPerPixel;
    g_startUpMode.frequency = desktop.refreshRate;
    // Raised last, so that a handler calling getStartupMode or getMode already sees the desktop
    // values.
    g_StartUpEvent.raise();
}

void Context::getStartupMode(ContextMode* out) {
    *out = g_startUpMode;
    out->bChangeScreenRes = out->bEnableResize = out->bEnableClose = 0;
}

// One index covers two lists: presets first, then the platform's modes. With three presets, index
// 5 is modes[2]. A platform mode that testMode refuses also gives 0, so 0 does not prove that
// higher indices are empty. On 0, *out is left untouched.
int Context::getMode(int index, ContextMode* out) {
    if (index < 0) {
        return 0;
    }
    int presets = presetCount();
    if (index < presets) {
        ContextMode mode{};
        mode.cx = kPresetWidths[index];
        mode.cy = mode.cx * 3 / 4;
        mode.bpp = g_startUpMode.bpp;
        mode.frequency = g_startUpMode.frequency;
        mode.StereoMode = g_startUpMode.StereoMode;
        *out = mode;
        return 1;
    }
    std::vector<pw::DisplayMode> modes = RenderWindow::modes();
    // index is at least presets here, so the difference cannot be negative before it becomes
    // unsigned.
    size_t number = static_cast<size_t>(index - presets);
    if (number >= modes.size() || !RenderWindow::testMode(modes[number])) {
        return 0;
    }
    ContextMode mode{};
    mode.cx = modes[number].width;
    mode.cy = modes[number].height;
    mode.bpp = modes[number].bitsPerPixel;
    mode.frequency = modes[number].refreshRate;
    // This flag separates full-screen modes from the presets, which leave it unset;
    // changeDisplayMode and the ActivateApp handling both read it.
    mode.bChangeScreenRes = 1;
    *out = mode;
    return 1;
}

// Switches nothing itself: it only answers whether the mode can be used. The mode has to match a
// listed one in size, depth and refresh rate and also pass testMode.
bool Context::changeDisplayMode(ContextMode* mode) {
    if (context && context->getRenderType() != 0 && mode->bChangeScreenRes == 1) {
        return true;  // the swap chain goes full screen itself
    }
    pw::DisplayMode wanted = asDisplayMode(*mode);
    for (const pw::DisplayMode& candidate : RenderWindow::modes()) {
        if (candidate == wanted && RenderWindow::testMode(candidate)) {
            return true;  // the full-screen window switches to it
        }
    }
    return false;
}

// ---- window --------------------------------------------------------------------------------------------------

int Context::isFocused() const {
    // m_focus alone is not enough, because minimising only changes g_sizeState; a minimised window
    // therefore counts as unfocused whatever m_focus says.
    if (!m_created || g_sizeState == kSizeMinimised) {
        return 0;
    }
    return m_focus;
}

// Needs a window. Right and bottom are exclusive edges of the outer frame: a window at (100, 50)
// measuring 816 x 639 is stored as 100, 50, 916, 689. The drawing size comes from the client area
// instead, in resizeFromWindow.
void Context::storeWindowRectangle() {
    pw::Point at = m_window->position();
    pw::Size size = m_window->outerSize();
    m_windowRect[0] = at.x;
    m_windowRect[1] = at.y;
    m_windowRect[2] = at.x + size.width;
    m_windowRect[3] = at.y + size.height;
}

// m_mode takes the client size before Resize runs, and keeps it even if Resize returns false;
// listeners hear of the change only when it returns true. A hidden window skips all that but still
// sets kWindowSized.
void Context::resizeFromWindow() {
    m_resizePending = false;
    if (m_window->visible()) {
        pw::Size client = m_window->clientSize();
        m_mode.cx = client.width;
        m_mode.cy = client.height;
        if (Resize()) {
            m_resizeEvent.raise();
        }
    }
    m_windowEvents |= kWindowSized;
}

void Context::windowMessage(WindowMessage message, int wParam) {
    switch (message) {
        case WindowMessage::Move:
            if (!m_window->minimised()) {
                m_windowEvents |= kWindowMoved;
            }
            break;
        case WindowMessage::SizeMinimised:
            g_sizeState = kSizeMinimised;
            break;
        case WindowMessage::SizeMaximised:
        case WindowMessage::SizeRestored: {
            // A client area without height leaves nothing to draw into, so the message is dropped
            // before g_sizeState or m_mode can change.
            if (m_window->clientSize().height == 0) {
                break;
            }
            if (message == WindowMessage::SizeMaximised) {
                g_sizeState = kSizeMaximised;
                resizeFromWindow();
            } else if (g_sizeState != kSizeNormal) {
                // Coming back from minimised or maximised resizes at once, with or without focus.
                g_sizeState = kSizeNormal;
                resizeFromWindow();
            } else if (m_focus || (g_contextHooks.debugPrimitivesExist && g_contextHooks.debugPrimitivesExist())) {
                resizeFromWindow();
            } else {
                // The resize waits until Activate brings focus. Several changes made meanwhile
                // collapse into one, since resizeFromWindow reads the client size at that moment.
                m_resizePending = true;
            }
            break;
        }
        case WindowMessage::Activate:
            m_focus = wParam != 0;
            if (m_focus && m_resizePending) {
                resizeFromWindow();
            }
            break;
        case WindowMessage::SetFocus:
        case WindowMessage::KillFocus:
            m_windowEvents |= kWindowFocus;
            break;
        case WindowMessage::ActivateApp:
            // Switching applications touches full screen only for a visible window whose owner has
            // set the real-focus flag; m_focus plays no part.
            if (m_window->visible() && m_realFocus) {
                if (wParam == 0) {
                    // Full screen is left before the window is minimised, and only a mode that
                    // changes the screen resolution minimises it.
                    setFullscreen(false);
                    if (m_mode.bChangeScreenRes > 0) {
                        m_window->minimise();
                    }
                } else {
                    setFullscreen(true);
                }
            }
            break;
        case WindowMessage::Close:
            // The window is not destroyed here. The request becomes a bit for the host to act on,
            // and is dropped if the mode does not report closing.
            if (m_mode.bEnableClose != 0) {
                m_windowEvents |= kWindowClose;
            }
            break;
        case WindowMessage::Paint:
            if (!m_created) {
                paintBlack();  // once created, frames are drawn by the host's loop
            }
            break;
    }
    // resizeFromWindow may just have put the window's client size into m_mode, so while the
    // headset is active its render size is written back after every message.
    if (isVRActive()) {
        m_mode.cx = getVRRenderWidth();
        m_mode.cy = getVRRenderHeight();
    }
}

void Context::RenderWndProc(RenderWindow* window, WindowMessage message, int wParam) {
    if (context && window && context->getWindowHandle() == window) {
        context->windowMessage(message, wParam);
    }
}

void Context::dispatchWindowEvents() {
    if (!m_window) {
        return;
    }
    RenderWindow::pumpPlatform(*m_window);
    // Kept to notice that a handler has destroyed or replaced the window. After takeEvents it is
    // only compared, never dereferenced, and the remaining events are dropped on a mismatch.
    RenderWindow* window = m_window.get();
    for (const pw::WindowEvent& event : window->takeEvents()) {
        if (m_window.get() != window) {
            return;  // a handler destroyed it
        }
        switch (event.kind) {
            case pw::WindowEventKind::Close: RenderWndProc(window, WindowMessage::Close, 0); break;
            case pw::WindowEventKind::Moved: RenderWndProc(window, WindowMessage::Move, 0); break;
            // Both kinds share one message; windowMessage tells them apart by g_sizeState.
            case pw::WindowEventKind::Resized:
            case pw::WindowEventKind::Restored: RenderWndProc(window, WindowMessage::SizeRestored, 0); break;
            case pw::WindowEventKind::Minimised: RenderWndProc(window, WindowMessage::SizeMinimised, 0); break;
            case pw::WindowEventKind::Maximised: RenderWndProc(window, WindowMessage::SizeMaximised, 0); break;
            case pw::WindowEventKind::FocusGained:
                // Activate updates m_focus and runs a postponed resize, while SetFocus only leaves
                // the kWindowFocus bit. That bit is the same for gain and loss, so a host has to
                // ask isFocused which one happened.
                RenderWndProc(window, WindowMessage::Activate, 1);
                RenderWndProc(window, WindowMessage::SetFocus, 0);
                break;
            case pw::WindowEventKind::FocusLost:
                RenderWndProc(window, WindowMessage::Activate, 0);
                RenderWndProc(window, WindowMessage::KillFocus, 0);
                break;
            case pw::WindowEventKind::Activated: RenderWndProc(window, WindowMessage::ActivateApp, 1); break;
            case pw::WindowEventKind::Deactivated: RenderWndProc(window, WindowMessage::ActivateApp, 0); break;
            case pw::WindowEventKind::Exposed: RenderWndProc(window, WindowMessage::Paint, 0); break;
            case pw::WindowEventKind::Shown:
            case pw::WindowEventKind::Hidden: break;
        }
    }
}

int Context::takeStopSignal() {
    if (m_mode.bEnableClose == 0) {
        return 0;
    }
    StopSignals::arm();  // the host reads its close requests: a signal may become one
    const int signal = StopSignals::take();
    if (signal == 0) {
        return 0;
    }
    LOG("%s: the host is asked to close; a second one ends the process at once", StopSignals::name(signal));
    return kWindowClose;
}

int Context::loopMsgs(bool peek) {
    if (!m_window) {
        return kWindowClose;
    }
    if (peek) {
        dispatchWindowEvents();
    }
    // Bits are read after the dispatch and then cleared, so each is reported once. Without peek,
    // this returns what earlier messages left behind.
    int events = m_windowEvents | takeStopSignal();
    m_windowEvents = 0;
    // Move and size bits are only hints, so they are checked against the stored rectangle. Going
    // from 100, 50, 900, 650 to 120, 50, 920, 650 keeps kWindowMoved but drops kWindowSized, as
    // the window still measures 800 x 600.
    if (events & (kWindowSized | kWindowMoved)) {
        int old[4] = {m_windowRect[0], m_windowRect[1], m_windowRect[2], m_windowRect[3]};
        storeWindowRectangle();
        if (old[0] == m_windowRect[0] && old[1] == m_windowRect[1]) {
            events &= ~kWindowMoved;
        }
        if (old[2] - old[0] == m_windowRect[2] - m_windowRect[0] && old[3] - old[1] == m_windowRect[3] - m_windowRect[1]) {
            events &= ~kWindowSized;
        }
    }
    return events;
}

void Context::setWindowPos(int left, int top) {
    if (isVRActive() || !m_window) {
        return;
    }
    // Both coordinates have to be below -1000 to ask for centring, so (-1920, 0) is used as given.
    // On a 1920 x 1080 desktop an 816 x 639 window is centred at (552, 220).
    if (left < kCentreBelow && top < kCentreBelow) {
        pw::DisplayMode desktop = RenderWindow::desktop();
        pw::Size size = m_window->outerSize();
        left = (desktop.width - size.width) / 2;
        top = (desktop.height - size.height) / 2;
    }
    m_window->move(left, top);
}

void Context::getWindowPos(int* left, int* top) {
    // Without a window the outputs stay untouched, so the caller should initialise them.
    if (!m_window) {
        return;
    }
    pw::Point at = m_window->position();
    *left = at.x;
    *top = at.y;
}

void Context::setWindowTitle(const char16_t* title) {
    if (m_created && m_window) {
        m_window->setTitle(Utf16ToUtf8(title ? title : u""));
    }
}

void Context::setWindowIcons() {
    if (!m_window) {
        return;
    }
    constexpr int kSizes[] = {32, 16};
    for (int size : kSizes) {
        m_window->setIcon(RenderWindow::generatedIcon(size), size, size);
    }
}

// ---- state read by the device layer -----------------------------------------------------------------------------

uint32_t Context::colorRGBA(float r, float g, float b, float a) {
    // Expects 0 to 1. Values outside are not clamped but keep their low byte: 2.0 gives 510, which
    // becomes 254. The order of the channels in the result is up to colorNative.
    auto channel = [](float c) { return static_cast<uint8_t>(FloatToInt(c * 255.0f) & 0xFF); };
    return colorNative(channel(r), channel(g), channel(b), channel(a));
}

int Context::getNativeFormat(HALFORMAT format) const {
    if (format < 0 || format >= kHalFormatCount) {
        CoreERROR("HAL Error: %s: %s(%d)", "format out of range", "context/Context", static_cast<int>(format));
    }
    return m_nativeFormats[format];
}

// Mode 1 returns the stored slot, mode 2 walks through the device's cycle, and other modes give 0.
// With a cycle of 3, frame 7 gives slot 1; a cycle of 0 is caught before the division.
int Context::getFrameSlot() {
    if (m_frameSlotMode == 1) {
        return m_frameSlot;
    }
    if (m_frameSlotMode == 2) {
        int cycle = CheckSupport(kFrameCycleQuery);
        return cycle > 0 ? g_frameCounter % cycle : 0;
    }
    return 0;
}

// ---- transforms and defines ------------------------------------------------------------------------------------------

void Context::SetTransform(HALTRANSFORMSTATETYPE type, const void* matrix) {
    if (type < 0 || type >= HALTS_COUNT) {
        CoreERROR("HAL Error: %s: %s(%d)", "transform type out of range", "context/Context", static_cast<int>(type));
    }
    // Bits are compared, not values: 0.0 against -0.0 counts as a change, while a NaN with the
    // same bits does not. An unchanged matrix saves the constant refresh.
    if (std::memcmp(m_transforms[type], matrix, sizeof m_transforms[type]) == 0) {
        return;
    }
    std::memcpy(m_transforms[type], matrix, sizeof m_transforms[type]);
    callHook(g_contextHooks.refreshTransformConstants);
}

void Context::GetTransform(HALTRANSFORMSTATETYPE type, void* matrix) const {
    if (type < 0 || type >= HALTS_COUNT) {
        CoreERROR("HAL Error: %s: %s(%d)", "transform type out of range", "context/Context", static_cast<int>(type));
    }
    // Writes 16 floats, so the caller's buffer must have room for all of them.
    std::memcpy(matrix, m_transforms[type], sizeof m_transforms[type]);
}

// Starts again from the base defines each time, which is how a removed define disappears. Every
// stage receives the same global defines, in the order they were added.
void Context::rebuildDefines() {
    for (int stage = 0; stage < kStageCount; ++stage) {
        m_currentDefines[stage] = m_baseDefines[stage];
        for (const String_<char, 32>& define : m_globalDefines) {
            m_currentDefines[stage] += define;
        }
    }
}

void Context::addShaderDefine(const String_<char, 32>& define) {
    m_globalDefines.push_back(define);
    rebuildDefines();
}

void Context::removeShaderDefine(const String_<char, 32>& text) {
    for (unsigned i = 0; i < m_globalDefines.count; ++i) {
        // This is a substring match: "SHADOW" also removes "USE_SHADOW" if that comes first in the
        // list. Since duplicates are allowed, further copies stay.
        if (m_globalDefines[i].find(text) >= 0) {
            m_globalDefines.remove(i);
            break;
        }
    }
    rebuildDefines();
}

void Context::refreshViewportConstants() { callHook(g_contextHooks.refreshViewportConstants); }

// ---- render bundles ------------------------------------------------------------------------------------------------

I_RenderBundle* Context::pushRenderBundle(I_RenderBundle* bundle) {
    // Read before the push, which would make the new bundle the top.
    I_RenderBundle* previous = m_bundleStack.empty() ? nullptr : m_bundleStack.back();
    m_bundleStack.push_back(bundle);
    bundle->Apply(true);
    bundle->MarkCleared();
    ViewportRecord level = m_viewportStack.empty() ? ViewportRecord{} : m_viewportStack.back();
    // From a 1920 x 1080 bundle to another of that size, the current viewport carries over, even a
    // partial one. Moving to 512 x 512 starts with 0, 0, 512, 512 and depth 0 to 1, as does the
    // first push.
    if (!previous || previous->width != bundle->width || previous->height != bundle->height) {
        level = ViewportRecord{0, 0, static_cast<int32_t>(bundle->width), static_cast<int32_t>(bundle->height), 0.0f,
                               1.0f};
    }
    m_viewportStack.push_back(level);
    applyViewport(&level);
    m_viewport = level;
    refreshViewportConstants();
    return previous;
}

I_RenderBundle* Context::popRenderBundle() {
    if (m_bundleStack.count < 2) {
        CoreERROR("HAL Error: %s: %s(%d)", "Can't pop the screen bundle", "context/Context",
                  static_cast<int>(m_bundleStack.count));
    }
    I_RenderBundle* popped = m_bundleStack.back();
    m_bundleStack.remove(m_bundleStack.count - 1);
    // The bundle below is bound again, followed by the viewport saved at its level, including any
    // setViewport made there. The popped bundle is neither unlisted nor deleted.
    m_bundleStack.back()->Apply(true);
    m_viewportStack.remove(m_viewportStack.count - 1);
    m_viewport = m_viewportStack.back();
    applyViewport(&m_viewport);
    refreshViewportConstants();
    return popped;
}

I_RenderBundle* Context::getCurrentRenderBundle() const {
    return m_bundleStack.empty() ? nullptr : m_bundleStack[m_bundleStack.count - 1];
}

// Case is ignored and the first listed match wins, so a later bundle with the same name cannot be
// found here.
I_RenderBundle* Context::findRenderBundle(const char* name) const {
    for (I_RenderBundle* bundle : m_bundles) {
        if (strcasecmp(bundle->name.c_str(), name ? name : "") == 0) {
            return bundle;
        }
    }
    return nullptr;
}

// Listing hands over ownership: releaseRenderBundle and releaseBaseDeviceObjects delete what is
// listed. There is no duplicate check, so a bundle must be added only once.
I_RenderBundle* Context::addRenderBundle(I_RenderBundle* bundle) {
    m_bundles.push_back(bundle);
    return bundle;
}

void Context::releaseRenderBundle(I_RenderBundle* bundle) {
    if (!bundle) {
        return;
    }
    for (unsigned i = 0; i < m_bundles.count; ++i) {
        if (m_bundles[i] == bundle) {
            // The last entry fills the gap, so list order is not kept. The stack is not searched,
            // so the bundle must be off it before this call.
            m_bundles[i] = m_bundles.back();
            m_bundles.remove(m_bundles.count - 1);
            delete bundle;
            return;
        }
    }
    CoreERROR("Deleting unknown RB");
}

void Context::setViewport(const ViewportRecord* viewport) {
    m_viewport = *viewport;
    applyViewport(viewport);
    // The top level is updated too, so that popping back to this bundle restores this viewport and
    // not the one it was pushed with.
    if (!m_viewportStack.empty()) {
        m_viewportStack.back() = *viewport;
    }
    refreshViewportConstants();
}

void Context::dropScreenBundle() {
    // The stacks hold plain pointers, so they are emptied before the screen bundle is deleted.
    m_bundleStack.clear();
    m_viewportStack.clear();
    if (m_screenBundle) {
        releaseRenderBundle(m_screenBundle);
        m_screenBundle = nullptr;
    }
}

// ---- device objects ----------------------------------------------------------------------------------------------

void ContextListenerRelease(void* target) {
    if (auto* owner = static_cast<Context*>(target ? target : context)) {
        owner->releaseBaseDeviceObjects();
    }
    // When there is an owner, releaseBaseDeviceObjects has already called this hook, so the hook
    // has to bear a second call.
    if (g_contextHooks.releaseRenderManager) {
        g_contextHooks.releaseRenderManager();
    }
}

void ContextListenerRestore(void*) {}

ContextEventListener& contextListener() {
    static ContextEventListener listener;
    return listener;
}

void Context::releaseBaseDeviceObjects() {
    // Listeners and hooks run first, while the bundles still exist; the bundles are deleted last.
    // g_DeviceEvent carries 0 here and 1 in restoreBaseDeviceObjects.
    g_SkyReleaseEvent.raise(g_contextHooks.getSky ? g_contextHooks.getSky() : nullptr);
    g_DeviceReleaseEvent.raise(0);
    if (g_contextHooks.deleteSkyCube) {
        g_contextHooks.deleteSkyCube();
    }
    g_DeviceEvent.raise(0);
    if (g_contextHooks.releaseRenderManager) {
        g_contextHooks.releaseRenderManager();
    }
    dropScreenBundle();
    m_bundleStack.clear();
    m_viewportStack.clear();
    while (!m_bundles.empty()) {
        I_RenderBundle* bundle = m_bundles.back();
        // Unlisted before it is deleted, so m_bundles never holds a pointer to a deleted bundle.
        m_bundles.remove(m_bundles.count - 1);
        delete bundle;
    }
}

void Context::restoreBaseDeviceObjects() {
    ContextEventListener& listener = contextListener();
    if (listener.Register()) {
        // Passes through void* and is cast back to Context* in ContextListenerRelease, so it has
        // to be stored as exactly that type, which this is here.
        listener.node().target = this;
        listener.node().release = ContextListenerRelease;
        listener.node().restore = ContextListenerRestore;
    }
    g_DeviceEvent.raise(1);
    createScreenBundle(nullptr);
    if (g_contextHooks.createNullShaders) {
        g_contextHooks.createNullShaders();
    }
    if (g_contextHooks.createDefaultResources) {
        g_contextHooks.createDefaultResources();
    }
}

}  // namespace corelib
