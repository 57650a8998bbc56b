#pragma once
/// What the forest's update chose this frame: the cells of the window that are in range and visible, the
/// cells that became visible or invisible since the last update, and per species the trees to draw with
/// their level-of-detail records. The drawing, the billboard lists and the collision query read it after
/// the update; it holds this frame's cells and trees only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/trees/SpeedTree.h"
#include "vegetation/forest/ConcurrentVector.h"

struct ForestCell;

class MySForestCullResults : public SpeedTree::SForestCullResults {
public:
    static constexpr size_t kReservedCells = 65 * 65;

    MySForestCullResults();
    ~MySForestCullResults() override;

    /// Points the results at the species list and gives every species an empty record list.
    void SetSpecies(const SpeedTree::CArray<SpeedTree::CCore*>* species);
    /// Empties the three cell lists and every record list.
    void Clear();
    size_t SpeciesCount() const { return m_lods.size(); }
    ConcurrentVector<SpeedTree::SInstanceLod>& Lods(size_t species) { return *m_lods[species]; }
    const ConcurrentVector<SpeedTree::SInstanceLod>& Lods(size_t species) const { return *m_lods[species]; }

    ConcurrentVector<ForestCell*> visibleCells;
    ConcurrentVector<ForestCell*> newlyVisibleCells;
    ConcurrentVector<ForestCell*> newlyInvisibleCells;
    const SpeedTree::CArray<SpeedTree::CCore*>* species = nullptr;
    uint32_t count = 0;

private:
    std::vector<std::unique_ptr<ConcurrentVector<SpeedTree::SInstanceLod>>> m_lods;
};

/// What one task of the update chose over its run of window cells, kept from frame to frame so that a
/// steady view allocates nothing; the update merges the runs into the cull results in window order once
/// every task has finished, so that no task waits for another and the order is the same on every run.
struct ForestRunResults {
    std::vector<ForestCell*> visibleCells;
    std::vector<ForestCell*> newlyVisibleCells;
    std::vector<ForestCell*> newlyInvisibleCells;
    std::vector<std::vector<SpeedTree::SInstanceLod>> lods;  ///< per species
    /// The run's cells in range: min x, min y, max x, max y; empty is (2049, 2049, -1, -1).
    int32_t bounds[4] = {};

    /// Empty lists for this many species and empty bounds.
    void Start(size_t speciesCount);
    void Include(int x, int y);
    bool HasBounds() const { return bounds[2] >= bounds[0] && bounds[3] >= bounds[1]; }
};
