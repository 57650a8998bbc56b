#include "sfs/Archive.h"

#include "sfs/BlockCaches.h"
#include "sfs/BlockDecoder.h"
#include "sfs/ByteReader.h"

#include "platform/files/DiskFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include <pthread.h>

namespace sfslib {
namespace {

using dornel::platform::files::DiskFile;
using dornel::platform::files::MappedView;

constexpr uint8_t kSignature[4] = {'S', 'F', 'S', 0};
constexpr uint32_t kSectorSize = 4096;
constexpr uint32_t kChecksumOffset = 8;
constexpr uint32_t kRawHeader = 3;

/// Header fields: byte offsets.
enum HeaderField : uint32_t {
    kVersionAt = 4,
    kEntryCountAt = 12,
    kEntryTableAt = 16,
    kBlockTableAt = 24,
    kStreamSizeAt = 40,
    kTagAt = 48,
};

/// Stored entry fields: byte offsets in the 40-byte record.
enum EntryField : uint32_t {
    kFingerAt = 0,
    kDataOffsetAt = 12,
    kSizeAt = 20,
    kReadOnlyAt = 28,
    kFlagsAt = 32,
};

std::atomic<uint64_t> g_nextSerial{1};

/// The buffers of one reading thread: a read never shares them with another.
struct ReadBuffers {
    uint8_t packed[BlockDecoder::kMaxStoredLength];
    uint8_t decoded[Archive::kBlockSize];
    std::unique_ptr<uint8_t[]> bounce;
    size_t bounceSize = 0;

    /// Null when memory runs out.
    uint8_t* bounceOf(size_t size) {
        if (size > bounceSize) {
            bounce.reset(new (std::nothrow) uint8_t[size]);
            bounceSize = bounce ? size : 0;
        }
        return bounce.get();
    }
};

/// Leaves a lock the caller holds (when given) for the life of the object, and takes it again.
class LockLeft {
public:
    explicit LockLeft(std::recursive_mutex* held) : m_lock(held) {
        if (m_lock) {
            m_lock->unlock();
        }
    }
    ~LockLeft() {
        if (m_lock) {
            m_lock->lock();
        }
    }
    LockLeft(const LockLeft&) = delete;
    LockLeft& operator=(const LockLeft&) = delete;

private:
    std::recursive_mutex* m_lock;
};

/// Counts a running read for as long as it lasts.
class ReadCount {
public:
    explicit ReadCount(std::atomic<uint32_t>& readers) : m_readers(readers) { ++m_readers; }
    ~ReadCount() { --m_readers; }
    ReadCount(const ReadCount&) = delete;
    ReadCount& operator=(const ReadCount&) = delete;

private:
    std::atomic<uint32_t>& m_readers;
};

/// Frees a thread's read buffers when the thread ends. The key is deleted with the library, so that no thread
/// that ends later calls into code that is gone.
class ReadBuffersKey {
public:
    ReadBuffersKey() : m_made(pthread_key_create(&m_key, &freeBuffers) == 0) {}
    ~ReadBuffersKey() {
        if (m_made) {
            pthread_key_delete(m_key);
        }
    }
    ReadBuffersKey(const ReadBuffersKey&) = delete;
    ReadBuffersKey& operator=(const ReadBuffersKey&) = delete;

    /// Frees the buffers when the calling thread ends; false when that cannot be arranged.
    bool freeAtThreadEnd(ReadBuffers* buffers) { return m_made && pthread_setspecific(m_key, buffers) == 0; }

private:
    static void freeBuffers(void* buffers) { delete static_cast<ReadBuffers*>(buffers); }

