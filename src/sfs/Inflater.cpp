#include "sfs/Inflater.h"

#include "sfs/DeflateTables.h"

#include <cstring>

// Table-driven decoding after RFC 1951: each Huffman code is looked up by its next bits in a primary table;
// codes longer than the primary width continue in a subtable named by the primary entry. The bit buffer is
// 64 bits wide and refilled a word at a time while the input lasts; past the end it is filled with zero
// bytes that are counted, and a stream that needed them is damaged.

namespace sfslib {
namespace {

constexpr int kMaxCodeBits = 15;
constexpr int kLiteralCodes = 288;
constexpr int kDistanceCodes = 32;
constexpr int kLengthCodes = deflate::kCodeLengthCodes;
constexpr int kLiteralPrimaryBits = 10;
constexpr int kDistancePrimaryBits = 8;
constexpr int kLengthPrimaryBits = 7;
/// Subtable room. A complete code with s subtable bits needs at least s + 1 codes for 2^s entries.
constexpr int kLiteralTableSize = (1 << kLiteralPrimaryBits) + 2048;
constexpr int kDistanceTableSize = (1 << kDistancePrimaryBits) + 512;
/// Zero bytes that may be read past the input before the stream counts as cut.
constexpr size_t kMaxPadding = 8;

/// What a table entry stands for; values below kLiteral are the extra-bit counts of a length or distance.
enum EntryKind : uint8_t { kLiteral = 32, kEndOfBlock, kSubtable, kInvalid };

struct Entry {
    uint16_t value;  ///< literal byte, base length or distance, or subtable start
    uint8_t bits;    ///< code bits to drop; for a subtable, its index width
    uint8_t kind;    ///< EntryKind, or the extra-bit count
};

using deflate::kDistanceBase;
using deflate::kDistanceExtra;
using deflate::kLengthBase;
using deflate::kLengthExtra;
using deflate::kLengthOrder;

/// How the symbols of one alphabet map to entries.
enum class Alphabet { Literals, Distances, Lengths };

Entry symbolEntry(Alphabet alphabet, int symbol, int bits) {
    switch (alphabet) {
        case Alphabet::Literals:
            if (symbol < 256) {
                return {uint16_t(symbol), uint8_t(bits), kLiteral};
            }
            if (symbol == 256) {
                return {0, uint8_t(bits), kEndOfBlock};
            }
            if (symbol - 257 < 29) {
                return {kLengthBase[symbol - 257], uint8_t(bits), kLengthExtra[symbol - 257]};
            }
            return {0, uint8_t(bits), kInvalid};
        case Alphabet::Distances:
            if (symbol < 30) {
                return {kDistanceBase[symbol], uint8_t(bits), kDistanceExtra[symbol]};
            }
            return {0, uint8_t(bits), kInvalid};
        case Alphabet::Lengths:
            return {uint16_t(symbol), uint8_t(bits), kLiteral};
    }
    return {0, uint8_t(bits), kInvalid};
}

uint32_t reverseBits(uint32_t code, int bits) {
    uint32_t reversed = 0;
    for (int i = 0; i < bits; ++i) {
        reversed = (reversed << 1) | ((code >> i) & 1);
    }
    return reversed;
}

/// Builds a decoding table from code lengths. False for an over-subscribed code, an incomplete one (except
/// a code of one symbol, or of none, which RFC 1951 permits for distances), or tables that would not fit.
bool buildTable(const uint8_t* lengths, int count, Alphabet alphabet, int primaryBits, Entry* table, int tableSize) {
    int perLength[kMaxCodeBits + 1] = {};
    for (int s = 0; s < count; ++s) {
        ++perLength[lengths[s]];
    }
    perLength[0] = 0;
    int left = 1;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
        left = (left << 1) - perLength[bits];
        if (left < 0) {
            return false;
        }
    }
    int used = 0;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
        used += perLength[bits];
    }
    // An incomplete code is damage, except a code of one symbol of one bit (or none) for literals and
    // distances; the bit patterns it leaves unused decode as invalid.
    bool lonely = used == 0 || (used == 1 && perLength[1] == 1);
    if (left > 0 && (alphabet == Alphabet::Lengths || !lonely)) {
        return false;
    }
    uint32_t nextCode[kMaxCodeBits + 2] = {};
    uint32_t code = 0;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
        code = (code + perLength[bits - 1]) << 1;
        nextCode[bits] = code;
    }
    const int primarySize = 1 << primaryBits;
    for (int i = 0; i < primarySize; ++i) {
        table[i] = {0, 1, kInvalid};
    }
    // Subtable widths: the longest code under each primary prefix.
    uint8_t subBits[1 << kLiteralPrimaryBits] = {};
    uint32_t codes[kLiteralCodes];
    for (int s = 0; s < count; ++s) {
        int bits = lengths[s];
        if (bits == 0) {
            continue;
        }
        codes[s] = reverseBits(nextCode[bits]++, bits);
        if (bits > primaryBits) {
            uint32_t prefix = codes[s] & (primarySize - 1);
            if (bits - primaryBits > subBits[prefix]) {
                subBits[prefix] = uint8_t(bits - primaryBits);
            }
        }
    }
    int next = primarySize;
    for (int prefix = 0; prefix < primarySize; ++prefix) {
        if (subBits[prefix] == 0) {
            continue;
        }
        int size = 1 << subBits[prefix];
        if (next + size > tableSize) {
            return false;
        }
        table[prefix] = {uint16_t(next), subBits[prefix], kSubtable};
        for (int i = 0; i < size; ++i) {
            table[next + i] = {0, 1, kInvalid};
        }
        next += size;
    }
    for (int s = 0; s < count; ++s) {
        int bits = lengths[s];
        if (bits == 0) {
            continue;
        }
        Entry entry = symbolEntry(alphabet, s, bits);
        if (bits <= primaryBits) {
            for (uint32_t i = codes[s]; i < uint32_t(primarySize); i += 1u << bits) {
                table[i] = entry;
            }
            continue;
        }
        const Entry& sub = table[codes[s] & (primarySize - 1)];
        entry.bits = uint8_t(bits - primaryBits);
        for (uint32_t i = codes[s] >> primaryBits; i < (1u << sub.bits); i += 1u << entry.bits) {
            table[sub.value + i] = entry;
        }
    }
    return true;
}

