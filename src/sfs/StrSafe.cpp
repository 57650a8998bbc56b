/*
 * Joins, splits, trims, compares and hashes C strings in the caller's buffers, without allocating.
 * The joining helpers all end in Str_AddSafe, which holds the only checks, so a new one should
 * append through it as well. The path helpers share one search for the last separator, and those
 * that cut do so by writing a terminator into the caller's text.
 */
#include "sfs/StrSafe.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "core/Error.h"

namespace corelib {
namespace {

// toupper is undefined for negative values, which bytes above 127 would be where char is signed;
// hence the cast.
inline int upper(char c) { return std::toupper(static_cast<unsigned char>(c)); }

char* lastSeparator(char* path) {
    char* slash = std::strrchr(path, '/');
    char* backslash = std::strrchr(path, '\\');
    // In "a/b\c" the backslash at index 3 lies after the slash at index 1, so it is the one
    // returned.
    return slash > backslash ? slash : backslash;
}

}  // namespace

char* Str_AddSafe(char* dst, const char* src, int size) {
    if (dst == nullptr) {
        INTERNAL_ERROR("Str_AddSafe: NULL+xxx");
    }
    if (src == nullptr) {
        INTERNAL_ERROR("Str_AddSafe: '%s'+NULL", dst);
    }
    const size_t have = std::strlen(dst);
    // The terminator at dst + have counts as part of the text, because the copy overwrites it
    // first.
    if (src >= dst && src <= dst + have) {
        INTERNAL_ERROR("Str_AddSafe: overlay '%s'+'%s'", dst, src);
    }
    const size_t add = std::strlen(src);
    // The 1 is for the terminator: 3 characters plus 4 need a size of at least 8. A negative size
    // is caught before the cast would turn it into a huge one.
    if (size < 0 || have + add + 1 > size_t(size)) {
        INTERNAL_ERROR("Str_AddSafe: Too large '%s'+'%s'", dst, src);
    }
    std::memcpy(dst + have, src, add + 1);
    return dst;
}

char* Str_CopySafe(char* dst, const char* a, int size) {
    if (dst != nullptr) {
        // Emptying dst makes the append start at index 0. Passing dst itself as the source
        // therefore ends in the overlay error.
        dst[0] = 0;
    }
    return Str_AddSafe(dst, a, size);
}

char* Str_Make2(char* dst, const char* a, const char* b, int size) {
    Str_CopySafe(dst, a, size);
    return Str_AddSafe(dst, b, size);
}

char* Str_Make3(char* dst, const char* a, const char* b, const char* c) {
    Str_Make2(dst, a, b, kStrJoinSize);
    return Str_AddSafe(dst, c, kStrJoinSize);
}

char* Str_Add2(char* dst, const char* a, const char* b, int size) {
    Str_AddSafe(dst, a, size);
    return Str_AddSafe(dst, b, size);
}

char* Str_Add3(char* dst, const char* a, const char* b, const char* c) {
    Str_Add2(dst, a, b, kStrJoinSize);
    return Str_AddSafe(dst, c, kStrJoinSize);
}

char* Str_BraceJoin(char* dst, const void*, const char* a, const void*, const char* b) {
    Str_Make2(dst, "{", a, kStrJoinSize);
    Str_Add3(dst, " ", b, " ");
    return dst;
}

char* Path_Sibling(char* dst, const char* path, const char* a, const char* b) {
    Str_CopySafe(dst, path, kPathSiblingSize);
    Path_CutFileName(dst);
    return Str_Add2(dst, a, b, kPathSiblingSize);
}

char* Path_FileName(char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    char* separator = lastSeparator(path);
    return separator ? separator + 1 : path;
}

char* Path_LastSeparator(char* path) { return lastSeparator(path); }

void Path_CutFileName(char* path) {
    char* separator = lastSeparator(path);
    if (separator) {
        separator[1] = 0;
    } else {
        path[0] = 0;
    }
}

void Path_CutExtension(char* path) {
    char* name = Path_FileName(path);
    char* dot = std::strrchr(name, '.');
    if (dot) {
        *dot = 0;
    }
}

void Str_Trim(char* s) {
    // Code 0 is not blank, so the scan for leading blanks stops at the terminator.
    auto blank = [](char c) { return static_cast<unsigned char>(c) >= 1 && static_cast<unsigned char>(c) <= 32; };
    size_t n = std::strlen(s);
    while (n > 0 && blank(s[n - 1])) {
        --n;
    }
    s[n] = 0;
    size_t start = 0;
    while (blank(s[start])) {
        ++start;
    }
    // For " ab " the cut leaves n = 3 and start = 1, so 3 bytes move: two letters and the
    // terminator.
    if (start > 0) {
        std::memmove(s, s + start, n - start + 1);
    }
}

int Str_EndsWithNoCase(const char* s, const char* tail, int n) {
    const size_t length = std::strlen(s);
    if (n < 0 || length < size_t(n)) {
        return 0;
    }
    return strncasecmp(s + length - size_t(n), tail, size_t(n)) == 0 ? 1 : 0;
}

int Str_SameNoCase(const char* a, const char* b) { return strcasecmp(a, b) == 0 ? 1 : 0; }

uint32_t Str_NoCaseHash(const char* s) {
    // No ASCII character has this value, so the merged bytes stay apart from the plain letters.
    constexpr uint32_t kFoldedTogether = 0x80;
    uint32_t hash = 2166136261u;  // FNV-1a
    for (; s && *s; ++s) {
        uint32_t c = static_cast<unsigned char>(*s);
        if (c >= 0x80 || c == 'i' || c == 'I') {
            c = kFoldedTogether;
        } else if (c >= 'A' && c <= 'Z') {
            c += 'a' - 'A';
        }
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

// Walks both texts together and, on a mismatch, goes back to the latest '*' and lets it swallow
// one more character. For "abcbd" and "*bd" the retries start at a, b, c and the second b, where
// "bd" matches through both terminators.
int Str_WildMatchNoCase(const char* text, const char* pattern) {
    const char* t = text;
    const char* q = pattern;
    const char* restartText = nullptr;
    const char* restartPattern = nullptr;
    for (;;) {
        while (upper(*t) == upper(*q)) {
            if (*t == 0) {
                return 1;
            }
            ++t;
            ++q;
        }
        if (*q == '?' && *t != 0) {
            ++t;
            ++q;
        } else if (*q == '*') {
            ++q;
            restartText = t;
            restartPattern = q;
        } else if (restartText != nullptr && *restartText != 0) {
            ++restartText;
            t = restartText;
            q = restartPattern;
        } else {
            return 0;
        }
    }
}

int Mem_EqualNoCase(const void* a, const void* b, int n) {
    const char* x = static_cast<const char*>(a);
    const char* y = static_cast<const char*>(b);
    for (int i = 0; i < n; ++i) {
        if (upper(x[i]) != upper(y[i])) {
            return 0;
        }
    }
    return 1;
}

int Mem_DiffAsciiNoCase(const unsigned char* a, const unsigned char* b, int n) {
    for (int i = 0; i < n; ++i) {
        // Upper and lower case ASCII letters differ just in bit 0x20. The same bit separates '['
        // from '{', so such pairs count as equal too.
        if ((a[i] ^ b[i]) & ~0x20) {
            return 1;
        }
    }
    return 0;
}

int Mem_Diff(const unsigned char* a, const unsigned char* b, int n) {
    return std::memcmp(a, b, size_t(n)) != 0 ? 1 : 0;
}

}  // namespace corelib
