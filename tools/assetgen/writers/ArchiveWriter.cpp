/*
 * Gathers files in memory with add() and lays out the whole archive in build(), which save()
 * writes to disk. build() joins the files into one stream, packs it block by block through
 * packBlock(), appends the two tables and fills in the header last, since the header needs their
 * positions. Though const, build() also replaces the list that blocks() returns, so that list
 * describes the latest build. Numbers are stored with the lowest byte first.
 */
#include "writers/ArchiveWriter.h"

#include "sfs/Deflater.h"

#include <lz4.h>

#include <array>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace assetgen {
namespace {

constexpr uint32_t kHeaderSize = 256;
constexpr uint32_t kEntrySize = 40;
constexpr uint32_t kVersion = 300;
constexpr uint8_t kMethodLzss = 1;
constexpr uint8_t kMethodDeflate = 2;
constexpr uint8_t kMethodLz4 = 3;

// Overwrites bytes that must already exist in out. 300 in four bytes becomes 2C 01 00 00.
void putLe(std::string& out, size_t at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[at + i] = char(uint8_t(value >> (8 * i)));
    }
}

void appendLe(std::string& out, uint64_t value, int bytes) {
    out.append(size_t(bytes), '\0');
    putLe(out, out.size() - bytes, value, bytes);
}

/// One half of the fingerprint: a most-significant-bit-first CRC table with bit 31 of each entry cleared.
std::array<uint32_t, 256> fingerTable(uint32_t polynomial) {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t h = i << 24;
        for (int k = 0; k < 8; ++k) {
            h = (h & 0x80000000u) ? (h << 1) ^ polynomial : h << 1;
        }
        // Bit 31 steers the eight steps above and is dropped only from the finished entry;
        // clearing it earlier would change the table.
        table[i] = h & 0x7FFFFFFFu;
    }
    return table;
}

uint8_t upper1252(uint8_t c) {
    // Capitals sit 0x20 below their small letters here, so 0xE9 becomes 0xC9. 0xF7 is the division
    // sign, not a letter, and stays.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
        return uint8_t(c - 0x20);
    }
    // The capitals of these four do not lie 0x20 below, so they need their own cases.
    switch (c) {
        case 0x9A:
            return 0x8A;
        case 0x9C:
            return 0x8C;
        case 0x9E:
            return 0x8E;
        case 0xFF:
            return 0x9F;
        default:
            return c;
    }
}

/// LZSS after the engine's block format: a 4096-byte ring, zeroed, written from 4078; flag bytes give eight
/// items each, lowest bit first, 1 for a literal. Matches are searched among the last 4095 bytes of the block
/// through 3-byte hash chains.
std::string packLzss(const uint8_t* data, uint32_t size) {
    // A match costs two bytes, so three is the shortest that saves anything. Its length less 3
    // goes into four bits, which caps it at 18.
    constexpr uint32_t kRing = 4096, kStart = 4078, kMin = 3, kMax = 18, kChain = 64;
    std::vector<int32_t> head(1 << 12, -1), prev(size, -1);
    // Reads three bytes from p, so callers first check that p + 3 does not pass the end.
    auto hash = [&](uint32_t p) { return ((data[p] << 4) ^ (data[p + 1] << 2) ^ data[p + 2]) & 0xFFF; };
    std::string out;
    size_t flagAt = 0;
    // Starting at 8 makes the loop open a flag byte before the first item.
    int items = 8;
    uint32_t pos = 0;
    auto insert = [&](uint32_t p) {
        if (p + kMin <= size) {
            uint32_t h = hash(p);
            prev[p] = head[h];
            head[h] = int32_t(p);
        }
    };
    while (pos < size) {
        if (items == 8) {
            flagAt = out.size();
            out.push_back(0);
            items = 0;
        }
        uint32_t bestLength = 0, bestFrom = 0;
        if (pos + kMin <= size) {
            int steps = 0;
            // Chains run from the newest position back, ending at a distance of 4096 or after 64
            // candidates. Different bytes can share a hash, so the bytes themselves are compared.
            // A match may run past pos into the bytes it produces: ten equal bytes become one
            // literal and a match of length 9 from position 0.
            for (int32_t j = head[hash(pos)]; j >= 0 && pos - uint32_t(j) < kRing && steps < int(kChain);
                 j = prev[j], ++steps) {
                uint32_t length = 0;
                while (length < kMax && pos + length < size && data[j + length] == data[pos + length]) {
                    ++length;
                }
                // The strict comparison keeps the nearest of equally long matches.
                if (length > bestLength) {
                    bestLength = length;
                    bestFrom = uint32_t(j);
                }
            }
        }
        if (bestLength >= kMin) {
            // Turns a block position into a ring position: 0 gives 4078 (0xFEE) and 18 wraps to 0.
            // The low eight bits fill the first byte, the upper four the high half of the second,
            // so a match of length 9 from position 0 is EE F6.
            uint32_t ring = (kStart + bestFrom) % kRing;
            out.push_back(char(ring & 0xFF));
            out.push_back(char(((ring >> 4) & 0xF0) | (bestLength - kMin)));
            // Positions inside the match are entered too, so that later matches can start there.
            for (uint32_t k = 0; k < bestLength; ++k) {
                insert(pos + k);
            }
            pos += bestLength;
        } else {
            out[flagAt] = char(uint8_t(out[flagAt]) | (1 << items));
            out.push_back(char(data[pos]));
            insert(pos);
            ++pos;
        }
        ++items;
    }
    return out;
}

}  // namespace