    pthread_key_t m_key{};
    bool m_made;
};

/// The calling thread's buffers, made at its first read; null when there is no memory for them. They are not
/// a thread_local object with a destructor: the first use of such an object registers its destructor, which
/// takes memory, and the C library ends the process when there is none.
ReadBuffers* readBuffers() {
    static ReadBuffersKey key;
    thread_local ReadBuffers* t_buffers = nullptr;
    if (!t_buffers) {
        std::unique_ptr<ReadBuffers> made(new (std::nothrow) ReadBuffers);
        if (made && key.freeAtThreadEnd(made.get())) {
            t_buffers = made.release();
        }
    }
    return t_buffers;
}

/// Reads exactly count bytes at offset (a short count only happens at the end of the file).
bool readFully(const DiskFile& file, uint64_t offset, size_t count, uint8_t* dst) {
    return count == 0 || file.readAt(offset, dst, count) == int64_t(count);
}

ArchiveStatus checkHeaderBytes(const uint8_t* header) {
    if (std::memcmp(header, kSignature, sizeof kSignature) != 0) {
        return ArchiveBadSignature;
    }
    ByteReader reader(header, Archive::kHeaderSize);
    reader.seek(kVersionAt);
    if (reader.u32() != Archive::kVersion) {
        return ArchiveBadVersion;
    }
    uint32_t stored = reader.u32();
    uint32_t sum = 0;
    for (uint32_t i = 0; i < Archive::kHeaderSize; ++i) {
        bool inChecksum = i >= kChecksumOffset && i < kChecksumOffset + 4;
        sum += inChecksum ? 0 : header[i];
    }
    return sum == stored ? ArchiveOk : ArchiveBadChecksum;
}

}  // namespace

/// The open archive file and the raw reads of its read mode.
class Archive::File {
public:
    File(DiskFile file, uint64_t size) : m_file(std::move(file)), m_size(size) {}

    uint64_t size() const { return m_size; }

    /// Maps the whole file read-only; false when that fails (the caller reads plainly then).
    bool map() { return m_view.map(m_file) && m_view.size() == m_size; }

    /// Copies count bytes at offset in the given read mode; false for a failed or short read.
    bool read(ReadMode mode, uint64_t serial, uint64_t offset, uint32_t count, uint8_t* dst) const {
        if (offset > m_size || m_size - offset < count) {
            return false;
        }
        switch (mode) {
            case ReadMode::Plain:
                return readFully(m_file, offset, count, dst);
            case ReadMode::Unbuffered:
                return readSectors(offset, count, dst);
            case ReadMode::Cached:
                return BlockCaches::instance().rawEnabled() ? readCached(serial, offset, count, dst)
                                                            : readSectors(offset, count, dst);
            case ReadMode::Mapped:
                return m_view.copy(offset, dst, count);  // false when the file was cut since the mount
        }
        return false;
    }

    bool write(uint64_t offset, uint32_t count, const uint8_t* src) {
        return m_file.writeAt(offset, src, count) == int64_t(count);
    }

private:
    /// Whole sectors through this thread's bounce buffer (the last sector of the file may be short).
    bool readSectors(uint64_t offset, uint32_t count, uint8_t* dst) const {
        uint64_t start = offset / kSectorSize * kSectorSize;
        uint64_t end = (offset + count + kSectorSize - 1) / kSectorSize * kSectorSize;
        if (end > m_size) {
            end = m_size;
        }
        ReadBuffers* buffers = readBuffers();
        uint8_t* bounce = buffers ? buffers->bounceOf(size_t(end - start)) : nullptr;
        if (!bounce) {
            return false;
        }
        int64_t got = m_file.readAt(start, bounce, size_t(end - start));
        if (got < int64_t(offset + count - start)) {
            return false;
        }
        std::memcpy(dst, bounce + (offset - start), count);
        return true;
    }

