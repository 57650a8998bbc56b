// The virtual file system for the host (dornel.rts.WSFS). The wrapper has refused null texts and checked
// every array and count; fingerprints arrive as their two halves, low first.

#include "sfs/SFS.h"
#include "managed/exports/Bridge.h"
#include "sfs/BlockCaches.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Builds the key for the exports that name a file by fingerprint. The low half must stay the first
// member: finger(1, 2) gives TFinger{1, 2}, and swapping the two arguments would name a different
// file.
sfslib::TFinger finger(uint32_t low, uint32_t high) {
    return sfslib::TFinger{low, high};
}

/// Splits a block of count NUL-terminated texts into pointers to each; fewer than count when the block ends
/// first.
std::vector<const char16_t*> splitTexts(const uint16_t* units, int length, int count) {
    // The cast copies nothing, so the pointers returned lead into the caller's block and are good
    // only while that block stays in place.
    const char16_t* block = reinterpret_cast<const char16_t*>(units);
    std::vector<const char16_t*> texts;
    int at = 0;
    // Runs until count texts are found or the block is used up. With the units a, b, 0, c, 0,
    // length 5 and count 2 it stores pointers to units 0 and 3, and at ends at 5.
    while (int(texts.size()) < count && at < length) {
        int end = at;
        while (end < length && block[end] != 0) {
            ++end;
        }
        // A last text without its terminator is left out, because a reader of the pointer would
        // run past the block while looking for the zero.
        if (end == length) {
            break;
        }
        texts.push_back(block + at);
        // Steps over the terminator. Two zeros in a row therefore give an empty text, which takes
        // a place in the list like the others.
        at = end + 1;
    }
    return texts;
}

}  // namespace

DORNEL_EXPORT(int) WSFS_ErrNo() {
    return dornel::bridge::guarded([] { return SFS_errno(); });
}

/// path: NUL-terminated 8-bit text (code page 1252).
DORNEL_EXPORT(int) WSFS_Contains(const uint8_t* path) {
    return dornel::bridge::guarded([&] { return SFS_contains(reinterpret_cast<const char*>(path)); });
}

DORNEL_EXPORT(int) WSFS_ContainsFinger(uint32_t low, uint32_t high) {
    return dornel::bridge::guarded([&] { return SFS_containsf(finger(low, high)); });
}

DORNEL_EXPORT(int) WSFS_Exist(const char16_t* path) {
    return dornel::bridge::guarded([&] { return SFS_existw(path); });
}

DORNEL_EXPORT(int64_t) WSFS_Open(const char16_t* path, int access) {
    return dornel::bridge::guarded([&] { return SFS_openw(path, access); });
}

DORNEL_EXPORT(int64_t) WSFS_OpenFinger(uint32_t low, uint32_t high, int access) {
    return dornel::bridge::guarded([&] { return SFS_openf(finger(low, high), access); });
}

DORNEL_EXPORT(int) WSFS_IsSFS(int64_t handle) {
    return dornel::bridge::guarded([&] { return SFS_isSFS(handle); });
}

DORNEL_EXPORT(int) WSFS_IsMEM(int64_t handle) {
    return dornel::bridge::guarded([&] { return SFS_isMEM(handle); });
}

DORNEL_EXPORT(int) WSFS_Read(int64_t handle, uint8_t* buffer, int offset, int count) {
    // The offset is applied here, so the native call sees only a start and a length: offset 16
    // with count 8 addresses bytes 16 to 23. The conversion to unsigned relies on the wrapper
    // having refused a negative count.
    return dornel::bridge::guarded([&] { return SFS_read(handle, buffer + offset, unsigned(count)); });
}

DORNEL_EXPORT(int) WSFS_Write(int64_t handle, const uint8_t* buffer, int offset, int count) {
    return dornel::bridge::guarded([&] { return SFS_write(handle, buffer + offset, unsigned(count)); });
}

DORNEL_EXPORT(int64_t) WSFS_Seek(int64_t handle, int64_t offset, int whence) {
    // The offset stays 64 bits wide all the way, so positions beyond the range of an int can be
    // passed.
    return dornel::bridge::guarded([&] { return SFS_lseeki64(handle, offset, whence); });
}

DORNEL_EXPORT(int) WSFS_Close(int64_t handle) {
    return dornel::bridge::guarded([&] { return SFS_close(handle); });
}

DORNEL_EXPORT(int) WSFS_IsFile(const char* path, int access) {
    return dornel::bridge::guarded([&] { return SFS_IsFile(path, access); });
}

