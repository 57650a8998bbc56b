/*
 * Wraps SDL windows and carries SDL's events to them. Each window that SDL makes is entered by id
 * in a process-wide registry, which does not own it, and leaves it in its destructor. pumpEvents
 * drains SDL's queue: window events are looked up by id and stored on their window until
 * takeEvents, while input goes straight to the hook. Once the queue is empty, the registry
 * compares the focus of all windows with the last known state and queues activation changes.
 * Full-screen switches remember the windowed place and size so that leaving can put them back.
 */
#include "platform/window/Window.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <cstring>
#include <map>
#include <mutex>

#include "platform/window/VideoSystem.h"

namespace dornel::platform::window {

/// Windows by id, for the pump, and the input hook.
class WindowRegistry {
public:
    static WindowRegistry& instance() {
        static WindowRegistry registry;
        return registry;
    }

    // The window must already have its id, which is the key here. The pointer is borrowed, so the
    // window must be removed before it dies.
    void add(Window* window) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_windows[window->id()] = window;
    }
    void remove(Window* window) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_windows.erase(window->id());
        // With the last window gone the process counts as inactive, so the next window to gain the
        // focus gets Activated. While others remain, the next noteActivation decides.
        m_active = m_active && !m_windows.empty();
    }
    // Null for an id that is not registered, such as that of an event still waiting when its
    // window was destroyed.
    Window* find(uint32_t id) {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto found = m_windows.find(id);
        return found == m_windows.end() ? nullptr : found->second;
    }
    void setHook(InputHook hook) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_hook = std::move(hook);
    }
    InputHook hook() {
        std::lock_guard<std::mutex> hold(m_lock);
        // A copy, so the hook runs without the lock and may itself call setInputHook; the running
        // function stays alive until it returns.
        return m_hook;
    }
    // Window::queue is private and only this class is a friend, so the pump's free functions go
    // through here.
    static void queue(Window* window, const WindowEvent& event) { window->queue(event); }

    /// The windows, for walks that may call back into the registry.
    std::vector<Window*> windows() {
        std::lock_guard<std::mutex> hold(m_lock);
        std::vector<Window*> result;
        for (const auto& [id, window] : m_windows) {
            result.push_back(window);
        }
        return result;
    }

    /// Queues Activated or Deactivated on every window when the process's focus changed.
    void noteActivation() {
        const std::vector<Window*> all = windows();
        bool active = false;
        for (Window* window : all) {
            // Asks SDL for the present state instead of following the focus events, so it needs no
            // knowledge of their order.
            active = active || window->hasFocus();
        }
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // When the focus moves from one window to another within a single pump, active is true
            // before and after: the windows get FocusLost and FocusGained, but no Deactivated or
            // Activated.
            if (active == m_active) {
                return;
            }
            m_active = active;
        }
        for (Window* window : all) {
            window->queue({active ? WindowEventKind::Activated : WindowEventKind::Deactivated});
        }
    }

private:
    // Guards the three fields below. It is not recursive, so no method may call another locking
    // one while holding it; noteActivation calls windows() before it locks.
    std::mutex m_lock;
    std::map<uint32_t, Window*> m_windows;
    InputHook m_hook;
    // Whether some window had the focus when noteActivation last looked.
    bool m_active = false;
};

