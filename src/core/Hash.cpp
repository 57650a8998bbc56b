/*
 * Keeps 64-bit keys and values in two parallel arrays, using open addressing with double hashing,
 * and supplies ascending prime tables for sizes. Lookups, insertions and removals go through find,
 * which yields a slot that the caller must still check. put allocates on first use and enlarges or
 * rebuilds the arrays before inserting; remove leaves a deleted mark behind. Two key values,
 * kEmpty and kDeleted, mark slots and so cannot be stored.
 */
#include "core/Hash.h"

#include <cstdlib>

namespace corelib {
namespace hash {

// Must stay in ascending order, because primeAtLeast searches it by halving.
const uint32_t kPrimes[kPrimeCount] = {
    17,        23,        29,        37,        47,        59,         71,         89,         107,        131,
    157,       191,       229,       277,       337,       409,        491,        593,        719,        863,
    1039,      1249,      1499,      1801,      2161,      2593,       3119,       3761,       4513,       5417,
    6521,      7829,      9397,      11279,     13537,     16249,      19501,      23417,      28109,      33739,
    40487,     48589,     58309,     69991,     84011,     100823,     120997,     145207,     174257,     209123,
    250949,    301141,    361373,    433651,    520381,    624467,     749383,     899263,     1079123,    1294957,
    1553971,   1864769,   2237743,   2685301,   3222379,   3866857,    4640231,    5568287,    6681947,    8018347,
    9622021,   11546449,  13855747,  16626941,  19952329,  23942797,   28731359,   34477637,   41373173,   49647809,
    59577379,  71492873,  85791451,  102949741, 123539747, 148247713,  177897311,  213476789,  256172149,  307406587,
    368887919, 442665511, 531198691, 637438433, 764926171, 917911471,  1101493807, 1321792573, 1586151131, 1903381357,
};

// Indexed by sizeIndex and ascending, so the next index is a larger table. find relies on the
// sizes being prime.
const int64_t kInt64Primes[kInt64PrimeCount] = {
    11,        37,        71,        127,       179,        257,        359,        491,        661,        887,
    1181,      1543,      2003,      2609,      3391,       4421,       5743,       7477,       9733,       12659,
    16477,     21467,     27917,     36341,     47279,      61543,      80107,      104243,     135697,     176591,
    229837,    299147,    389357,    506773,    659563,     858457,     1117301,    1454239,    1892719,    2463467,
    3206297,   4173139,   5431507,   7069357,   9201041,    11975519,   15586651,   20286697,   26403983,   34365923,
    44728693,  58216307,  75770999,  98619179,  128357069,  167062199,  217438579,  283005641,  368343881,  479415229,
    623979347, 812135741, 1057029301, 1375768733, 1790621681, 2147483647,
};

// Binary search for the first prime not below want: 100 gives 107, and 107 gives itself. A want
// above the last entry gets that last entry, which is then smaller than asked.
uint32_t primeAtLeast(uint64_t want) {
    int low = 0;
    int high = kPrimeCount - 1;
    while (low < high) {
        int middle = (low + high) / 2;
        if (kPrimes[middle] < want) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return kPrimes[low];
}

}  // namespace hash

namespace {

constexpr int64_t kLastIndex = hash::kInt64PrimeCount - 1;
/// Share of the slots that may be live (and, separately, deleted) before the table grows or rebuilds.
constexpr double kFillLimit = 0.4;

bool isFree(int64_t key) { return key == Int64_Hash::kEmpty || key == Int64_Hash::kDeleted; }

// The % operator takes the sign of its left operand, so negative keys leave negative remainders.
// Those are smaller in size than the divisor, so the negation cannot overflow.
int64_t magnitude(int64_t v) { return v < 0 ? -v : v; }

}  // namespace

Int64_Hash::~Int64_Hash() { release(); }

// With keys null again, lookups answer as for an empty table and the next put takes the smallest
// arrays.
void Int64_Hash::release() {
    std::free(values);
    std::free(keys);
    values = keys = nullptr;
    count = deleted = highWater = lowWater = deletedLimit = 0;
}

// Starts over with an empty table: existing entries are dropped, not moved. When memory runs out,
// the old table stays as it was.
bool Int64_Hash::Alloc(int64_t index) {
    int64_t* oldKeys = keys;
    int64_t* oldValues = values;
    if (!takeArrays(index)) {
        return false;
    }
    std::free(oldKeys);
    std::free(oldValues);
    return true;
}

// Replaces the array pointers without freeing the old arrays; a caller that had some must save the
// pointers first and free them afterwards. No member changes on failure.
bool Int64_Hash::takeArrays(int64_t index) {
    // Clamping lets callers ask for one size up or two down without checking the ends of the prime
    // table.
    index = index < 0 ? 0 : (index > kLastIndex ? kLastIndex : index);
    int64_t n = hash::kInt64Primes[index];
    auto* freshValues = static_cast<int64_t*>(std::malloc(static_cast<size_t>(n) * sizeof(int64_t)));
    auto* freshKeys = static_cast<int64_t*>(std::malloc(static_cast<size_t>(n) * sizeof(int64_t)));
    if (!freshValues || !freshKeys) {
        std::free(freshValues);
        std::free(freshKeys);
        return false;
    }
    for (int64_t i = 0; i < n; ++i) {
        freshKeys[i] = kEmpty;
        freshValues[i] = defaultValue;
    }
    values = freshValues;
    keys = freshKeys;
    sizeIndex = index;
    count = deleted = 0;
    // For 11 slots the limit is trunc(4.4) = 4: the fifth key still goes in, and the sixth put
    // finds count 5 and moves to 37 slots.
    highWater = deletedLimit = static_cast<int64_t>(kFillLimit * static_cast<double>(n));
    lowWater = 0;
    return true;
}

// Returns the key's slot or, when it is absent, the slot to insert it in: the first deleted one
// met, else the empty one that ended the search. The arrays must exist.
int64_t Int64_Hash::find(int64_t key) const {
    int64_t n = hash::kInt64Primes[sizeIndex];
    int64_t at = magnitude((key ^ 0x4000000) % n);
    int64_t first = keys[at];
    if (first == key || first == kEmpty) {
        return at;  // most look-ups end here, without the second division
    }
    // The step is between 1 and n - 1, so with n prime the probes reach every slot before
    // repeating. Key 5 in 11 slots starts at 3 with step 6 and goes on to 9 and 4.
    int64_t step = magnitude(key % (n - 1)) + 1;
    int64_t firstDeleted = -1;
    for (int64_t probes = 0; probes < n; ++probes) {
        int64_t k = keys[at];
        if (k == key) {
            return at;
        }
        if (k == kEmpty) {
            return firstDeleted >= 0 ? firstDeleted : at;
        }
        // A deleted slot is remembered but does not end the search, since the key may lie further
        // along the chain.
        if (k == kDeleted && firstDeleted < 0) {
            firstDeleted = at;
        }
        at = (at + step) % n;
    }
    return firstDeleted >= 0 ? firstDeleted : at;
}

// Slots depend on the table size, so each live key is inserted anew. Called with the present
// index, it only clears out deleted marks. If the allocation fails, the table is left unchanged.
void Int64_Hash::resizeTo(int64_t index) {
    int64_t* oldKeys = keys;
    int64_t* oldValues = values;
    // Read before takeArrays moves sizeIndex to the new size.
    int64_t oldSize = size();
    if (!takeArrays(index)) {
        return;
    }
    for (int64_t i = oldSize - 1; i >= 0; --i) {
        if (!isFree(oldKeys[i])) {
            insertFresh(oldKeys[i], oldValues[i]);
        }
    }
    std::free(oldKeys);
    std::free(oldValues);
}

void Int64_Hash::insertFresh(int64_t key, int64_t value) {
    int64_t slot = find(key);
    // A key already present only has its value replaced; a new one counts, and takes back a
    // deleted mark if it lands on one.
    if (isFree(keys[slot])) {
        if (keys[slot] == kDeleted) {
            --deleted;
        }
        keys[slot] = key;
        ++count;
    }
    values[slot] = value;
}

bool Int64_Hash::put(int64_t key, int64_t value) {
    // The two marks are ignored yet reported as success, so false means only a lack of memory or
    // room.
    if (key == kEmpty || key == kDeleted) {
        return true;
    }
    if (!keys && !takeArrays(0)) {
        return false;
    }
    if (count > highWater) {
        resizeTo(sizeIndex + 1);
    }
    if (deleted > deletedLimit) {
        resizeTo(sizeIndex);
    }
    int64_t slot = find(key);
    // Refusing a new key here keeps at least one slot empty, which is what ends a search for an
    // absent key. Existing keys can still be updated.
    if (isFree(keys[slot]) && count + deleted + 1 >= size()) {
        return false;  // growth was refused and the table is full
    }
    insertFresh(key, value);
    return true;
}

int64_t Int64_Hash::get(int64_t key) const {
    if (!keys || key == kEmpty || key == kDeleted) {
        return defaultValue;
    }
    int64_t slot = find(key);
    return keys[slot] == key ? values[slot] : defaultValue;
}

bool Int64_Hash::contains(int64_t key) const {
    if (!keys || key == kEmpty || key == kDeleted) {
        return false;
    }
    return keys[find(key)] == key;
}

void Int64_Hash::remove(int64_t key) {
    if (!keys || key == kEmpty || key == kDeleted) {
        return;
    }
    int64_t slot = find(key);
    if (keys[slot] != key) {
        return;
    }
    // Marked deleted, not empty: an empty slot would cut the probe chain and hide keys placed
    // beyond it.
    keys[slot] = kDeleted;
    values[slot] = defaultValue;
    --count;
    ++deleted;
    if (count < lowWater) {
        resizeTo(sizeIndex - 2);
    }
    // Many deleted marks lengthen searches, so past the limit the table is rebuilt at its present
    // size.
    if (deleted > deletedLimit) {
        resizeTo(sizeIndex);
    }
}

// Keeps the arrays and their size, so refilling needs no allocation until the limit is passed
// again.
void Int64_Hash::clear() {
    for (int64_t i = 0; i < size(); ++i) {
        keys[i] = kEmpty;
        values[i] = defaultValue;
    }
    count = deleted = 0;
}

}  // namespace corelib
