/*
 * Keeps one error code per thread and maps it to the number SFS_errno reports. Failures store a
 * code with SetError, and it stays until another one replaces it or ClearThreadError resets it.
 */
#include "sfs/ErrorSlot.h"

#include "sfs/SFS.h"

namespace sfslib {
namespace {

thread_local int t_error = kNoError;

}  // namespace

void SetError(int code) { t_error = code; }

int GetError() { return t_error; }

void ClearThreadError() { t_error = kNoError; }

// Several internal codes share one public number, so the mapping cannot be reversed: kErrRead and
// kErrSeek both give 5.
int PublicErrorNumber(int code) {
    switch (code) {
        case kErrNoMemory:
            return 12;
        case kErrBadHandle:
        case kErrClose:
            return 9;
        case kErrNotFound:
            return 2;
        case kErrDirectory:
            return 21;
        case kErrCreationMode:
        case kErrAccess:
            return 13;
        case kErrArchiveRead:
        case kErrRead:
        case kErrWrite:
        case kErrDiskOpen:
        case kErrSeek:
            return 5;
        case kErrBadSignature:
        case kErrBadChecksum:
            return 100;
        case kErrBadVersion:
            return 101;
        case kErrBusy:
            return 103;
        case kErrNotMounted:
            return 102;
        default:
            return 0;
    }
}

}  // namespace sfslib

int SFS_errno() { return sfslib::PublicErrorNumber(sfslib::GetError()); }