    /// Cache-0 blocks: each block touched comes from the cache or, on a miss, from a sector read.
    bool readCached(uint64_t serial, uint64_t offset, uint32_t count, uint8_t* dst) const {
        BlockCaches& caches = BlockCaches::instance();
        const uint32_t blockSize = caches.rawBlockSize();
        while (count > 0) {
            uint64_t start = offset / blockSize * blockSize;
            uint32_t inside = uint32_t(offset - start);
            uint32_t part = std::min<uint32_t>(count, blockSize - inside);
            if (!caches.copyRaw(serial, start, inside, dst, part)) {
                // Only the bytes the file holds are read and kept, however large the block size: a block
                // that cannot be had whole (no memory for it, the file cut since the mount) is read, not kept.
                uint32_t valid = uint32_t(std::min<uint64_t>(blockSize, m_size - start));
                std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[valid]);
                if (block && readFully(m_file, start, valid, block.get())) {
                    caches.keepRaw(serial, start, blockSize, block.get(), valid);
                    std::memcpy(dst, block.get() + inside, part);
                } else if (!readSectors(offset, part, dst)) {
                    return false;
                }
            }
            offset += part;
            dst += part;
            count -= part;
        }
        return true;
    }

    DiskFile m_file;
    uint64_t m_size;
    MappedView m_view;
};

Archive::Archive() : m_serial(g_nextSerial.fetch_add(1)) {}

Archive::~Archive() {
    BlockCaches::instance().forget(m_serial);
}

ArchiveStatus Archive::open(const OpenRequest& request, std::unique_ptr<Archive>& out) {
    out.reset();
    try {
        std::unique_ptr<Archive> archive(new Archive());
        ArchiveStatus status = archive->load(request);
        if (status == ArchiveOk) {
            out = std::move(archive);
        }
        return status;
    } catch (const std::bad_alloc&) {
        return ArchiveNoMemory;
    } catch (const std::length_error&) {
        return ArchiveNoMemory;
    }
}

ArchiveStatus Archive::checkHeader(const char* path) {
    DiskFile file;
    if (!path || !file.open(path, DiskFile::Access::Read, DiskFile::Creation::OpenExisting)) {
        return ArchiveNotFound;
    }
    uint8_t header[kHeaderSize];
    return readFully(file, 0, kHeaderSize, header) ? checkHeaderBytes(header) : ArchiveReadError;
}

ArchiveStatus Archive::load(const OpenRequest& request) {
    if (!request.path) {
        return ArchiveNotFound;
    }
    DiskFile file;
    auto access = request.write ? DiskFile::Access::ReadWrite : DiskFile::Access::Read;
    if (!file.open(request.path, access, DiskFile::Creation::OpenExisting)) {
        return ArchiveNotFound;
    }
    int64_t size = file.size();
    if (size < 0) {
        return ArchiveReadError;
    }
    m_file = std::make_unique<File>(std::move(file), uint64_t(size));
    m_path = request.path;
    m_writable = request.write;
    int mode = request.write ? 0 : request.mode;
    m_mode = mode >= 1 && mode <= 3 ? ReadMode(mode) : ReadMode::Plain;

    uint8_t header[kHeaderSize];
    if (!m_file->read(ReadMode::Plain, m_serial, 0, kHeaderSize, header)) {
        return ArchiveReadError;
    }
    if (ArchiveStatus status = checkHeaderBytes(header); status != ArchiveOk) {
        return status;
    }
    ByteReader reader(header, kHeaderSize);
    reader.seek(kEntryCountAt);
    uint32_t count = reader.u32();
    int32_t entryTable = reader.i32();
    reader.seek(kBlockTableAt);
    int32_t blockTable = reader.i32();
    reader.seek(kStreamSizeAt);
    int64_t streamSize = reader.i64();
    m_headerTag = reader.u16();
    if (entryTable < 0 || blockTable < 0 || streamSize < 0) {
        return ArchiveBadChecksum;
    }
    m_streamSize = uint64_t(streamSize);
    if (ArchiveStatus status = readBlockTable(uint64_t(blockTable)); status != ArchiveOk) {
        return status;
    }
    if (ArchiveStatus status = readEntries(count, uint64_t(entryTable)); status != ArchiveOk) {
        return status;
    }
    if (m_mode == ReadMode::Mapped && !m_file->map()) {
        m_mode = ReadMode::Plain;
    }
    return ArchiveOk;
}