DORNEL_EXPORT(int) WSFS_Mount(const char* path, int access, int mode) {
    return dornel::bridge::guarded([&] { return SFS_Mount(path, access, mode); });
}

DORNEL_EXPORT(int) WSFS_MountSingle(const char* path) {
    return dornel::bridge::guarded([&] { return SFS_MountSingle(path); });
}

DORNEL_EXPORT(int) WSFS_UnMount(const char* path) {
    return dornel::bridge::guarded([&] { return SFS_UnMount(path); });
}

DORNEL_EXPORT(int) WSFS_UnMountSingle() {
    return dornel::bridge::guarded([] { return SFS_UnMountSingle(); });
}

/// name: size bytes; receives the NUL-terminated name.
DORNEL_EXPORT(int) WSFS_Mounted(int index, uint8_t* name, int size) {
    return dornel::bridge::guarded([&] { return SFS_Mounted(index, reinterpret_cast<char*>(name), size); });
}

DORNEL_EXPORT(int) WSFS_CountMounted() {
    return dornel::bridge::guarded([] { return SFS_CountMounted(); });
}

DORNEL_EXPORT(void) WSFS_SetCacheBlockSize(int cache, int bytes) {
    dornel::bridge::guarded([&] { SFS_SetCacheBlockSize(cache, bytes); });
}

DORNEL_EXPORT(int) WSFS_GetCacheBlockSize(int cache) {
    return dornel::bridge::guarded([&] {
        // Zero is the answer whenever the call below leaves the value unwritten.
        int bytes = 0;
        SFS_GetCacheBlockSize(cache, &bytes);
        return bytes;
    });
}

DORNEL_EXPORT(void) WSFS_SetCacheSize(int cache, int bytes) {
    dornel::bridge::guarded([&] { SFS_SetCacheSize(cache, bytes); });
}

DORNEL_EXPORT(int) WSFS_GetCacheSize(int cache) {
    return dornel::bridge::guarded([&] {
        int bytes = 0;
        SFS_GetCacheSize(cache, &bytes);
        return bytes;
    });
}

DORNEL_EXPORT(int64_t) WSFS_NewFile(uint32_t low, uint32_t high, const uint8_t* buffer, int offset, int count) {
    // The contents start at buffer + offset and run for count bytes, as in WSFS_Write, but here
    // count is passed on signed.
    return dornel::bridge::guarded([&] { return SFS_newFile(finger(low, high), buffer + offset, count); });
}

DORNEL_EXPORT(int) WSFS_DelFile(uint32_t low, uint32_t high) {
    return dornel::bridge::guarded([&] { return SFS_delFile(finger(low, high)); });
}

DORNEL_EXPORT(int) WSFS_ExistFile(uint32_t low, uint32_t high) {
    return dornel::bridge::guarded([&] { return SFS_existFile(finger(low, high)); });
}

DORNEL_EXPORT(void) WSFS_ClearPathMap() {
    dornel::bridge::guarded([] { SFS_ClearPathMap(); });
}

/// dirs: count NUL-terminated texts one after the other, length units in all (null for none).
DORNEL_EXPORT(void) WSFS_SetPathMap(const char16_t* part, const char16_t* path, uint16_t* dirs, int length, int count) {
    dornel::bridge::guarded([&] {
        // A null dirs forces the length to 0, so splitTexts never reads through the pointer,
        // whatever length the host gave. The list points into dirs, which has to outlive the call
        // below.
        std::vector<const char16_t*> folders = splitTexts(dirs, dirs ? length : 0, count);
        // Passes the number of texts really found, not count, since splitTexts may return fewer.
        // An empty list goes in as a null pointer with 0.
        SFS_SetPathMap(part, path, folders.empty() ? nullptr : folders.data(), int(folders.size()));
    });
}

DORNEL_EXPORT(void) WSFS_SetDirsMerged(uint16_t* dirs, int length, int count) {
    dornel::bridge::guarded([&] {
        // Same handling as in WSFS_SetPathMap: null dirs become an empty list, and the texts stay
        // in the host's block.
        std::vector<const char16_t*> folders = splitTexts(dirs, dirs ? length : 0, count);
        SFS_SetDirsMerged(folders.empty() ? nullptr : folders.data(), int(folders.size()));
    });
}

DORNEL_EXPORT(void*) WSFS_Interf() {
    return dornel::bridge::guarded([] { return SFS_Interf(); });
}
