#pragma once
/// The calling thread's file-system error: an internal code kept until the next failure (a success does
/// not clear it), and its public number for SFS_errno. Each thread has its own slot, 0 when it starts.

namespace sfslib {

/// Internal error codes. Archive operations answer the same values (Archive.h).
enum ErrorCode : int {
    kNoError = 0,
    kErrNoMemory = -1,       ///< 12
    kErrBadHandle = -2,      ///< 9
    kErrNotFound = -3,       ///< 2: no such memory file, entry or disk file
    kErrDirectory = -4,      ///< 21
    kErrCreationMode = -5,   ///< 13: memory files and entries only open existing
    kErrAccess = -6,         ///< 13: write refused, sharing conflict, entry that cannot be opened
    kErrArchiveRead = -7,    ///< 5
    kErrRead = -8,           ///< 5
    kErrWrite = -9,          ///< 5
    kErrDiskOpen = -11,      ///< 5: a disk open failed for another reason than a missing file
    kErrSeek = -12,          ///< 5
    kErrClose = -13,         ///< 9
    kErrBadSignature = -14,  ///< 100
    kErrBadVersion = -15,    ///< 101
    kErrBadChecksum = -16,   ///< 100
    kErrBusy = -18,          ///< 103
    kErrNotMounted = -19,    ///< 102
};

void SetError(int code);
int GetError();
/// The public number of an internal code (0 for 0 and unknown codes).
int PublicErrorNumber(int code);

}  // namespace sfslib