namespace {

SDL_Window* sdl(void* window) {
    return static_cast<SDL_Window*>(window);
}

constexpr int kRgbaBits = 32;
constexpr int kRgbaBytes = 4;

// Only the exact value kCentred (-32768) is special. Other negative coordinates pass through, as a
// monitor to the left of the primary one has them: -100 stays -100.
int placed(int coordinate) {
    return coordinate == kCentred ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : coordinate;
}

SDL_DisplayMode toSdl(const DisplayMode& mode) {
    SDL_DisplayMode result{};
    result.w = mode.width;
    result.h = mode.height;
    result.refresh_rate = mode.refreshRate;
    // Zero states no wish, which lets SDL choose the pixel format.
    result.format = 0;
    return result;
}

/// The listed mode that matches the wish, for a full-screen switch.
bool matchingMode(const DisplayMode& wanted, SDL_DisplayMode& out) {
    SDL_DisplayMode wish = toSdl(wanted);
    // SDL may answer with a larger mode than asked: a wish for 1000 x 700 can yield 1024 x 768,
    // which the size comparison turns down. The refresh rate is not compared, so the nearest one
    // is accepted. Display 0 is the one asked.
    return SDL_GetClosestDisplayMode(0, &wish, &out) != nullptr && out.w == wanted.width && out.h == wanted.height;
}

std::optional<WindowEvent> translate(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            return WindowEvent{WindowEventKind::Close};
        case SDL_WINDOWEVENT_MOVED:
            return WindowEvent{WindowEventKind::Moved, event.data1, event.data2};
        // SDL sends this for every change of size, including those made through SDL_SetWindowSize;
        // SDL_WINDOWEVENT_RESIZED would miss the program's own.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            return WindowEvent{WindowEventKind::Resized, event.data1, event.data2};
        case SDL_WINDOWEVENT_MINIMIZED:
            return WindowEvent{WindowEventKind::Minimised};
        case SDL_WINDOWEVENT_MAXIMIZED:
            return WindowEvent{WindowEventKind::Maximised};
        case SDL_WINDOWEVENT_RESTORED:
            return WindowEvent{WindowEventKind::Restored};
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            return WindowEvent{WindowEventKind::FocusGained};
        case SDL_WINDOWEVENT_FOCUS_LOST:
            return WindowEvent{WindowEventKind::FocusLost};
        case SDL_WINDOWEVENT_SHOWN:
            return WindowEvent{WindowEventKind::Shown};
        case SDL_WINDOWEVENT_HIDDEN:
            return WindowEvent{WindowEventKind::Hidden};
        case SDL_WINDOWEVENT_EXPOSED:
            return WindowEvent{WindowEventKind::Exposed};
        default:
            return std::nullopt;
    }
}

std::optional<InputEvent> translateInput(const SDL_Event& event) {
    InputEvent input;
    // Points at the caller's event, so it is valid only during the hook call; a hook that needs it
    // later must copy the event.
    input.native = &event;
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            input.kind = event.type == SDL_KEYDOWN ? InputKind::KeyDown : InputKind::KeyUp;
            input.window = event.key.windowID;
            input.scancode = event.key.keysym.scancode;
            input.keycode = event.key.keysym.sym;
            input.modifiers = event.key.keysym.mod;
            input.repeat = event.key.repeat != 0;
            return input;
        case SDL_TEXTINPUT:
            input.kind = InputKind::Text;
            input.window = event.text.windowID;
            // The length is bounded by SDL's fixed array, so the read stops at its end even if no
            // terminator is found.
            input.text = std::string(event.text.text, strnlen(event.text.text, sizeof(event.text.text)));
            return input;
        case SDL_MOUSEMOTION:
            input.kind = InputKind::MouseMove;
            input.window = event.motion.windowID;
            input.x = event.motion.x;
            input.y = event.motion.y;
            input.dx = event.motion.xrel;
            input.dy = event.motion.yrel;
            return input;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            input.kind = event.type == SDL_MOUSEBUTTONDOWN ? InputKind::MouseButtonDown : InputKind::MouseButtonUp;
            input.window = event.button.windowID;
            input.x = event.button.x;
            input.y = event.button.y;
            input.button = event.button.button;
            return input;
        case SDL_MOUSEWHEEL:
            input.kind = InputKind::MouseWheel;
            input.window = event.wheel.windowID;
            input.x = event.wheel.x;
            input.y = event.wheel.y;
            return input;
        default:
            return std::nullopt;
    }
}

