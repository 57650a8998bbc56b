#include "platform/window/VideoSystem.h"

#include "platform/window/SdlStart.h"

#include <SDL.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace dornel::platform::window {
namespace {

std::mutex& systemLock() {
    static std::mutex lock;
    return lock;
}

std::weak_ptr<VideoSystem>& current() {
    static std::weak_ptr<VideoSystem> system;
    return system;
}

/// What the last start found, for the environment it was made in: asking again in the same environment (every
/// frame, say) answers from here instead of starting the system again.
struct Probe {
    std::string environment;
    bool available = false;
    std::string error;
    bool known = false;
};

Probe& lastProbe() {
    static Probe probe;
    return probe;
}

std::string environment() {
    std::string key;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        key += value ? value : "";
        key += '\n';
    }
    return key;
}

bool isHeadless(const std::string& driver) {
    return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

}  // namespace

std::shared_ptr<VideoSystem> VideoSystem::acquire(std::string& error) {
    std::lock_guard<std::mutex> hold(systemLock());
    if (std::shared_ptr<VideoSystem> running = current().lock()) {
        return running;
    }
    Probe& probe = lastProbe();
    const std::string where = environment();
    if (probe.known && probe.environment == where && !probe.available) {
        error = probe.error;
        return nullptr;
    }
    probe = Probe{where, false, {}, true};
    // Events keep flowing to a window that has lost the focus, as a game's joysticks and windows need.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Pixels drawn by the processor go straight to the window, without an OpenGL renderer underneath.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!startSdl(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
        error = probe.error = std::string("no display: ") + SDL_GetError();
        return nullptr;
    }
    // The system falls back to drivers that draw nowhere; those are no display.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || isHeadless(driver)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        error = probe.error = std::string("no display: only the '") + (driver ? driver : "") + "' video driver started";
        return nullptr;
    }
    probe.available = true;
    std::shared_ptr<VideoSystem> system(new VideoSystem);
    current() = system;
    return system;
}

bool VideoSystem::displayAvailable() {
    {
        std::lock_guard<std::mutex> hold(systemLock());
        const Probe& probe = lastProbe();
        if (!current().expired() || (probe.known && probe.environment == environment())) {
            return !current().expired() || probe.available;
        }
    }
    std::string error;
    return acquire(error) != nullptr;
}

VideoSystem::~VideoSystem() {
    std::lock_guard<std::mutex> hold(systemLock());
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

}  // namespace dornel::platform::window
