#pragma once
/// The draw table of one geometry kind of one species: for every (level of detail, material) pair the
/// range of the kind's index and vertex buffers that draws it, or nothing. The draw passes walk the
/// materials in use in ascending order and look the level of each tree up here.
///
/// Built once by the species' graphics set-up (`Init`, then `AddRef` per draw call), read only afterwards.

#include <cstdint>
#include <vector>

namespace SpeedTree {

class CLodRenderInfo {
public:
    /// One draw record; material 0xFFFFFFFF marks an empty one.
    struct SRef {
        static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
        uint32_t material = kEmpty;
        uint32_t firstIndex = 0;
        uint32_t indexCount = 0;
        uint32_t firstVertex = 0;
        uint32_t vertexCount = 0;

        bool empty() const { return material == kEmpty; }
    };

    /// Sizes the table for lodCount levels and materialCount materials (the highest material index used
    /// plus one), every record empty and no material in use.
    void Init(int lodCount, int materialCount);
    /// Stores the record at (lod, record.material), marks the level as having records and adds the
    /// material to the set in use; false (nothing stored) when the pair is outside the table.
    bool AddRef(int lod, const SRef& record);
    /// The record of (lod, material), or null when it is empty or outside the table.
    const SRef* GetRef(int lod, uint32_t material) const;
    /// Whether the level added records.
    bool LodHasRecords(int lod) const;

    int LodCount() const { return m_lodCount; }
    int MaterialCount() const { return m_materialCount; }
    /// The distinct materials of the records, ascending.
    const std::vector<uint32_t>& Materials() const { return m_materials; }

private:
    int m_lodCount = 0;
    int m_materialCount = 0;
    std::vector<SRef> m_refs;        ///< record (lod, material) at material x LOD count + lod
    std::vector<uint8_t> m_lodFlags; ///< byte lod + 1 set when that level added records
    std::vector<uint32_t> m_materials;
};

}  // namespace SpeedTree
