#pragma once
/// A vector that many tasks append to at once, each append taking a short lock; the order of what
/// different tasks appended is not fixed. Readers read only after every appending task has finished.

#include <mutex>
#include <vector>

template <class T>
class ConcurrentVector {
public:
    void push_back(const T& item) {
        std::lock_guard lock(m_lock);
        m_items.push_back(item);
    }
    /// Appends a whole batch under one lock.
    void append(const std::vector<T>& batch) {
        if (batch.empty()) {
            return;
        }
        std::lock_guard lock(m_lock);
        m_items.insert(m_items.end(), batch.begin(), batch.end());
    }
    void clear() { m_items.clear(); }
    void reserve(size_t n) { m_items.reserve(n); }
    size_t size() const { return m_items.size(); }
    size_t capacity() const { return m_items.capacity(); }
    bool empty() const { return m_items.empty(); }
    const T& operator[](size_t i) const { return m_items[i]; }
    T& operator[](size_t i) { return m_items[i]; }
    typename std::vector<T>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<T>::const_iterator end() const { return m_items.end(); }
    typename std::vector<T>::iterator begin() { return m_items.begin(); }
    typename std::vector<T>::iterator end() { return m_items.end(); }
    const std::vector<T>& items() const { return m_items; }

private:
    std::mutex m_lock;
    std::vector<T> m_items;
};
