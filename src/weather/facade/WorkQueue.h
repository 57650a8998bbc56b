#pragma once
/// The clouds' ordered work queue: commands kept in descending priority (a signed byte), highest first; a
/// command posted with the priority of others goes after them, so equal priorities keep their posting
/// order. Reading advances a read position; the read part is dropped once 11 commands have been read, and
/// everything is forgotten when the last is read. A failed growth throws "Memory !".
///
/// Render thread only.

#include <cstdint>
#include <vector>

namespace CloudsMan {

/// What a command asks.
enum CommandKind : int32_t {
    kBuildSquare = 1,
    kLightSquare = 2,
    kCleanUp = 3,
    kBatchBegin = 4,
    kBatchEnd = 5,
    kMarker = 6,
};

struct CloudCommand {
    int32_t kind = kMarker;
    intptr_t value = 0;
    uint32_t key = 0;
    int8_t priority = 0;
    int32_t relight = 0;
    /// 0 the field, k > 0 the frontal cloud set k - 1.
    int32_t target = 0;
};

class CWorkQueue {
public:
    static constexpr int kInitialCapacity = 250;
    static constexpr int kGrowth = 100;
    static constexpr int kCompactAfter = 11;

    CWorkQueue();

    void insert(const CloudCommand& command);
    /// The next command; false when none is left.
    bool pop(CloudCommand* out);
    void reset();

    /// Unread commands.
    int pending() const { return static_cast<int>(m_entries.size()) - m_read; }
    /// The unread command at i (0 is the next).
    const CloudCommand& peek(int i) const { return m_entries[m_read + i]; }
    /// Drops the unread commands for which drop answers true.
    template <class Drop>
    void removeIf(Drop&& drop) {
        std::vector<CloudCommand> kept;
        kept.reserve(m_entries.size());
        for (int i = m_read; i < static_cast<int>(m_entries.size()); ++i) {
            if (!drop(m_entries[i])) {
                kept.push_back(m_entries[i]);
            }
        }
        m_entries.swap(kept);
        m_read = 0;
    }

private:
    std::vector<CloudCommand> m_entries;
    int m_read = 0;
};

}  // namespace CloudsMan
