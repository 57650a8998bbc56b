/*
 * Converts paths between 8-bit, UTF-16 and UTF-8 disk form without touching any shared state. The
 * disk conversion first tries the units as ready-made bytes, using a strict UTF-8 check, and
 * encodes them only when that fails. The archive form is cut to a fixed length, the other two are
 * not.
 */
#include "sfs/PathText.h"

#include <algorithm>

#include "core/Utf16.h"
#include "sfs/Fingerprint.h"

namespace sfslib {
namespace {

/// Length of the UTF-8 sequence starting at text[i] and its code point; 0 when the bytes are not UTF-8.
size_t utf8Sequence(std::string_view text, size_t i, char32_t* codePoint) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length;
    char32_t c;
    char32_t minimum;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        // Each following byte adds six bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
        c = c << 6 | (next & 0x3F);
    }
    // Refuses overlong forms, values past the Unicode range and surrogates. C0 AF decodes to 0x2F,
    // below the minimum of 0x80 for two bytes.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return 0;
    }
    *codePoint = c;
    return length;
}

/// Whether the bytes hold at least one multi-byte sequence and nothing that is not UTF-8.
bool isUtf8WithSequences(std::string_view bytes) {
    bool sequences = false;
    for (size_t i = 0; i < bytes.size();) {
        char32_t c;
        const size_t length = utf8Sequence(bytes, i, &c);
        if (length == 0) {
            return false;
        }
        sequences |= length > 1;
        i += length;
    }
    return sequences;
}

}  // namespace

bool NarrowPath(std::u16string_view path, std::string& out) {
    const size_t used = std::min(path.size(), size_t(kMaxNormalizedPath));
    out.clear();
    out.reserve(used);
    for (size_t i = 0; i < used; ++i) {
        if (path[i] >= 256) {
            return false;
        }
        // On failure out keeps the units copied so far, so callers use it only after true.
        out += char(path[i]);
    }
    return true;
}

std::u16string WidenPath(const char* path) {
    std::u16string out;
    // Reading as unsigned keeps byte E9 as unit 0x00E9; a signed char would widen to 0xFFE9.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p) {
        out += char16_t(*p);
    }
    return out;
}

std::string DiskPath(std::u16string_view path) {
    std::string bytes;
    bool narrow = true;
    for (char16_t unit : path) {
        if (unit >= 256) {
            narrow = false;
            break;
        }
        // Replacing here cannot damage a multi-byte sequence, whose bytes are all 0x80 or above.
        bytes += unit == u'\\' ? '/' : char(unit);
    }
    // Units C3 A9 pass as they are, while a lone E9 is not UTF-8 and is encoded below. ASCII also
    // goes below.
    if (narrow && isUtf8WithSequences(bytes)) {
        return bytes;
    }
    std::u16string separated(path);
    std::replace(separated.begin(), separated.end(), u'\\', u'/');
    return corelib::Utf16ToUtf8(separated.c_str());
}

}  // namespace sfslib
