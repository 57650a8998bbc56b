/*
 * Turns input bytes into a DEFLATE stream, block by block, and can put a two-byte method word in
 * front of it. In Encoder, matchAll() finds repeats through hash chains and queues literals and
 * matches while counting their codes, closeBlockWhenDue() decides where a block ends, and
 * writeBlock() prices the block forms from those counts and sends the chosen one through
 * BitWriter. Queue, counts and block bounds describe the same block, so they change and reset
 * together. BitWriter remembers that the output ran out of room, and run() reports it as kNoRoom
 * at the end.
 */
#include "sfs/Deflater.h"

#include "sfs/DeflateTables.h"
#include "sfs/Inflater.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// Code lengths come from the in-place minimum-redundancy algorithm of Moffat and Katajainen ("In-Place
// Calculation of Minimum-Redundancy Codes", 1995) and are then limited to 15 bits (7 for the code-length
// code) by moving leaves down the tree until the Kraft sum is exact again.

namespace sfslib {
namespace {

constexpr uint32_t kWindow = 32768;
constexpr uint32_t kMinMatch = 3;
constexpr uint32_t kMaxMatch = 258;
constexpr uint32_t kMinLookahead = kMaxMatch + kMinMatch + 1;
// Comes to 32506. An m_prev slot is overwritten 32768 positions later, so the slot of a candidate
// within this distance still holds its own link.
constexpr uint32_t kMaxDistance = kWindow - kMinLookahead;
constexpr uint32_t kHashBits = 15;
constexpr uint32_t kHashMask = (1u << kHashBits) - 1;
constexpr uint32_t kHashShift = 5;
constexpr uint32_t kGoodLength = 32;
constexpr uint32_t kLazyLimit = 258;
constexpr uint32_t kNiceLength = 258;
constexpr uint32_t kMaxChain = 4096;
// A three-byte match further back than this is dropped: its distance carries at least 11 extra
// bits besides the two codes, which leaves little or no gain over three literals.
constexpr uint32_t kTooFar = 4096;
constexpr uint32_t kMaxSymbols = 32767;
constexpr uint32_t kCheckEvery = 4096;
constexpr int32_t kNone = -1;

constexpr int kLiteralCodes = 286;
constexpr int kDistanceCodes = 30;
constexpr int kLengthCodes = deflate::kCodeLengthCodes;
constexpr int kMaxBits = 15;
constexpr int kMaxLengthBits = 7;
constexpr int kEndOfBlock = 256;
constexpr uint32_t kMaxStoredBlock = 65535;

using deflate::kDistanceBase;
using deflate::kDistanceExtra;
using deflate::kLengthBase;
using deflate::kLengthExtra;
using deflate::kLengthOrder;

/// Code numbers of every match length and distance, computed once.
struct CodeMaps {
    // Entries 0 to 2 stay unset, as does distanceCode[0]. Matches have a length of at least 3 and
    // a distance of at least 1, so these entries are not read.
    uint8_t lengthCode[kMaxMatch + 1];  ///< length -> 0..28
    uint8_t distanceCode[kWindow + 1];  ///< distance -> 0..29

    CodeMaps() {
        for (int code = 0; code < 29; ++code) {
            for (int length = kLengthBase[code];
                 length < kLengthBase[code] + (1 << kLengthExtra[code]) && length <= 258; ++length) {
                lengthCode[length] = uint8_t(code);
            }
        }
        lengthCode[kMaxMatch] = 28;  // code 27 reaches 258 too, but 258 has a code of its own
        for (int code = 0; code < 30; ++code) {
            for (uint32_t d = kDistanceBase[code];
                 d < kDistanceBase[code] + (1u << kDistanceExtra[code]) && d <= kWindow; ++d) {
                distanceCode[d] = uint8_t(code);
            }
        }
    }
};

const CodeMaps& codeMaps() {
    static const CodeMaps maps;
    return maps;
}

/// LSB-first bit output into a bounded buffer; remembers when the buffer ran out.
class BitWriter {
public:
    BitWriter(uint8_t* out, size_t capacity) : m_out(out), m_capacity(capacity) {}