void ArchiveWriter::add(const std::string& path, const std::string& bytes, bool readOnly, uint32_t flags) {
    // Refuses two dots anywhere in the path, so a name such as "a..b" is turned down as well.
    if (path.find("..") != std::string::npos) {
        throw std::invalid_argument("archive path with '..': " + path);
    }
    m_files.push_back({path, bytes, readOnly, flags});
}

uint64_t ArchiveWriter::fingerprint(const std::string& path) {
    static const std::array<uint32_t, 256> low = fingerTable(0x23788D5Eu);
    static const std::array<uint32_t, 256> high = fingerTable(0x9434182Eu);
    uint32_t l = 0, h = 0;
    for (char c : path) {
        // Both slashes and both letter cases give the same key: "shaders/a.txt" equals
        // "SHADERS\A.TXT".
        uint8_t byte = c == '/' ? uint8_t('\\') : upper1252(uint8_t(c));
        // The top byte shifted out picks the table entry and the new byte enters at the bottom,
        // with no closing step. The path "a" therefore gives 0x41 in both halves, and an empty
        // path gives 0.
        l = low[l >> 24] ^ ((l << 8) | byte);
        h = high[h >> 24] ^ ((h << 8) | byte);
    }
    return uint64_t(l) | uint64_t(h) << 32;
}

// An empty out after the switch means the chosen packing gave no result, and the block falls back
// to Raw. used reports what was really stored, not what was asked for.
std::string ArchiveWriter::packBlock(const uint8_t* data, uint32_t size, BlockPacking packing,
                                     BlockPacking& used) const {
    used = packing;
    std::string out;
    switch (packing) {
        case BlockPacking::Raw:
            out.assign(reinterpret_cast<const char*>(data), size);
            out.resize(kBlockSize, '\0');
            return out;
        case BlockPacking::RawWithHeader:
            // Applies to a full block only; a shorter last block falls back to Raw. It returns at
            // once because its 32771 bytes would fail the size test below.
            if (size == kBlockSize) {
                out.assign("\x7F\x7F\x7F", 3);
                out.append(reinterpret_cast<const char*>(data), size);
                return out;
            }
            break;
        case BlockPacking::Lzss:
            out = char(kMethodLzss) + packLzss(data, size);
            break;
        case BlockPacking::Deflate: {
            std::string packed(kBlockSize, '\0');
            int n = sfslib::Deflater::pack(data, size, reinterpret_cast<uint8_t*>(packed.data()), packed.size());
            // Kept only when the packer reports a length and the container begins with byte 8;
            // otherwise out stays empty.
            if (n > 0 && packed[0] == char(8)) {
                out = char(kMethodDeflate) + packed.substr(0, size_t(n));
            }
            break;
        }
        // Adds three bytes to the data, so the size test below keeps this form for blocks of at
        // most 32764 bytes; a full block ends up Raw.
        case BlockPacking::DeflateStored:
            out = std::string(1, char(kMethodDeflate)) + std::string(2, '\0');
            out.append(reinterpret_cast<const char*>(data), size);
            break;
        case BlockPacking::Lz4: {
            std::string packed(size_t(LZ4_compressBound(int(size))), '\0');
            int n =
                LZ4_compress_default(reinterpret_cast<const char*>(data), packed.data(), int(size), int(packed.size()));
            if (n > 0) {
                out = char(kMethodLz4) + packed.substr(0, size_t(n));
            }
            break;
        }
    }
    // The length counts the method byte, so at most 32766 packed bytes are kept. The recursion
    // ends there, since the Raw case returns directly.
    if (out.empty() || out.size() >= kBlockSize) {
        return packBlock(data, size, BlockPacking::Raw, used);
    }
    return out;
}

