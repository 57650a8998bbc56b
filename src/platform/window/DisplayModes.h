#pragma once
/// Display modes of the primary display: the desktop mode, the list of modes with their refresh rates, the mode
/// closest to a wish, and whether a mode can be used. Switching happens through a full-screen window
/// (Window::setFullScreen with a mode); leaving full screen restores the desktop mode.

#include <optional>
#include <string>
#include <vector>

namespace dornel::platform::window {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    int refreshRate = 0;  ///< hertz, rounded; 0 when the display does not say

    bool operator==(const DisplayMode&) const = default;
};

/// The desktop's current mode; nothing when there is no display.
std::optional<DisplayMode> desktopMode();

/// Every full-screen mode of the primary display, largest first, each refresh rate apart.
std::vector<DisplayMode> displayModes();

/// The listed mode closest to the wish (at least its size when one is that large; a refresh rate of 0 takes the
/// highest); nothing when no mode is listed.
std::optional<DisplayMode> closestMode(const DisplayMode& wanted);

/// Whether a switch to exactly this mode would succeed.
bool testMode(const DisplayMode& mode);

}  // namespace dornel::platform::window
