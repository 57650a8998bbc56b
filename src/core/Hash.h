#pragma once
/// Open-addressing hash tables with double hashing over a prime size.
///
/// - `IHash<T>` / `Int_Hash<T>`: signed 32-bit keys. The keys 0x80000000 (empty slot) and 0x80000001
///   (deleted slot) are reserved: `get` answers null for them and `put` stores nothing. At most 40 percent of
///   the slots are live or deleted; the table grows and shrinks by rehashing. Its failures are fatal.
///   `keys` and `values` may be walked directly (a slot is live when its key is not reserved).
/// - `Int64_Hash`: signed 64-bit keys to 64-bit values, on the C runtime heap; keys INT64_MIN (empty) and
///   INT64_MIN + 1 (deleted) are reserved. It reports a failed allocation by answering false and keeping
///   its old arrays. It only grows.
/// No table locks anything.

#include "core/Array.h"

#include <cstdint>

namespace corelib {

namespace hash {

constexpr int kEmpty = static_cast<int>(0x80000000u);
constexpr int kDeleted = static_cast<int>(0x80000001u);
constexpr int kPrimeCount = 100;
constexpr int kInt64PrimeCount = 66;

/// The sizes of the 32-bit-key tables: 17, then each the smallest prime not below the previous times 1.2.
extern const uint32_t kPrimes[kPrimeCount];
/// The sizes of the 64-bit-key table, from 11 to 2^31 - 1.
extern const int64_t kInt64Primes[kInt64PrimeCount];

/// The smallest table prime at least want (want <= the largest prime).
uint32_t primeAtLeast(uint64_t want);

inline bool isReserved(int key) { return key == kEmpty || key == kDeleted; }

}  // namespace hash

/// The integer-keyed table; see the file comment.
template <class T>
class IHash {
public:
    uint32_t lowWater = 0;
    uint32_t highWater = 0;
    uint32_t count = 0;
    uint32_t deleted = 0;
    Array<int> keys{"IHash:keys"};
    Array<T> values{"IHash:values"};

    /// What `find` met: the key's slot, the empty slot that ends the probe, or the first deleted slot.
    enum FindResult { kFoundDeleted = -1, kNotFound = 0, kFound = 1 };

    int size() const { return keys.N; }
    uint32_t Count() const { return count; }

    /// The shared probe: first slot |(key ^ 0x4000000) mod size|, step |key mod (size - 1)| + 1.
    int find(int key, int* slot) const {
        int n = keys.N;
        int h = (key ^ 0x4000000) % n;
        int at = h < 0 ? -h : h;
        if (keys.data[at] == key) {
            *slot = at;
            return kFound;
        }
        int r = key % (n - 1);
        int step = (r < 0 ? -r : r) + 1;
        int firstDeleted = -1;
        for (;;) {
            int k = keys.data[at];
            if (k == key) {
                *slot = at;
                return kFound;
            }
            if (k == hash::kEmpty) {
                break;
            }
            if (k == hash::kDeleted && firstDeleted < 0) {
                firstDeleted = at;
            }
            at = static_cast<int>((static_cast<int64_t>(at) + step) % n);
        }
        if (firstDeleted >= 0) {
            *slot = firstDeleted;
            return kFoundDeleted;
        }
        *slot = at;
        return kNotFound;
    }

    /// Sizes the table for n entries (n = 0 frees it); every entry is dropped.
    void Alloc(uint32_t n) {
        if (n == 0) {
            keys.Alloc(0);
            values.Alloc(0);
            lowWater = highWater = count = deleted = 0;
            return;
        }
        uint64_t want = static_cast<uint64_t>(n) * 4;
        if (want > hash::kPrimes[hash::kPrimeCount - 1]) {
            INTERNAL_ERROR("IHash: too big size (%i)", static_cast<int>(want > INT32_MAX ? INT32_MAX : want));
        }
        int newSize = static_cast<int>(hash::primeAtLeast(want));
        if (newSize != keys.N) {
            keys.Alloc(newSize);
            values.Alloc(newSize);
        }
        for (int i = 0; i < newSize; ++i) {
            keys.data[i] = hash::kEmpty;
        }
        count = deleted = 0;
        highWater = static_cast<uint32_t>((static_cast<uint64_t>(newSize) * 4 + 5) / 10);
        lowWater = newSize < 18 ? 0 : static_cast<uint32_t>((static_cast<uint64_t>(newSize) + 5) / 10);
    }

    /// Inserts key with value unless the key is present; the value's slot, or null for a reserved key.
    /// *existed tells whether the key was there already (its value is then unchanged).
    T* insert(int key, const T& value, bool* existed = nullptr) {
        if (existed) {
            *existed = false;
        }
        if (hash::isReserved(key)) {
            return nullptr;
        }
        if (keys.N == 0) {
            Alloc(3);
        }
        int slot = 0;
        int result = find(key, &slot);
        if (result == kFound) {
            if (existed) {
                *existed = true;
            }
            return &values.data[slot];
        }
        store(key, value, slot, result);
        int again = 0;
        find(key, &again);
        return &values.data[again];
    }

