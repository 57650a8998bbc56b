/*
 * Turns the input and focus events of one hooked window into engine records. MainWin32_Set
 * installs the two callbacks; MainWndProc stamps iActionTime and splits each event between a ring,
 * which the host empties through GetKeyAction and GetMouseAction, and the buffered keyboard or
 * mouse. Focus changes write bActive and then run UpdateAllDevices, which makes the devices and
 * the cursor follow it. The helpers read the shared iActionTime instead of taking a time, so it
 * has to be set before any of them runs.
 */
#include "input/MainWin32.h"

#include "context/RenderWindow.h"
#include "core/Error.h"
#include "input/EventRing.h"
#include "input/ForceFeedback.h"
#include "input/InputState.h"
#include "input/JoyDX.h"
#include "input/KeyCodes.h"
#include "input/KeyboardDX.h"
#include "input/MouseDX.h"
#include "platform/input/Cursors.h"
#include "platform/input/InputSystem.h"
#include "platform/input/KeyNumbers.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace rts {
namespace {

namespace pw = dornel::platform::window;
namespace pin = dornel::platform::input;

enum KeyId { kKeyDown = 0, kKeyUp = 1, kCharacter = 2 };
enum MouseId { kButtonDown = 0, kButtonUp = 1, kMoveOrWheel = 2 };

constexpr int kWheelNotch = 120;
constexpr int kNoButton = -1;
// Clears the top bit so that a time fits a non-negative int: 0x80000005 becomes 5.
constexpr uint32_t kTimeMask = 0x7FFFFFFF;

// Characters of keys that the window layer gives no text for.
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kCarriageReturn = 13;
constexpr int kEscape = 27;
constexpr int kVirtualReturn = 13;

constexpr int kHiddenCursor = 0;
constexpr int kNormalCursor = 1;

EventRing<TKeybAction> keyRing;
EventRing<TMouseAction> mouseRing;
int curCursor = kNormalCursor;
// Wheel records carry a cursor position too, and it is taken from the last motion event kept here.
pw::Point lastPosition;
// Set by hook, so that unhook gives the screen saver back once and only after it was held.
bool screenSaverHeld = false;

/// Window events carry no time: what they cause (the releases on deactivation) is stamped with the time now.
void markActionTime() { iActionTime = static_cast<int>(pin::timeNow() & kTimeMask); }

void addKey(int id, int data) { keyRing.add({id, data, iActionTime}); }

void addMouse(int id, int data1, int data2, int data3) {
    mouseRing.add({id, iActionTime, data1, data2, data3});
}

/// The window layer's buttons (1 left, 2 middle, 3 right, 4 and 5 extra) as ours (0 left, 1 right, 2 middle,
/// 3 and 4 extra).
int buttonOf(int button) {
    switch (button) {
        case 1: return 0;
        case 2: return 2;
        case 3: return 1;
        case 4: return 3;
        case 5: return 4;
        default: return kNoButton;
    }
}

/// The character a key gives that the window layer sends no text for; 0 when none.
int characterOfKey(const pw::InputEvent& event, int virtualKey) {
    // Alt is tested before Ctrl, so Ctrl+Alt with a letter yields no control character.
    if (pin::altHeld(event.modifiers)) {
        return 0;
    }
    if (pin::controlHeld(event.modifiers) && virtualKey >= 'A' && virtualKey <= 'Z') {
        // Ctrl+A gives 1 and Ctrl+Z gives 26; Ctrl+H therefore gives 8, the same character as
        // Backspace.
        return virtualKey - 'A' + 1;
    }
    switch (virtualKey) {
        case kBackspace: return kBackspace;
        case kTab: return kTab;
        case kVirtualReturn: return kCarriageReturn;
        case kEscape: return kEscape;
        default: return 0;
    }
}

// Decodes UTF-8 and queues one character record per UTF-16 unit, so a character beyond U+FFFF
// arrives as two records. Empty text queues nothing.
void queueText(const std::string& utf8) {
    std::u16string units;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells the sequence length: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3 and
        // 0xF0 gives 4.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (lead >= 0x80 && lead < 0xC0) {
            ++i;  // a stray continuation byte
            continue;
        }
        // A sequence cut off by the end of the text is dropped; the characters before it are
        // already queued.
        if (i + static_cast<std::size_t>(length) > utf8.size()) {
            break;
        }
        // The shifted mask strips the length bits, leaving 5, 4 or 3 payload bits for lengths 2, 3
        // and 4. For the bytes 0xC3 0xA9 the lead gives 3, and (3 << 6) | 0x29 is 0xE9.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        }
        i += static_cast<std::size_t>(length);
        if (code >= 0x10000) {
            // Splits into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which gives 0xD83D and
            // then 0xDE00.
            code -= 0x10000;
            addKey(kCharacter, static_cast<int>(0xD800 + (code >> 10)));
            addKey(kCharacter, static_cast<int>(0xDC00 + (code & 0x3FF)));
        } else {
            addKey(kCharacter, static_cast<int>(code));
        }
    }
}

