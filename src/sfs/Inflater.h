#pragma once
/// The deflate decoder (RFC 1951, raw streams without zlib or gzip framing) and the engine's deflate
/// container: a 16-bit little-endian method word (8 deflated, 0 stored) followed by the payload.
///
/// Contract: the decoder never reads past its input nor writes past its output capacity. A damaged stream, a
/// stream that ends before its final block, or one whose output does not fit the capacity gives kDamaged and
/// leaves the output's contents unspecified. Everything lives on the caller's stack: any number of threads
/// may inflate at once.

#include <cstddef>
#include <cstdint>

namespace sfslib {

class Inflater {
public:
    /// Method words of the container.
    static constexpr uint16_t kStored = 0;
    static constexpr uint16_t kDeflated = 8;
    /// The result for a damaged stream, a bad method word, an input that runs out or an output that does not
    /// fit.
    static constexpr int kDamaged = -2;

    /// Decodes one raw deflate stream up to the end of its final block. Result: the bytes written to out, or
    /// kDamaged.
    static int inflate(const uint8_t* in, size_t inSize, uint8_t* out, size_t capacity);

    /// Unpacks a container of `length` bytes into out. Method 0 copies the payload; method 8 inflates it.
    /// Result: the unpacked length (0 when nothing came out), or kDamaged.
    static int unpack(const uint8_t* container, size_t length, uint8_t* out, size_t capacity);
};

}  // namespace sfslib
