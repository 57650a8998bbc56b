#pragma once
/// A ring of the newest 256 records of the main window. Head and tail only grow (unsigned, so they wrap
/// together); a full ring loses its oldest record, never the newest.

#include <array>
#include <cstdint>

namespace rts {

inline constexpr uint32_t kRingSize = 256;

template <class Record>
class EventRing {
public:
    void add(const Record& record) {
        slots[tail % kRingSize] = record;
        ++tail;
        if (tail - head > kRingSize) {
            head = tail - kRingSize;
        }
    }
    /// The oldest unread record, valid until 256 newer ones are added; null when none is unread.
    Record* take() {
        if (head == tail) {
            return nullptr;
        }
        return &slots[head++ % kRingSize];
    }
    void clear() { head = tail = 0; }

private:
    std::array<Record, kRingSize> slots{};
    uint32_t head = 0;
    uint32_t tail = 0;
};

}  // namespace rts
