/*
 * Maps SDL's key numbers to keyboard scan codes and to virtual keys, with arithmetic for runs of
 * consecutive keys and lookup tables for the rest. Scan codes depend on the physical key alone.
 * Virtual keys start from the keycode, which follows the layout, and fall back on the physical key
 * when a keycode without a character is not listed. The tables are built on first use and are not
 * changed afterwards; a key missing from them comes out as 0.
 */
#include "platform/input/KeyNumbers.h"

#include <SDL.h>

#include <unordered_map>

namespace dornel::platform::input {
namespace {

/// Physical keys that the scan-code numbering lists, besides letters and digits.
const std::unordered_map<int, int>& scanCodes() {
    // Keyed by SDL scan code. Codes from 0x80 up already include the extended bit: the keypad's
    // Enter is 0x9C, which is Return's 0x1C plus 0x80.
    static const std::unordered_map<int, int> table = {
        {SDL_SCANCODE_ESCAPE, 0x01},       {SDL_SCANCODE_MINUS, 0x0C},        {SDL_SCANCODE_EQUALS, 0x0D},
        {SDL_SCANCODE_BACKSPACE, 0x0E},    {SDL_SCANCODE_TAB, 0x0F},          {SDL_SCANCODE_LEFTBRACKET, 0x1A},
        {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C},       {SDL_SCANCODE_LCTRL, 0x1D},
        {SDL_SCANCODE_SEMICOLON, 0x27},    {SDL_SCANCODE_APOSTROPHE, 0x28},   {SDL_SCANCODE_GRAVE, 0x29},
        {SDL_SCANCODE_LSHIFT, 0x2A},       {SDL_SCANCODE_BACKSLASH, 0x2B},    {SDL_SCANCODE_NONUSHASH, 0x2B},
        {SDL_SCANCODE_COMMA, 0x33},        {SDL_SCANCODE_PERIOD, 0x34},       {SDL_SCANCODE_SLASH, 0x35},
        {SDL_SCANCODE_RSHIFT, 0x36},       {SDL_SCANCODE_KP_MULTIPLY, 0x37},  {SDL_SCANCODE_LALT, 0x38},
        {SDL_SCANCODE_SPACE, 0x39},        {SDL_SCANCODE_CAPSLOCK, 0x3A},     {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
        {SDL_SCANCODE_SCROLLLOCK, 0x46},   {SDL_SCANCODE_KP_7, 0x47},         {SDL_SCANCODE_KP_8, 0x48},
        {SDL_SCANCODE_KP_9, 0x49},         {SDL_SCANCODE_KP_MINUS, 0x4A},     {SDL_SCANCODE_KP_4, 0x4B},
        {SDL_SCANCODE_KP_5, 0x4C},         {SDL_SCANCODE_KP_6, 0x4D},         {SDL_SCANCODE_KP_PLUS, 0x4E},
        {SDL_SCANCODE_KP_1, 0x4F},         {SDL_SCANCODE_KP_2, 0x50},         {SDL_SCANCODE_KP_3, 0x51},
        {SDL_SCANCODE_KP_0, 0x52},         {SDL_SCANCODE_KP_PERIOD, 0x53},    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
        {SDL_SCANCODE_F11, 0x57},          {SDL_SCANCODE_F12, 0x58},          {SDL_SCANCODE_INTERNATIONAL2, 0x70},
        {SDL_SCANCODE_INTERNATIONAL1, 0x73}, {SDL_SCANCODE_INTERNATIONAL4, 0x79},
        {SDL_SCANCODE_INTERNATIONAL5, 0x7B}, {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
        {SDL_SCANCODE_KP_EQUALS, 0x8D},    {SDL_SCANCODE_KP_ENTER, 0x9C},     {SDL_SCANCODE_RCTRL, 0x9D},
        {SDL_SCANCODE_KP_COMMA, 0xB3},     {SDL_SCANCODE_KP_DIVIDE, 0xB5},    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
        {SDL_SCANCODE_RALT, 0xB8},         {SDL_SCANCODE_PAUSE, 0xC5},        {SDL_SCANCODE_HOME, 0xC7},
        {SDL_SCANCODE_UP, 0xC8},           {SDL_SCANCODE_PAGEUP, 0xC9},       {SDL_SCANCODE_LEFT, 0xCB},
        {SDL_SCANCODE_RIGHT, 0xCD},        {SDL_SCANCODE_END, 0xCF},          {SDL_SCANCODE_DOWN, 0xD0},
        {SDL_SCANCODE_PAGEDOWN, 0xD1},     {SDL_SCANCODE_INSERT, 0xD2},       {SDL_SCANCODE_DELETE, 0xD3},
        {SDL_SCANCODE_LGUI, 0xDB},         {SDL_SCANCODE_RGUI, 0xDC},         {SDL_SCANCODE_APPLICATION, 0xDD},
    };
    return table;
}

/// Scan codes of the letters in alphabetical order (set 1 follows the rows of the keyboard).
constexpr int kLetterScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// The digit row is consecutive in both numberings and ends with 0, so 1 gives 0x02, 9 gives 0x0A
// and 0 gives 0x0B.
constexpr int kScanCodeOf1 = 0x02;
// Holds for F1 to F10, which take 0x3B to 0x44. F11 and F12 break the run with 0x57 and 0x58 and
// are therefore in the table.
constexpr int kScanCodeOfF1 = 0x3B;

/// Virtual keys of the keys that the layout gives a character.
const std::unordered_map<int, int>& characterKeys() {
    // Keyed by SDL keycode. Equals and plus both give 187, so the key gets the same number
    // whichever of the two characters the layout puts on it.
    static const std::unordered_map<int, int> table = {
        {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9},          {SDLK_RETURN, 13},      {SDLK_ESCAPE, 27},
        {SDLK_SPACE, 32},    {SDLK_DELETE, 46},      {SDLK_SEMICOLON, 186},  {SDLK_EQUALS, 187},
        {SDLK_PLUS, 187},    {SDLK_COMMA, 188},      {SDLK_MINUS, 189},      {SDLK_PERIOD, 190},
        {SDLK_SLASH, 191},   {SDLK_BACKQUOTE, 192},  {SDLK_LEFTBRACKET, 219}, {SDLK_BACKSLASH, 220},
        {SDLK_RIGHTBRACKET, 221}, {SDLK_QUOTE, 222},
    };
    return table;
}

/// Virtual keys of the keys the layout names by their position.
const std::unordered_map<int, int>& positionKeys() {
    // Keyed by SDL scan code, not keycode. The left and right Shift, Control and Alt keys share
    // one number per pair, while the two GUI keys keep separate ones.
    static const std::unordered_map<int, int> table = {
        {SDL_SCANCODE_CANCEL, 3},        {SDL_SCANCODE_CLEAR, 12},        {SDL_SCANCODE_KP_ENTER, 13},
        {SDL_SCANCODE_LSHIFT, 16},       {SDL_SCANCODE_RSHIFT, 16},       {SDL_SCANCODE_LCTRL, 17},
        {SDL_SCANCODE_RCTRL, 17},        {SDL_SCANCODE_LALT, 18},         {SDL_SCANCODE_RALT, 18},
        {SDL_SCANCODE_PAUSE, 19},        {SDL_SCANCODE_CAPSLOCK, 20},     {SDL_SCANCODE_PAGEUP, 33},
        {SDL_SCANCODE_PAGEDOWN, 34},     {SDL_SCANCODE_END, 35},          {SDL_SCANCODE_HOME, 36},
        {SDL_SCANCODE_LEFT, 37},         {SDL_SCANCODE_UP, 38},           {SDL_SCANCODE_RIGHT, 39},
        {SDL_SCANCODE_DOWN, 40},         {SDL_SCANCODE_SELECT, 41},       {SDL_SCANCODE_EXECUTE, 43},
        {SDL_SCANCODE_PRINTSCREEN, 44},  {SDL_SCANCODE_INSERT, 45},       {SDL_SCANCODE_HELP, 47},
        {SDL_SCANCODE_LGUI, 91},         {SDL_SCANCODE_RGUI, 92},         {SDL_SCANCODE_APPLICATION, 93},
        {SDL_SCANCODE_KP_0, 96},         {SDL_SCANCODE_KP_1, 97},         {SDL_SCANCODE_KP_2, 98},
        {SDL_SCANCODE_KP_3, 99},         {SDL_SCANCODE_KP_4, 100},        {SDL_SCANCODE_KP_5, 101},
        {SDL_SCANCODE_KP_6, 102},        {SDL_SCANCODE_KP_7, 103},        {SDL_SCANCODE_KP_8, 104},
        {SDL_SCANCODE_KP_9, 105},        {SDL_SCANCODE_KP_MULTIPLY, 106}, {SDL_SCANCODE_KP_PLUS, 107},
        {SDL_SCANCODE_SEPARATOR, 108},   {SDL_SCANCODE_KP_MINUS, 109},    {SDL_SCANCODE_KP_PERIOD, 110},
        {SDL_SCANCODE_KP_DIVIDE, 111},   {SDL_SCANCODE_NUMLOCKCLEAR, 144}, {SDL_SCANCODE_SCROLLLOCK, 145},
        {SDL_SCANCODE_KP_EQUALS, 187},   {SDL_SCANCODE_KP_COMMA, 188},
    };
    return table;
}

constexpr int kVirtualKeyOfF1 = 112;
// F1 to F12 are consecutive in SDL too, so they need no table entries and give 112 to 123.
constexpr int kFunctionKeys = 12;

// Returns 0 for a missing key; this is unambiguous because no table entry has the value 0.
int lookUp(const std::unordered_map<int, int>& table, int key) {
    const auto found = table.find(key);
    return found == table.end() ? 0 : found->second;
}

}  // namespace

int scanCodeOfKey(int scancode) {
    // SDL numbers the letters alphabetically, so the distance from A is the index into the array.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return kLetterScanCodes[scancode - SDL_SCANCODE_A];
    }
    // The upper bound is the 0 key because SDL places it after 9 in its scan codes.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
        return kScanCodeOf1 + (scancode - SDL_SCANCODE_1);
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
        return kScanCodeOfF1 + (scancode - SDL_SCANCODE_F1);
    }
    return lookUp(scanCodes(), scancode);
}

// Tries letters, digits, other characters, function keys and positional keys in that order, and
// stops at the first group the keycode belongs to.
int virtualKeyOfKey(int keycode, int scancode) {
    // Virtual keys of letters are the capital ASCII codes: the keycode of c, two after a, gives
    // 'A' + 2 = 67.
    if (keycode >= SDLK_a && keycode <= SDLK_z) {
        return 'A' + (keycode - SDLK_a);
    }
    if (keycode >= SDLK_0 && keycode <= SDLK_9) {
        // The keycodes of the digits are their ASCII codes, 48 to 57, and the virtual keys are the
        // same.
        return keycode;
    }
    // SDL sets the mask bit in keycodes made from a scan code, so without it the keycode is a
    // character. A character the table does not list gives 0 here, without a look at the physical
    // key.
    if ((keycode & SDLK_SCANCODE_MASK) == 0) {
        return lookUp(characterKeys(), keycode);
    }
    // Clearing the bit leaves the SDL scan code. F5, for example, lies four after F1 and gives 112
    // + 4 = 116.
    const int positional = keycode & ~SDLK_SCANCODE_MASK;
    if (positional >= SDL_SCANCODE_F1 && positional < SDL_SCANCODE_F1 + kFunctionKeys) {
        return kVirtualKeyOfF1 + (positional - SDL_SCANCODE_F1);
    }
    const int byKey = lookUp(positionKeys(), positional);
    // The second lookup uses the physical key, for a keycode that names no listed position.
    return byKey ? byKey : lookUp(positionKeys(), scancode);
}

// KMOD_CTRL holds the bits of both the left and the right key, so either one is enough.
bool controlHeld(unsigned modifiers) { return (modifiers & KMOD_CTRL) != 0; }

// KMOD_ALT likewise holds the bits of both Alt keys.
bool altHeld(unsigned modifiers) { return (modifiers & KMOD_ALT) != 0; }

}  // namespace dornel::platform::input
