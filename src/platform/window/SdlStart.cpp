/*
 * Starts SDL subsystems, setting the signal hint first because initialisation reads it.
 */
#include "platform/window/SdlStart.h"

#include <SDL.h>

namespace dornel::platform::window {

bool startSdl(uint32_t flags) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(flags) == 0;
}

}  // namespace dornel::platform::window
