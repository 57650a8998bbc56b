/*
 * Hands out numbered slots for shared records and recognises numbers whose slot has since been
 * given back. Freed slots are reused last in, first out, and the slot vector grows only when none
 * is free. Removal raises the slot's generation, which makes older numbers fail the lookup.
 */
#include "sfs/HandleTable.h"

#include <new>

namespace sfslib {
namespace {

constexpr uint32_t kMaxGeneration = 0x7FFFFFFF;

int64_t makeHandle(uint32_t index, uint32_t generation) { return int64_t(uint64_t(generation) << 32 | index); }

}  // namespace

int64_t HandleTable::add(HandlePtr record) {
    try {
        if (m_free.empty()) {
            if (m_slots.size() >= kMaxHandles) {
                return -1;
            }
            m_free.reserve(m_slots.size() + 1);  // so that take() can always give the slot back
            m_slots.emplace_back();
            m_free.push_back(uint32_t(m_slots.size() - 1));
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const uint32_t index = m_free.back();
    m_free.pop_back();
    Slot& slot = m_slots[index];
    slot.record = std::move(record);
    return makeHandle(index, slot.generation);
}

HandlePtr HandleTable::get(int64_t handle) const {
    const uint64_t bits = uint64_t(handle);
    const uint32_t index = uint32_t(bits);
    const uint32_t generation = uint32_t(bits >> 32);
    if (index >= m_slots.size() || m_slots[index].generation != generation) {
        return nullptr;
    }
    return m_slots[index].record;
}

HandlePtr HandleTable::take(int64_t handle) {
    HandlePtr record = get(handle);
    if (!record) {
        return nullptr;
    }
    Slot& slot = m_slots[uint32_t(uint64_t(handle))];
    slot.record.reset();
    // Slot 5 at generation 1 has handle 0x100000005; after this step the slot holds 2 and that
    // handle no longer matches. Wrapping to 1 skips 0 and keeps handles positive.
    slot.generation = slot.generation == kMaxGeneration ? 1 : slot.generation + 1;
    m_free.push_back(uint32_t(uint64_t(handle)));
    return record;
}

// Slots stay in place with their generations raised, so handles given out before the clear do not
// match afterwards.
void HandleTable::clear() {
    for (uint32_t index = 0; index < m_slots.size(); ++index) {
        Slot& slot = m_slots[index];
        if (slot.record) {
            take(makeHandle(index, slot.generation));
        }
    }
}

}  // namespace sfslib