    void put(uint32_t bits, int count) {
        // No bit of the value may be set at or above count, or it would spill into the next field.
        // Fewer than 8 bits wait between calls, so fields of up to 16 bits fit with ease. On an
        // empty accumulator, put(1, 1) and put(2, 2) leave 1 | 2 << 1 = 5. A count of 0 changes
        // nothing, which writeSymbols() relies on for codes without extra bits.
        m_bits |= uint64_t(bits) << m_count;
        m_count += count;
        while (m_count >= 8) {
            byte(uint8_t(m_bits));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    void align() {
        if (m_count > 0) {
            put(0, 8 - m_count);
        }
    }
    void bytes(const uint8_t* data, size_t n) {
        // Expects an aligned writer, because bits still waiting in m_bits would come out behind
        // the copied data. Data that does not fit is not copied in part, and m_pos jumps to the
        // end so that later bytes are refused too.
        if (m_capacity - m_pos < n) {
            m_full = true;
            m_pos = m_capacity;
            return;
        }
        std::memcpy(m_out + m_pos, data, n);
        m_pos += n;
    }
    bool full() const { return m_full; }
    size_t size() const { return m_pos; }

private:
    void byte(uint8_t value) {
        if (m_pos == m_capacity) {
            m_full = true;
            return;
        }
        m_out[m_pos++] = value;
    }

    uint8_t* m_out;
    size_t m_capacity;
    size_t m_pos = 0;
    uint64_t m_bits = 0;
    int m_count = 0;
    bool m_full = false;
};

/// A used symbol and its sort key: first its frequency, then a node weight or parent, at last its depth.
struct CodeSymbol {
    uint32_t key;
    uint16_t symbol;
};

/// Replaces the keys of the n >= 2 symbols, sorted by ascending frequency, with their depths in a minimum-
/// redundancy code, in place (A. Moffat and J. Katajainen, "In-place calculation of minimum-redundancy
/// codes", 1995): first the internal node weights and parents, then the internal depths, then the leaf depths.
void depthsInPlace(CodeSymbol* a, int n) {
    // Keys 1, 1, 2 show the passes. The first builds nodes of weight 2 and 4 in a[0] and a[1] and
    // overwrites the 2 with its parent's index 1; the second turns both into node depths 1 and 0;
    // the last fills in leaf depths from the back, giving 2, 2, 1.
    a[0].key += a[1].key;
    int root = 0, leaf = 2;
    for (int next = 1; next < n - 1; ++next) {
        // Each new node joins the two lightest items left, taken from the unused leaves or the
        // nodes without a parent. On equal weight the leaf goes first, which keeps the tree
        // shallow. The second pick also needs root < next, as a node cannot become its own child.
        if (leaf >= n || a[root].key < a[leaf].key) {
            a[next].key = a[root].key;
            a[root++].key = uint32_t(next);
        } else {
            a[next].key = a[leaf++].key;
        }
        if (leaf >= n || (root < next && a[root].key < a[leaf].key)) {
            a[next].key += a[root].key;
            a[root++].key = uint32_t(next);
        } else {
            a[next].key += a[leaf++].key;
        }
    }
    a[n - 2].key = 0;
    for (int next = n - 3; next >= 0; --next) {
        a[next].key = a[a[next].key].key + 1;
    }
    int available = 1, usedNodes = 0, depth = 0;
    root = n - 2;
    int next = n - 1;
    while (available > 0) {
        // available counts the places on this level. Those not taken by internal nodes are leaves,
        // and every internal node opens two places on the next level.
        while (root >= 0 && int(a[root].key) == depth) {
            ++usedNodes;
            --root;
        }
        while (available > usedNodes) {
            a[next--].key = uint32_t(depth);
            --available;
        }
        available = 2 * usedNodes;
        ++depth;
        usedNodes = 0;
    }
}

/// The number of codes of each length from the n depths, limited to maxBits: codes deeper than maxBits move
/// up, then leaves move down until the Kraft sum is whole again.
void limitedCounts(const CodeSymbol* a, int n, int maxBits, int perLength[33]) {
    for (int i = 0; i < n; ++i) {
        // The cap at 32 keeps the index inside the array; those depths are folded into maxBits
        // just below anyway.
        ++perLength[std::min<uint32_t>(a[i].key, 32)];
    }
    for (int bits = maxBits + 1; bits <= 32; ++bits) {
        perLength[maxBits] += perLength[bits];
        perLength[bits] = 0;
    }
    uint32_t total = 0;
    for (int bits = maxBits; bits > 0; --bits) {
        total += uint32_t(perLength[bits]) << (maxBits - bits);
    }
    // Folding can only make the sum too large, so counting down reaches the target. A round takes
    // one leaf from the deepest level and pairs it with a shallower leaf, both one level below
    // where that one was. With maxBits 3, depths 1, 2, 3, 4, 4 fold to a sum of 4 + 2 + 3 = 9
    // instead of 8; the leaf of length 2 then becomes two of length 3, leaving 1, 3, 3, 3, 3.
    while (total != (1u << maxBits)) {
        --perLength[maxBits];
        for (int bits = maxBits - 1; bits > 0; --bits) {
            if (perLength[bits] > 0) {
                --perLength[bits];
                perLength[bits + 1] += 2;
                break;
            }
        }
        --total;
    }
}

/// Huffman code lengths for the given frequencies, limited to maxBits; at least two codes when any is used.
void buildLengths(const uint32_t* frequencies, int count, int maxBits, uint8_t* lengths) {
    CodeSymbol symbols[kLiteralCodes + 2];
    int used = 0;
    for (int s = 0; s < count; ++s) {
        lengths[s] = 0;
        if (frequencies[s] > 0) {
            symbols[used++] = {frequencies[s], uint16_t(s)};
        }
    }
    if (used == 0) {
        // No symbol at all (distances of a block of literals): two codes that are never sent.
        lengths[0] = lengths[1] = 1;
        return;
    }
    if (used == 1) {
        // A lone code is made complete with a partner that is never sent.
        lengths[symbols[0].symbol] = 1;
        lengths[symbols[0].symbol == 0 ? 1 : 0] = 1;
        return;
    }
    // Stable, so symbols of equal frequency keep their order and equal input gives equal lengths.
    // depthsInPlace() needs ascending keys and at least two of them, which the two cases above
    // ensure.
    std::stable_sort(symbols, symbols + used, [](const CodeSymbol& a, const CodeSymbol& b) { return a.key < b.key; });
    depthsInPlace(symbols, used);
    int perLength[33] = {};
    limitedCounts(symbols, used, maxBits, perLength);
    // The most frequent symbols (at the end of the sorted list) take the shortest codes.
    int j = used;
    for (int bits = 1; bits <= maxBits; ++bits) {
        for (int k = perLength[bits]; k > 0; --k) {
            lengths[symbols[--j].symbol] = uint8_t(bits);
        }
    }
}

/// Canonical codes for the lengths, bit-reversed for LSB-first output.
void buildCodes(const uint8_t* lengths, int count, uint16_t* codes) {
    int perLength[kMaxBits + 1] = {};
    for (int s = 0; s < count; ++s) {
        ++perLength[lengths[s]];
    }
    // Unused symbols have length 0 and must not count, or they would shift the first code of every
    // length.
    perLength[0] = 0;
    uint32_t next[kMaxBits + 2] = {};
    uint32_t code = 0;
    for (int bits = 1; bits <= kMaxBits; ++bits) {
        code = (code + perLength[bits - 1]) << 1;
        next[bits] = code;
    }
    // Codes of one length are consecutive in symbol order, so a decoder can rebuild them from the
    // lengths alone. Lengths 2, 2, 1 give the codes 10, 11 and 0, kept reversed as 1, 3 and 0.
    for (int s = 0; s < count; ++s) {
        int bits = lengths[s];
        uint32_t value = bits ? next[bits]++ : 0;
        uint32_t reversed = 0;
        for (int i = 0; i < bits; ++i) {
            reversed = (reversed << 1) | ((value >> i) & 1);
        }
        codes[s] = uint16_t(reversed);
    }
}

/// One symbol of a block: a literal (distance 0) or a match.
struct BlockSymbol {
    uint16_t value;     ///< literal byte or match length
    uint16_t distance;  ///< 0 for a literal
};

/// The code-length code's items of a dynamic block header.
struct LengthItem {
    uint8_t symbol;
    uint8_t extra;
};

/// The deflate stream of one input.
class Encoder {
public:
    // m_head holds the newest position for each hash, and m_prev, a ring over the window, the
    // position before it with the same hash. Both start at kNone because 0 is a real position.
    Encoder(const uint8_t* in, size_t size, uint8_t* out, size_t capacity)
        : m_in(in), m_size(size), m_writer(out, capacity), m_head(1u << kHashBits, kNone), m_prev(kWindow, kNone) {
        m_symbols.reserve(kMaxSymbols + 1);
    }

    /// Runs the whole stream. bare receives whether the input should go out as it is, without framing
    /// (allowed only when allowBare: the caller then writes it); the result is the stream's length.
    int run(bool allowBare, bool& bare) {
        bare = false;
        m_allowBare = allowBare;
        matchAll();
        // Nothing has been written at this point: writeBlock() sets m_bare only for a first block
        // that is also the last.
        if (m_bare) {
            bare = true;
            return 0;
        }
        m_writer.align();
        return m_writer.full() ? Deflater::kNoRoom : int(m_writer.size());
    }

private:
    uint32_t hashAt(size_t p) const {
        // Three bytes at shifts 10, 5 and 0 are folded into 15 bits. Different triples can share a
        // hash, so a chain entry is just a candidate and longestMatch() has to compare the bytes.
        return ((uint32_t(m_in[p]) << (2 * kHashShift)) ^ (uint32_t(m_in[p + 1]) << kHashShift) ^ m_in[p + 2]) &
               kHashMask;
    }

    /// Inserts position p into its hash chain; returns the previous head of the chain.
    int32_t insert(size_t p) {
        // The hash reads three bytes, so the last two positions of the input are not entered. A
        // position may be inserted only once: a second time would link it to itself and cut off
        // the older entries.
        if (p + kMinMatch > m_size) {
            return kNone;
        }
        uint32_t h = hashAt(p);
        int32_t head = m_head[h];
        m_prev[p & (kWindow - 1)] = head;
        m_head[h] = int32_t(p);
        return head;
    }

    uint32_t longestMatch(size_t pos, int32_t candidate, uint32_t previousLength, uint32_t& matchStart) const {
        // previousLength is the length to beat: matchStart changes only for a longer match, and
        // without one the result is previousLength itself, which matchAll() takes as no
        // improvement. After a match of 32 or more the walk is cut from 4096 candidates to 1024,
        // as there is less left to gain.
        uint32_t chain = previousLength >= kGoodLength ? kMaxChain >> 2 : kMaxChain;
        const size_t limit = pos > kMaxDistance ? pos - kMaxDistance : 0;
        const uint32_t most = uint32_t(std::min<size_t>(kMaxMatch, m_size - pos));
        uint32_t best = previousLength;
        const uint8_t* here = m_in + pos;
        while (candidate != kNone && size_t(candidate) >= limit && size_t(candidate) < pos && chain-- > 0) {
            const uint8_t* there = m_in + candidate;
            // The byte at index best goes first, since a candidate that differs there cannot be
            // longer. The test best < most has to precede it, or here[best] could lie past the
            // input.
            if (best < most && there[best] == here[best] && there[0] == here[0] && there[1] == here[1]) {
                uint32_t length = 2;
                while (length < most && there[length] == here[length]) {
                    ++length;
                }
                if (length > best) {
                    best = length;
                    matchStart = uint32_t(candidate);
                    if (length >= kNiceLength || length >= most) {
                        break;
                    }
                }
            }
            int32_t next = m_prev[size_t(candidate) & (kWindow - 1)];
            // Links must run to smaller positions, which makes the walk finite. kNone is -1,
            // passes this test and is caught by the loop condition.
            if (next >= candidate) {
                break;
            }
            candidate = next;
        }
        return best;
    }

    /// Lazy evaluation: a match is taken only when the match at the next position is not longer.
    void matchAll() {
        // A match found at pos - 1 is held back for one step and weighed against the one at pos.
        // Take five equal bytes: step 0 marks the first as pending; step 1 finds length 4 at start
        // 0 and sends the first byte as a literal; step 2 finds nothing longer, so the match goes
        // out with distance 2 - 1 - 0 = 1 and pos moves to 1 + 4 = 5.
        size_t pos = 0;
        uint32_t matchLength = kMinMatch - 1, matchStart = 0;
        bool literalPending = false;
        while (pos < m_size && !m_bare) {
            int32_t head = insert(pos);
            uint32_t previousLength = matchLength, previousStart = matchStart;
            matchLength = kMinMatch - 1;
            if (head != kNone && previousLength < kLazyLimit && pos - size_t(head) <= kMaxDistance) {
                matchLength = longestMatch(pos, head, previousLength, matchStart);
                if (matchLength == kMinMatch && pos - matchStart > kTooFar) {
                    matchLength = kMinMatch - 1;
                }
            }
            if (previousLength >= kMinMatch && matchLength <= previousLength) {
                addMatch(previousLength, uint32_t(pos - 1 - previousStart));
                size_t end = pos - 1 + previousLength;
                // Both pos - 1 and pos are in the chains already, so insertion resumes at pos + 1.
                // The bytes inside the match are entered so that later matches can start from
                // them.
                for (size_t p = pos + 1; p < end; ++p) {
                    insert(p);
                }
                pos = end;
                literalPending = false;
                matchLength = kMinMatch - 1;
            } else if (literalPending) {
                // The byte at pos - 1 had no match, or a shorter one than pos has. It becomes a
                // literal, and literalPending stays set for the byte at pos.
                addLiteral(m_in[pos - 1]);
                ++pos;
            } else {
                literalPending = true;
                ++pos;
            }
            closeBlockWhenDue(pos, false);
        }
        // No match can still be held back here, because the last two positions find none; at most
        // one byte is left over.
        if (literalPending && !m_bare) {
            addLiteral(m_in[pos - 1]);
        }
        if (!m_bare) {
            closeBlockWhenDue(m_size, true);
        }
    }

    void addLiteral(uint8_t c) {
        m_symbols.push_back({c, 0});
        ++m_literalFrequencies[c];
    }
    void addMatch(uint32_t length, uint32_t distance) {
        m_symbols.push_back({uint16_t(length), uint16_t(distance)});
        // Length codes share an alphabet with the literals and start at 257, behind the
        // end-of-block symbol 256. Length 20 has code 12 and so counts for symbol 269.
        ++m_literalFrequencies[257 + codeMaps().lengthCode[length]];
        ++m_distanceFrequencies[codeMaps().distanceCode[distance]];
        ++m_matches;
    }

    /// Closes the block at the symbol limit, when it packs well enough early, or at the end.
    void closeBlockWhenDue(size_t pos, bool last) {
        // The block's input ends where the symbols end: before a literal still pending at pos - 1.
        size_t covered = m_blockEnd;
        // m_coveredSymbols marks how far the queue has been summed, so a call adds just the
        // symbols queued since the previous one.
        for (size_t i = m_coveredSymbols; i < m_symbols.size(); ++i) {
            covered += m_symbols[i].distance ? m_symbols[i].value : 1;
        }
        m_coveredSymbols = m_symbols.size();
        m_blockEnd = covered;
        if (!last) {
            // A step queues at most one symbol, so the count cannot jump over the limit or over a
            // multiple of 4096. m_lastCheck keeps the estimate from being repeated while the count
            // stands still, as after a step that only marks a byte as pending.
            bool atLimit = m_symbols.size() >= kMaxSymbols;
            bool check = !m_symbols.empty() && m_symbols.size() % kCheckEvery == 0 && m_symbols.size() != m_lastCheck;
            if (!atLimit && !(check && packsWellEnough())) {
                return;
            }
        }
        writeBlock(last);
        m_symbols.clear();
        m_coveredSymbols = 0;
        std::fill(std::begin(m_literalFrequencies), std::end(m_literalFrequencies), 0);
        std::fill(std::begin(m_distanceFrequencies), std::end(m_distanceFrequencies), 0);
        m_matches = 0;
        m_blockStart = m_blockEnd;
        m_firstBlock = false;
    }

    bool packsWellEnough() {
        m_lastCheck = m_symbols.size();
        // A rough price without building codes: 8 bits a symbol, plus 5 and the extra bits for a
        // distance. With 4096 symbols, 1000 of them matches at 15 distance bits, that is 47768
        // bits or 5971 bytes, so the block must cover at least 11944 input bytes to be closed
        // early.
        uint64_t bits = uint64_t(m_symbols.size()) * 8;
        for (int d = 0; d < kDistanceCodes; ++d) {
            bits += uint64_t(m_distanceFrequencies[d]) * (5 + kDistanceExtra[d]);
        }
        uint64_t input = m_blockEnd - m_blockStart;
        return m_matches < m_symbols.size() / 2 && bits / 8 < input / 2;
    }

    void writeBlock(bool last) {
        // A coded block ends with this symbol once. It has to be counted before the lengths are
        // built, or it would get no code.
        m_literalFrequencies[kEndOfBlock] = 1;
        uint8_t literalLengths[kLiteralCodes], distanceLengths[kDistanceCodes];
        buildLengths(m_literalFrequencies, kLiteralCodes, kMaxBits, literalLengths);
        buildLengths(m_distanceFrequencies, kDistanceCodes, kMaxBits, distanceLengths);
        DynamicHeader header = planHeader(literalLengths, distanceLengths);
        uint64_t dynamicBits = 3 + header.bits + payloadBits(literalLengths, distanceLengths);
        uint8_t fixedLiterals[kLiteralCodes + 2], fixedDistances[kDistanceCodes];
        fixedLengths(fixedLiterals, fixedDistances);
        uint64_t fixedBits = 3 + payloadBits(fixedLiterals, fixedDistances);
        uint64_t codedBytes = (std::min(dynamicBits, fixedBits) + 7) / 8;
        uint64_t input = m_blockEnd - m_blockStart;
        // Bare output needs a single block that covers the whole input, since earlier blocks would
        // already be in the writer. A tie counts as bare, and so does an empty input.
        if (last && m_firstBlock && m_allowBare && input <= codedBytes) {
            m_bare = true;
            return;
        }
        // The 4 bytes are the stored length and its complement: 1000 input bytes are stored once
        // coding them takes 1004 or more. Ties go to stored here and to the fixed form below,
        // which needs no header.
        if (input + 4 <= codedBytes) {
            writeStored(last);
        } else if (fixedBits <= dynamicBits) {
            m_writer.put(last ? 1 : 0, 1);
            m_writer.put(1, 2);
            writeSymbols(fixedLiterals, fixedDistances);
        } else {
            m_writer.put(last ? 1 : 0, 1);
            m_writer.put(2, 2);
            writeHeader(header);
            writeSymbols(literalLengths, distanceLengths);
        }
    }

    static void fixedLengths(uint8_t* literals, uint8_t* distances) {
        std::memset(literals, 8, 144);
        std::memset(literals + 144, 9, 112);
        std::memset(literals + 256, 7, 24);
        std::memset(literals + 280, 8, 6);
        std::memset(distances, 5, kDistanceCodes);
    }

    uint64_t payloadBits(const uint8_t* literalLengths, const uint8_t* distanceLengths) const {
        // Has to agree with what writeSymbols() puts, as the choice of block form rests on it:
        // code bits plus extra bits, with the end-of-block symbol included through its count of 1.
        uint64_t bits = 0;
        for (int s = 0; s < kLiteralCodes; ++s) {
            bits += uint64_t(m_literalFrequencies[s]) * literalLengths[s];
            if (s >= 257) {
                bits += uint64_t(m_literalFrequencies[s]) * kLengthExtra[s - 257];
            }
        }
        for (int d = 0; d < kDistanceCodes; ++d) {
            bits += uint64_t(m_distanceFrequencies[d]) * (distanceLengths[d] + kDistanceExtra[d]);
        }
        return bits;
    }

    struct DynamicHeader {
        int literals, distances, lengthCodes;
        std::vector<LengthItem> items;
        uint8_t lengthLengths[kLengthCodes];
        uint64_t bits;
    };

    /// Run-length codes for the concatenated code lengths (16 repeats the previous, 17 and 18 zeros).
    static void runLengths(const uint8_t* lengths, int count, std::vector<LengthItem>& items) {
        // Seven lengths of 8 become a plain 8 and one item 16 with extra 3, which stands for six
        // repeats. A run of 140 zeros becomes one item 18 with extra 127, which stands for 138,
        // and two plain zeros.
        int i = 0;
        while (i < count) {
            uint8_t value = lengths[i];
            int run = 1;
            while (i + run < count && lengths[i + run] == value) {
                ++run;
            }
            i += run;
            if (value == 0) {
                while (run >= 11) {
                    int n = std::min(run, 138);
                    items.push_back({18, uint8_t(n - 11)});
                    run -= n;
                }
                if (run >= 3) {
                    items.push_back({17, uint8_t(run - 3)});
                    run = 0;
                }
            } else {
                items.push_back({value, 0});
                --run;
                while (run >= 3) {
                    int n = std::min(run, 6);
                    items.push_back({16, uint8_t(n - 3)});
                    run -= n;
                }
            }
            while (run-- > 0) {
                items.push_back({value, 0});
            }
        }
    }

    DynamicHeader planHeader(const uint8_t* literalLengths, const uint8_t* distanceLengths) const {
        DynamicHeader header;
        header.literals = kLiteralCodes;
        // Trailing zero lengths are not sent. The floors of 257 and 1 come from the header fields,
        // which hold the counts minus these values.
        while (header.literals > 257 && literalLengths[header.literals - 1] == 0) {
            --header.literals;
        }
        header.distances = kDistanceCodes;
        while (header.distances > 1 && distanceLengths[header.distances - 1] == 0) {
            --header.distances;
        }
        // Both tables are joined before the run-length step, so a run may cross from the literal
        // lengths into the distance lengths.
        uint8_t all[kLiteralCodes + kDistanceCodes];
        std::memcpy(all, literalLengths, header.literals);
        std::memcpy(all + header.literals, distanceLengths, header.distances);
        runLengths(all, header.literals + header.distances, header.items);
        uint32_t frequencies[kLengthCodes] = {};
        for (const LengthItem& item : header.items) {
            ++frequencies[item.symbol];
        }
        buildLengths(frequencies, kLengthCodes, kMaxLengthBits, header.lengthLengths);
        header.lengthCodes = kLengthCodes;
        // Trimming follows the stored order, not the symbol number, because writeHeader() sends
        // the lengths in that order.
        while (header.lengthCodes > 4 && header.lengthLengths[kLengthOrder[header.lengthCodes - 1]] == 0) {
            --header.lengthCodes;
        }
        // Must match writeHeader() bit for bit: 14 bits of counts, 3 for each length sent, then
        // the items with their 2, 3 or 7 extra bits.
        header.bits = 5 + 5 + 4 + 3 * uint64_t(header.lengthCodes);
        for (const LengthItem& item : header.items) {
            header.bits += header.lengthLengths[item.symbol] + (item.symbol == 16   ? 2
                                                                : item.symbol == 17 ? 3
                                                                : item.symbol == 18 ? 7
                                                                                    : 0);
        }
        return header;
    }

    void writeHeader(const DynamicHeader& header) {
        m_writer.put(uint32_t(header.literals - 257), 5);
        m_writer.put(uint32_t(header.distances - 1), 5);
        m_writer.put(uint32_t(header.lengthCodes - 4), 4);
        for (int i = 0; i < header.lengthCodes; ++i) {
            m_writer.put(header.lengthLengths[kLengthOrder[i]], 3);
        }
        uint16_t codes[kLengthCodes];
        buildCodes(header.lengthLengths, kLengthCodes, codes);
        for (const LengthItem& item : header.items) {
            m_writer.put(codes[item.symbol], header.lengthLengths[item.symbol]);
            if (item.symbol >= 16) {
                m_writer.put(item.extra, item.symbol == 16 ? 2 : item.symbol == 17 ? 3 : 7);
            }
        }
    }

    void writeSymbols(const uint8_t* literalLengths, const uint8_t* distanceLengths) {
        uint16_t literalCodes[kLiteralCodes], distanceCodes[kDistanceCodes];
        buildCodes(literalLengths, kLiteralCodes, literalCodes);
        buildCodes(distanceLengths, kDistanceCodes, distanceCodes);
        const CodeMaps& maps = codeMaps();
        for (const BlockSymbol& symbol : m_symbols) {
            // Once the writer is full the run has failed, so the remaining symbols are skipped.
            if (m_writer.full()) {
                return;
            }
            if (symbol.distance == 0) {
                m_writer.put(literalCodes[symbol.value], literalLengths[symbol.value]);
                continue;
            }
            // The order within a match is fixed: length code, its extra bits, distance code, its
            // extra bits. Length 20 goes out as symbol 269 and then 20 - 19 = 1 in two bits.
            int lengthCode = maps.lengthCode[symbol.value];
            m_writer.put(literalCodes[257 + lengthCode], literalLengths[257 + lengthCode]);
            m_writer.put(symbol.value - kLengthBase[lengthCode], kLengthExtra[lengthCode]);
            int distanceCode = maps.distanceCode[symbol.distance];
            m_writer.put(distanceCodes[distanceCode], distanceLengths[distanceCode]);
            m_writer.put(symbol.distance - kDistanceBase[distanceCode], kDistanceExtra[distanceCode]);
        }
        m_writer.put(literalCodes[kEndOfBlock], literalLengths[kEndOfBlock]);
    }

    void writeStored(bool last) {
        size_t at = m_blockStart;
        do {
            // The length field has 16 bits, so 70000 bytes go out as pieces of 65535 and 4465, and
            // the last-block flag may be set on the closing piece alone.
            uint32_t n = uint32_t(std::min<size_t>(kMaxStoredBlock, m_blockEnd - at));
            bool final = last && at + n == m_blockEnd;
            m_writer.put(final ? 1 : 0, 1);
            m_writer.put(0, 2);
            m_writer.align();
            m_writer.put(n, 16);
            m_writer.put(~n & 0xFFFF, 16);
            m_writer.bytes(m_in + at, n);
            at += n;
        } while (at < m_blockEnd && !m_writer.full());
    }

    // Borrowed, not copied: the input must stay unchanged for the whole run, as match search and
    // stored blocks read from it directly.
    const uint8_t* m_in;
    size_t m_size;
    BitWriter m_writer;
    std::vector<int32_t> m_head;
    std::vector<int32_t> m_prev;
    std::vector<BlockSymbol> m_symbols;
    size_t m_coveredSymbols = 0;
    size_t m_lastCheck = 0;
    uint32_t m_literalFrequencies[kLiteralCodes] = {};
    uint32_t m_distanceFrequencies[kDistanceCodes] = {};
    uint32_t m_matches = 0;
    size_t m_blockStart = 0;
    // Where the queued symbols end in the input, which can be one byte behind the scan while a
    // literal is pending.
    size_t m_blockEnd = 0;
    bool m_firstBlock = true;
    bool m_allowBare = false;
    bool m_bare = false;
};

int deflateInto(const uint8_t* in, size_t size, uint8_t* out, size_t capacity, bool allowBare, bool& bare) {
    // Positions are kept as int32_t and the result is an int, so larger inputs are refused. A null
    // input is accepted with size 0.
    if (size > size_t(INT32_MAX) || (!in && size > 0)) {
        return Deflater::kNoRoom;
    }
    try {
        return Encoder(in, size, out, capacity).run(allowBare, bare);
    } catch (const std::bad_alloc&) {
        return Deflater::kNoRoom;
    }
}

}  // namespace

int Deflater::deflate(const uint8_t* in, size_t size, uint8_t* out, size_t capacity) {
    // Without a method word a reader could not tell raw bytes from a stream, so bare output is
    // ruled out here.
    bool bare = false;
    return deflateInto(in, size, out, capacity, false, bare);
}

int Deflater::pack(const uint8_t* in, size_t size, uint8_t* out, size_t capacity) {
    // Must come first, as capacity - 2 would otherwise wrap around to a huge size.
    if (capacity < 2) {
        return kNoRoom;
    }
    bool bare = false;
    int n = deflateInto(in, size, out + 2, capacity - 2, true, bare);
    if (bare) {
        // The encoder writes nothing for bare input, so the room is checked here. When capacity
        // equals size, as in SFS_Code(), a bare result ends in kNoRoom.
        if (capacity - 2 < size) {
            return kNoRoom;
        }
        std::memcpy(out + 2, in, size);
        n = int(size);
    }
    if (n < 0) {
        return kNoRoom;
    }
    uint16_t method = bare ? Inflater::kStored : Inflater::kDeflated;
    // The method word is stored low byte first.
    out[0] = uint8_t(method);
    out[1] = uint8_t(method >> 8);
    return n + 2;
}

}  // namespace sfslib
