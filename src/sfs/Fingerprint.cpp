/*
 * Hashes names and raw bytes with tables built at compile time. A 64-bit fingerprint is two 32-bit
 * remainders, each with its own polynomial, fed the same bytes side by side. Paths are first
 * normalized and upper-cased, so different spellings of one path meet in the same fingerprint.
 * CRC-32 and a one-byte rotating checksum complete the set.
 */
#include "sfs/Fingerprint.h"

#include <array>

namespace {

using Table = std::array<uint32_t, 256>;

constexpr uint32_t kLowPolynomial = 0x23788D5E;
constexpr uint32_t kHighPolynomial = 0x9434182E;
constexpr uint32_t kCrc32Polynomial = 0xEDB88320;

/// Most-significant-bit-first CRC table of the polynomial, bit 31 of each entry cleared.
constexpr Table fingerTable(uint32_t polynomial) {
    Table table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            v = (v & 0x80000000u) ? (v << 1) ^ polynomial : v << 1;
        }
        table[i] = v & 0x7FFFFFFFu;
    }
    return table;
}

constexpr Table crc32Table() {
    Table table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v = i;
        for (int bit = 0; bit < 8; ++bit) {
            v = (v & 1) ? (v >> 1) ^ kCrc32Polynomial : v >> 1;
        }
        table[i] = v;
    }
    return table;
}

constexpr Table kLowTable = fingerTable(kLowPolynomial);
constexpr Table kHighTable = fingerTable(kHighPolynomial);
constexpr Table kCrcTable = crc32Table();

// These checks pin the table construction. Entry 1 is the polynomial itself with bit 31 cleared,
// which is how 0x9434182E becomes 0x1434182E.
static_assert(kLowTable[1] == 0x23788D5E && kLowTable[4] == 0x0DE23578 && kLowTable[128] == 0x6E47ED02);
static_assert(kHighTable[1] == 0x1434182E && kHighTable[2] == 0x3C5C2872 && kHighTable[128] == 0x3E44D36A);

// The top byte of h picks the table entry and c enters at the bottom. From 0, the bytes 0x41 and
// 0x42 give 0x4142, since entry 0 is 0; the polynomial has no effect before the fifth byte.
inline uint32_t step(const Table& table, uint32_t h, uint8_t c) { return table[h >> 24] ^ ((h << 8) | c); }

inline uint8_t asciiUpper(uint8_t c) { return (c >= 'a' && c <= 'z') ? uint8_t(c - 32) : c; }

// This CRC runs least significant bit first, so the index comes from the low byte and the state
// shifts right, the opposite of step.
inline uint32_t crcStep(uint32_t crc, uint8_t c) { return kCrcTable[(crc ^ c) & 0xFF] ^ (crc >> 8); }

template <bool Fold>
uint64_t fingerOfString(const char* s) {
    uint32_t low = 0;
    uint32_t high = 0;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(s); *p; ++p) {
        const uint8_t c = Fold ? asciiUpper(*p) : *p;
        low = step(kLowTable, low, c);
        high = step(kHighTable, high, c);
    }
    return uint64_t(low) | uint64_t(high) << 32;
}

template <class Char>
void normalize(const Char* in, Char* out) {
    constexpr Char kBackslash = '\\';
    // out needs room for kMaxNormalizedPath + 1 characters. This terminator covers input that
    // fills the whole limit.
    out[sfslib::kMaxNormalizedPath] = 0;
    int p = 0;
    int dots = 0;
    for (int i = 0; i < sfslib::kMaxNormalizedPath; ++i) {
        Char c = in[i];
        out[p] = c;
        if (c == 0) {
            return;
        }
        if (c == '/') {
            c = kBackslash;
            out[p] = kBackslash;
        }
        if (c == '.') {
            ++dots;
        } else {
            if (c == kBackslash && dots == 2 && p >= 4) {
                // p is at the separator after the two dots, so 4 back is the last character of the
                // parent's name. For a\b\..\c, p goes from 6 to 2, then to the separator at 1, and
                // the text becomes a\c.
                p -= 4;
                while (p > 0 && out[p] != kBackslash) {
                    --p;
                }
            }
            dots = 0;
        }
        ++p;
    }
    // The input was cut: end the text at the write position, so nothing stale stays behind a parent step.
    out[p] = 0;
}

}  // namespace

