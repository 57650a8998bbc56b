#pragma once
/// What the input drivers ask of the window system beyond the events: the time of an event, relative
/// (captured) mouse motion, and the screen saver. Without a video system the calls do nothing.

#include <cstdint>

#include "platform/window/Window.h"

namespace dornel::platform::input {

/// The event's time in milliseconds since the window system started; the time now for an event made by hand.
uint32_t eventTime(const window::InputEvent& event);
/// The time now on the same clock, for window events, which carry none.
uint32_t timeNow();

/// Captures the mouse: hidden, motion reported relative and unbounded.
void setRelativeMouse(bool relative);

/// Lets the screen saver and the display's power saving start, or keeps them from it.
void allowScreenSaver(bool allowed);

}  // namespace dornel::platform::input