/// The tables of the fixed codes, built once.
struct FixedTables {
    Entry literals[kLiteralTableSize];
    Entry distances[kDistanceTableSize];

    FixedTables() {
        uint8_t lengths[kLiteralCodes + kDistanceCodes];
        std::memset(lengths, 8, 144);
        std::memset(lengths + 144, 9, 112);
        std::memset(lengths + 256, 7, 24);
        std::memset(lengths + 280, 8, 8);
        std::memset(lengths + kLiteralCodes, 5, kDistanceCodes);
        buildTable(lengths, kLiteralCodes, Alphabet::Literals, kLiteralPrimaryBits, literals, kLiteralTableSize);
        buildTable(lengths + kLiteralCodes, kDistanceCodes, Alphabet::Distances, kDistancePrimaryBits, distances,
                   kDistanceTableSize);
    }
};

/// The decoder's state over one input and one output.
class Stream {
public:
    Stream(const uint8_t* in, size_t inSize, uint8_t* out, size_t capacity)
        : m_in(in), m_inSize(inSize), m_out(out), m_outEnd(out + capacity), m_outStart(out) {}

    int run() {
        bool final = false;
        while (!final) {
            if (!ensure(3)) {
                return Inflater::kDamaged;
            }
            final = take(1) != 0;
            int type = int(take(2));
            bool ok = type == 0 ? storedBlock() : type == 1 ? fixedBlock() : type == 2 ? dynamicBlock() : false;
            if (!ok) {
                return Inflater::kDamaged;
            }
        }
        if (overran()) {
            return Inflater::kDamaged;
        }
        return int(m_out - m_outStart);
    }

private:
    /// Fills the bit buffer to at least 56 bits; false once the zero padding past the input is used up.
    bool refill() {
        if (m_pos + 8 <= m_inSize) {
            uint64_t word;
            std::memcpy(&word, m_in + m_pos, 8);
            m_bits |= word << m_count;
            m_pos += (63 - m_count) >> 3;
            m_count |= 56;
            return true;
        }
        while (m_count <= 56) {
            uint64_t byte = m_pos < m_inSize ? m_in[m_pos] : 0;
            if (m_pos >= m_inSize + kMaxPadding) {
                return false;
            }
            m_bits |= byte << m_count;
            ++m_pos;
            m_count += 8;
        }
        return true;
    }
    bool ensure(int bits) { return m_count >= bits || refill(); }
    uint32_t take(int bits) {
        uint32_t value = uint32_t(m_bits & ((uint64_t(1) << bits) - 1));
        m_bits >>= bits;
        m_count -= bits;
        return value;
    }
    /// Whether bits were consumed that lie past the input.
    bool overran() const { return m_pos * 8 - m_count > m_inSize * 8; }

