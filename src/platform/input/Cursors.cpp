/*
 * Maps the cursor shapes to SDL's system cursors and keeps the one made last, so that it can be
 * freed once a new one has replaced it. Both entry points first check that SDL video is running.
 */
#include "platform/input/Cursors.h"

#include <SDL.h>

#include <array>

namespace dornel::platform::input {
namespace {

/// The shape made last; SDL frees it itself when its video system closes, which is seen by its no longer
/// being the current cursor.
SDL_Cursor* made = nullptr;

SDL_SystemCursor systemCursor(CursorShape shape) {
    switch (shape) {
    case CursorShape::Cross: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case CursorShape::IBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case CursorShape::No: return SDL_SYSTEM_CURSOR_NO;
    case CursorShape::SizeAll: return SDL_SYSTEM_CURSOR_SIZEALL;
    case CursorShape::SizeNESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case CursorShape::SizeNS: return SDL_SYSTEM_CURSOR_SIZENS;
    case CursorShape::SizeNWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case CursorShape::SizeWE: return SDL_SYSTEM_CURSOR_SIZEWE;
    case CursorShape::Wait: return SDL_SYSTEM_CURSOR_WAIT;
    case CursorShape::Arrow: break;
    }
    // Arrow and any value outside the enum end here.
    return SDL_SYSTEM_CURSOR_ARROW;
}

bool hasVideo() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

}  // namespace

void showCursor(bool shown) {
    if (hasVideo()) {
        SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    }
}

void setCursorShape(CursorShape shape) {
    if (!hasVideo()) {
        return;
    }
    SDL_Cursor* cursor = SDL_CreateSystemCursor(systemCursor(shape));
    if (!cursor) {
        return;
    }
    SDL_Cursor* previous = made;
    // Compares addresses only, as the old cursor may already be gone.
    const bool previousAlive = previous && SDL_GetCursor() == previous;
    SDL_SetCursor(cursor);
    made = cursor;
    // Freed after the new cursor is set, so the current one is never destroyed.
    if (previousAlive) {
        SDL_FreeCursor(previous);
    }
}

}  // namespace dornel::platform::input
