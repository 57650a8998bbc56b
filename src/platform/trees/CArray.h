#pragma once
/// The tree layer's growable array: an ordinary vector with one extra mode, fixed capacity, in which the
/// storage reserved once is never grown nor given back and an append to a full array is dropped.
///
/// A growing array that is full takes 2 x max(capacity, 8) + 1 slots. Not thread-safe.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace SpeedTree {

template <class T>
class CArray {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    CArray() = default;

    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    std::size_t capacity() const { return m_items.capacity(); }

    T* data() { return m_items.data(); }
    const T* data() const { return m_items.data(); }
    T& operator[](std::size_t i) { return m_items[i]; }
    const T& operator[](std::size_t i) const { return m_items[i]; }
    T& back() { return m_items.back(); }
    const T& back() const { return m_items.back(); }
    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

    /// Appends; false (and nothing appended) when the array has fixed capacity and is full.
    bool push_back(const T& item) {
        if (!makeRoom()) {
            return false;
        }
        m_items.push_back(item);
        return true;
    }
    bool push_back(T&& item) {
        if (!makeRoom()) {
            return false;
        }
        m_items.push_back(std::move(item));
        return true;
    }

    /// Size n; new items are value-initialised. A fixed array stops at its capacity.
    void resize(std::size_t n) {
        if (m_fixed) {
            n = std::min(n, m_items.capacity());
        }
        m_items.resize(n);
    }
    void reserve(std::size_t n) {
        if (!m_fixed) {
            m_items.reserve(n);
        }
    }
    /// Removes every item; the storage stays.
    void clear() { m_items.clear(); }
    /// Removes every item and gives the storage back, unless the capacity is fixed.
    void Release() {
        if (m_fixed) {
            m_items.clear();
        } else {
            std::vector<T>().swap(m_items);
        }
    }
    /// Reserves exactly `n` slots once and fixes the capacity there.
    void SetFixedCapacity(std::size_t n) {
        m_items.clear();
        std::vector<T> storage;
        storage.reserve(n);
        m_items.swap(storage);
        m_fixed = true;
    }

private:
    bool makeRoom() {
        if (m_items.size() < m_items.capacity()) {
            return true;
        }
        if (m_fixed) {
            return false;
        }
        m_items.reserve(2 * std::max<std::size_t>(m_items.capacity(), 8) + 1);
        return true;
    }

    std::vector<T> m_items;
    bool m_fixed = false;
};

}  // namespace SpeedTree
