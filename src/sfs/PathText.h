#pragma once
/// Conversions between the forms a path takes: 8-bit virtual paths (one byte a character), UTF-16 virtual
/// paths, and disk paths (UTF-8 with '/' separators).

#include <string>
#include <string_view>

namespace sfslib {

/// The 8-bit form of a UTF-16 path for the archive look-up: its first 260 units (the rest is cut), false
/// when one of them is 256 or above.
bool NarrowPath(std::u16string_view path, std::string& out);

/// Widens an 8-bit path byte by byte (each byte a unit 0..255), the whole of it.
std::u16string WidenPath(const char* path);

/// The disk form of a path: '\' becomes '/'; the text becomes UTF-8. When every unit is below 256 and the
/// units, taken as bytes, already are UTF-8 (an 8-bit path given in UTF-8), those bytes are used as they
/// are; otherwise each unit (or surrogate pair) is encoded. Every step is kept, parent steps included.
std::string DiskPath(std::u16string_view path);

}  // namespace sfslib