    /// Inserts key with value, or replaces the value of a present key. A reserved key stores nothing.
    void put(int key, const T& value) {
        if (hash::isReserved(key)) {
            return;
        }
        if (keys.N == 0) {
            Alloc(3);
        }
        int slot = 0;
        int result = find(key, &slot);
        if (result == kFound) {
            values.data[slot] = value;
            return;
        }
        store(key, value, slot, result);
    }

    /// The value of key, or null when absent.
    T* get(int key) {
        if (keys.N == 0 || hash::isReserved(key)) {
            return nullptr;
        }
        int slot = 0;
        return find(key, &slot) == kFound ? &values.data[slot] : nullptr;
    }
    const T* get(int key) const { return const_cast<IHash*>(this)->get(key); }

    void remove(int key) {
        if (keys.N == 0 || hash::isReserved(key)) {
            return;
        }
        int slot = 0;
        if (find(key, &slot) != kFound) {
            return;
        }
        keys.data[slot] = hash::kDeleted;
        values.data[slot] = T();
        --count;
        ++deleted;
        if (count < lowWater) {
            rehash();
        }
    }

    /// Drops every entry; the table keeps its size.
    void clear() {
        for (int i = 0; i < keys.N; ++i) {
            keys.data[i] = hash::kEmpty;
            values.data[i] = T();
        }
        count = deleted = 0;
    }

    /// Rebuilds the table at the size its live entries need.
    void rehash() {
        Array<int> oldKeys = std::move(keys);
        Array<T> oldValues = std::move(values);
        uint32_t oldCount = count;
        keys.name = oldKeys.name;
        values.name = oldValues.name;
        Alloc(count);
        for (int i = 0; i < oldKeys.N; ++i) {
            int key = oldKeys.data[i];
            if (!hash::isReserved(key)) {
                int slot = 0;
                int result = find(key, &slot);
                keys.data[slot] = key;
                values.data[slot] = std::move(oldValues.data[i]);
                ++count;
                if (result == kFoundDeleted) {
                    --deleted;
                }
            }
        }
        if (count + deleted > highWater) {
            INTERNAL_ERROR("IHash: rehash hi (%i+%i > %i). N is %i, old cnt is %i", static_cast<int>(count),
                           static_cast<int>(deleted), static_cast<int>(highWater), keys.N,
                           static_cast<int>(oldCount));
        }
        if (count < lowWater) {
            INTERNAL_ERROR("IHash: rehash lo");
        }
    }

private:
    void store(int key, const T& value, int slot, int result) {
        keys.data[slot] = key;
        values.data[slot] = value;
        ++count;
        if (result == kFoundDeleted) {
            --deleted;
        } else if (count + deleted > highWater) {
            rehash();
        }
    }
};

/// The integer-keyed table used across the engine.
template <class T>
class Int_Hash : public IHash<T> {};

/// The 64-bit-key table of the file system's lookups; see the file comment.
class Int64_Hash {
public:
    static constexpr int64_t kEmpty = INT64_MIN;
    static constexpr int64_t kDeleted = INT64_MIN + 1;

    int64_t defaultValue = 0;  ///< the value every free slot holds
    int64_t sizeIndex = 0;
    int64_t highWater = 0;
    int64_t lowWater = 0;
    int64_t deletedLimit = 0;
    int64_t count = 0;
    int64_t deleted = 0;
    int64_t* values = nullptr;
    int64_t* keys = nullptr;

    constexpr explicit Int64_Hash(int64_t defaultValue = 0) : defaultValue(defaultValue) {}
    Int64_Hash(const Int64_Hash&) = delete;
    Int64_Hash& operator=(const Int64_Hash&) = delete;
    ~Int64_Hash();

    int64_t size() const { return keys ? hash::kInt64Primes[sizeIndex] : 0; }

    /// Empties the table into fresh arrays of the size of prime[index] (index clamped to 0..65) and frees
    /// the old ones; false when the heap refuses, with the table unchanged.
    bool Alloc(int64_t index);
    /// The key's slot, else the first deleted slot on the probe, else the empty slot that ends it.
    int64_t find(int64_t key) const;
    /// Inserts or replaces; reserved keys are ignored. False when the table could not be allocated or is
    /// too full to take the key.
    bool put(int64_t key, int64_t value);
    /// The value of key, or the default when absent.
    int64_t get(int64_t key) const;
    bool contains(int64_t key) const;
    void remove(int64_t key);
    /// Drops every entry; the arrays stay.
    void clear();
    /// Frees the arrays.
    void release();

private:
    /// Takes fresh, empty arrays without freeing the old ones (the grow and rebuild steps move the entries
    /// over first); false when the heap refuses, with the table unchanged.
    bool takeArrays(int64_t index);
    void resizeTo(int64_t index);
    void insertFresh(int64_t key, int64_t value);
};

}  // namespace corelib
