#pragma once
/// The map's labels (place names with a position, a size and a group) and their groups (a name and a
/// colour), read from the label blob of the splines file. Labels keep the order of the blob; a label's
/// group is the ordinal of the group it was listed under. Names are cut to 63 characters.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace land {

struct LabelRecord {
    char name[64];
    int group;
    int size;
    double x;
    double y;
};

struct LabelGroup {
    char name[64];
    uint32_t colour;
};

class I_LabelManager {
public:
    virtual ~I_LabelManager() = default;
    /// Fills an empty manager from a label blob of size bytes; false (and empty) when the blob is damaged.
    virtual bool Load(const void* blob, size_t size) = 0;
    virtual int GetLabelCount() const = 0;
    /// Null outside 0 .. count - 1.
    virtual const LabelRecord* GetLabel(int index) const = 0;
    virtual int GetLabelGroupsCount() const = 0;
    virtual const LabelGroup* GetLabelGroup(int index) const = 0;
};

class LabelManager : public I_LabelManager {
public:
    bool Load(const void* blob, size_t size) override;
    int GetLabelCount() const override { return int(m_labels.size()); }
    const LabelRecord* GetLabel(int index) const override;
    int GetLabelGroupsCount() const override { return int(m_groups.size()); }
    const LabelGroup* GetLabelGroup(int index) const override;

private:
    std::vector<LabelRecord> m_labels;
    std::vector<LabelGroup> m_groups;
};

}  // namespace land
