#pragma once
/// Decoding of one stored archive block into its 32768 bytes.
///
/// A block's stored length L decides its form: L = 32768 is raw; L > 32768 is three header bytes and L - 3 raw
/// bytes (L up to 32771); L < 32768 is a method byte and a payload: 1 LZSS, 2 the deflate container (when the
/// container's method byte is 0, the L - 3 bytes after it are the block, raw), 3 one LZ4 block.
///
/// Contract: decode() writes at most kBlockSize bytes and reads at most L bytes. Its result is the number of
/// bytes produced, or -1 for a block that is damaged: an unknown method, a stored length beyond 32771, a
/// payload that decodes to more than kBlockSize bytes or fails to decode. Whether the count is enough for the
/// block is the caller's check. Stateless: any number of threads may decode at once.

#include <cstdint>

namespace sfslib {

class BlockDecoder {
public:
    static constexpr uint32_t kBlockSize = 32768;
    static constexpr uint32_t kMaxStoredLength = kBlockSize + 3;

    enum Method : uint8_t { kLzss = 1, kDeflate = 2, kLz4 = 3 };

    /// Decodes the L stored bytes into out (room for kBlockSize bytes).
    static int decode(const uint8_t* stored, uint32_t length, uint8_t* out);

    /// LZSS over a 4096-byte ring (zeroed for each block, writing from 4078): a flag byte gives eight items,
    /// lowest bit first; 1 is a literal byte, 0 a pair of bytes holding a ring position and a length of 3 to 18.
    /// Stops where the payload ends. Result: bytes produced, or -1 when they would pass capacity.
    static int unpackLzss(const uint8_t* in, uint32_t size, uint8_t* out, uint32_t capacity);
};

}  // namespace sfslib
