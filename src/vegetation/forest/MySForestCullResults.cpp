#include "vegetation/forest/MySForestCullResults.h"

MySForestCullResults::MySForestCullResults() {
    visibleCells.reserve(kReservedCells);
    newlyVisibleCells.reserve(kReservedCells);
    newlyInvisibleCells.reserve(kReservedCells);
}

MySForestCullResults::~MySForestCullResults() = default;

void MySForestCullResults::SetSpecies(const SpeedTree::CArray<SpeedTree::CCore*>* list) {
    species = list;
    const size_t n = list ? list->size() : 0;
    m_lods.resize(n);
    for (auto& lods : m_lods) {
        if (!lods) {
            lods = std::make_unique<ConcurrentVector<SpeedTree::SInstanceLod>>();
        }
        lods->clear();
    }
}

void MySForestCullResults::Clear() {
    visibleCells.clear();
    newlyVisibleCells.clear();
    newlyInvisibleCells.clear();
    for (auto& lods : m_lods) {
        lods->clear();
    }
}