std::string ArchiveWriter::build() const {
    std::string stream;
    std::vector<uint64_t> offsets;
    for (const File& file : m_files) {
        // Offsets count in the unpacked stream, not in the archive file: files of 5 and 7 bytes
        // start at 0 and 5.
        offsets.push_back(stream.size());
        stream += file.bytes;
    }
    // Reserving the header first makes each out.size() below an offset from the start of the file.
    std::string out(kHeaderSize, '\0');
    std::vector<uint64_t> blockTable;
    m_blocks.clear();
    // Rounds up: 32769 bytes make two blocks, an empty stream none.
    const uint32_t blocks = uint32_t((stream.size() + kBlockSize - 1) / kBlockSize);
    for (uint32_t b = 0; b < blocks; ++b) {
        uint64_t start = uint64_t(b) * kBlockSize;
        uint32_t size = uint32_t(std::min<uint64_t>(kBlockSize, stream.size() - start));
        BlockPacking used;
        std::string stored = packBlock(reinterpret_cast<const uint8_t*>(stream.data() + start), size,
                                       m_packings[b % m_packings.size()], used);
        blockTable.push_back(out.size());
        m_blocks.push_back({used, uint32_t(stored.size())});
        out += stored;
    }
    // One closing offset past the last block, so the stored length of block b is entry b + 1 less
    // entry b.
    blockTable.push_back(out.size());

    const uint64_t entryTable = out.size();
    for (size_t i = 0; i < m_files.size(); ++i) {
        const File& file = m_files[i];
        // The field widths below must add up to kEntrySize: 8 + 4 + 8 + 8 + 2 + 2 + 4 + 4 = 40.
        appendLe(out, fingerprint(file.path), 8);
        appendLe(out, 0, 4);
        appendLe(out, offsets[i], 8);
        appendLe(out, file.bytes.size(), 8);
        appendLe(out, file.readOnly ? 1 : 0, 2);
        appendLe(out, 0, 2);
        appendLe(out, file.flags, 4);
        appendLe(out, 0, 4);
    }
    const uint64_t blockTableAt = out.size();
    for (uint64_t offset : blockTable) {
        appendLe(out, offset, 8);
    }
    // The header holds both table positions in four bytes. The entry table comes first, so testing
    // the later one covers both.
    if (blockTableAt >= (1ull << 31)) {
        throw std::length_error("archive tables must start below 2 GiB");
    }

    std::memcpy(out.data(), "SFS", 4);
    putLe(out, 4, kVersion, 4);
    putLe(out, 12, m_files.size(), 4);
    putLe(out, 16, entryTable, 4);
    putLe(out, 24, blockTableAt, 4);
    putLe(out, 40, stream.size(), 8);
    // The sum runs after the other fields are set and while bytes 8 to 11 are still zero; a field
    // written later would not be counted.
    uint32_t sum = 0;
    for (uint32_t i = 0; i < kHeaderSize; ++i) {
        sum += uint8_t(out[i]);
    }
    putLe(out, 8, sum, 4);
    return out;
}

void ArchiveWriter::save(const std::filesystem::path& path) const {
    std::filesystem::create_directories(path.parent_path());
    // Built before the file is opened for truncation, so an exception from build() leaves an
    // existing file as it was.
    std::string bytes = build();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace assetgen