ArchiveStatus Archive::readBlockTable(uint64_t tableOffset) {
    const uint64_t fileSize = m_file->size();
    const uint64_t blocks = (m_streamSize + kBlockSize - 1) / kBlockSize;
    if (tableOffset > fileSize || (fileSize - tableOffset) / 8 < blocks + 1) {
        return ArchiveBadChecksum;
    }
    std::vector<uint8_t> stored(size_t(blocks + 1) * 8);
    if (!m_file->read(ReadMode::Plain, m_serial, tableOffset, uint32_t(stored.size()), stored.data())) {
        return ArchiveReadError;
    }
    ByteReader reader(stored.data(), stored.size());
    m_blocks.resize(size_t(blocks + 1));
    for (uint64_t& offset : m_blocks) {
        offset = reader.u64();
    }
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        bool ordered = b == 0 || m_blocks[b] >= m_blocks[b - 1];
        if (!ordered || m_blocks[b] > fileSize) {
            return ArchiveBadChecksum;
        }
    }
    return ArchiveOk;
}

ArchiveStatus Archive::readEntries(uint32_t count, uint64_t tableOffset) {
    const uint64_t fileSize = m_file->size();
    if (tableOffset > fileSize || (fileSize - tableOffset) / kEntrySize < count) {
        return ArchiveBadChecksum;
    }
    std::vector<uint8_t> stored(size_t(count) * kEntrySize);
    if (count > 0 && !m_file->read(ReadMode::Plain, m_serial, tableOffset, uint32_t(stored.size()), stored.data())) {
        return ArchiveReadError;
    }
    m_entries.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        ByteReader reader(stored.data() + size_t(i) * kEntrySize, kEntrySize);
        ArchiveEntry& entry = m_entries[i];
        entry.finger = reader.u64();
        reader.seek(kDataOffsetAt);
        entry.offset = reader.u64();
        entry.size = reader.i64();
        uint16_t readOnly = reader.u16();
        reader.seek(kFlagsAt);
        entry.flags = reader.u32() | (readOnly != 0 ? uint32_t(EntryReadOnly) : 0u);
        bool inside =
            entry.size >= 0 && entry.offset <= m_streamSize && m_streamSize - entry.offset >= uint64_t(entry.size);
        if (!reader.ok() || !inside) {
            return ArchiveBadChecksum;
        }
    }
    return ArchiveOk;
}

uint32_t Archive::storedLength(uint32_t block) const {
    return uint32_t(m_blocks[block + 1] - m_blocks[block]);
}

uint32_t Archive::decodedLength(uint32_t block) const {
    uint64_t start = uint64_t(block) * kBlockSize;
    return uint32_t(std::min<uint64_t>(kBlockSize, m_streamSize - start));
}

ArchiveStatus Archive::read(uint32_t index, uint64_t position, void* dst, uint32_t n, uint32_t& got,
                            std::recursive_mutex* fileLock) {
    got = 0;
    if (index >= m_entries.size()) {
        return ArchiveReadFailed;
    }
    ReadCount counted(m_readers);
    const ArchiveEntry& entry = m_entries[index];
    uint64_t size = uint64_t(entry.size);
    if (position >= size) {
        return ArchiveOk;
    }
    n = uint32_t(std::min<uint64_t>(n, size - position));
    uint64_t stream = entry.offset + position;
    uint8_t* out = static_cast<uint8_t*>(dst);
    while (got < n) {
        uint32_t block = uint32_t(stream / kBlockSize);
        uint32_t inside = uint32_t(stream % kBlockSize);
        uint32_t count = std::min(kBlockSize - inside, n - got);
        ArchiveStatus status;
        try {
            status = copyFromBlock(block, inside, out + got, count, fileLock);
        } catch (const std::bad_alloc&) {
            status = ArchiveReadFailed;  // no memory for a cache record
        }
        if (status != ArchiveOk) {
            return ArchiveReadFailed;
        }
        got += count;
        stream += count;
    }
    return ArchiveOk;
}

