#pragma once
/// The virtual file system: one way to reach a file by a virtual path, whatever holds it (a memory file the
/// program registered, an entry of a mounted archive, a file on disk).
///
/// Contract:
/// - No function logs or throws. Each answers 0 (or a handle) for success and -1 (or null) for failure and
///   leaves an internal code in the calling thread's error slot; SFS_errno() gives its public number
///   (2 not found, 5 I/O error, 9 bad handle, 12 out of memory, 13 access refused, 21 a directory,
///   100 bad archive, 101 bad archive version, 102 no such archive, 103 busy). A success does not clear it.
/// - A handle is a number from a table, never an address: 0, -1, a closed handle and an invented one are
///   refused with error 9. Handles are shared by all threads.
/// - Virtual paths take either separator and are 8-bit text (byte by byte) or UTF-16. Archive entries and
///   memory files are found by the fingerprint of the normalised, upper-cased path (Fingerprint.h), which
///   reads at most 260 characters. Disk paths keep every step (parent steps included) and any length; they
///   are UTF-8 on disk (UTF-16 text is encoded, 8-bit text whose bytes already are UTF-8 is used as it is),
///   '\' becomes '/', and each step is matched ignoring case when the exact name is missing.
/// - Where a path is looked for: see SFS_openw. Share modes are enforced for archive entries and memory
///   files, not for disk files.
/// - Any thread may call any function. Locks: the path lock (path maps, merged folders), then the file lock
///   (everything else); reads of disk files and of mode-2 archives run partly outside the file lock.
/// - SFS_Init() and SFS_Done() bracket the rest and may run again in one process. SFS_Done() closes every
///   handle and frees every archive and memory file; path maps and merged folders stay until replaced.

#include <cstdint>

#include "sfs/Fingerprint.h"

/// Open flags: the values of the C runtime's open flags. Read access is always asked.
enum SFS_OpenFlags : int {
    SFS_O_WRONLY = 0x0001,     ///< read and write access
    SFS_O_RDWR = 0x0002,       ///< read and write access
    SFS_O_APPEND = 0x0008,     ///< position at the end after opening; creation mode "open existing"
    SFS_O_CREAT = 0x0100,      ///< create when missing, empty when present
    SFS_O_TRUNC = 0x0200,      ///< empty an existing file
    SFS_O_EXCL = 0x0400,       ///< no sharing: no other handle may read the file meanwhile
    SFS_O_BINARY = 0x8000,     ///< ignored
};

// ---- start-up and errors

/// Starts the file system: empty index, block caches at their start-up sizes. 1, or 0 when the caches
/// cannot be had.
int SFS_Init();
/// Closes every handle, frees every archive (the general set and the single one) and memory file, and
/// releases the caches. A read that another thread is running in a mode-2 archive ends first.
void SFS_Done();
/// The public number of the calling thread's last error (0 when none).
int SFS_errno();

// ---- opening, reading, writing

/// Opens a virtual path. Where it is looked for, the first success ending the search:
/// 1. A path starting with '\' or '/', or whose second character is ':', is a disk path: only the disk.
/// 2. Up to two leading '^' are skipped.
/// 3. "$root/rest": a memory file of that exact path first; then, when a path map exists for root (names
///    are case-sensitive), the map's archive prefix + rest in the archives, then each of its folders +
///    rest on disk, and nothing else. Without a map the path is taken as relative.
/// 4. A relative path: the archives (memory files first), then the path on disk, then each merged folder
///    + '/' + path on disk.
/// After a disk success the thread's error is what it was on entry; after a failure the last attempt's
/// error stays (a missing file gives 2).
int64_t SFS_openw(const char16_t* path, int flags);
/// SFS_openw with the 8-bit path widened byte by byte.
int64_t SFS_open(const char* path, int flags);
/// Opens the memory file or archive entry with this fingerprint (no path maps, no disk).
int64_t SFS_openf(sfslib::TFinger finger, int flags);
/// Bytes read (at most n and at most INT32_MAX), or -1.
int SFS_read(int64_t handle, void* buffer, unsigned n);
/// Bytes written, or -1. Memory files are read-only through handles; an archive entry never grows, and
/// a write that touches a block not stored raw at full size is refused (error 5) with nothing changed.
int SFS_write(int64_t handle, const void* buffer, unsigned n);
/// New position, or -1. whence: 0 start, 1 position, 2 end; another whence gives -1 and no error code.
int64_t SFS_lseeki64(int64_t handle, int64_t offset, int whence);
/// 0, or -1.
int SFS_close(int64_t handle);
/// 0 when the handle is valid and a memory file, else -1.
int SFS_isMEM(int64_t handle);
/// 0 when the handle is valid and an archive entry, else -1.
int SFS_isSFS(int64_t handle);

// ---- look-ups without opening

