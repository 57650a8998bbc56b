#pragma once
/// The engine's arrays. All allocate through `mem_alloc`; none takes a lock; element access is unchecked
/// (callers keep indices below the count); each starts empty without code, so a global one is ready before any
/// static initialiser runs. A failed allocation is fatal and names the array
/// (`NOT_ENOUGH_MEMORY`), except in `TArray`, whose failed growth is fatal as "TArray[%i]".
///
/// - `Array<T>`: a named fixed-size array; `Alloc` replaces the contents.
/// - `ArrayDynamic<T>`: grows to powers of two (at least 4); `reserve` sets an exact capacity.
/// - `ArrayExp<T>`, `ArrayGrow<T>`: grow by a fixed step, with constructed elements.
/// - `ArrayGrowSimple<T>`: grows by a fixed step, moving plain records bitwise.
/// - `TArray<T>`: polymorphic, optionally aligned, possibly over storage it does not own. Its `size()` is
///   the capacity of its storage; `used()` counts what `append` added.

#include "core/Error.h"
#include "core/Memory.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace corelib {

namespace detail {

/// Raw storage for n elements of T, or null; n * sizeof(T) is computed without overflow.
template <class T>
T* allocateElements(uint64_t n, uint64_t* bytes) {
    *bytes = n * sizeof(T);
    if (n != 0 && *bytes / n != sizeof(T)) {
        return nullptr;
    }
    return static_cast<T*>(mem_alloc(static_cast<size_t>(*bytes)));
}

template <class T>
void constructDefault(T* first, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) {
        new (first + i) T;
    }
}

template <class T>
void constructValue(T* first, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) {
        new (first + i) T();
    }
}

template <class T>
void destroy(T* first, uint64_t n) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
        for (uint64_t i = 0; i < n; ++i) {
            first[i].~T();
        }
    }
}

/// Moves n elements into raw storage and ends them at the source.
template <class T>
void relocate(T* to, T* from, uint64_t n) {
    if constexpr (std::is_trivially_copyable_v<T>) {
        if (n) {
            std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), n * sizeof(T));
        }
    } else {
        for (uint64_t i = 0; i < n; ++i) {
            new (to + i) T(std::move(from[i]));
            from[i].~T();
        }
    }
}

