#pragma once
/// The weather's shared noise table: 499 values in [0, 1) and one cursor, from which every random choice of
/// the cloud layouts is drawn. A draw advances the cursor (498 wraps to 0) and returns the entry there, so a
/// square seeded the same way is always laid out the same way. The table is filled once with our own 15-bit
/// pseudo-random sequence when first used; the cloud data file may then overwrite its entries. Nothing refills
/// it afterwards.
///
/// Process-wide and unsynchronised: render thread only.

#include <cstdint>

namespace CloudsMan {

class CNoiseGenerator {
public:
    static constexpr int kEntries = 499;

    /// The next table value.
    static float next();
    /// The mean of n successive draws.
    static float average(int n);
    /// cursor = ((key >> 16 & 0xFFFF) x 491 + (key & 0xFFFF) x 211) mod 499, in unsigned 32-bit arithmetic.
    static void seedFromKey(uint32_t key);

    static int cursor();
    static void setCursor(int cursor);
    /// The value at the cursor, without advancing it.
    static float current();
    static float entry(int index);
    /// Stores a value, kept within [0, 1) (it becomes an index in the layouts); a bad index is ignored.
    static void setEntry(int index, float value);
    /// Refills the table from the start of the pseudo-random sequence and sets the cursor to 0.
    static void fillPseudoRandom();
};

}  // namespace CloudsMan
