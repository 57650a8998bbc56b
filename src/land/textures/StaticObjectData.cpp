/*
 * Reads the whole table in one go and then derives two lookups from it: a parsed id and footprint
 * for each record, and a map from finger to record position. Load settles the header before it
 * touches stored state, and index runs last because it works from the loaded records. Both finders
 * share the one map, so a position in it must be valid in the record list and in the parsed list
 * alike.
 */
#include "land/textures/StaticObjectData.h"

#include <cstring>

#include "sfs/ByteReader.h"
#include "sfs/SFSFile.h"

namespace land {

namespace {

constexpr size_t kHeaderBytes = 16;

double readDouble(sfslib::ByteReader& in) {
    const uint64_t bits = in.u64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

}  // namespace

void StaticObjectData::Clear() {
    m_records.clear();
    m_info.clear();
    m_fingers.clear();
}

bool StaticObjectData::Load(const char* path) {
    sfslib::SFSFile file(path);
    if (!file.isOpen()) {
        return false;
    }
    uint8_t header[kHeaderBytes];
    if (!file.readExactly(header, sizeof header)) {
        return false;
    }
    sfslib::ByteReader in(header, sizeof header);
    const uint32_t signature = in.u32();
    const int32_t count = in.i32();
    if (signature != kSignature || count < 0) {
        return false;
    }
    const uint32_t first = in.u32(), second = in.u32();
    const size_t bytes = size_t(count) * StaticObjectRecord::kBytes;
    std::vector<uint8_t> raw;
    // The stored count is measured against what the file still holds before memory is taken. Ten
    // records need 1920 bytes; with fewer left, raw stays empty and the size test below fails.
    if (int64_t(bytes) <= file.remaining()) {
        raw.resize(bytes);
    }
    if (raw.size() != bytes || !file.readExactly(raw.data(), bytes)) {
        Clear();
        return false;
    }
    m_header[0] = first;
    m_header[1] = second;
    m_records.assign(size_t(count), StaticObjectRecord{});
    for (size_t k = 0; k < m_records.size(); ++k) {
        const uint8_t* at = raw.data() + k * StaticObjectRecord::kBytes;
        sfslib::ByteReader r(at, StaticObjectRecord::kBytes);
        m_records[k].finger = r.u32();
        m_records[k].objectType = r.u32();
        // The carried bytes begin at 8, after the two 4-byte fields.
        std::memcpy(m_records[k].carried, at + 8, StaticObjectRecord::kCarriedBytes);
    }
    index();
    return true;
}

void StaticObjectData::index() {
    m_fingers.clear();
    m_fingers.reserve(m_records.size());
    m_info.resize(m_records.size());
    for (size_t k = 0; k < m_records.size(); ++k) {
        const StaticObjectRecord& r = m_records[k];
        sfslib::ByteReader in(r.carried, sizeof r.carried);
        StaticObjectInfo& info = m_info[k];
        info.id = int32_t(r.objectType);
        info.minX = readDouble(in);
        info.minY = readDouble(in);
        info.maxX = readDouble(in);
        info.maxY = readDouble(in);
        // Assigning lets a later duplicate win; the earlier record keeps its place in the list,
        // but no finger leads to it.
        m_fingers[r.finger] = k;
    }
}

const StaticObjectRecord* StaticObjectData::Find(uint32_t finger) const {
    const auto it = m_fingers.find(finger);
    return it == m_fingers.end() ? nullptr : &m_records[it->second];
}

const StaticObjectInfo* StaticObjectData::FindInfo(int32_t finger) const {
    const auto it = m_fingers.find(uint32_t(finger));
    return it == m_fingers.end() ? nullptr : &m_info[it->second];
}

}  // namespace land
