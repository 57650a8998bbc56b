#pragma once
/// Where the clouds cast shadow: one 80 x 80 shadow raster for every cloud-field square that has shadow data.
/// The lighting projects every lit cloud part along the sun's direction onto a horizontal plane at the cloud
/// height and adds it as a disc to the raster of the square it falls in, and to the neighbours it overlaps.
/// Each lighting pass of a square carries a stamp: a disc with a newer stamp first empties the raster, so a
/// pass rebuilds the square's shadows. A square casts its shadows once a pass: one that is dropped, built
/// again and lit in the same pass would only add the same discs a second time.
///
/// A point and a part are matched along the same sun ray: both are moved by (plane height - z) times the
/// sun's horizontal displacement per unit of height. A square without a raster, and a point that is not
/// finite, read 0.
///
/// Render thread only: the disc mask is shared by every raster.

#include "core/Hash.h"
#include "weather/CloudsWind.h"
#include "weather/clouds/LogicSqIndexes.h"
#include "weather/clouds/ShadowCells.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace CloudsMan {

class CCloudCellGrid : public ShadeSource {
public:
    /// A square's raster and the stamp of the last lighting pass that wrote it.
    struct Entry {
        int grid = -1;
        uint16_t stamp = 0;
    };

    static constexpr float kFlatSunFactor = 10.0f;
    static constexpr float kFlatSunZ = 0.1f;

    /// The square state is the clouds manager's: the grid takes the square size from it and leaves the id
    /// of the last square it looked at there.
    CCloudCellGrid(CLogicSqIndexes* squares, int capacity, float planeHeight);
    ~CCloudCellGrid() override;
    CCloudCellGrid(const CCloudCellGrid&) = delete;
    CCloudCellGrid& operator=(const CCloudCellGrid&) = delete;

    /// Drops every raster and sets the projection plane: a rebuild of the clouds starts from no shadow.
    void reset(float planeHeight);
    float planeHeight() const { return m_planeHeight; }

    /// f = 1 / d.z when |d.z| > 0.1, else 10; the displacement is f times the horizontal part of d.
    void setSunDirection(const float d[3]);
    float sunProjectionX() const { return m_px; }
    float sunProjectionY() const { return m_py; }

    /// True the first time the clouds of a square cast their shadows in the pass of this stamp (the pass is
    /// then noted for the square); false when they have cast them in this pass or a later one.
    bool firstShadowsOfPass(uint32_t square, uint16_t stamp);

    /// Adds a part's disc (centre p, radius r) of a lighting pass; weight k per covered cell.
    void addPartShadow(const float p[3], float r, uint16_t stamp, uint8_t weight);

    /// The cell value under (x, y).
    int shadeAt(float x, float y) override;
    /// The cell value where the sun's ray through p meets the plane; 0 for a point at or above it.
    int shadeAlongSun(const float p[3]);
    /// The sum of the 3 x 3 cells around the cell of (x, y), taking cells across an edge from the
    /// neighbouring square.
    int shadeAround(float x, float y) override;

    /// The square's raster, made when missing (its entry's stamp 0).
    CShadowCells* createGrid(uint32_t key);
    Entry* getOrCreateGrid(uint32_t key);
    /// The square's raster, or null.
    CShadowCells* findGrid(uint32_t key);
    int gridCount() const { return static_cast<int>(m_grids.size()); }

private:
    /// Empties the raster when the stamp is newer than its entry's.
    void takeStamp(Entry& entry, uint16_t stamp);
    /// `takeStamp`, then adds the disc.
    void stampAndAdd(Entry& entry, const float q[2], float r, uint16_t stamp, uint8_t weight);
    /// Bit flags of the edges of the square's bounds that the disc does not cross.
    int edgesNotCrossed(const CShadowCells& grid, const float q[2], float r, bool& centreInside) const;
    void addToNeighbours(uint32_t key, int flags, const float q[2], float r, uint16_t stamp, uint8_t weight);
    /// A cell of the square or, across an edge, of its neighbour; 0 where there is no raster.
    int cellAcrossEdges(uint32_t key, int cx, int cy);

    CLogicSqIndexes* m_squares;
    corelib::IHash<Entry> m_hash;
    /// The stamp of the last pass in which each square's clouds cast their shadows.
    corelib::IHash<uint16_t> m_cast;
    std::vector<std::unique_ptr<CShadowCells>> m_grids;
    int m_capacity;
    float m_px = 0;
    float m_py = 0;
    float m_planeHeight;
    std::vector<uint8_t> m_mask;
};

}  // namespace CloudsMan
