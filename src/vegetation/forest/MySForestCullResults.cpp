/*
 * Empties and sizes the lists an update fills, one set per run and one merged set.
 */
#include "vegetation/forest/MySForestCullResults.h"

#include <algorithm>

namespace {

// The low bounds start above and the high ones below the cell coordinates, so the first Include
// replaces all four: Include(5, 7) on an empty run gives (5, 7, 5, 7).
constexpr int32_t kEmptyLow = 2049;
constexpr int32_t kEmptyHigh = -1;

}  // namespace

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
    // Lists from an earlier call are reused; only entries added by the resize are still null.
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

void ForestRunResults::Start(size_t speciesCount) {
    visibleCells.clear();
    newlyVisibleCells.clear();
    newlyInvisibleCells.clear();
    // The outer list never shrinks, since that would free the inner lists' storage. It may hold
    // more entries than there are species, and all of them are emptied.
    if (lods.size() < speciesCount) {
        lods.resize(speciesCount);
    }
    for (auto& records : lods) {
        records.clear();
    }
    bounds[0] = bounds[1] = kEmptyLow;
    bounds[2] = bounds[3] = kEmptyHigh;
}

void ForestRunResults::Include(int x, int y) {
    bounds[0] = std::min(bounds[0], x);
    bounds[1] = std::min(bounds[1], y);
    bounds[2] = std::max(bounds[2], x);
    bounds[3] = std::max(bounds[3], y);
}
