#pragma once
/// The map's static-object table ("staticobjects.dat"): a signature, a count, two unused words and the
/// 192-byte records, each found by its finger (its first 32-bit field).
///
/// Record layout: finger (u32), object type (u32, the object's table id), then 184 bytes carried as read,
/// of which the first 32 hold the object's footprint: minimum x, minimum y, maximum x, maximum y as doubles.
/// A later record with the same finger replaces the earlier one. Render thread only.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "land/blocks/StaticObjectTable.h"

namespace land {

struct StaticObjectRecord {
    static constexpr size_t kBytes = 192;
    static constexpr size_t kCarriedBytes = 184;

    uint32_t finger = 0;
    uint32_t objectType = 0;
    uint8_t carried[kCarriedBytes] = {};
};

class StaticObjectData {
public:
    static constexpr uint32_t kSignature = 0xBE8EC0DE;

    /// Reads the table. False, and nothing changed, when the file does not open or its header is wrong;
    /// false with an empty finger table when the records are short.
    bool Load(const char* path);
    void Clear();

    const StaticObjectRecord* Find(uint32_t finger) const;
    /// The record's table id and footprint, as the block statics read them; null for an unknown finger.
    const StaticObjectInfo* FindInfo(int32_t finger) const;
    size_t count() const { return m_records.size(); }
    const std::unordered_map<uint32_t, size_t>& fingers() const { return m_fingers; }
    uint32_t header(int k) const { return m_header[k & 1]; }

private:
    void index();

    std::vector<StaticObjectRecord> m_records;
    std::vector<StaticObjectInfo> m_info;
    std::unordered_map<uint32_t, size_t> m_fingers;
    uint32_t m_header[2] = {};
};

}  // namespace land
