#pragma once
/// A top-level window of the process, bordered or full screen, with the events the engine reacts to.
///
/// Windows are made and used on one thread, the one that pumps (pumpEvents). The pump delivers every waiting
/// event of the process: keys, text and mouse go first to the input hook (when one is set and the window is
/// enabled), window events are queued on their window and taken with takeEvents(). A window made for Vulkan
/// (the default) gives the device what it needs for a surface without showing it any windowing header.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/DisplayModes.h"

namespace dornel::platform::window {

class VideoSystem;

/// Position for Window creation that centres the window on the primary display.
inline constexpr int kCentred = -0x8000;

struct WindowDescription {
    std::string title;  ///< UTF-8
    int x = kCentred;
    int y = kCentred;
    int width = 640;  ///< client size, in pixels
    int height = 480;
    bool fullScreen = false;  ///< full screen in the desktop mode, or in `mode` when it is set
    std::optional<DisplayMode> mode;
    bool bordered = true;
    bool resizable = false;
    bool visible = true;
    bool vulkan = true;  ///< can carry a Vulkan surface
};

/// Focus is a window's keyboard focus. Activation is the process's: Activated reaches every window when one of
/// them gains the focus while none had it, Deactivated when the focus leaves them all.
enum class WindowEventKind {
    Close,
    Moved,
    Resized,
    Minimised,
    Maximised,
    Restored,
    FocusGained,
    FocusLost,
    Activated,
    Deactivated,
    Shown,
    Hidden,
    Exposed  ///< part of the client area must be painted again
};

struct WindowEvent {
    WindowEventKind kind = WindowEventKind::Close;
    int x = 0;  ///< Moved: the new position; Resized: the new client size
    int y = 0;
};

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

class Window {
public:
    /// Null, with the reason in error, when there is no display or the window cannot be made.
    static std::unique_ptr<Window> create(const WindowDescription& description, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// The system's number for the window, as input events carry it.
    uint32_t id() const { return m_id; }

    void setTitle(const std::string& utf8);
    std::string title() const;
    /// Sets the icon from tightly packed 8-bit RGBA pixels; false when the size does not fit the pixels.
    bool setIcon(const std::vector<uint8_t>& rgba, int width, int height);

    void setPosition(int x, int y);
    Point position() const;
    void setClientSize(int width, int height);
    Size clientSize() const;
    /// The client size with the borders the window manager adds (the client size when it adds none).
    Size outerSize() const;
    /// Pixels of the drawable area, for swap chains.
    Size drawableSize() const;

    void show();
    void hide();
    void minimise();
    void restore();
    /// Raises the window and gives it the keyboard focus.
    void activate();
    bool visible() const;
    bool minimised() const;
    bool hasFocus() const;
    /// A disabled window keeps its events but gives no input to the hook.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool enabled() const { return m_enabled; }

    /// Enters full screen (in the desktop mode, or switching the display to `mode`) or leaves it, which restores
    /// the desktop mode. False, with the reason, when the system refuses.
    bool setFullScreen(bool fullScreen, const std::optional<DisplayMode>& mode, std::string& error);
    bool fullScreen() const;

    /// The window events since the last call, oldest first.
    std::vector<WindowEvent> takeEvents();

    /// Instance extensions a Vulkan surface of this window needs.
    std::vector<std::string> vulkanInstanceExtensions() const;
    /// Makes a Vulkan surface: `instance` is the VkInstance, `surface` receives the VkSurfaceKHR.
    bool createVulkanSurface(void* instance, uint64_t* surface, std::string& error) const;

    /// Fills the client area with 8-bit RGBA pixels drawn by the processor and shows them (windows made without
    /// Vulkan): stretched over the whole area, or unscaled from the top-left corner. False, with the reason,
    /// when the window cannot take them.
    bool presentPixels(const std::vector<uint8_t>& rgba, int width, int height, std::string& error,
                       bool stretch = true);

    /// The open window of this program whose native handle that is, or null.
    static Window* fromNative(void* native);

    /// The window's native handle, for layers of the platform that speak to the window system.
    void* native() const { return m_window; }

private:
    friend class WindowRegistry;
    Window() = default;
    void queue(const WindowEvent& event);

    std::shared_ptr<VideoSystem> m_system;
    void* m_window = nullptr;
    uint32_t m_id = 0;
    bool m_enabled = true;
    std::vector<WindowEvent> m_events;
    Point m_windowedPosition;  ///< where the window was before it went full screen
    Size m_windowedSize;
};

// ---- The pump ------------------------------------------------------------------------------------------------

enum class InputKind { KeyDown, KeyUp, Text, MouseMove, MouseButtonDown, MouseButtonUp, MouseWheel };

/// A key, text or mouse event as the pump hands it to the input hook.
struct InputEvent {
    InputKind kind = InputKind::KeyDown;
    uint32_t window = 0;           ///< Window::id
    int scancode = 0;              ///< keys: the physical key (USB usage numbering)
    int keycode = 0;               ///< keys: the key's meaning in the keyboard layout
    uint16_t modifiers = 0;        ///< keys: shift, control, alt ... as the system numbers them
    bool repeat = false;           ///< keys: held down
    std::string text;              ///< text: UTF-8
    int x = 0, y = 0;              ///< mouse: position in the window; wheel: the amounts
    int dx = 0, dy = 0;            ///< mouse moves: relative motion
    int button = 0;                ///< mouse buttons: 1 left, 2 middle, 3 right, 4 and 5 extra
    const void* native = nullptr;  ///< the system's event, for other layers of the platform
};

/// Sees input first; returns true when it used the event.
using InputHook = std::function<bool(const InputEvent&)>;

/// Sets (or, with an empty function, removes) the input hook.
void setInputHook(InputHook hook);

/// Delivers every waiting event; returns how many there were.
int pumpEvents();

/// Takes every full-screen window out of full screen, which gives the display its desktop mode again.
void restoreDesktopMode();

}  // namespace dornel::platform::window