    /// The entry for the next code; its bits are dropped.
    Entry decode(const Entry* table, int primaryBits) {
        Entry entry = table[m_bits & ((1u << primaryBits) - 1)];
        if (entry.kind == kSubtable) {
            m_bits >>= primaryBits;
            m_count -= primaryBits;
            entry = table[entry.value + (m_bits & ((1u << entry.bits) - 1))];
        }
        m_bits >>= entry.bits;
        m_count -= entry.bits;
        return entry;
    }

    bool storedBlock() {
        take(m_count & 7);
        m_pos -= m_count >> 3;
        m_bits = 0;
        m_count = 0;
        if (m_pos > m_inSize || m_inSize - m_pos < 4) {
            return false;
        }
        uint32_t length = m_in[m_pos] | (m_in[m_pos + 1] << 8);
        uint32_t complement = m_in[m_pos + 2] | (m_in[m_pos + 3] << 8);
        m_pos += 4;
        if ((length ^ 0xFFFF) != complement || m_inSize - m_pos < length || size_t(m_outEnd - m_out) < length) {
            return false;
        }
        if (length > 0) {
            std::memcpy(m_out, m_in + m_pos, length);
        }
        m_out += length;
        m_pos += length;
        return true;
    }

    bool fixedBlock() {
        static const FixedTables tables;
        return decodeSymbols(tables.literals, tables.distances);
    }

    bool dynamicBlock() {
        if (!ensure(14)) {
            return false;
        }
        int literals = int(take(5)) + 257;
        int distances = int(take(5)) + 1;
        int lengthCodes = int(take(4)) + 4;
        if (literals > 286 || distances > 30) {
            return false;
        }
        uint8_t lengthLengths[kLengthCodes] = {};
        for (int i = 0; i < lengthCodes; ++i) {
            if (!ensure(3)) {
                return false;
            }
            lengthLengths[kLengthOrder[i]] = uint8_t(take(3));
        }
        Entry lengthTable[1 << kLengthPrimaryBits];
        if (!buildTable(lengthLengths, kLengthCodes, Alphabet::Lengths, kLengthPrimaryBits, lengthTable,
                        1 << kLengthPrimaryBits)) {
            return false;
        }
        uint8_t lengths[kLiteralCodes + kDistanceCodes] = {};
        if (!readCodeLengths(lengthTable, lengths, literals + distances)) {
            return false;
        }
        if (lengths[256] == 0) {
            return false;
        }
        std::memmove(lengths + kLiteralCodes, lengths + literals, distances);
        std::memset(lengths + literals, 0, kLiteralCodes - literals);
        std::memset(lengths + kLiteralCodes + distances, 0, kDistanceCodes - distances);
        return codedBlock(lengths, kLiteralCodes, kDistanceCodes);
    }

