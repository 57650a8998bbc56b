/*
 * Keeps commands sorted in one vector, with m_read separating those already popped from those
 * still waiting. Popped entries stay in place until a compaction, a reset or a full vector removes
 * them.
 */
#include "weather/facade/WorkQueue.h"

#include <algorithm>
#include <new>

namespace CloudsMan {

CWorkQueue::CWorkQueue() {
    try {
        m_entries.reserve(kInitialCapacity);
    } catch (const std::bad_alloc&) {
        throw "Memory!";
    }
}

void CWorkQueue::insert(const CloudCommand& command) {
    if (m_entries.size() == m_entries.capacity()) {
        // Space held by popped entries is reclaimed first, so storage grows only when every entry
        // is unread.
        if (m_read > 0) {
            m_entries.erase(m_entries.begin(), m_entries.begin() + m_read);
            m_read = 0;
        }
        if (m_entries.size() == m_entries.capacity()) {
            try {
                m_entries.reserve(m_entries.capacity() + kGrowth);
            } catch (const std::bad_alloc&) {
                throw "Memory !";
            }
        }
    }
    // The search starts at m_read so that an urgent command cannot land among popped ones. Adding
    // 3 to 5, 3, 3, 1 puts it just before the 1.
    auto at = std::upper_bound(m_entries.begin() + m_read, m_entries.end(), command,
                               [](const CloudCommand& a, const CloudCommand& b) { return a.priority > b.priority; });
    m_entries.insert(at, command);
}

bool CWorkQueue::pop(CloudCommand* out) {
    if (m_read >= static_cast<int>(m_entries.size())) {
        reset();
        return false;
    }
    *out = m_entries[m_read++];
    if (m_read >= static_cast<int>(m_entries.size())) {
        reset();
    } else if (m_read >= kCompactAfter) {
        m_entries.erase(m_entries.begin(), m_entries.begin() + m_read);
        m_read = 0;
    }
    return true;
}

void CWorkQueue::reset() {
    m_entries.clear();
    m_read = 0;
}

}  // namespace CloudsMan
