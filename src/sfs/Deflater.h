#pragma once
/// The deflate encoder (RFC 1951, raw streams) behind the engine's deflate container.
///
/// Lazy matching over hash chains: a 32768-byte window, matches of 3 to 258 bytes reaching back at most 32506
/// bytes, a 15-bit hash of the next three bytes, at most 4096 chain steps (a quarter once a match of 32 bytes
/// is in hand), a match of 258 ending the search and the lazy evaluation, and a 3-byte match more than 4096
/// bytes back dropped. A block closes at 32767 symbols, or early when it is poorly matched and already packs
/// to less than half its input; each block is written in the smallest of the stored, fixed and dynamic forms.
///
/// Contract: pack() never writes past its output capacity; when the result would not fit it gives kNoRoom and
/// the output's contents are unspecified. All working state is the caller's: any number of threads may pack.

#include <cstddef>
#include <cstdint>

namespace sfslib {

class Deflater {
public:
    /// The result when the output does not fit the capacity.
    static constexpr int kNoRoom = -1;

    /// Packs size bytes into a container (method word, then the stream) in out. When the input is one block
    /// that is no smaller packed than stored, the container holds the input as it is with method word 0.
    /// Result: the container's length, or kNoRoom.
    static int pack(const uint8_t* in, size_t size, uint8_t* out, size_t capacity);

    /// Packs size bytes into one raw deflate stream. Result: the stream's length, or kNoRoom.
    static int deflate(const uint8_t* in, size_t size, uint8_t* out, size_t capacity);
};

}  // namespace sfslib
