#pragma once
/// The engine's key codes and the two translations into them: from keyboard scan codes (the buffered
/// keyboard) and from virtual keys of the layout (the window hook). Numbers a table does not list give 0.

namespace rts {

/// Scan codes 1 to 221 are listed; 0 and everything above give 0.
int ScanCodeToKeyCode(int scanCode);

/// Virtual keys 3 to 222 are listed: digits and letters give themselves.
int VirtualKeyToKeyCode(int virtualKey);

}  // namespace rts
