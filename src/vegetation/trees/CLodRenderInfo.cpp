/*
 * Keeps a dense table of draw records, grouped by material with the levels side by side, plus a
 * flag per level and a sorted list of the materials in use. `Init` must come before `AddRef`,
 * because it sets the bounds that every lookup is checked against.
 */
#include "vegetation/trees/CLodRenderInfo.h"

#include <algorithm>

namespace SpeedTree {

void CLodRenderInfo::Init(int lodCount, int materialCount) {
    m_lodCount = std::max(lodCount, 0);
    m_materialCount = std::max(materialCount, 0);
    m_refs.assign(size_t(m_lodCount) * size_t(m_materialCount), SRef{});
    m_lodFlags.assign(size_t(m_lodCount) + 1, 0);
    m_materials.clear();
}

bool CLodRenderInfo::AddRef(int lod, const SRef& record) {
    // The empty marker 0xFFFFFFFF is rejected here too, as it exceeds any material count.
    if (lod < 0 || lod >= m_lodCount || record.material >= uint32_t(m_materialCount)) {
        return false;
    }
    // With 3 levels, material 2 at level 1 lands in slot 2 * 3 + 1 = 7. A second record for the
    // same pair replaces the first.
    m_refs[size_t(record.material) * size_t(m_lodCount) + size_t(lod)] = record;
    m_lodFlags[size_t(lod) + 1] = 1;
    const auto at = std::lower_bound(m_materials.begin(), m_materials.end(), record.material);
    if (at == m_materials.end() || *at != record.material) {
        m_materials.insert(at, record.material);
    }
    return true;
}

const CLodRenderInfo::SRef* CLodRenderInfo::GetRef(int lod, uint32_t material) const {
    if (lod < 0 || lod >= m_lodCount || material >= uint32_t(m_materialCount)) {
        return nullptr;
    }
    const SRef& r = m_refs[size_t(material) * size_t(m_lodCount) + size_t(lod)];
    return r.empty() ? nullptr : &r;
}

bool CLodRenderInfo::LodHasRecords(int lod) const {
    return lod >= 0 && lod < m_lodCount && m_lodFlags[size_t(lod) + 1] != 0;
}

}  // namespace SpeedTree