/// The smallest power of two above (or, with orEqual, at least) n; 4 when that is below 4.
inline uint64_t powerOfTwoFor(uint64_t n, bool orEqual) {
    uint64_t capacity = 4;
    while (orEqual ? capacity < n : capacity <= n) {
        capacity *= 2;
    }
    return capacity;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------------------

/// A named fixed-size array of constructed elements.
template <class T>
class Array {
public:
    T* data = nullptr;
    int N = 0;
    const char* name = "A:?";

    Array() = default;
    constexpr explicit Array(const char* arrayName) : name(arrayName ? arrayName : "A:?") {}
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
    Array(Array&& other) noexcept : data(other.data), N(other.N), name(other.name) {
        other.data = nullptr;
        other.N = 0;
    }
    Array& operator=(Array&& other) noexcept {
        if (this != &other) {
            release();
            std::swap(data, other.data);
            std::swap(N, other.N);
            name = other.name;
        }
        return *this;
    }
    ~Array() { release(); }

    /// Frees the old elements and allocates max(n, 0) new ones (constructed; plain types stay unset).
    void Alloc(int n) {
        release();
        if (n <= 0) {
            return;
        }
        uint64_t bytes = 0;
        T* fresh = detail::allocateElements<T>(static_cast<uint64_t>(n), &bytes);
        if (!fresh) {
            NOT_ENOUGH_MEMORY("Array '%s' [%i]", name, n);
        }
        detail::constructDefault(fresh, static_cast<uint64_t>(n));
        data = fresh;
        N = n;
    }

    T& operator[](int i) { return data[i]; }
    const T& operator[](int i) const { return data[i]; }
    int size() const { return N; }
    T* begin() { return data; }
    T* end() { return data + N; }

private:
    void release() {
        detail::destroy(data, static_cast<uint64_t>(N > 0 ? N : 0));
        mem_free(data);
        data = nullptr;
        N = 0;
    }
};

// ---------------------------------------------------------------------------------------------------------

/// A growable array: appending to a full array doubles it (first capacity 4).
template <class T>
class ArrayDynamic {
    T* data_ = nullptr;

public:
    uint32_t count = 0;
    uint32_t capacity = 0;

    ArrayDynamic() = default;
    ArrayDynamic(const ArrayDynamic& other) { append(other); }
    ArrayDynamic& operator=(const ArrayDynamic& other) {
        if (this != &other) {
            clear();
            append(other);
        }
        return *this;
    }
    ArrayDynamic(ArrayDynamic&& other) noexcept : data_(other.data_), count(other.count), capacity(other.capacity) {
        other.data_ = nullptr;
        other.count = other.capacity = 0;
    }
    ArrayDynamic& operator=(ArrayDynamic&& other) noexcept {
        if (this != &other) {
            std::swap(data_, other.data_);
            std::swap(count, other.count);
            std::swap(capacity, other.capacity);
        }
        return *this;
    }
    ~ArrayDynamic() {
        clear();
        mem_free(data_);
        data_ = nullptr;
        capacity = 0;
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    unsigned size() const { return count; }
    bool empty() const { return count == 0; }
    T& operator[](unsigned i) { return data_[i]; }
    const T& operator[](unsigned i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + count; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + count; }
    T& back() { return data_[count - 1]; }

    void push_back(const T& value) {
        if (count >= capacity) {
            T copy(value);  // value may live in this array
            grow(detail::powerOfTwoFor(count, false));
            new (data_ + count) T(std::move(copy));
        } else {
            new (data_ + count) T(value);
        }
        ++count;
    }
    void add(const T& value) { push_back(value); }

    /// Removes element i; the later elements move down by one.
    void remove(unsigned i) {
        if (i >= count) {
            return;
        }
        for (unsigned k = i; k + 1 < count; ++k) {
            data_[k] = std::move(data_[k + 1]);
        }
        --count;
        detail::destroy(data_ + count, 1);
    }

    /// Sets the capacity to max(n, count) exactly; 0 frees the storage.
    void reserve(unsigned n) {
        uint64_t target = n > count ? n : count;
        if (target == capacity) {
            return;
        }
        if (target == 0) {
            mem_free(data_);
            data_ = nullptr;
            capacity = 0;
            return;
        }
        grow(target);
    }

    /// Lowers the count, or raises it with value-initialised elements (zero bytes for plain types).
    void resize(unsigned n) {
        if (n <= count) {
            detail::destroy(data_ + n, count - n);
            count = n;
            return;
        }
        if (n > capacity) {
            grow(detail::powerOfTwoFor(n, true));
        }
        detail::constructValue(data_ + count, n - count);
        count = n;
    }

    /// Count 0; the storage stays.
    void clear() {
        detail::destroy(data_, count);
        count = 0;
    }

    void append(const ArrayDynamic& other) { append(other.data_, other.count); }
    void append(const T* values, unsigned n) {
        if (n == 0) {
            return;
        }
        ArrayDynamic copy;  // the values may live in this array
        if (values >= data_ && values < data_ + capacity) {
            copy.append(values, n);
            values = copy.data_;
        }
        reserveFor(static_cast<uint64_t>(count) + n);
        for (unsigned i = 0; i < n; ++i) {
            new (data_ + count + i) T(values[i]);
        }
        count += n;
    }
    void append(unsigned n, const T& value) {
        T copy(value);
        reserveFor(static_cast<uint64_t>(count) + n);
        for (unsigned i = 0; i < n; ++i) {
            new (data_ + count + i) T(copy);
        }
        count += n;
    }

private:
    void reserveFor(uint64_t n) {
        if (n > capacity) {
            grow(detail::powerOfTwoFor(n, true));
        }
    }

    void grow(uint64_t newCapacity) {
        uint64_t bytes = newCapacity * sizeof(T);
        T* fresh = newCapacity > UINT32_MAX ? nullptr : detail::allocateElements<T>(newCapacity, &bytes);
        if (!fresh) {
            NOT_ENOUGH_MEMORY("ArrayDynamic: sz:%u", static_cast<unsigned>(bytes));
        }
        detail::relocate(fresh, data_, count);
        mem_free(data_);
        data_ = fresh;
        capacity = static_cast<uint32_t>(newCapacity);
    }
};

// ---------------------------------------------------------------------------------------------------------

/// How a step array grows; see the aliases below.
enum class StepGrowth {
    Exp,     ///< constructed elements; a step below 1 is fatal
    Grow,    ///< constructed elements; a step below 1 grows by one
    Simple,  ///< plain records moved bitwise, the new slot left unset; a step below 1 grows by one
};

/// An array that grows by a fixed step when an element is added to a full array.
template <class T, StepGrowth kGrowth>
class StepArray {
public:
    static_assert(kGrowth != StepGrowth::Simple || std::is_trivially_copyable_v<T>,
                  "ArrayGrowSimple holds plain records");

    T* data = nullptr;
    int count = 0;
    int capacity = 0;
    int step = 16;

    StepArray() = default;
    explicit StepArray(int growStep) : step(growStep) {}
    StepArray(const StepArray& other) : step(other.step) { copyFrom(other); }
    StepArray& operator=(const StepArray& other) {
        if (this != &other) {
            Free();
            step = other.step;
            copyFrom(other);
        }
        return *this;
    }
    StepArray(StepArray&& other) noexcept { swap(other); }
    StepArray& operator=(StepArray&& other) noexcept {
        if (this != &other) {
            swap(other);
        }
        return *this;
    }
    ~StepArray() { Free(); }

    T& operator[](int i) { return data[i]; }
    const T& operator[](int i) const { return data[i]; }
    int size() const { return count; }
    T* begin() { return data; }
    T* end() { return data + count; }

    /// Appends a copy of value; the index of the new element.
    int Add(const T& value) {
        if (count + 1 > capacity) {
            T copy(value);  // value may live in this array
            expand(kAddTooMany);
            place(count, std::move(copy));
        } else {
            place(count, value);
        }
        return count++;
    }

    /// Appends a default element (a plain record is left unset); the index of the new element.
    int Add() {
        if (count + 1 > capacity) {
            expand(kAddTooMany);
        }
        if constexpr (kGrowth == StepGrowth::Simple) {
            return count++;
        } else {
            data[count] = T();
            return count++;
        }
    }

    /// Makes room for extra more elements, growing by whole steps.
    void Exp(int extra) {
        while (extra > 0 && count + extra > capacity) {
            expand(kExpTooMany);
        }
    }

    /// Inserts value at index (0 to count); the later elements move up.
    void Insert(int index, const T& value) {
        if (index < 0 || index > count) {
            return;
        }
        T copy(value);
        Add(copy);
        for (int i = count - 1; i > index; --i) {
            data[i] = std::move(data[i - 1]);
        }
        data[index] = std::move(copy);
    }

    /// Removes element index; the later elements move down.
    void Remove(int index) {
        if (index < 0 || index >= count) {
            return;
        }
        for (int i = index; i + 1 < count; ++i) {
            data[i] = std::move(data[i + 1]);
        }
        --count;
        if constexpr (kGrowth != StepGrowth::Simple) {
            data[count] = T();
        }
    }

    /// Count 0 and exactly n slots, unless the capacity is n already.
    void Reset(int n) {
        count = 0;
        if (n == capacity) {
            return;
        }
        Free();
        if (n > 0) {
            reallocate(n);
        }
    }

    /// Count 0; the storage stays.
    void Clear() {
        if constexpr (kGrowth != StepGrowth::Simple) {
            for (int i = 0; i < count; ++i) {
                data[i] = T();
            }
        }
        count = 0;
    }

    /// Frees the storage.
    void Free() {
        if constexpr (kGrowth != StepGrowth::Simple) {
            detail::destroy(data, static_cast<uint64_t>(capacity));
        }
        mem_free(data);
        data = nullptr;
        count = capacity = 0;
    }

private:
    static constexpr const char* kAddTooMany = "ArrayExp: Add: Too many elements";
    static constexpr const char* kExpTooMany = "ArrayExp: Exp: Too many elements";

    void expand(const char* tooMany) {
        int by = step;
        if (by < 1) {
            if constexpr (kGrowth == StepGrowth::Exp) {
                CoreERROR("%s", tooMany);
            }
            by = 1;
        }
        reallocate(capacity + by);
    }

    void place(int index, const T& value) {
        if constexpr (kGrowth == StepGrowth::Simple) {
            std::memcpy(static_cast<void*>(data + index), &value, sizeof(T));
        } else {
            data[index] = value;
        }
    }

    void reallocate(int newCapacity) {
        uint64_t bytes = 0;
        T* fresh = detail::allocateElements<T>(static_cast<uint64_t>(newCapacity), &bytes);
        if (!fresh) {
            failed(bytes);
        }
        if constexpr (kGrowth == StepGrowth::Simple) {
            detail::relocate(fresh, data, static_cast<uint64_t>(count));
        } else {
            detail::constructValue(fresh, static_cast<uint64_t>(newCapacity));
            for (int i = 0; i < count; ++i) {
                fresh[i] = data[i];
            }
            detail::destroy(data, static_cast<uint64_t>(capacity));
        }
        mem_free(data);
        data = fresh;
        capacity = newCapacity;
    }

    [[noreturn]] static void failed(uint64_t bytes) {
        int size = static_cast<int>(bytes);
        if constexpr (kGrowth == StepGrowth::Exp) {
            NOT_ENOUGH_MEMORY("ArrayExp:%i", size);
        } else if constexpr (kGrowth == StepGrowth::Grow) {
            NOT_ENOUGH_MEMORY("ArrayGrow[%i]", size);
        } else {
            NOT_ENOUGH_MEMORY("ArrayGrowSimple[%i]", size);
        }
    }

    void copyFrom(const StepArray& other) {
        if (other.count > 0) {
            reallocate(other.count);
            for (int i = 0; i < other.count; ++i) {
                place(i, other.data[i]);
            }
            count = other.count;
        }
    }

    void swap(StepArray& other) noexcept {
        std::swap(data, other.data);
        std::swap(count, other.count);
        std::swap(capacity, other.capacity);
        std::swap(step, other.step);
    }
};

template <class T>
class ArrayExp : public StepArray<T, StepGrowth::Exp> {
public:
    using StepArray<T, StepGrowth::Exp>::StepArray;
};

template <class T>
class ArrayGrow : public StepArray<T, StepGrowth::Grow> {
public:
    using StepArray<T, StepGrowth::Grow>::StepArray;
};

template <class T>
class ArrayGrowSimple : public StepArray<T, StepGrowth::Simple> {
public:
    using StepArray<T, StepGrowth::Simple>::StepArray;
};

// ---------------------------------------------------------------------------------------------------------

/// An array with a virtual destructor, optionally aligned, possibly over storage it does not own.
/// `size()` is the capacity of the storage; `used()` counts the elements `append` added.
template <class T>
class TArray {
public:
    TArray() = default;
    /// A fixed capacity of n constructed elements; alignment 0 means the allocator's own.
    explicit TArray(int n, unsigned alignment = 0) : m_alignment(alignment) { reset(n); }
    /// A view of n elements of foreign storage, never freed here.
    TArray(T* foreign, int n) : m_count(n > 0 ? n : 0), m_data(foreign), m_owns(0) {}
    TArray(const TArray&) = delete;
    TArray& operator=(const TArray&) = delete;
    virtual ~TArray() {
        release();
        m_count = 0;
        m_used = 0;
        m_alignment = 0;
        m_owns = 0;
    }

    int size() const { return m_count; }
    int capacity() const { return m_count; }
    int used() const { return m_used; }
    bool owns() const { return m_owns != 0; }
    unsigned alignment() const { return m_alignment; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](int i) { return m_data[i]; }
    const T& operator[](int i) const { return m_data[i]; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_used; }

    /// Sets the alignment of later allocations (a power of two, or 0).

    /// Frees owned storage and takes n fresh elements: capacity n, used 0, owned.
    void reset(int n) {
        release();
        m_owns = 1;
        m_used = 0;
        m_count = 0;
        if (n > 0) {
            allocate(n);
        }
    }

    /// Changes the capacity to n, keeping the first min(capacity, n) elements. Storage that is not owned,
    /// n < 1 and n = capacity change only the capacity field.
    void resize(int n) {
        if (!m_owns || n < 1 || (n == m_count && m_data)) {
            m_count = n > 0 ? n : 0;
            if (m_used > m_count) {
                m_used = m_count;
            }
            return;
        }
        T* oldData = m_data;
        void* oldBlock = m_block;
        int keep = m_count < n ? m_count : n;
        int oldCount = m_count;
        allocate(n);
        for (int i = 0; i < keep && oldData; ++i) {
            m_data[i] = std::move(oldData[i]);
        }
        detail::destroy(oldData, static_cast<uint64_t>(oldData ? oldCount : 0));
        mem_free(oldBlock);
        if (m_used > n) {
            m_used = n;
        }
    }

    /// Makes the capacity at least n.
    void reserve(int n) {
        if (n > m_count) {
            resize(n);
        }
    }

    /// Appends a copy of value; a full array grows to capacity * 3 / 2 + 2. The index of the new element.
    /// A full view of foreign storage first moves its elements into storage of its own.
    int append(const T& value) {
        if (m_used >= m_count) {
            T copy(value);
            if (!m_owns) {
                takeOwnership();
            }
            resize(m_count * 3 / 2 + 2);
            m_data[m_used] = std::move(copy);
        } else {
            m_data[m_used] = value;
        }
        return m_used++;
    }

    /// Used count 0; the storage stays.
    void clear() { m_used = 0; }

private:
    /// Copies the elements of foreign storage into an owned block of the same capacity.
    void takeOwnership() {
        T* foreign = m_data;
        int n = m_count;
        m_data = nullptr;
        m_owns = 1;
        if (n > 0) {
            allocate(n);
            for (int i = 0; i < n; ++i) {
                m_data[i] = foreign[i];
            }
        }
    }

    void allocate(int n) {
        uint64_t spare = m_alignment > 1 ? m_alignment - 1 : 0;
        uint64_t need = static_cast<uint64_t>(n) * sizeof(T) + spare;
        void* block = mem_alloc(static_cast<size_t>(need));
        if (!block) {
            NOT_ENOUGH_MEMORY("TArray[%i]", static_cast<int>(need));
        }
        uintptr_t address = reinterpret_cast<uintptr_t>(block);
        if (m_alignment > 1) {
            address = (address + m_alignment - 1) / m_alignment * m_alignment;
        }
        m_block = block;
        m_data = reinterpret_cast<T*>(address);
        detail::constructValue(m_data, static_cast<uint64_t>(n));
        m_count = n;
    }

    void release() {
        if (m_owns && m_data) {
            detail::destroy(m_data, static_cast<uint64_t>(m_count));
            mem_free(m_block);
        }
        m_data = nullptr;
        m_block = nullptr;
    }

    int m_count = 0;
    T* m_data = nullptr;
    void* m_block = nullptr;
    unsigned m_alignment = 0;
    int m_owns = 1;
    int m_used = 0;
};

}  // namespace corelib