// One event can produce a key record, then a character record, then a change on the buffered
// keyboard, in that order.
void handleKey(const pw::InputEvent& event, bool down) {
    const int virtualKey = pin::virtualKeyOfKey(event.keycode, event.scancode);
    const int code = VirtualKeyToKeyCode(virtualKey);
    // A key without an engine code gets no key record, but can still give a character and still
    // reaches the buffered keyboard.
    if (code != 0) {
        addKey(down ? kKeyDown : kKeyUp, code);
    }
    if (down) {
        if (const int character = characterOfKey(event, virtualKey)) {
            addKey(kCharacter, character);
        }
    }
    // Auto-repeat stays visible in the ring through the records above; the buffered keyboard is
    // told of the first press and the release.
    if (!event.repeat) {
        KeyboardDX_feed(pin::scanCodeOfKey(event.scancode), down, iActionTime);
    }
}

void handleButton(const pw::InputEvent& event, bool down) {
    const int button = buttonOf(event.button);
    if (button == kNoButton) {
        return;
    }
    // The two extra buttons (3 and 4) get no ring record and reach the host through the buffered
    // mouse alone.
    if (button <= 2) {
        addMouse(down ? kButtonDown : kButtonUp, button, 0, 0);
    }
    MouseDX_feedButton(button, down, iActionTime);
}

// Has to run while hWnd still names the old window, because the window's filter is removed through
// that pointer.
void unhook() {
    MouseDX_destroy();
    KeyboardDX_destroy();
    JoyDX_destroy();
    if (hWnd) {
        hWnd->setEventFilter({}, {});
    }
    pw::setInputHook({});
    if (screenSaverHeld) {
        pin::allowScreenSaver(true);
        screenSaverHeld = false;
    }
}

void hook(corelib::RenderWindow* window) {
    // The second callback compares hWnd first, so a callback left from an earlier window cannot
    // unhook its successor.
    window->setEventFilter([](const pw::WindowEvent& event) { MainWndEvent(event); },
                           [window] {
                               if (hWnd == window) {
                                   MainWin32_Set(nullptr, 0);
                               }
                           });
    pw::setInputHook([](const pw::InputEvent& event) { return MainWndProc(event); });
    pin::allowScreenSaver(false);
    screenSaverHeld = true;
}

void reactivate() {
    // A window without focus still counts as usable as long as it is not minimised.
    const bool usable = hWnd && (hWnd->hasFocus() || !hWnd->minimised());
    bActive = usable ? 1 : 0;
    // Set on return so that the buffered mouse swallows the next left-button record; an unusable
    // window keeps the flag as it was.
    bWinMoved = usable ? 1 : bWinMoved;
    UpdateAllDevices();
}

pin::CursorShape shapeOf(int id) {
    switch (id) {
        case 2: return pin::CursorShape::Cross;
        case 5: return pin::CursorShape::IBeam;
        case 6: return pin::CursorShape::No;
        case 7: return pin::CursorShape::SizeAll;
        case 8: return pin::CursorShape::SizeNESW;
        case 9: return pin::CursorShape::SizeNS;
        case 10: return pin::CursorShape::SizeNWSE;
        case 11: return pin::CursorShape::SizeWE;
        case 13: return pin::CursorShape::Wait;
        default: return pin::CursorShape::Arrow;  // 1, 3 (the hand), 4 (help), 12 (up arrow) and the rest
    }
}

}  // namespace

