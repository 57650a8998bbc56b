#pragma once
/// The render window: the platform's window when a display can be reached, otherwise a headless stand-in
/// that is visible, focused and enabled, keeps its position and client size, and takes the events a test
/// posts to it. The desktop it sits on is the display's, or 1920 x 1080 at 60 Hz, 32 bits, without one.
/// Render thread only.

#include "platform/window/Window.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corelib {

namespace pw = dornel::platform::window;

struct RenderWindowDescription {
    std::string title;  ///< UTF-8
    int x = 0;
    int y = 0;
    int width = 640;  ///< client size
    int height = 480;
    bool fullScreen = false;
    bool bordered = true;
    bool resizable = false;
};

class RenderWindow {
public:
    /// The desktop mode; the stand-in desktop when there is no display.
    static pw::DisplayMode desktop();
    /// The primary display's full-screen modes; the stand-in desktop mode alone without a display.
    static std::vector<pw::DisplayMode> modes();
    /// Whether a switch to the mode would succeed (without a display: it is the stand-in mode).
    static bool testMode(const pw::DisplayMode& mode);

    /// A window on the display, or the stand-in when there is none. Null, with the reason, when a display
    /// exists and refuses the window.
    static std::unique_ptr<RenderWindow> create(const RenderWindowDescription& description, std::string& error);
    /// Always the stand-in.
    static std::unique_ptr<RenderWindow> createHeadless(const RenderWindowDescription& description);

    ~RenderWindow();
    RenderWindow(const RenderWindow&) = delete;
    RenderWindow& operator=(const RenderWindow&) = delete;

    bool headless() const { return !m_window; }
    /// The platform's window, null for the stand-in (swap chains then draw to their own back buffer).
    pw::Window* platform() const { return m_window.get(); }

    void setTitle(const std::string& utf8);
    std::string title() const;
    void setIcon(const std::vector<uint8_t>& rgba, int width, int height);
    void move(int x, int y);
    pw::Point position() const;
    pw::Size clientSize() const;
    pw::Size outerSize() const;
    void show();
    void minimise();
    void restore();
    void activate();
    bool visible() const;
    bool minimised() const;
    bool hasFocus() const;
    void setEnabled(bool enabled);
    bool enabled() const;

    /// The mode of the list closest to the wish; the wish itself when nothing is listed.
    static pw::DisplayMode closestMode(const pw::DisplayMode& wanted);
    /// A square icon of the engine, tightly packed RGBA.
    static std::vector<uint8_t> generatedIcon(int size);

    /// Delivers the waiting events of the process when a display can be reached; how many there were.
    static int pump();
    /// Delivers the waiting events when this window is on a display.
    static void pumpPlatform(const RenderWindow& window);
    /// The window's events since the last call, oldest first.
    std::vector<pw::WindowEvent> takeEvents();
    /// Queues an event as the window system would (tests drive the stand-in this way). A Moved event moves
    /// the stand-in, a Resized one sets its client size, Minimised and Restored its state.
    void post(const pw::WindowEvent& event);
    /// Sees each event that takeEvents hands on, just before it does, and is told once when the window goes
    /// (the input drivers' hook). Empty functions remove it.
    void setEventFilter(std::function<void(const pw::WindowEvent&)> filter, std::function<void()> destroyed);

private:
    RenderWindow() = default;

    std::unique_ptr<pw::Window> m_window;
    std::string m_title;
    pw::Point m_position;
    pw::Size m_client;
    bool m_minimised = false;
    bool m_enabled = true;
    std::vector<pw::WindowEvent> m_posted;
    std::function<void(const pw::WindowEvent&)> m_filter;
    std::function<void()> m_destroyed;
};

}  // namespace corelib
