#pragma once
/// The in-place packing calls of the host: the deflate container over a caller's buffer.
///
/// Contract: both calls are safe from any thread (each works in a buffer of its own) and never read or write
/// outside [buffer, buffer + size). SFS_Code leaves the buffer as it was unless packing saved at least one
/// byte. SFS_Decode unpacks any length up to bufferSize and copies back only the unpacked bytes; output that
/// does not fit, an input that runs out, a damaged stream or a method word other than 0 and 8 give -2 and
/// leave the buffer as it was.

#include <cstdint>

/// Packs size bytes in place. Result: the container's length when that is below size (the buffer then holds
/// the container), else size. A null buffer returns size.
int SFS_Code(uint8_t* buffer, int size);

/// Unpacks the container of packedSize bytes at the start of buffer, in place. Result: the unpacked length
/// (the buffer then starts with the data), 0 when nothing came out or the working buffer cannot be had, -2
/// for everything that cannot be unpacked into bufferSize bytes. A null buffer returns 0.
int SFS_Decode(uint8_t* buffer, int bufferSize, int packedSize);