void deliver(const SDL_Event& event) {
    WindowRegistry& registry = WindowRegistry::instance();
    if (event.type == SDL_WINDOWEVENT) {
        Window* window = registry.find(event.window.windowID);
        const std::optional<WindowEvent> translated = translate(event.window);
        // Window events are queued whether or not the window is enabled; those for an unknown
        // window or of an untranslated kind are dropped.
        if (window && translated) {
            WindowRegistry::queue(window, *translated);
        }
        return;
    }
    const std::optional<InputEvent> input = translateInput(event);
    if (!input) {
        return;
    }
    Window* window = registry.find(input->window);
    // Only a known window that is disabled holds input back. Input whose id matches no window
    // still reaches the hook.
    if (window && !window->enabled()) {
        return;
    }
    if (const InputHook hook = registry.hook()) {
        hook(*input);
    }
}

}  // namespace

// Each early return destroys the half-built object, and the destructor undoes just what was done:
// before m_window is set there is nothing to unregister or destroy.
std::unique_ptr<Window> Window::create(const WindowDescription& description, std::string& error) {
    std::unique_ptr<Window> window(new Window);
    window->m_system = VideoSystem::acquire(error);
    if (!window->m_system) {
        return nullptr;
    }
    if (description.width <= 0 || description.height <= 0) {
        error = "window size " + std::to_string(description.width) + " x " + std::to_string(description.height) +
                " is not possible";
        return nullptr;
    }
    // On a high-density display the drawable area may then have more pixels than the client size
    // says, so swap chains must use drawableSize().
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= description.vulkan ? SDL_WINDOW_VULKAN : 0;
    flags |= description.bordered ? 0 : SDL_WINDOW_BORDERLESS;
    flags |= description.resizable ? SDL_WINDOW_RESIZABLE : 0;
    flags |= description.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    SDL_Window* made = SDL_CreateWindow(description.title.c_str(), placed(description.x), placed(description.y),
                                        description.width, description.height, flags);
    if (!made) {
        error = std::string("window not made: ") + SDL_GetError();
        return nullptr;
    }
    window->m_window = made;
    // Set before the window is registered, since the registry files it under this id.
    window->m_id = SDL_GetWindowID(made);
    WindowRegistry::instance().add(window.get());
    // The window is already registered and made here, so a refused mode unregisters and destroys
    // it again through the destructor.
    if (description.fullScreen && !window->setFullScreen(true, description.mode, error)) {
        return nullptr;
    }
    return window;
}

// Unregisters first, so that the registry does not hand out a window whose SDL part is gone.
// m_system is released after this body, which keeps the video system up until SDL_DestroyWindow is
// done.
Window::~Window() {
    if (m_window) {
        WindowRegistry::instance().remove(this);
        SDL_DestroyWindow(sdl(m_window));
    }
}

void Window::queue(const WindowEvent& event) {
    m_events.push_back(event);
}

std::vector<WindowEvent> Window::takeEvents() {
    std::vector<WindowEvent> events;
    // The swap empties the queue, so each event is handed out once and a second call without a
    // pump between returns nothing new.
    events.swap(m_events);
    return events;
}

void Window::setTitle(const std::string& utf8) {
    SDL_SetWindowTitle(sdl(m_window), utf8.c_str());
}

std::string Window::title() const {
    return SDL_GetWindowTitle(sdl(m_window));
}

bool Window::setIcon(const std::vector<uint8_t>& rgba, int width, int height) {
    // The cast makes the product a size_t calculation rather than an int one. An icon of 32 x 32
    // needs exactly 4096 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * kRgbaBytes) {
        return false;
    }
    // The surface borrows the pixels instead of copying them, and is only read from, hence the
    // const_cast. RGBA32 means the bytes R, G, B, A in memory order on any processor.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width, height, kRgbaBits,
                                                           width * kRgbaBytes, SDL_PIXELFORMAT_RGBA32);
    if (!icon) {
        return false;
    }
    SDL_SetWindowIcon(sdl(m_window), icon);
    // SDL_SetWindowIcon makes its own copy, so neither the surface nor the caller's pixels are
    // needed afterwards.
    SDL_FreeSurface(icon);
    return true;
}

// Takes kCentred for either coordinate, as creation does.
void Window::setPosition(int x, int y) {
    SDL_SetWindowPosition(sdl(m_window), placed(x), placed(y));
}

