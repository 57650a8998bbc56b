// Loading the prepared binary form of section files: the header, the section table, the name hash and the
// line table are read through one bounds-checked reader and checked in full before anything uses them.

#include "core/Error.h"
#include "file/SectFile.h"
#include "sfs/ByteReader.h"

#include <cstring>

namespace corelib {

namespace {

constexpr uint32_t kSectionRecordSize = 12;
constexpr uint32_t kBuckets = 256;
constexpr uint32_t kHashIndexOffset = 514;
constexpr uint32_t kHashSmallSizesOffset = 257;
constexpr int kMaxSmallLayoutSections = 255;
constexpr uint8_t kMaxKind = 4;

}  // namespace

/// Checks and decodes the tables of a binary file held in the owner's buffer; any fault is
/// "SectFile: Binary file corrupted '%s'".
class SectFile::BinaryLoader {
public:
    explicit BinaryLoader(SectFile& file) : m_file(file), m_size(file.m_bufferSize) {}

    void run() {
        readHeader();
        readSections();
        readHashArea();
        readLineTable();
        checkSectionLines();
        undoDeltas();
    }

    int sections() const { return m_sects; }
    int lines() const { return m_lines; }

private:
    [[noreturn]] void corrupted() const { CoreERROR("SectFile: Binary file corrupted '%s'", m_file.m_fileName); }

    sfslib::ByteReader at(uint64_t offset) const {
        if (offset > m_size) {
            corrupted();
        }
        sfslib::ByteReader reader(m_file.m_buffer.get(), m_size);
        reader.seek(static_cast<size_t>(offset));
        return reader;
    }

    /// The region [offset, offset + bytes) must lie inside the file.
    void within(int64_t offset, uint64_t bytes) const {
        if (offset < 0 || static_cast<uint64_t>(offset) + bytes > m_size) {
            corrupted();
        }
    }

    void readHeader() {
        sfslib::ByteReader header = at(4);
        uint32_t sizeField = header.u32();
        m_sects = header.i32();
        m_lines = header.i32();
        m_sectTable = header.i32();
        m_hashArea = header.i32();
        m_lineTable = header.i32();
        if (!header.ok() || sizeField != m_size || m_sects <= 0 || m_lines < 0) {
            corrupted();
        }
        within(m_sectTable, uint64_t{kSectionRecordSize} * static_cast<uint64_t>(m_sects));
        within(m_lineTable, 4 * (static_cast<uint64_t>(m_lines) + 1));
        within(m_hashArea, kHashIndexOffset + 2 * static_cast<uint64_t>(m_sects));
    }

    void readSections() {
        m_file.m_binSects = m_file.Allocate<BinarySection>(static_cast<uint64_t>(m_sects));
        m_file.m_binNames = m_file.Allocate<char>(uint64_t{kSectNameSize} * static_cast<uint64_t>(m_sects));
        sfslib::ByteReader table = at(static_cast<uint64_t>(m_sectTable));
        for (int i = 0; i < m_sects; ++i) {
            BinarySection& s = m_file.m_binSects[i];
            s.nameRecord = table.u32();
            int32_t first = table.i32();
            s.count = table.u16();
            s.kind = table.u8();
            s.delta = table.u8();
            if (!table.ok() || first < 0 || s.kind > kMaxKind || (s.delta && s.kind != kU8 && s.kind != kI16)) {
                corrupted();
            }
            s.first = static_cast<uint32_t>(first);
            if (uint64_t{s.first} + s.count > static_cast<uint64_t>(m_lines)) {
                corrupted();
            }
            readName(i, s);
        }
    }

    /// A name record: a length byte (name length + 1), then the bracketed name.
    void readName(int i, BinarySection& s) {
        sfslib::ByteReader record = at(s.nameRecord);
        uint8_t length = record.u8();
        if (!record.ok() || length < 2) {
            corrupted();
        }
        within(s.nameRecord + 1, length - 1u);
        const char* name = reinterpret_cast<const char*>(m_file.m_buffer.get()) + s.nameRecord + 1;
        if (name[0] != '[') {
            corrupted();
        }
        s.nameAt = static_cast<uint32_t>(i) * kSectNameSize;
        size_t kept = length - 1u < kSectNameSize - 1u ? length - 1u : kSectNameSize - 1u;
        std::memcpy(m_file.m_binNames.get() + s.nameAt, name, kept);
    }

