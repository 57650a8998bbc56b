#include "context/RenderWindow.h"

#include "platform/window/DisplayModes.h"
#include "platform/window/VideoSystem.h"

#include <utility>

namespace corelib {
namespace {

constexpr pw::DisplayMode kStandInDesktop{1920, 1080, 32, 60};

}  // namespace

pw::DisplayMode RenderWindow::desktop() {
    if (!pw::VideoSystem::displayAvailable()) {
        return kStandInDesktop;
    }
    return pw::desktopMode().value_or(kStandInDesktop);
}

std::vector<pw::DisplayMode> RenderWindow::modes() {
    if (!pw::VideoSystem::displayAvailable()) {
        return {kStandInDesktop};
    }
    return pw::displayModes();
}

bool RenderWindow::testMode(const pw::DisplayMode& mode) {
    if (!pw::VideoSystem::displayAvailable()) {
        return mode == kStandInDesktop;
    }
    return pw::testMode(mode);
}

std::unique_ptr<RenderWindow> RenderWindow::createHeadless(const RenderWindowDescription& description) {
    std::unique_ptr<RenderWindow> window(new RenderWindow);
    window->m_title = description.title;
    window->m_position = {description.x, description.y};
    window->m_client = {description.width, description.height};
    return window;
}

std::unique_ptr<RenderWindow> RenderWindow::create(const RenderWindowDescription& description, std::string& error) {
    if (!pw::VideoSystem::displayAvailable()) {
        return createHeadless(description);
    }
    pw::WindowDescription platform;
    platform.title = description.title;
    platform.x = description.x;
    platform.y = description.y;
    platform.width = description.width;
    platform.height = description.height;
    platform.fullScreen = description.fullScreen;
    platform.bordered = description.bordered;
    platform.resizable = description.resizable;
    // The window starts hidden and appears with show().
    platform.visible = false;
    platform.vulkan = true;
    std::unique_ptr<pw::Window> made = pw::Window::create(platform, error);
    if (!made) {
        return nullptr;
    }
    std::unique_ptr<RenderWindow> window(new RenderWindow);
    window->m_window = std::move(made);
    // Position and size are not copied, since the accessors ask the platform window for them.
    window->m_title = description.title;
    return window;
}

RenderWindow::~RenderWindow() {
    // Moved to a local so that the callback can call setEventFilter without destroying the
    // function that is running. The members, the platform window included, still exist at this
    // point.
    if (const std::function<void()> destroyed = std::move(m_destroyed)) {
        destroyed();
    }
}

void RenderWindow::setEventFilter(std::function<void(const pw::WindowEvent&)> filter,
                                  std::function<void()> destroyed) {
    // A previous destroyed callback is replaced without being called.
    m_filter = std::move(filter);
    m_destroyed = std::move(destroyed);
}

void RenderWindow::setTitle(const std::string& utf8) {
    m_title = utf8;
    if (m_window) {
        m_window->setTitle(utf8);
    }
}

std::string RenderWindow::title() const { return m_window ? m_window->title() : m_title; }

void RenderWindow::setIcon(const std::vector<uint8_t>& rgba, int width, int height) {
    if (m_window) {
        m_window->setIcon(rgba, width, height);
    }
}

void RenderWindow::move(int x, int y) {
    if (m_window) {
        m_window->setPosition(x, y);
    } else {
        // Unlike a posted Moved event, this queues nothing.
        m_position = {x, y};
    }
}

pw::Point RenderWindow::position() const { return m_window ? m_window->position() : m_position; }
pw::Size RenderWindow::clientSize() const { return m_window ? m_window->clientSize() : m_client; }
pw::Size RenderWindow::outerSize() const { return m_window ? m_window->outerSize() : m_client; }

void RenderWindow::show() {
    if (m_window) {
        m_window->show();
    }
}

void RenderWindow::minimise() {
    if (m_window) {
        m_window->minimise();
    } else if (!m_minimised) {
        // Posting sets m_minimised and queues the event together; the check above keeps a second
        // call from queuing another.
        post({pw::WindowEventKind::Minimised, 0, 0});
    }
}

void RenderWindow::restore() {
    if (m_window) {
        m_window->restore();
    } else if (m_minimised) {
        post({pw::WindowEventKind::Restored, 0, 0});
    }
}

void RenderWindow::activate() {
    if (m_window) {
        m_window->activate();
    }
}

bool RenderWindow::visible() const { return m_window ? m_window->visible() : true; }
bool RenderWindow::minimised() const { return m_window ? m_window->minimised() : m_minimised; }
bool RenderWindow::hasFocus() const { return m_window ? m_window->hasFocus() : true; }

void RenderWindow::setEnabled(bool enabled) {
    // Stored with a platform window too, because enabled() answers from this field alone.
    m_enabled = enabled;
    if (m_window) {
        m_window->setEnabled(enabled);
    }
}

bool RenderWindow::enabled() const { return m_enabled; }

int RenderWindow::pump() { return pw::VideoSystem::displayAvailable() ? pw::pumpEvents() : 0; }

void RenderWindow::pumpPlatform(const RenderWindow& window) {
    if (window.m_window) {
        pw::pumpEvents();
    }
}

pw::DisplayMode RenderWindow::closestMode(const pw::DisplayMode& wanted) {
    if (!pw::VideoSystem::displayAvailable()) {
        return kStandInDesktop;
    }
    return pw::closestMode(wanted).value_or(wanted);
}

std::vector<uint8_t> RenderWindow::generatedIcon(int size) {
    // A dark disc with a light ring: readable at 16 and 32 pixels.
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 0);
    // Distances are measured from the middle: at size 16 it is 7.5 and the radius 8, so a corner
    // pixel at squared distance 112.5 exceeds 64 and stays transparent.
    float centre = (size - 1) * 0.5f;
    float outer = size * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float dx = x - centre, dy = y - centre;
            float r2 = dx * dx + dy * dy;
            uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            if (r2 > outer * outer) {
                continue;
            }
            // The ring covers squared distances above 55 percent of the limit, 35.2 of 64 at size
            // 16.
            bool ring = r2 > outer * outer * 0.55f;
            p[0] = ring ? 0xE8 : 0x20;
            p[1] = ring ? 0xB0 : 0x30;
            p[2] = ring ? 0x40 : 0x50;
            p[3] = 0xFF;
        }
    }
    return rgba;
}

std::vector<pw::WindowEvent> RenderWindow::takeEvents() {
    std::vector<pw::WindowEvent> events;
    if (m_window) {
        events = m_window->takeEvents();
    }
    events.insert(events.end(), m_posted.begin(), m_posted.end());
    // Cleared before the filter runs, so an event the filter posts waits for the next call instead
    // of being lost.
    m_posted.clear();
    if (m_filter) {
        // The copy keeps the function alive if the filter replaces or removes itself while
        // running. It sees each event but cannot withhold one from the result.
        const std::function<void(const pw::WindowEvent&)> filter = m_filter;
        for (const pw::WindowEvent& event : events) {
            filter(event);
        }
    }
    return events;
}

void RenderWindow::post(const pw::WindowEvent& event) {
    if (!m_window) {
        switch (event.kind) {
            case pw::WindowEventKind::Moved: m_position = {event.x, event.y}; break;
            case pw::WindowEventKind::Resized: m_client = {event.x, event.y}; break;
            case pw::WindowEventKind::Minimised: m_minimised = true; break;
            case pw::WindowEventKind::Restored:
            case pw::WindowEventKind::Maximised: m_minimised = false; break;
            default: break;
        }
    }
    m_posted.push_back(event);
}

}  // namespace corelib