/// 0 when a memory file or an archive entry (of the single archive while one is mounted, else of the
/// general set) has the path's fingerprint; -1 otherwise, with no error.
int SFS_contains(const char* path);
int SFS_containsf(sfslib::TFinger finger);
/// 0 when SFS_openw(path, 0) succeeds (the handle is closed again).
int SFS_existw(const char16_t* path);
/// 0 when a memory file has this fingerprint.
int SFS_existFile(sfslib::TFinger finger);

// ---- memory files

/// Creates a memory file of size bytes (a copy of data, or zeros when data is null); an existing closed
/// one of that fingerprint is replaced. 0; -1 (out of memory, or a negative size); or, when a memory file
/// of that fingerprint is open, its open count (error 103).
int64_t SFS_newFile(sfslib::TFinger finger, const void* data, int size);
/// Deletes a memory file: 0 when gone or absent; while handles are open, the deletion waits for the last
/// close and the answer is minus the number of open handles.
int SFS_delFile(sfslib::TFinger finger);
/// Creates a zero-filled memory file for the path and answers its buffer for the caller to fill; null on
/// failure. The second argument is not used.
void* SFS_newMemFile(const char* path, void* unused, int size);
/// SFS_delFile with the path's fingerprint.
void SFS_delMemFile(const char* path);

// ---- path maps and merged folders

/// Maps the root `part` ("$part/...") to an archive prefix and disk folders, searched in order; replaces
/// any map of that root. Mapping "user" also moves crash reports to its path (or, when that is empty, its
/// first folder) followed by "cppcrash".
void SFS_SetPathMap(const char16_t* part, const char16_t* path, const char16_t** dirs, int n);
/// Removes every path map (the crash-dump folder stays).
void SFS_ClearPathMap();
/// Replaces the folders searched for relative paths.
void SFS_SetDirsMerged(const char16_t** dirs, int n);

// ---- archives

/// Mounts an archive into the general set; the newest mount wins where two archives hold one path.
/// flags: write access with SFS_O_WRONLY or SFS_O_RDWR. mode: 0 plain, 1 or 2 unbuffered (2 with the raw
/// block cache), 3 memory-mapped.
int SFS_Mount(const char* path, int flags, int mode);
/// Makes path the single archive (unmounting a previous one). While it is mounted, archive look-ups see
/// only it.
int SFS_MountSingle(const char* path);
/// Unmounts the general-set archive of that name (compared ignoring case); 102 when none, 103 while one
/// of its entries is open.
int SFS_UnMount(const char* path);
int SFS_UnMountSingle();
/// Archives in the general set.
int SFS_CountMounted();
/// Copies the upper-cased name of the i-th archive of the general set (newest first) into out, which holds
/// outSize bytes (a longer name is cut); 102 when there is none.
int SFS_Mounted(int i, char* out, int outSize = 1024);
/// 0 when path names a valid archive (its header is checked as a mount checks it).
int SFS_IsFile(const char* path, int flags);

// ---- callbacks for code that takes its file access as function pointers

struct SFS_Callbacks {
    int64_t (*open)(const char* path, int flags);
    int (*read)(int64_t handle, void* buffer, unsigned n);
    int (*write)(int64_t handle, const void* buffer, unsigned n);
    /// New position cut to 32 bits for whence 0, 1, 2; else -1.
    int (*seek)(int64_t handle, int offset, int whence);
    int (*close)(int64_t handle);
};

/// The one callback table, filled on each call.
void* SFS_Interf();

namespace sfslib {

/// Reads up to n bytes at the handle's position and advances it; *got (when given) receives the count.
/// 1, or 0 on failure.
int Read(int64_t handle, void* buffer, unsigned n, unsigned* got);
/// Writes up to n bytes at the position; *put (when given) receives the count. 1, or 0.
int Write(int64_t handle, const void* buffer, unsigned n, unsigned* put);
/// New position, or -1.
int64_t Seek(int64_t handle, int64_t offset, int whence);
/// Closes the handle. 1, or 0 (a disk file whose close failed is released all the same).
int Close(int64_t handle);

/// Access bits and share mode of MountArchive.
enum MountAccess : uint32_t { kAccessRead = 1, kAccessWrite = 2 };
enum MountShare : uint32_t { kShareNone = 0, kShareRead = 1 };

/// Opens, checks and loads an archive and adds it to the general set (single = 0) or makes it the single
/// archive (which must not be mounted then). access: kAccessRead, with kAccessWrite to write through its
/// handles; share is not enforced for disk files. mode as for SFS_Mount. 1, or 0 with the error set. An
/// archive is opened by its name as given; when no file has that exact name, one whose letters differ.
int MountArchive(int single, const char* path, uint32_t access, uint32_t share, int mode);

/// While this answers true, SFS_UnMount waits (10 ms at a time) before it unmounts: the texture loader
/// registers it so that no archive goes away under a running load. Null removes it.
void SetUnmountWait(bool (*busy)());

/// Clears the calling thread's error slot (for a thread that attaches to the library).
void ClearThreadError();

}  // namespace sfslib
