// The in-memory packers for the host: the deflate container (dornel.rts.WCompress) and LZ4 blocks
// (dornel.rts.WCompressLz4). The wrappers have checked every array and count.

#include "managed/exports/Bridge.h"
#include "sfs/Compression.h"

#include <lz4.h>

#include <cstdint>

DORNEL_EXPORT(int) WCompress_Code(uint8_t* buffer, int size) {
    // The one buffer is both input and output, so the caller's plain bytes do not survive the
    // call.
    return dornel::bridge::guarded([&] { return SFS_Code(buffer, size); });
}

DORNEL_EXPORT(int) WCompress_Decode(uint8_t* buffer, int bufferSize, int packedSize) {
    // Decoding also happens in place: bufferSize describes the whole buffer and packedSize the
    // packed data in it.
    return dornel::bridge::guarded([&] { return SFS_Decode(buffer, bufferSize, packedSize); });
}

DORNEL_EXPORT(int) WCompressLz4_MinBufSize(int sourceSize) {
    // The worst case for data that does not compress: 1000 bytes give 1000 + 3 + 16 = 1019. LZ4
    // answers 0 for a size it cannot take.
    return dornel::bridge::guarded([&] { return LZ4_compressBound(sourceSize); });
}

DORNEL_EXPORT(int) WCompressLz4_Compress(const uint8_t* source, int sourceSize, uint8_t* target, int targetSize) {
    return dornel::bridge::guarded([&] {
        // Answers the bytes written, or 0 when the target is too small.
        return LZ4_compress_default(reinterpret_cast<const char*>(source), reinterpret_cast<char*>(target), sourceSize,
                                    targetSize);
    });
}

DORNEL_EXPORT(int) WCompressLz4_Decompress(const uint8_t* source, int sourceSize, uint8_t* target, int targetSize) {
    return dornel::bridge::guarded([&] {
        // sourceSize must be the exact packed size. A negative answer means malformed input or a
        // target that is too small.
        return LZ4_decompress_safe(reinterpret_cast<const char*>(source), reinterpret_cast<char*>(target), sourceSize,
                                   targetSize);
    });
}
