#pragma once
/// Least-significant-digit radix sort of 32-bit unsigned keys: four stable passes of eight bits, each
/// counting the 256 digits, turning the counts into start offsets and scattering into the other buffer.
/// The sorts count all four digits in one read and skip a pass whose digit is the same in every key (it
/// would leave the order as it is). The result is back in the buffer it started in. The keyed form carries a parallel
/// array of record indices along. Floats that are not negative sort by their bits as unsigned numbers.
///
/// `KeyBitsOrder` gives the order that the keyed form gives from the identity, in fewer passes, and hands each
/// index its place instead of writing the order out: each key's bits and its index travel as one 64-bit item,
/// sorted by the key in three passes of eleven bits (a pass whose digit is the same in every key skipped), the
/// last pass placing the indices where the caller wants them; a short list is sorted by insertion.

#include <cstddef>
#include <cstdint>
#include <span>

namespace corelib {

/// One pass over the digit at `shift`: from keys (and indices, when not null) into outKeys (outIndices).
void RadixSortPass(std::span<const uint32_t> keys, const uint32_t* indices, std::span<uint32_t> outKeys,
                   uint32_t* outIndices, int shift);

/// Sorts keys ascending, stably; scratch holds at least keys.size() entries.
void RadixSortKeys(std::span<uint32_t> keys, std::span<uint32_t> scratch);

/// Sorts keys ascending and moves indices with them; the scratch arrays hold at least keys.size() each.
void RadixSortKeysWithIndex(std::span<uint32_t> keys, std::span<uint32_t> indices, std::span<uint32_t> keyScratch,
                            std::span<uint32_t> indexScratch);

/// The order of float keys by their bits as unsigned numbers, ascending; equal keys keep their indices
/// ascending. Made with at least keys.size() entries in items and in scratch (an internal error otherwise,
/// as are more than 2^32 keys), which it uses until `place` returns.
class KeyBitsOrder {
public:
    static constexpr int kDigitBits = 11;
    static constexpr uint32_t kDigits = 1u << kDigitBits;
    static constexpr int kPasses = 3;  // 11 + 11 + 10 bits

    KeyBitsOrder(std::span<const float> keys, std::span<uint64_t> items, std::span<uint64_t> scratch);

    /// Calls place(place, index) once for each key: its index and its place in the order (0 first), in no
    /// particular order of places.
    template <typename Place>
    void place(Place&& place) const {
        if (m_lastPass < 0) {
            for (size_t i = 0; i < m_items.size(); ++i) {
                place(i, static_cast<uint32_t>(m_items[i]));
            }
            return;
        }
        uint32_t start[kDigits];
        starts(m_lastPass, start);
        const int shift = kKeyShift + m_lastPass * kDigitBits;
        for (const uint64_t item : m_items) {
            place(size_t(start[(item >> shift) & (kDigits - 1)]++), static_cast<uint32_t>(item));
        }
    }

private:
    static constexpr int kKeyShift = 32;

    uint32_t digit(uint64_t item, int pass) const {
        return static_cast<uint32_t>(item >> (kKeyShift + pass * kDigitBits)) & (kDigits - 1);
    }
    /// Each digit's first place in the output of the pass.
    void starts(int pass, uint32_t start[kDigits]) const;

    uint32_t m_counts[kPasses][kDigits] = {};
    std::span<const uint64_t> m_items;  ///< sorted by every pass before the last (or whole)
    int m_lastPass = -1;                ///< the pass left to place, or -1 when none is
};

}  // namespace corelib
