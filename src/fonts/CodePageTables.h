#pragma once
/// The two code pages the process starts with, as tables of the Unicode values of bytes 128 to 255: the
/// Western Windows page (1252, the ANSI page here) and the original PC page (437, the OEM page). 0 marks a
/// byte the page leaves undefined.

#include <cstdint>

namespace corelib {

inline constexpr int kAnsiCodePage = 1252;
inline constexpr int kOemCodePage = 437;

extern const uint16_t kCodePage1252[128];
extern const uint16_t kCodePage437[128];

}  // namespace corelib