Point Window::position() const {
    Point point;
    SDL_GetWindowPosition(sdl(m_window), &point.x, &point.y);
    return point;
}

void Window::setClientSize(int width, int height) {
    // A size that is not positive is ignored and the window keeps its present one.
    if (width > 0 && height > 0) {
        SDL_SetWindowSize(sdl(m_window), width, height);
    }
}

Size Window::clientSize() const {
    Size size;
    SDL_GetWindowSize(sdl(m_window), &size.width, &size.height);
    return size;
}

Size Window::outerSize() const {
    Size size = clientSize();
    int top = 0, left = 0, bottom = 0, right = 0;
    // With borders of 30 above and 1 on each other side, a 640 x 480 client gives 642 x 511. If
    // SDL cannot tell the borders, the client size stands.
    if (SDL_GetWindowBordersSize(sdl(m_window), &top, &left, &bottom, &right) == 0) {
        size.width += left + right;
        size.height += top + bottom;
    }
    return size;
}

Size Window::drawableSize() const {
    Size size;
    if (SDL_GetWindowFlags(sdl(m_window)) & SDL_WINDOW_VULKAN) {
        SDL_Vulkan_GetDrawableSize(sdl(m_window), &size.width, &size.height);
    } else {
        SDL_GetWindowSizeInPixels(sdl(m_window), &size.width, &size.height);
    }
    return size;
}

void Window::show() {
    SDL_ShowWindow(sdl(m_window));
}
void Window::hide() {
    SDL_HideWindow(sdl(m_window));
}
void Window::minimise() {
    SDL_MinimizeWindow(sdl(m_window));
}
void Window::restore() {
    SDL_RestoreWindow(sdl(m_window));
}

void Window::activate() {
    SDL_RaiseWindow(sdl(m_window));
    SDL_SetWindowInputFocus(sdl(m_window));
}

