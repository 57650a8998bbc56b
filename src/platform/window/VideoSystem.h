#pragma once
/// The windowing system of the process, shared by windows, display modes and message boxes. It starts on first
/// use and stops when the last user lets go, so it can start again later in the same process. Without a display
/// (no X server, no DISPLAY) it does not start and says why; asking again while the environment (DISPLAY,
/// WAYLAND_DISPLAY, SDL_VIDEODRIVER) is the same gives the same answer at once.

#include <memory>
#include <string>

namespace dornel::platform::window {

class VideoSystem {
public:
    /// A hold on the system; null, with the reason in error, when there is no display.
    static std::shared_ptr<VideoSystem> acquire(std::string& error);
    /// Whether a display can be reached, without keeping the system up.
    static bool displayAvailable();

    ~VideoSystem();
    VideoSystem(const VideoSystem&) = delete;
    VideoSystem& operator=(const VideoSystem&) = delete;

private:
    VideoSystem() = default;
};

}  // namespace dornel::platform::window
