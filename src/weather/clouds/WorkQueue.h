#pragma once
/// The clouds manager's command queue: entries kept in descending order of a signed priority, highest first,
/// an entry of equal priority after those already queued. Entries are read from a read position; the unread
/// ones move to the front once eleven have been read, or when an insert finds the storage full.
///
/// Starts with room for 250 and grows by 100. Failed growth throws "Memory !" and keeps the queue as it was.
/// Render thread only.

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace CloudsMan {

/// T has a signed byte `priority`.
template <class T>
class CWorkQueue {
public:
    static constexpr int kInitial = 250;
    static constexpr int kGrowth = 100;
    static constexpr int kCompactAt = 11;

    CWorkQueue() {
        try {
            m_entries.reserve(kInitial);
        } catch (const std::bad_alloc&) {
            throw "Memory!";
        }
        m_capacity = kInitial;
    }

    void insert(const T& entry) {
        if (count() == m_capacity) {
            if (m_read > 0) {
                compact();
            } else {
                grow();
            }
        }
        auto first = m_entries.begin() + m_read;
        auto at = std::upper_bound(first, m_entries.end(), entry,
                                   [](const T& a, const T& b) { return a.priority > b.priority; });
        m_entries.insert(at, entry);
    }

    /// The next entry; false when the queue is empty.
    bool pop(T* out) {
        if (m_read >= count()) {
            return false;
        }
        *out = m_entries[static_cast<size_t>(m_read)];
        ++m_read;
        if (m_read >= count()) {
            reset();
        } else if (m_read >= kCompactAt) {
            compact();
        }
        return true;
    }

    void reset() {
        m_entries.clear();
        m_read = 0;
    }

    /// Unread entries.
    int pending() const { return count() - m_read; }
    int readPosition() const { return m_read; }
    int capacity() const { return m_capacity; }
    const T& unread(int i) const { return m_entries[static_cast<size_t>(m_read + i)]; }

private:
    int count() const { return static_cast<int>(m_entries.size()); }

    void compact() {
        m_entries.erase(m_entries.begin(), m_entries.begin() + m_read);
        m_read = 0;
    }

    void grow() {
        try {
            m_entries.reserve(static_cast<size_t>(m_capacity + kGrowth));
        } catch (const std::bad_alloc&) {
            throw "Memory !";
        }
        m_capacity += kGrowth;
    }

    std::vector<T> m_entries;
    int m_capacity = 0;
    int m_read = 0;
};

}  // namespace CloudsMan
