#pragma once
/// One mounted archive file: its header, entry table and block table, and the reading and writing of entry
/// bytes through the block caches.
///
/// An archive holds many files in one data stream cut into blocks of kBlockSize bytes; each block is stored
/// raw or packed on its own (LZSS, the deflate container, LZ4), so any byte is reached by decoding one block.
/// Files are named only by the fingerprints of their normalised, upper-cased paths.
///
/// Contract:
/// - open() checks everything it loads against the file: the header (signature, version, checksum), the
///   table offsets and counts against the file size, every block offset against the file size and its
///   neighbours, every entry against the stream size. A damaged archive never mounts; nothing stays open.
/// - read() and write() take an entry index and a position inside that entry; they never pass the entry's
///   end. A block that cannot be read or decoded (unknown method, short or overlong decode, short disk read)
///   is a read error: no bytes are served from it and its cache slot stays free.
/// - write() refuses (WriteError, nothing changed) unless every block it touches is stored raw at full size.
/// - Any thread may read. The archive's own fields are fixed after open(); the entries' share modes and open
///   counts belong to the file API, which changes them under its file lock. The block caches have their own
///   lock (see BlockCache.h), always taken after the file lock and never held while the file lock is taken.
/// - Mode 2 reads leave the caller's file lock (when given) while they read from disk and decode, each with
///   buffers of its own.
/// - Destroying the archive closes and unmaps its file and frees every cache slot that holds its bytes.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sfslib {

/// Results of archive operations. The values are the file API's internal error codes, so a caller can store
/// them in the thread's error slot as they are.
enum ArchiveStatus : int {
    ArchiveOk = 0,
    ArchiveNoMemory = -1,
    ArchiveNotFound = -3,
    ArchiveReadError = -7,
    ArchiveReadFailed = -8,
    ArchiveWriteError = -9,
    ArchiveBadSignature = -14,
    ArchiveBadVersion = -15,
    ArchiveBadChecksum = -16,
};

/// How an archive file is read from disk.
enum class ReadMode : int {
    Plain = 0,       ///< positioned reads
    Unbuffered = 1,  ///< whole sectors through a bounce buffer
    Cached = 2,      ///< whole sectors, kept in cache 0 by raw block; reads run outside the file lock
    Mapped = 3,      ///< copies from a read-only mapping of the whole file (a file cut since is a read error)
};

/// Entry flags as stored (with 1 added at load for a non-zero read-only marker).
enum EntryFlags : uint32_t {
    EntryReadOnly = 1,
    EntryNoOpen2 = 2,
    EntryNoOpen4 = 4,
    EntryDirectory = 16,
};

/// One file of an archive. The first fields are loaded from the 40-byte stored record; the rest is state of
/// the file API (share mode, open count) and of the name index (next).
struct ArchiveEntry {
    uint64_t finger = 0;  ///< fingerprint of the path: low half | high half << 32
    uint64_t offset = 0;  ///< first byte in the data stream
    int64_t size = 0;     ///< bytes
    uint32_t flags = 0;   ///< EntryFlags
    uint32_t shareMode = 0;
    uint32_t openCount = 0;
    ArchiveEntry* next = nullptr;  ///< next entry of the same index chain
};

class Archive {
public:
    static constexpr uint32_t kBlockSize = 32768;
    static constexpr uint32_t kHeaderSize = 256;
    static constexpr uint32_t kEntrySize = 40;
    static constexpr uint32_t kVersion = 300;

    /// Where and how to open an archive file.
    struct OpenRequest {
        const char* path = nullptr;  ///< the disk path as given (UTF-8)
        bool write = false;          ///< open for reading and writing (always read mode Plain)
        int mode = 0;                ///< ReadMode value; anything else is Plain
    };

    /// Opens, checks and loads an archive. On failure out stays empty and the result says why:
    /// ArchiveNotFound (cannot open), ArchiveReadError (short or failed read), ArchiveNoMemory,
    /// ArchiveBadSignature, ArchiveBadVersion, ArchiveBadChecksum (also for tables that do not fit the file).
    static ArchiveStatus open(const OpenRequest& request, std::unique_ptr<Archive>& out);

    /// Checks only the 256-byte header of the file at path (the same checks as open()).
    static ArchiveStatus checkHeader(const char* path);

    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    /// The path the archive was opened with.
    const std::string& path() const { return m_path; }
    bool writable() const { return m_writable; }
    ReadMode mode() const { return m_mode; }
    uint64_t streamSize() const { return m_streamSize; }
    uint32_t blockCount() const { return static_cast<uint32_t>(m_blocks.size() - 1); }

    uint32_t entryCount() const { return static_cast<uint32_t>(m_entries.size()); }
    ArchiveEntry& entry(uint32_t index) { return m_entries[index]; }
    const ArchiveEntry& entry(uint32_t index) const { return m_entries[index]; }

    /// Reads up to n bytes of entry `index` starting at `position` into dst; got receives the count (cut at the
    /// entry's end). ArchiveReadFailed when a block cannot be read or decoded, also for want of memory; got then
    /// counts the bytes of the blocks done. In mode 2, fileLock (held once by the caller, may be null) is left during disk reads and
    /// decoding.
    ArchiveStatus read(uint32_t index, uint64_t position, void* dst, uint32_t n, uint32_t& got,
                       std::recursive_mutex* fileLock = nullptr);

    /// Writes up to n bytes into entry `index` at `position` (cut at the entry's end: an entry never grows);
    /// put receives the count. ArchiveWriteError when the archive is not writable, when any block touched is
    /// not stored raw at full size (nothing is written then), or when the disk write fails.
    ArchiveStatus write(uint32_t index, uint64_t position, const void* src, uint32_t n, uint32_t& put);

    /// Identity for cache keys: unique for the life of the process, never reused by a later archive.
    uint64_t serial() const { return m_serial; }

    /// Whether a read is running, perhaps with the file lock left: the archive must not be freed under it, even
    /// when the handle it reads through has been closed meanwhile.
    bool reading() const { return m_readers.load() > 0; }

    /// Link of the general set (newest first), kept by the mount code.
    Archive* next = nullptr;

private:
    class File;
    Archive();

    ArchiveStatus load(const OpenRequest& request);
    ArchiveStatus readEntries(uint32_t count, uint64_t tableOffset);
    ArchiveStatus readBlockTable(uint64_t tableOffset);
    ArchiveStatus fetchBlock(uint32_t block, uint8_t* out, std::recursive_mutex* fileLock);
    ArchiveStatus copyFromBlock(uint32_t block, uint32_t inside, uint8_t* dst, uint32_t count,
                                std::recursive_mutex* fileLock);
    ArchiveStatus writeIntoBlock(uint32_t block, uint32_t inside, const uint8_t* src, uint32_t count);
    uint32_t storedLength(uint32_t block) const;
    uint32_t decodedLength(uint32_t block) const;

    std::string m_path;
    std::unique_ptr<File> m_file;
    std::vector<ArchiveEntry> m_entries;
    std::vector<uint64_t> m_blocks;  ///< blockCount + 1 absolute file offsets
    uint64_t m_streamSize = 0;
    uint64_t m_serial = 0;
    std::atomic<uint32_t> m_readers{0};
    uint16_t m_headerTag = 0;  ///< the 16-bit header field at offset 48, kept and not used
    bool m_writable = false;
    ReadMode m_mode = ReadMode::Plain;
};

}  // namespace sfslib
