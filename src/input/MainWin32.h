#pragma once
/// The hook on the main window: its keys, characters and mouse events queued in two rings that the host
/// drains each frame, its activation followed by every buffered device, the screen saver kept off while a
/// window is hooked, and the cursor the host chose (or none).

#include "input/InputRecords.h"
#include "platform/window/Window.h"

namespace corelib {
class RenderWindow;
}

namespace rts {

/// Hooks the window (null unhooks). The same window again changes nothing. A change destroys the buffered
/// mouse, keyboard and joystick drivers first. Throws when `window` is no live render window.
void MainWin32_Set(corelib::RenderWindow* window, int bFull);

/// The hook's handling of one key, text or mouse event of the window layer; true when it used it.
bool MainWndProc(const dornel::platform::window::InputEvent& event);
/// The hook's handling of one window event, before the render context sees it.
void MainWndEvent(const dornel::platform::window::WindowEvent& event);

/// Menu and move/size loops, which this window system does not have; only tests raise them.
enum class WindowLoop { EnterMenu, ExitMenu, ExitMenuCancelled, EnterSizeMove, ExitSizeMove };
void MainWndLoop(WindowLoop loop);

TKeybAction* GetKeyAction();
TMouseAction* GetMouseAction();
void ClearKeyActions();
void ClearMouseActions();

/// 0 hides the cursor, any other id shows it with the id's shape.
void MainWin32_SetCursor(int id);
/// The id chosen last.
int MainWin32_CursorId();
/// Shows the cursor again and forgets the choice (the window mouse driver's end).
void MainWin32_ResetCursor();
/// Applies the cursor rule: hidden while the buffered mouse hides it, else the chosen cursor.
void MainWin32_ApplyCursor();

/// Acquires or releases every buffered device by `bActive`.
void UpdateAllDevices();

}  // namespace rts
