/*
 * Projects cloud parts along the sun onto a horizontal plane, adds them as discs to per-square
 * shadow rasters, and reads the shade back. The sun direction and plane height must be set before
 * parts are added, and reads along the sun must use the same values, or shadows and samples no
 * longer line up. A hash leads from a square's key to an entry, which holds the raster's position
 * in m_grids and the stamp of its last pass. Rasters are made on demand when discs are added; the
 * shade queries create none.
 */
#include "weather/clouds/CloudCellGrid.h"

#include "weather/WeatherAngles.h"

#include <algorithm>
#include <cmath>

namespace CloudsMan {

namespace {

constexpr int kWhole = 1;
// One bit for each edge that the disc stays clear of; a missing bit means that the disc reaches
// past that edge.
constexpr int kRightClear = 16;
constexpr int kLeftClear = 128;
constexpr int kTopClear = 4;
constexpr int kBottomClear = 8;
constexpr int kAllClear = kRightClear | kLeftClear | kTopClear | kBottomClear;
constexpr int kMinCapacity = 16;
/// Larger discs cover every square they can reach anyway; keeps the edge arithmetic in range.
constexpr float kMaxRadius = 1e9f;

int hashKey(uint32_t key) {
    return static_cast<int>(key);
}

}  // namespace

CCloudCellGrid::CCloudCellGrid(CLogicSqIndexes* squares, int capacity, float planeHeight)
    : m_squares(squares),
      m_capacity(capacity),
      m_planeHeight(planeHeight),
      m_mask(CShadowCells::kMaskSize, 0) {
    m_hash.Alloc(static_cast<uint32_t>(capacity > kMinCapacity ? capacity : kMinCapacity));
    m_cast.Alloc(static_cast<uint32_t>(capacity > kMinCapacity ? capacity : kMinCapacity));
}

CCloudCellGrid::~CCloudCellGrid() = default;

void CCloudCellGrid::reset(float planeHeight) {
    // Entries name rasters by position in this list, so none of the old entries may be used once
    // it is cleared.
    m_grids.clear();
    m_hash.Alloc(static_cast<uint32_t>(m_capacity > kMinCapacity ? m_capacity : kMinCapacity));
    m_cast.Alloc(static_cast<uint32_t>(m_capacity > kMinCapacity ? m_capacity : kMinCapacity));
    m_planeHeight = planeHeight;
}

void CCloudCellGrid::setSunDirection(const float d[3]) {
    // Near the horizon 1 / d.z would grow without limit, so the factor's size stays at 10 or
    // below. With d = (0.3, 0, -0.5), f is -2 and m_px is -0.6: a part 100 below the plane lands
    // 60 toward negative x.
    float f = std::fabs(d[2]) > kFlatSunZ ? 1.0f / d[2] : kFlatSunFactor;
    m_px = f * d[0];
    m_py = f * d[1];
}

CShadowCells* CCloudCellGrid::findGrid(uint32_t key) {
    const Entry* entry = m_hash.get(hashKey(key));
    return entry ? m_grids[static_cast<size_t>(entry->grid)].get() : nullptr;
}

CShadowCells* CCloudCellGrid::createGrid(uint32_t key) {
    if (CShadowCells* existing = findGrid(key)) {
        return existing;
    }
    CLogicSqIndexes::Bounds b = m_squares->SquareBounds(key);
    m_grids.push_back(std::make_unique<CShadowCells>(key, b.x0, b.y0, b.x1, b.y1));
    Entry entry;
    // A position stays valid as the list grows, because rasters are only appended until reset
    // clears them all. The raster itself does not move either, being held by a unique_ptr.
    entry.grid = static_cast<int>(m_grids.size()) - 1;
    m_hash.insert(hashKey(key), entry);
    return m_grids.back().get();
}

CCloudCellGrid::Entry* CCloudCellGrid::getOrCreateGrid(uint32_t key) {
    createGrid(key);
    // Looked up again because createGrid returns the raster, while callers need the entry with its
    // stamp. They check the result for null.
    return m_hash.get(hashKey(key));
}

bool CCloudCellGrid::firstShadowsOfPass(uint32_t square, uint16_t stamp) {
    bool existed = false;
    // For a square not seen before, the insertion itself notes the stamp, so nothing more has to
    // be stored.
    uint16_t* last = m_cast.insert(hashKey(square), stamp, &existed);
    if (!existed) {
        return true;
    }
    // A plain comparison, so stamps must rise from pass to pass: after 7, both 7 and 6 give false
    // and 8 gives true.
    if (!last || !(stamp > *last)) {
        return false;
    }
    *last = stamp;
    return true;
}

void CCloudCellGrid::takeStamp(Entry& entry, uint16_t stamp) {
    // Discs with an equal stamp pile up in the same raster; only a newer one empties it first.
    if (stamp > entry.stamp) {
        m_grids[static_cast<size_t>(entry.grid)]->clearCells();
        entry.stamp = stamp;
    }
}

void CCloudCellGrid::stampAndAdd(Entry& entry, const float q[2], float r, uint16_t stamp, uint8_t weight) {
    takeStamp(entry, stamp);
    m_grids[static_cast<size_t>(entry.grid)]->addDisc(q[0], q[1], r, weight, m_mask.data());
}

int CCloudCellGrid::edgesNotCrossed(const CShadowCells& grid, const float q[2], float r,
                                    bool& centreInside) const {
    // Widened to 64 bits because a 32-bit coordinate plus a radius of up to 1e9 could overflow.
    // Example for bounds 0 to 1000: a centre at 950 with radius 100 reaches 1050, so the right
    // edge is crossed, while 850 leaves the left edge clear.
    int64_t x = WeatherBase::WrapToInt32(q[0]);
    int64_t y = WeatherBase::WrapToInt32(q[1]);
    int64_t radius = WeatherBase::WrapToInt32(r);
    centreInside = x >= grid.x0() && x <= grid.x1() && y >= grid.y0() && y <= grid.y1();
    int flags = 0;
    flags |= x + radius <= grid.x1() ? kRightClear : 0;
    flags |= x - radius >= grid.x0() ? kLeftClear : 0;
    flags |= y + radius <= grid.y1() ? kTopClear : 0;
    flags |= y - radius >= grid.y0() ? kBottomClear : 0;
    return flags;
}

void CCloudCellGrid::addPartShadow(const float p[3], float r, uint16_t stamp, uint8_t weight) {
    float drop = m_planeHeight - p[2];
    const float q[2] = {p[0] + drop * m_px, p[1] + drop * m_py};
    // Checked before the square lookup, so that a non-finite part neither creates a raster nor
    // takes the stamp.
    if (!std::isfinite(q[0]) || !std::isfinite(q[1]) || !std::isfinite(r)) {
        return;
    }
    // A negative radius becomes 0.
    r = std::clamp(r, 0.0f, kMaxRadius);
    uint32_t key = m_squares->SquareOf(q[0], q[1]);
    Entry* entry = getOrCreateGrid(key);
    if (!entry) {
        return;
    }
    // Taken before the disc is tested, so a new pass empties the old shadows even if this disc is
    // then turned away. The second takeStamp inside stampAndAdd finds an equal stamp and clears
    // nothing.
    takeStamp(*entry, stamp);
    bool centreInside = false;
    int flags = edgesNotCrossed(*m_grids[static_cast<size_t>(entry->grid)], q, r, centreInside);
    // Centre outside the bounds and no edge clear: the part is dropped, neighbours included.
    if (!centreInside && flags == 0) {
        return;
    }
    stampAndAdd(*entry, q, r, stamp, weight);
    bool whole = centreInside && flags == kAllClear;
    if (!whole) {
        // Comes last because it can insert into the hash that entry points into; entry must not be
        // used after it.
        addToNeighbours(key, flags, q, r, stamp, weight);
    }
}

void CCloudCellGrid::addToNeighbours(uint32_t key, int flags, const float q[2], float r, uint16_t stamp,
                                     uint8_t weight) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            // A diagonal neighbour is visited only if both edges next to it are crossed. With the
            // right and top edges clear, the left, bottom and bottom-left squares remain.
            bool skip = (dx == 0 && dy == 0) || (dx == 1 && (flags & kRightClear)) ||
                        (dx == -1 && (flags & kLeftClear)) || (dy == -1 && (flags & kBottomClear)) ||
                        (dy == 1 && (flags & kTopClear));
            if (skip) {
                continue;
            }
            Entry* entry = getOrCreateGrid(CLogicSqIndexes::Neighbour(key, dx, dy));
            if (entry) {
                stampAndAdd(*entry, q, r, stamp, weight);
            }
        }
    }
}

