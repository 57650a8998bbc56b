#pragma once
/// Least-significant-digit radix sort of 32-bit unsigned keys: four stable passes of eight bits, each
/// counting the 256 digits, turning the counts into start offsets and scattering into the other buffer.
/// The sorts count all four digits in one read and skip a pass whose digit is the same in every key (it
/// would leave the order as it is). The result is back in the buffer it started in. The keyed form carries a parallel
/// array of record indices along. Floats that are not negative sort by their bits as unsigned numbers.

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

}  // namespace corelib