ArchiveStatus Archive::copyFromBlock(uint32_t block, uint32_t inside, uint8_t* dst, uint32_t count,
                                     std::recursive_mutex* fileLock) {
    BlockCaches& caches = BlockCaches::instance();
    if (caches.copyDecoded(m_serial, block, inside, dst, count)) {
        return ArchiveOk;
    }
    bool whole = inside == 0 && count == kBlockSize;
    ReadBuffers* buffers = whole ? nullptr : readBuffers();
    if (!whole && !buffers) {
        return ArchiveReadFailed;
    }
    uint8_t* target = whole ? dst : buffers->decoded;
    if (ArchiveStatus status = fetchBlock(block, target, fileLock); status != ArchiveOk) {
        return status;
    }
    caches.keepDecoded(m_serial, block, target);
    if (!whole) {
        std::memcpy(dst, target + inside, count);
    }
    return ArchiveOk;
}

ArchiveStatus Archive::fetchBlock(uint32_t block, uint8_t* out, std::recursive_mutex* fileLock) {
    const uint32_t length = storedLength(block);
    const uint64_t at = m_blocks[block];
    if (length > BlockDecoder::kMaxStoredLength) {
        return ArchiveReadError;
    }
    LockLeft left(m_mode == ReadMode::Cached ? fileLock : nullptr);

    int produced;
    if (length >= kBlockSize) {
        uint32_t header = length == kBlockSize ? 0 : kRawHeader;
        produced = int(length - header);
        if (!m_file->read(m_mode, m_serial, at + header, uint32_t(produced), out)) {
            return ArchiveReadError;
        }
    } else {
        ReadBuffers* buffers = readBuffers();
        if (!buffers) {
            return ArchiveReadError;
        }
        uint8_t* packed = buffers->packed;
        if (!m_file->read(m_mode, m_serial, at, length, packed)) {
            return ArchiveReadError;
        }
        produced = BlockDecoder::decode(packed, length, out);
    }
    return produced >= int(decodedLength(block)) ? ArchiveOk : ArchiveReadError;
}

ArchiveStatus Archive::write(uint32_t index, uint64_t position, const void* src, uint32_t n, uint32_t& put) {
    put = 0;
    if (!m_writable || index >= m_entries.size()) {
        return ArchiveWriteError;
    }
    const ArchiveEntry& entry = m_entries[index];
    uint64_t size = uint64_t(entry.size);
    if (position >= size || n == 0) {
        return ArchiveOk;
    }
    n = uint32_t(std::min<uint64_t>(n, size - position));
    uint64_t first = entry.offset + position;
    for (uint64_t b = first / kBlockSize; b <= (first + n - 1) / kBlockSize; ++b) {
        if (storedLength(uint32_t(b)) != kBlockSize) {
            return ArchiveWriteError;
        }
    }
    const uint8_t* in = static_cast<const uint8_t*>(src);
    uint64_t stream = first;
    while (put < n) {
        uint32_t block = uint32_t(stream / kBlockSize);
        uint32_t inside = uint32_t(stream % kBlockSize);
        uint32_t count = std::min(kBlockSize - inside, n - put);
        if (writeIntoBlock(block, inside, in + put, count) != ArchiveOk) {
            return ArchiveWriteError;
        }
        put += count;
        stream += count;
    }
    return ArchiveOk;
}

ArchiveStatus Archive::writeIntoBlock(uint32_t block, uint32_t inside, const uint8_t* src, uint32_t count) {
    // A raw block holds stream byte i of the block at file offset start + i: the bytes go straight there.
    BlockCaches& caches = BlockCaches::instance();
    if (!m_file->write(m_blocks[block] + inside, count, src)) {
        caches.dropDecoded(m_serial, block);
        return ArchiveWriteError;
    }
    caches.patchDecoded(m_serial, block, inside, src, count);
    return ArchiveOk;
}

}  // namespace sfslib