    bool readCodeLengths(const Entry* lengthTable, uint8_t* lengths, int total) {
        int filled = 0;
        while (filled < total) {
            if (!ensure(16)) {
                return false;
            }
            Entry entry = decode(lengthTable, kLengthPrimaryBits);
            if (entry.kind == kInvalid) {
                return false;
            }
            int symbol = entry.value;
            if (symbol < 16) {
                lengths[filled++] = uint8_t(symbol);
                continue;
            }
            int repeat;
            uint8_t value = 0;
            if (symbol == 16) {
                if (filled == 0) {
                    return false;
                }
                value = lengths[filled - 1];
                repeat = 3 + int(take(2));
            } else if (symbol == 17) {
                repeat = 3 + int(take(3));
            } else {
                repeat = 11 + int(take(7));
            }
            if (filled + repeat > total) {
                return false;
            }
            std::memset(lengths + filled, value, repeat);
            filled += repeat;
        }
        return true;
    }

    bool codedBlock(const uint8_t* lengths, int literals, int distances) {
        Entry literalTable[kLiteralTableSize];
        Entry distanceTable[kDistanceTableSize];
        if (!buildTable(lengths, literals, Alphabet::Literals, kLiteralPrimaryBits, literalTable, kLiteralTableSize) ||
            !buildTable(lengths + literals, distances, Alphabet::Distances, kDistancePrimaryBits, distanceTable,
                        kDistanceTableSize)) {
            return false;
        }
        return decodeSymbols(literalTable, distanceTable);
    }

    bool decodeSymbols(const Entry* literalTable, const Entry* distanceTable) {
        for (;;) {
            if (m_count < 48 && !refill()) {
                return false;
            }
            Entry entry = decode(literalTable, kLiteralPrimaryBits);
            if (entry.kind == kLiteral) {
                if (m_out == m_outEnd) {
                    return false;
                }
                *m_out++ = uint8_t(entry.value);
                continue;
            }
            if (entry.kind == kEndOfBlock) {
                return !overran();
            }
            if (entry.kind >= kLiteral) {
                return false;
            }
            uint32_t length = entry.value + take(entry.kind);
            Entry distanceEntry = decode(distanceTable, kDistancePrimaryBits);
            if (distanceEntry.kind >= kLiteral) {
                return false;
            }
            uint32_t distance = distanceEntry.value + take(distanceEntry.kind);
            if (!copyMatch(length, distance)) {
                return false;
            }
        }
    }

    bool copyMatch(uint32_t length, uint32_t distance) {
        if (distance > size_t(m_out - m_outStart) || length > size_t(m_outEnd - m_out)) {
            return false;
        }
        const uint8_t* from = m_out - distance;
        uint8_t* to = m_out;
        m_out += length;
        if (distance >= 8 && size_t(m_outEnd - m_out) >= 8) {
            // Whole words, each read before it can be overwritten; the last may run up to 7 bytes past.
            do {
                uint64_t word;
                std::memcpy(&word, from, 8);
                std::memcpy(to, &word, 8);
                from += 8;
                to += 8;
            } while (to < m_out);
            return true;
        }
        while (to < m_out) {
            *to++ = *from++;
        }
        return true;
    }

    const uint8_t* m_in;
    size_t m_inSize;
    size_t m_pos = 0;
    uint64_t m_bits = 0;
    int m_count = 0;
    uint8_t* m_out;
    uint8_t* m_outEnd;
    uint8_t* m_outStart;
};

}  // namespace

int Inflater::inflate(const uint8_t* in, size_t inSize, uint8_t* out, size_t capacity) {
    if (!in || (!out && capacity > 0) || capacity > size_t(INT32_MAX)) {
        return kDamaged;
    }
    return Stream(in, inSize, out, capacity).run();
}

int Inflater::unpack(const uint8_t* container, size_t length, uint8_t* out, size_t capacity) {
    if (!container || length < 2) {
        return kDamaged;
    }
    uint16_t method = uint16_t(container[0] | (container[1] << 8));
    if (method == kStored) {
        size_t payload = length - 2;
        if (payload > capacity || payload > size_t(INT32_MAX)) {
            return kDamaged;
        }
        if (payload > 0) {
            std::memmove(out, container + 2, payload);
        }
        return int(payload);
    }
    if (method != kDeflated) {
        return kDamaged;
    }
    return inflate(container + 2, length - 2, out, capacity);
}

}  // namespace sfslib