    /// Bucket sizes, then the section indices grouped by bucket; either layout becomes 257 bucket starts.
    void readHashArea() {
        bool small = m_sects <= kMaxSmallLayoutSections;
        m_file.m_bucketStarts = m_file.Allocate<uint32_t>(kBuckets + 1);
        m_file.m_hashIndices = m_file.Allocate<uint16_t>(static_cast<uint64_t>(m_sects));
        uint64_t area = static_cast<uint64_t>(m_hashArea);
        sfslib::ByteReader sizes = at(area + (small ? kHashSmallSizesOffset : 0));
        uint32_t total = 0;
        for (uint32_t b = 0; b < kBuckets; ++b) {
            m_file.m_bucketStarts[b] = total;
            total += small ? sizes.u8() : sizes.u16();
        }
        m_file.m_bucketStarts[kBuckets] = total;
        if (!sizes.ok() || total != static_cast<uint32_t>(m_sects)) {
            corrupted();
        }
        sfslib::ByteReader indices = at(area + kHashIndexOffset + (small ? static_cast<uint64_t>(m_sects) : 0));
        for (int j = 0; j < m_sects; ++j) {
            uint16_t sect = small ? indices.u8() : indices.u16();
            if (sect >= m_sects) {
                corrupted();
            }
            m_file.m_hashIndices[j] = sect;
        }
        if (!indices.ok()) {
            corrupted();
        }
    }

    /// Running sums of the stored differences; every offset lies in the file, none goes back, and the
    /// last one is the file size.
    void readLineTable() {
        uint64_t count = static_cast<uint64_t>(m_lines) + 1;
        m_file.m_lineOffsets = m_file.Allocate<uint32_t>(count);
        sfslib::ByteReader table = at(static_cast<uint64_t>(m_lineTable));
        uint64_t offset = 0;
        for (uint64_t i = 0; i < count; ++i) {
            offset += table.u32();
            if (offset > m_size) {
                corrupted();
            }
            m_file.m_lineOffsets[i] = static_cast<uint32_t>(offset);
        }
        if (!table.ok() || offset != m_size) {
            corrupted();
        }
    }

    void checkSectionLines() const {
        for (int i = 0; i < m_sects; ++i) {
            const BinarySection& s = m_file.m_binSects[i];
            if (s.count > 0 && s.kind == kI16 && s.delta && sectionBytes(s) % 2 != 0) {
                corrupted();
            }
        }
    }

    uint32_t sectionBytes(const BinarySection& s) const {
        return m_file.m_lineOffsets[s.first + s.count] - m_file.m_lineOffsets[s.first];
    }

    /// Each value becomes the wrapping sum of itself and the value before it, across the section's lines.
    void undoDeltas() {
        for (int i = 0; i < m_sects; ++i) {
            const BinarySection& s = m_file.m_binSects[i];
            if (!s.delta || s.count == 0) {
                continue;
            }
            uint8_t* p = m_file.m_buffer.get() + m_file.m_lineOffsets[s.first];
            uint32_t bytes = sectionBytes(s);
            if (s.kind == kU8) {
                for (uint32_t k = 1; k < bytes; ++k) {
                    p[k] = static_cast<uint8_t>(p[k] + p[k - 1]);
                }
                continue;
            }
            uint16_t previous = 0;
            for (uint32_t k = 0; k + 1 < bytes; k += 2) {
                uint16_t value = static_cast<uint16_t>(previous + (p[k] | (p[k + 1] << 8)));
                p[k] = static_cast<uint8_t>(value);
                p[k + 1] = static_cast<uint8_t>(value >> 8);
                previous = value;
            }
        }
    }

    SectFile& m_file;
    uint32_t m_size;
    int32_t m_sects = 0;
    int32_t m_lines = 0;
    int32_t m_sectTable = 0;
    int32_t m_hashArea = 0;
    int32_t m_lineTable = 0;
};

void SectFile::LoadBinary() {
    BinaryLoader loader(*this);
    loader.run();
    m_sectCount = loader.sections();
    m_lineCount = loader.lines();
    m_binary = 1;
}

}  // namespace corelib