// Computes the key from the coordinates instead of calling SquareOf, which leaves the last
// square's id in the shared square state and would turn this read into a write.
int CCloudCellGrid::shadeAt(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return 0;
    }
    // Only reads: the clouds' light samples ask from the visible collection's shares at once.
    CShadowCells* grid = findGrid(SquareKeyOf(x, y, m_squares->InverseSize()));
    return grid ? grid->cellValue(x, y) : 0;
}

int CCloudCellGrid::shadeAlongSun(const float p[3]) {
    float d = m_planeHeight - p[2];
    // Also returns 0 when the height is NaN, which a test for d <= 0 would let through.
    if (!(d > 0)) {
        return 0;
    }
    // The same displacement as in addPartShadow; the two must change together.
    return shadeAt(p[0] + d * m_px, p[1] + d * m_py);
}

// Coordinates may lie at most one square outside. With 80 cells a side, cx = -1 selects the left
// neighbour and its cell 79, and cx = 80 the right neighbour and its cell 0.
int CCloudCellGrid::cellAcrossEdges(uint32_t key, int cx, int cy) {
    constexpr int n = CShadowCells::kCells;
    int dx = cx < 0 ? -1 : (cx >= n ? 1 : 0);
    int dy = cy < 0 ? -1 : (cy >= n ? 1 : 0);
    uint32_t square = dx == 0 && dy == 0 ? key : CLogicSqIndexes::Neighbour(key, dx, dy);
    CShadowCells* grid = findGrid(square);
    return grid ? grid->cellAt(cx - dx * n, cy - dy * n) : 0;
}

int CCloudCellGrid::shadeAround(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return 0;
    }
    uint32_t key = m_squares->SquareOf(x, y);
    CShadowCells* grid = findGrid(key);
    // A square without its own raster reads 0 even if a neighbour has shadow just across the edge.
    if (!grid) {
        return 0;
    }
    int cx = 0;
    int cy = 0;
    grid->clampedCellCoords(x, y, cx, cy);
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            // Neighbours without a raster add 0, so the divisor for an average stays 9 at edges
            // too.
            sum += cellAcrossEdges(key, cx + dx, cy + dy);
        }
    }
    return sum;
}

}  // namespace CloudsMan