namespace sfslib {

void NormalizePath(const char* in, char* out) { normalize(in, out); }
void NormalizePath(const char16_t* in, char16_t* out) { normalize(in, out); }

// Folds bytes as in the Windows-1252 layout: 0xE9 becomes 0xC9 and 0x9A becomes 0x8A. 0xFF has its
// capital at 0x9F, and 0xF7 is the division sign, which has none.
uint8_t AnsiUpper(uint8_t c) {
    if (c < 0x80) {
        return asciiUpper(c);
    }
    switch (c) {
        case 0x9A:
        case 0x9C:
        case 0x9E:
            return uint8_t(c - 0x10);
        case 0xFF:
            return 0x9F;
        case 0xF7:
            return c;
        default:
            return (c >= 0xE0) ? uint8_t(c - 0x20) : c;
    }
}

// path must not be null. Input beyond kMaxNormalizedPath characters is ignored, so paths that
// differ only after that point get the same fingerprint.
TFinger FingerOfPath(const char* path) {
    char normalized[kMaxNormalizedPath + 1];
    NormalizePath(path, normalized);
    TFinger finger;
    for (const char* p = normalized; *p; ++p) {
        const uint8_t c = AnsiUpper(uint8_t(*p));
        finger.low = step(kLowTable, finger.low, c);
        finger.high = step(kHighTable, finger.high, c);
    }
    return finger;
}

}  // namespace sfslib

namespace corelib {

// Folds only a to z, unlike FingerOfPath, and does not normalize separators.
uint64_t Finger_StrNoCase(const char* s) { return fingerOfString<true>(s); }

uint64_t Finger_Str(const char* s) { return fingerOfString<false>(s); }

uint32_t Finger_StrInt(const char* s) {
    uint32_t low = 0;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(s); *p; ++p) {
        low = step(kLowTable, low, *p);
    }
    return low;
}

// Passing the result for one piece as the seed for the next gives the value of the joined text.
uint32_t Finger_StrNoCaseInt_(const char* s, int seed) {
    uint32_t low = uint32_t(seed);
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(s); *p; ++p) {
        low = step(kLowTable, low, asciiUpper(*p));
    }
    return low;
}

// Continues from state, so data may be fed in pieces with the same outcome. Null or empty input
// leaves state unchanged.
void Finger_Bytes(const uint8_t* p, int n, uint32_t state[2]) {
    if (p == nullptr || n <= 0) {
        return;
    }
    uint32_t low = state[0];
    uint32_t high = state[1];
    for (int i = 0; i < n; ++i) {
        low = step(kLowTable, low, p[i]);
        high = step(kHighTable, high, p[i]);
    }
    state[0] = low;
    state[1] = high;
}

void Finger_Bytes(const char* s, uint32_t state[2]) {
    int n = 0;
    while (s[n]) {
        ++n;
    }
    Finger_Bytes(reinterpret_cast<const uint8_t*>(s), n, state);
}

void Finger_Bytes(const char16_t* s, uint32_t state[2]) {
    for (; *s; ++s) {
        // The low byte goes first on every machine, so 'A' is hashed as 0x41, 0x00.
        const uint8_t bytes[2] = {uint8_t(*s & 0xFF), uint8_t(*s >> 8)};
        Finger_Bytes(bytes, 2, state);
    }
}

uint32_t Crc32_Str(const char* s, uint32_t* crc) {
    uint32_t c = ~*crc;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s);
    // The terminating zero is hashed too, so even an empty string changes the CRC, and Crc32_Buf
    // over the characters alone gives a different value.
    do {
        c = crcStep(c, *p);
    } while (*p++);
    *crc = ~c;
    return *crc;
}

uint32_t Crc32_Buf(const uint8_t* p, int n, uint32_t* crc) {
    // Inverting on the way in and out lets calls be chained; a first call starts from 0.
    uint32_t c = ~*crc;
    for (int i = 0; i < n; ++i) {
        c = crcStep(c, p[i]);
    }
    *crc = ~c;
    return *crc;
}

void Crc32_BufNoCase(const uint8_t* p, int n, uint32_t* crc) {
    if (n <= 0) {
        return;
    }
    uint32_t c = ~*crc;
    for (int i = 0; i < n; ++i) {
        c = crcStep(c, asciiUpper(p[i]));
    }
    *crc = ~c;
}

uint8_t Checksum8(const uint8_t* p, int n) {
    uint8_t sum = 0;
    for (int i = 0; i < n; ++i) {
        // The sum is rotated left by one before each byte is mixed in, so byte order counts: 0x81
        // turns into 0x03 and is then combined with the next byte.
        sum = uint8_t((sum << 1) | (sum >> 7)) ^ p[i];
    }
    return sum;
}

}  // namespace corelib
