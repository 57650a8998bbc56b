#pragma once
/// Conversions between the wide text of the managed side (UTF-16, `char16_t`) and the engine's 8-bit text,
/// which is UTF-8 here (the system's own code page). Unpaired surrogates and malformed UTF-8 bytes become
/// U+FFFD; nothing is dropped silently.

#include <string>

namespace corelib {

/// UTF-8 of a zero-terminated UTF-16 text; null gives an empty text.
std::string Utf16ToUtf8(const char16_t* text);
/// UTF-16 of a zero-terminated UTF-8 text; null gives an empty text.
std::u16string Utf8ToUtf16(const char* text);

}  // namespace corelib