void MainWin32_Set(corelib::RenderWindow* window, int bFull) {
    if (window == hWnd) {
        return;
    }
    if (hWnd) {
        unhook();
    }
    // Replaced between unhook, which needs the old pointer, and hook, whose callbacks act on the
    // new one.
    hWnd = window;
    bFullScreen = bFull;
    if (window) {
        hook(window);
    }
}

bool MainWndProc(const pw::InputEvent& event) {
    if (!hWnd) {
        return false;
    }
    // Stamped before the dispatch, since the ring helpers and the device feeds below all take
    // their time from it.
    iActionTime = static_cast<int>(pin::eventTime(event) & kTimeMask);
    switch (event.kind) {
        case pw::InputKind::KeyDown: handleKey(event, true); break;
        case pw::InputKind::KeyUp: handleKey(event, false); break;
        case pw::InputKind::Text: queueText(event.text); break;
        case pw::InputKind::MouseMove:
            lastPosition = {event.x, event.y};
            addMouse(kMoveOrWheel, event.x, event.y, 0);
            MouseDX_feedMotion(event.dx, event.dy, iActionTime);
            break;
        case pw::InputKind::MouseButtonDown: handleButton(event, true); break;
        case pw::InputKind::MouseButtonUp: handleButton(event, false); break;
        case pw::InputKind::MouseWheel:
            // A purely horizontal wheel event has y = 0 and leaves no record. Two notches away
            // from the user give 240, one towards the user gives -120.
            if (event.y != 0) {
                addMouse(kMoveOrWheel, lastPosition.x, lastPosition.y, event.y * kWheelNotch);
                MouseDX_feedWheel(event.y * kWheelNotch, iActionTime);
            }
            break;
    }
    return false;
}

void MainWndEvent(const pw::WindowEvent& event) {
    if (!hWnd) {
        return;
    }
    // Must precede UpdateAllDevices, which stamps the releases of held buttons with this time.
    markActionTime();
    switch (event.kind) {
        case pw::WindowEventKind::FocusGained:
            bActive = 1;
            UpdateAllDevices();
            break;
        case pw::WindowEventKind::FocusLost:
            bActive = 0;
            UpdateAllDevices();
            break;
        default: break;
    }
}

void MainWndLoop(WindowLoop loop) {
    if (!hWnd) {
        return;
    }
    markActionTime();
    switch (loop) {
        case WindowLoop::EnterMenu:
        case WindowLoop::EnterSizeMove:
            bWinMoved = 1;
            bActive = 0;
            UpdateAllDevices();
            break;
        case WindowLoop::ExitMenu:
        case WindowLoop::ExitSizeMove: reactivate(); break;
        case WindowLoop::ExitMenuCancelled: break;
    }
}

TKeybAction* GetKeyAction() { return keyRing.take(); }
TMouseAction* GetMouseAction() { return mouseRing.take(); }
void ClearKeyActions() { keyRing.clear(); }
void ClearMouseActions() { mouseRing.clear(); }

void MainWin32_SetCursor(int id) {
    // Repeating the current id makes no platform call. Code that needs the cursor set again calls
    // MainWin32_ApplyCursor directly.
    if (id == curCursor) {
        return;
    }
    curCursor = id;
    MainWin32_ApplyCursor();
}

int MainWin32_CursorId() { return curCursor; }

void MainWin32_ResetCursor() {
    curCursor = kNormalCursor;
    MainWin32_ApplyCursor();
}

void MainWin32_ApplyCursor() {
    // The buffered mouse outranks the chosen id, but curCursor is left alone, so the chosen shape
    // comes back once the device stops hiding it.
    if (MouseDX_hidesCursor() || curCursor == kHiddenCursor) {
        pin::showCursor(false);
        return;
    }
    // The shape is set before the cursor is shown, so that the previous shape does not flash up.
    pin::setCursorShape(shapeOf(curCursor));
    pin::showCursor(true);
}

// Callers write bActive first, as the devices acquire or release by its value.
void UpdateAllDevices() {
    MouseDX_updateAcquire();
    KeyboardDX_updateAcquire();
    JoyDX_updateAcquire();
    JoyFF_updateAcquire();
    MainWin32_ApplyCursor();
}

}  // namespace rts
