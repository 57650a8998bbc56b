/*
 * Stores all records in one flat array and marks each group only by the record count at its end,
 * so a group starts where the one before ended. Closing a group must therefore follow its appends.
 */
#include "weather/wind/fronts/PlacementList.h"

#include <algorithm>

namespace FrontMan {

PlacementList::PlacementList() {
    m_records.reserve(kInitialRecords);
    m_groupEnds.reserve(kInitialGroups);
}

void PlacementList::Clear() {
    m_records.clear();
    m_groupEnds.clear();
    m_offsetX = m_offsetY = 0;
}

void PlacementList::Reserve(int n) {
    if (m_groupEnds.size() == m_groupEnds.capacity()) {
        m_groupEnds.reserve(m_groupEnds.capacity() + kGroupGrowth);
    }
    size_t needed = m_records.size() + static_cast<size_t>(std::max(n, 0));
    // With 90 of 100 slots used, n = 20 needs 110, so the capacity becomes at least 1100.
    if (needed > m_records.capacity()) {
        m_records.reserve(m_records.capacity() + static_cast<size_t>(std::max(n, kMinRecordGrowth)));
    }
}

void PlacementList::Append(PlacementRecord record) {
    record.x += m_offsetX;
    record.y += m_offsetY;
    m_records.push_back(record);
}

void PlacementList::CloseGroup() {
    m_groupEnds.push_back(RecordCount());
}

void PlacementList::CloseGroupIfAny() {
    if (OpenRecords() > 0) {
        CloseGroup();
    }
}

}  // namespace FrontMan