bool Window::visible() const {
    return (SDL_GetWindowFlags(sdl(m_window)) & SDL_WINDOW_SHOWN) != 0;
}
bool Window::minimised() const {
    return (SDL_GetWindowFlags(sdl(m_window)) & SDL_WINDOW_MINIMIZED) != 0;
}
bool Window::hasFocus() const {
    return (SDL_GetWindowFlags(sdl(m_window)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

// On failure error holds the reason. Entering with a mode has two steps, choosing the mode and
// then switching, and a failure in the first leaves the window's full-screen state as it was.
bool Window::setFullScreen(bool fullScreen, const std::optional<DisplayMode>& mode, std::string& error) {
    if (!fullScreen) {
        // The parameter hides the method of the same name, hence this->. A window that is not full
        // screen is left alone, so its saved place, perhaps never set, is not applied.
        if (!this->fullScreen()) {
            return true;
        }
        if (SDL_SetWindowFullscreen(sdl(m_window), 0) != 0) {
            error = std::string("can't leave full screen: ") + SDL_GetError();
            return false;
        }
        // Without a window manager nobody gives the window its old place back.
        SDL_SetWindowSize(sdl(m_window), m_windowedSize.width, m_windowedSize.height);
        SDL_SetWindowPosition(sdl(m_window), m_windowedPosition.x, m_windowedPosition.y);
        return true;
    }
    // Saved only when coming from windowed state. A change from one full-screen mode to another
    // would otherwise overwrite the place to return to with the full-screen one.
    if (!this->fullScreen()) {
        m_windowedPosition = position();
        m_windowedSize = clientSize();
    }
    Uint32 flags = SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (mode) {
        SDL_DisplayMode chosen{};
        if (!matchingMode(*mode, chosen)) {
            error = "the display has no mode " + std::to_string(mode->width) + " x " + std::to_string(mode->height);
            return false;
        }
        // Comes before the switch because SDL takes the mode for real full screen from the window;
        // desktop full screen ignores it.
        if (SDL_SetWindowDisplayMode(sdl(m_window), &chosen) != 0) {
            error = std::string("can't use the display mode: ") + SDL_GetError();
            return false;
        }
        flags = SDL_WINDOW_FULLSCREEN;
    }
    if (SDL_SetWindowFullscreen(sdl(m_window), flags) != 0) {
        error = std::string("can't enter full screen: ") + SDL_GetError();
        return false;
    }
    return true;
}

bool Window::fullScreen() const {
    return (SDL_GetWindowFlags(sdl(m_window)) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

std::vector<std::string> Window::vulkanInstanceExtensions() const {
    unsigned count = 0;
    // The first call, without an array, only asks for the count that sizes the array for the
    // second. If either fails the list is empty.
    if (!SDL_Vulkan_GetInstanceExtensions(sdl(m_window), &count, nullptr)) {
        return {};
    }
    std::vector<const char*> names(count);
    if (!SDL_Vulkan_GetInstanceExtensions(sdl(m_window), &count, names.data())) {
        return {};
    }
    // The names belong to SDL, so they are copied into strings; count is read again as the second
    // call may have changed it.
    return std::vector<std::string>(names.begin(), names.begin() + count);
}

// Writes *surface only on success. The caller owns the surface and must destroy it before the
// instance.
bool Window::createVulkanSurface(void* instance, uint64_t* surface, std::string& error) const {
    VkSurfaceKHR made = 0;
    if (!instance || !surface) {
        error = "no Vulkan instance";
        return false;
    }
    if (!SDL_Vulkan_CreateSurface(sdl(m_window), static_cast<VkInstance>(instance), &made)) {
        error = std::string("no Vulkan surface: ") + SDL_GetError();
        return false;
    }
    *surface = reinterpret_cast<uint64_t>(made);
    return true;
}

Window* Window::fromNative(void* native) {
    if (!native) {
        return nullptr;
    }
    for (Window* window : WindowRegistry::instance().windows()) {
        // Only compares the pointers and never follows the given one, so a handle from elsewhere
        // simply yields null.
        if (window->native() == native) {
            return window;
        }
    }
    return nullptr;
}

bool Window::presentPixels(const std::vector<uint8_t>& rgba, int width, int height, std::string& error,
                           bool stretch) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * kRgbaBytes) {
        error = "pixels do not fit " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    // Fetched anew at each call, as a resize makes the earlier surface invalid. It belongs to the
    // window and must not be freed here.
    SDL_Surface* target = SDL_GetWindowSurface(sdl(m_window));
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width, height,
                                                             kRgbaBits, width * kRgbaBytes, SDL_PIXELFORMAT_RGBA32);
    SDL_Rect corner{0, 0, width, height};
    // If either surface is missing, the && stops before the blit. The unscaled blit uses only the
    // corner's x and y and clips what does not fit, so a larger image loses its right and bottom
    // parts.
    const bool blitted = target && source &&
                         (stretch ? SDL_BlitScaled(source, nullptr, target, nullptr)
                                  : SDL_BlitSurface(source, nullptr, target, &corner)) == 0;
    const bool ok = blitted && SDL_UpdateWindowSurface(sdl(m_window)) == 0;
    if (!ok) {
        error = std::string("can't show the pixels: ") + SDL_GetError();
    }
    // Accepts null, so the path where the source was not made needs no case of its own.
    SDL_FreeSurface(source);
    return ok;
}

void setInputHook(InputHook hook) {
    WindowRegistry::instance().setHook(std::move(hook));
}

int pumpEvents() {
    int count = 0;
    // Without the event system, as before the first window or after the last hold on it is gone,
    // there is nothing to poll.
    if (!SDL_WasInit(SDL_INIT_EVENTS)) {
        return 0;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        deliver(event);
        // Counts every event polled, including those deliver drops.
        ++count;
    }
    // Must follow the loop, when SDL's focus flags have settled. Activated therefore comes after
    // the FocusGained of the same pump.
    WindowRegistry::instance().noteActivation();
    return count;
}

void restoreDesktopMode() {
    for (Window* window : WindowRegistry::instance().windows()) {
        std::string error;
        // Windows that are not full screen return at once. A failure is not reported and does not
        // keep the remaining windows from being tried.
        window->setFullScreen(false, std::nullopt, error);
    }
}

}  // namespace dornel::platform::window
