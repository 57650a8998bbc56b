#pragma once
/// Starts parts of SDL for the engine. SDL never takes the process's signals: what SIGINT and SIGTERM do is the
/// render context's choice (a close request, see platform/signals), so SDL's own handlers, which would turn them
/// into a quit event that nobody reads, are never installed.

#include <cstdint>

namespace dornel::platform::window {

/// SDL_InitSubSystem with the flags; true when they run (or already ran).
bool startSdl(uint32_t flags);

}  // namespace dornel::platform::window
