/*
 * Answers the input drivers' questions about time, mouse capture and the screen saver through SDL.
 */
#include "platform/input/InputSystem.h"

#include <SDL.h>

namespace dornel::platform::input {
namespace {

bool hasVideo() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

}  // namespace

uint32_t eventTime(const window::InputEvent& event) {
    // A native event carries SDL's own time stamp, on the same millisecond clock as timeNow.
    if (event.native) {
        return static_cast<const SDL_Event*>(event.native)->common.timestamp;
    }
    return timeNow();
}

uint32_t timeNow() { return SDL_GetTicks(); }

void setRelativeMouse(bool relative) {
    // Both this call and the screen saver calls need SDL's video subsystem.
    if (hasVideo()) {
        SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE);
    }
}

void allowScreenSaver(bool allowed) {
    if (!hasVideo()) {
        return;
    }
    if (allowed) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
}

}  // namespace dornel::platform::input
