#pragma once
/// Name fingerprints, CRC-32 and the path normalisation that archive keys are made of.
///
/// A fingerprint is two independent 32-bit CRC-style hashes over the bytes of a name: the low half over one
/// table, the high half over another. Both tables are most-significant-bit-first CRC tables with bit 31 of
/// every entry cleared (polynomials 0x23788D5E and 0x9434182E). For each byte c, h = table[h >> 24] ^
/// ((h << 8) | c); an input of up to four bytes therefore gives those bytes as a big-endian number.
/// Archive entries are keyed by `sfslib::FingerOfPath`, so the tables, the step, the normalisation and the
/// upper-casing below are part of the archive format. All functions are pure and safe from any thread;
/// none checks for null pointers unless it says so.

#include <cstdint>

namespace sfslib {

/// A 64-bit fingerprint: low half first. As one number it is low | high << 32.
struct TFinger {
    uint32_t low = 0;
    uint32_t high = 0;

    constexpr uint64_t value() const { return uint64_t(low) | uint64_t(high) << 32; }
    friend constexpr bool operator==(const TFinger&, const TFinger&) = default;
};

/// Characters of a normalised path, without its terminator.
constexpr int kMaxNormalizedPath = 260;

/// Normalises a virtual path into out (kMaxNormalizedPath + 1 characters): '/' becomes a backslash, and a
/// backslash after two dots steps back over the previous folder name. At most 260 input characters are
/// read. The exact steps are part of the archive format; see the implementation. Case is not changed.
void NormalizePath(const char* in, char* out);
void NormalizePath(const char16_t* in, char16_t* out);

/// Upper-cases one byte as code page 1252 does: 'a'..'z', the accented letters 0xE0..0xFE (not 0xF7),
/// and 0x9A, 0x9C, 0x9E, 0xFF to 0x8A, 0x8C, 0x8E, 0x9F. Every other byte is unchanged.
uint8_t AnsiUpper(uint8_t c);

/// Fingerprint of a virtual path: normalised, upper-cased with AnsiUpper, then hashed into both halves.
TFinger FingerOfPath(const char* path);

}  // namespace sfslib

namespace corelib {

/// 64-bit fingerprint of s with 'a'..'z' folded to 'A'..'Z' (no other byte changes); 0 for "".
uint64_t Finger_StrNoCase(const char* s);
/// 64-bit fingerprint of the bytes of s as they are; 0 for "".
uint64_t Finger_Str(const char* s);
/// Low half of Finger_Str.
uint32_t Finger_StrInt(const char* s);
/// Low half of Finger_StrNoCase, starting from seed; an empty string gives seed.
uint32_t Finger_StrNoCaseInt_(const char* s, int seed);

/// Hashes n raw bytes into both halves, continuing from state[0] (low) and state[1] (high) and storing
/// them back. Nothing happens when n is 0 or p is null.
void Finger_Bytes(const uint8_t* p, int n, uint32_t state[2]);
/// Finger_Bytes over the characters of a C string (without its terminator).
void Finger_Bytes(const char* s, uint32_t state[2]);
/// Finger_Bytes over the bytes of a UTF-16 string (twice its length, each unit low byte first).
void Finger_Bytes(const char16_t* s, uint32_t state[2]);

/// Standard CRC-32 (reflected, 0xEDB88320) over the characters of s and its terminating NUL, continuing
/// from *crc; the result is stored in *crc and returned. Crc32_Str("abc") from 0 is 0xA75D6850.
uint32_t Crc32_Str(const char* s, uint32_t* crc);
/// Standard CRC-32 over n bytes, continuing from *crc; stored and returned.
uint32_t Crc32_Buf(const uint8_t* p, int n, uint32_t* crc);
/// Crc32_Buf with 'a'..'z' hashed as 'A'..'Z'; n = 0 leaves *crc unchanged.
void Crc32_BufNoCase(const uint8_t* p, int n, uint32_t* crc);
/// From 0, for each byte: rotate the 8-bit sum left by one, then XOR the byte. 0 for n = 0.
uint8_t Checksum8(const uint8_t* p, int n);

}  // namespace corelib
