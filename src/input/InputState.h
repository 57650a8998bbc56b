#pragma once
/// The process-wide state the input drivers share: the main window with its full-screen flag, activation,
/// the disabled-window check, the moved-window mark and the time of the window event being handled.

namespace corelib {
class RenderWindow;
}

namespace rts {

/// The main window, set by the window hook; null when none is hooked.
extern corelib::RenderWindow* hWnd;
extern int bFullScreen;
/// Devices are acquired while set and released while clear.
extern int bActive;
/// When set, joystick and keyboard reading answer nothing while the main window is disabled.
extern int bCheckWinEnable;
/// Set when a menu or move/size loop starts or ends; consumed by the buffered mouse.
extern int bWinMoved;
/// The time of the window event being handled, milliseconds with bit 31 clear.
extern int iActionTime;

/// True while no window is hooked or the hooked window is disabled. A message box holds the one thread that
/// reads input, so no read happens while one is up.
bool MainWindowDisabled();

/// Back to the state of a process that has hooked no window.
void ResetInputState();

}  // namespace rts
