#pragma once
/// Where the parts of a front's clouds stand in one square: records grouped into clouds (one group is one
/// frontal cloud), filled by a front generator and read by the frontal cloud builder. Every record appended
/// gets the list's offset added to its x and y (the square's corner, for generators that work in square
/// coordinates). The list grows as needed and is reused from square to square.

#include <cstdint>
#include <vector>

namespace FrontMan {

enum PlacementFlag : uint8_t { kBasePart = 1, kChildPart = 2, kKeepRadius = 4 };
enum PartKind : uint8_t { kPlainPart = 0, kDynamicPart = 1, kFixedPart = 2 };

struct PlacementRecord {
    float x = 0, y = 0, z = 0;
    uint8_t flags = 0;
    float radius = 0;
    uint8_t kind = kPlainPart;
    /// Relative height of the record in its layer; 0 where not set.
    float shade = 0;
};

class PlacementList {
public:
    static constexpr int kInitialRecords = 100;
    static constexpr int kInitialGroups = 20;
    static constexpr int kMinRecordGrowth = 1000;
    static constexpr int kGroupGrowth = 20;

    PlacementList();

    /// No records, no groups, offset 0.
    void Clear();
    void SetOffset(float x, float y) {
        m_offsetX = x;
        m_offsetY = y;
    }
    /// Room for n more records (growing by at least 1000 at a time).
    void Reserve(int n);
    /// Appends a record with the offset added.
    void Append(PlacementRecord record);
    /// Ends the current group at the current record count (an empty group when nothing was appended).
    void CloseGroup();
    /// Ends the group only when records were appended since the last end.
    void CloseGroupIfAny();

    int RecordCount() const { return static_cast<int>(m_records.size()); }
    int GroupCount() const { return static_cast<int>(m_groupEnds.size()); }
    const PlacementRecord& Record(int i) const { return m_records[i]; }
    PlacementRecord& Record(int i) { return m_records[i]; }
    /// Records of group k: from GroupBegin(k) to GroupEnd(k).
    int GroupBegin(int k) const { return k == 0 ? 0 : m_groupEnds[k - 1]; }
    int GroupEnd(int k) const { return m_groupEnds[k]; }
    /// Records appended since the last group end.
    int OpenRecords() const { return RecordCount() - (m_groupEnds.empty() ? 0 : m_groupEnds.back()); }

private:
    float m_offsetX = 0;
    float m_offsetY = 0;
    std::vector<PlacementRecord> m_records;
    std::vector<int> m_groupEnds;
};

}  // namespace FrontMan
