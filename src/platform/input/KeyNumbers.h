#pragma once
/// Translates the window layer's key numbers into the two numberings the input drivers speak: the keyboard
/// scan codes of a physical key (set 1, with 0x80 added for the extended keys) and the virtual keys of the
/// keyboard layout. A key that has no number in a numbering gives 0.

namespace dornel::platform::input {

/// The scan code of the physical key `scancode` (InputEvent::scancode).
int scanCodeOfKey(int scancode);

/// The virtual key of the key `keycode` (InputEvent::keycode), `scancode` deciding the keys that the layout
/// does not name by a character.
int virtualKeyOfKey(int keycode, int scancode);

/// Whether a Control key, or an Alt key, was held (InputEvent::modifiers).
bool controlHeld(unsigned modifiers);
bool altHeld(unsigned modifiers);

}  // namespace dornel::platform::input
