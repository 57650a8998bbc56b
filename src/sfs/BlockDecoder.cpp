/*
 * Turns one stored block into its decoded bytes, choosing the method by stored length first and by
 * the leading byte only for short blocks. It returns the number of bytes produced, or -1 on
 * failure, and out needs room for kBlockSize bytes. No state survives a call, so blocks can be
 * decoded in any order.
 */
#include "sfs/BlockDecoder.h"

#include "sfs/Inflater.h"

#include <lz4.h>

#include <cstring>

namespace sfslib {
namespace {

constexpr uint32_t kRingSize = 4096;
constexpr uint32_t kRingStart = 4078;
constexpr uint32_t kMinMatch = 3;
constexpr uint32_t kRawHeader = 3;

}  // namespace

int BlockDecoder::decode(const uint8_t* stored, uint32_t length, uint8_t* out) {
    // A block of exactly this length has no header; its first byte is data and must not reach the
    // switch.
    if (length == kBlockSize) {
        std::memcpy(out, stored, kBlockSize);
        return int(kBlockSize);
    }
    if (length > kBlockSize) {
        if (length > kMaxStoredLength) {
            return -1;
        }
        std::memcpy(out, stored + kRawHeader, length - kRawHeader);
        return int(length - kRawHeader);
    }
    if (length < 1) {
        return -1;
    }
    const uint8_t* payload = stored + 1;
    const uint32_t size = length - 1;
    switch (stored[0]) {
        case kLzss:
            return unpackLzss(payload, size, out, kBlockSize);
        case kDeflate: {
            if (size < 2) {
                return -1;
            }
            // A zero here marks bytes stored unpacked after a 3-byte prefix: length 10 yields 7
            // bytes. The size check above keeps the subtraction from wrapping.
            if (payload[0] == 0) {
                std::memcpy(out, stored + kRawHeader, length - kRawHeader);
                return int(length - kRawHeader);
            }
            int produced = Inflater::unpack(payload, size, out, kBlockSize);
            return produced < 0 ? -1 : produced;
        }
        case kLz4: {
            int produced = LZ4_decompress_safe(reinterpret_cast<const char*>(payload), reinterpret_cast<char*>(out),
                                               int(size), int(kBlockSize));
            return produced < 0 ? -1 : produced;
        }
        default:
            return -1;
    }
}

int BlockDecoder::unpackLzss(const uint8_t* in, uint32_t size, uint8_t* out, uint32_t capacity) {
    // Matches may refer to positions not yet written, which must read as zero.
    uint8_t ring[kRingSize] = {};
    uint32_t r = kRingStart;
    uint32_t produced = 0;
    uint32_t pos = 0;
    uint32_t flags = 0;
    while (pos < size) {
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            // The high bits count the items: after eight shifts bit 8 is clear and the next flag
            // byte is loaded.
            flags = in[pos++] | 0xFF00u;
            if (pos == size) {
                break;
            }
        }
        if (flags & 1) {
            if (produced == capacity) {
                return -1;
            }
            uint8_t c = in[pos++];
            out[produced++] = c;
            ring[r] = c;
            r = (r + 1) & (kRingSize - 1);
            continue;
        }
        if (size - pos < 2) {
            break;
        }
        uint32_t b0 = in[pos], b1 = in[pos + 1];
        pos += 2;
        // Bytes 0x34 and 0x52 give ring position 0x534 and a count of 2 + 3 = 5.
        uint32_t from = b0 | ((b1 & 0xF0) << 4);
        uint32_t count = (b1 & 0x0F) + kMinMatch;
        if (capacity - produced < count) {
            return -1;
        }
        // Copies bytewise because a match may overlap its own output: from = r - 1 repeats the
        // last byte.
        for (uint32_t k = 0; k < count; ++k) {
            uint8_t c = ring[(from + k) & (kRingSize - 1)];
            out[produced++] = c;
            ring[r] = c;
            r = (r + 1) & (kRingSize - 1);
        }
    }
    return int(produced);
}

}  // namespace sfslib
