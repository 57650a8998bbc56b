/*
 * Reads the primary display's modes from SDL and picks among them. desktopMode and displayModes
 * each hold the video system until they return, and give an empty result when it cannot be
 * acquired. closestMode and testMode work on a fresh list from displayModes at each call.
 */
#include "platform/window/DisplayModes.h"

#include <SDL.h>

#include <algorithm>

#include "platform/window/VideoSystem.h"

namespace dornel::platform::window {
namespace {

constexpr int kPrimaryDisplay = 0;
constexpr int kBitsPerByte = 8;

DisplayMode fromSdl(const SDL_DisplayMode& mode) {
    // Packed formats of 24 colour bits still take 32 bits a pixel.
    const int bytes = SDL_BYTESPERPIXEL(mode.format);
    // A format without a byte size, such as SDL's unknown format, gives 0 and is reported as 32
    // bits.
    return {mode.w, mode.h, bytes > 0 ? bytes * kBitsPerByte : 32, mode.refresh_rate};
}

}  // namespace

std::optional<DisplayMode> desktopMode() {
    std::string error;
    std::shared_ptr<VideoSystem> system = VideoSystem::acquire(error);
    SDL_DisplayMode mode{};
    if (!system || SDL_GetDesktopDisplayMode(kPrimaryDisplay, &mode) != 0) {
        return std::nullopt;
    }
    return fromSdl(mode);
}

std::vector<DisplayMode> displayModes() {
    std::string error;
    std::shared_ptr<VideoSystem> system = VideoSystem::acquire(error);
    std::vector<DisplayMode> modes;
    if (!system) {
        return modes;
    }
    const int count = SDL_GetNumDisplayModes(kPrimaryDisplay);
    // SDL reports failure as a negative count, which runs no iteration and leaves the list empty.
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(kPrimaryDisplay, i, &mode) == 0) {
            const DisplayMode ours = fromSdl(mode);
            // Modes that differ only in pixel format can become equal once converted; the first is
            // kept, in SDL's order.
            if (std::find(modes.begin(), modes.end(), ours) == modes.end()) {
                modes.push_back(ours);
            }
        }
    }
    return modes;
}

std::optional<DisplayMode> closestMode(const DisplayMode& wanted) {
    const std::vector<DisplayMode> modes = displayModes();
    std::optional<DisplayMode> best;
    // True when b should replace a. For a wish of 1600 x 900, 1920 x 1080 beats both 2560 x 1440
    // and 1280 x 720.
    auto worse = [&](const DisplayMode& a, const DisplayMode& b) {
        // Prefer modes at least as large as wanted, then the smallest such, then the nearest refresh rate.
        const bool aFits = a.width >= wanted.width && a.height >= wanted.height;
        const bool bFits = b.width >= wanted.width && b.height >= wanted.height;
        if (aFits != bFits) {
            return !aFits;
        }
        const long aArea = static_cast<long>(a.width) * a.height;
        const long bArea = static_cast<long>(b.width) * b.height;
        if (aArea != bArea) {
            // When neither fits, the larger area wins, as it comes nearest to the wish.
            return aFits ? aArea > bArea : aArea < bArea;
        }
        if (wanted.refreshRate == 0) {
            return a.refreshRate < b.refreshRate;
        }
        // For a wish of 70 Hz, 75 replaces 60 because 10 > 5. On a tie the mode listed earlier
        // stays.
        return std::abs(a.refreshRate - wanted.refreshRate) > std::abs(b.refreshRate - wanted.refreshRate);
    };
    for (const DisplayMode& mode : modes) {
        if (!best || worse(*best, mode)) {
            best = mode;
        }
    }
    return best;
}

bool testMode(const DisplayMode& mode) {
    const std::vector<DisplayMode> modes = displayModes();
    // Equality covers all four fields, so bit depth and refresh rate must match too; a rate of 0
    // is no wildcard here.
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

}  // namespace dornel::platform::window
