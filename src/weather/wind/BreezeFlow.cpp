/*
 * Derives a horizontal wind from a grid of land and water cells. Sample rejects points without a
 * valid grid, above the upper height or off the grid, then takes a direction from directionAt,
 * fades it with height and scales it by the day factor. directionAt blends the point's cell with
 * up to two neighbours, whose directions come through a small cache filled by computeDirection.
 * Cache entries are keyed by cell index alone, so the grid is expected to stay unchanged once
 * sampling has begun.
 */
#include "weather/wind/BreezeFlow.h"

#include "core/Error.h"
#include "weather/WeatherAngles.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace WindMan {

namespace {

constexpr float kDiagonalWeight = 0.707f;
constexpr uint32_t kLandClassMask = 0xFF;

bool isLand(const CoastGrid& grid, int cx, int cy) {
    // Cells beyond the border read as the nearest border cell, so the edge of the grid never looks
    // like a coast. The grid needs at least one cell for the clamp range to be valid.
    cx = std::clamp(cx, 0, grid.width - 1);
    cy = std::clamp(cy, 0, grid.height - 1);
    return (grid.cells[static_cast<size_t>(cy) * grid.width + cx] & kLandClassMask) != 0;
}

}  // namespace

CoastGrid& GetCoastGrid() {
    static CoastGrid grid;
    return grid;
}

CBreezeFlow::CBreezeFlow(float upperHeight, float fullHeight)
    : CWindFlow(kBreezeFlow), m_upper(upperHeight), m_full(fullHeight) {
    float span = upperHeight - fullHeight;
    m_inverse = span > 0 ? 1.0f / span : 0.0f;
    try {
        // The cache starts with ten invalid entries and keeps that size, since each lookup removes
        // one entry and inserts one.
        m_cache.resize(kCachedCells);
    } catch (const std::bad_alloc&) {
        corelib::CoreERROR("QV:Breeze Can't allocate memory");
    }
}

bool CBreezeFlow::SetDayFactors(const float factors[3]) {
    m_dayFactor = factors[kBreezeFactor];
    return true;
}

void CBreezeFlow::computeDirection(int cx, int cy, float* dx, float* dy) const {
    const CoastGrid& grid = GetCoastGrid();
    bool here = isLand(grid, cx, cy);
    float sx = 0, sy = 0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            // Only neighbours of the other kind count. A water cell with land in all three eastern
            // cells sums to 1 + 2 x 0.707 = 2.414 in x and 0 in y, which normalises to (1, 0).
            if ((i == 0 && j == 0) || isLand(grid, cx + i, cy + j) == here) {
                continue;
            }
            // From water toward land: toward the neighbour when this cell is water, away from it otherwise.
            float w = (i != 0 && j != 0) ? kDiagonalWeight : 1.0f;
            float toward = here ? -1.0f : 1.0f;
            sx += toward * w * static_cast<float>(i);
            sy += toward * w * static_cast<float>(j);
        }
    }
    // The length is 0 when all nine cells are alike or when opposite steps cancel; the cell then
    // has no direction and gives no wind.
    float length = std::sqrt(sx * sx + sy * sy);
    *dx = length > 0 ? sx / length : 0;
    *dy = length > 0 ? sy / length : 0;
}

void CBreezeFlow::cellDirection(int cx, int cy, float* dx, float* dy) {
    const CoastGrid& grid = GetCoastGrid();
    cx = std::clamp(cx, 0, grid.width - 1);
    cy = std::clamp(cy, 0, grid.height - 1);
    // The key uses clamped coordinates, so a neighbour outside the grid shares the border cell's
    // entry.
    int key = cy * grid.width + cx;
    auto hit =
        std::find_if(m_cache.begin(), m_cache.end(), [&](const CachedCell& c) { return c.valid && c.key == key; });
    CachedCell cell;
    if (hit != m_cache.end()) {
        // Copied before the erase, which invalidates the iterator.
        cell = *hit;
        m_cache.erase(hit);
    } else {
        cell.valid = true;
        cell.key = key;
        computeDirection(cx, cy, &cell.dx, &cell.dy);
        m_cache.pop_back();
    }
    // Inserting at the front keeps the entries in order of use, so the one dropped on a miss is
    // the least recently used.
    m_cache.insert(m_cache.begin(), cell);
    *dx = cell.dx;
    *dy = cell.dy;
}

namespace {

/// The share of the neighbouring cell across the nearer edge: 0.5 at the edge, 0 from 300 m inside; step is the
/// side of that edge (-1, 0 or 1).
float edgeShare(float offset, int* step) {
    constexpr float kBlend = 300.0f;
    *step = 0;
    if (offset < kBlend) {
        *step = -1;
        // An offset of 0 m gives 0.5, 150 m gives 0.25 and 300 m gives 0; the far edge mirrors
        // this, with 850 m giving 0.25 and step 1.
        return 0.5f * (1.0f - offset / kBlend);
    }
    if (offset > CoastGrid::kCellSize - kBlend) {
        *step = 1;
        return 0.5f * (1.0f - (CoastGrid::kCellSize - offset) / kBlend);
    }
    return 0;
}

}  // namespace

bool CBreezeFlow::directionAt(float x, float y, float* dx, float* dy) {
    CoastGrid& grid = GetCoastGrid();
    const double fx = std::floor(x / CoastGrid::kCellSize), fy = std::floor(y / CoastGrid::kCellSize);
    const int cx = WeatherBase::WrapToInt32(fx), cy = WeatherBase::WrapToInt32(fy);
    if (cx < 0 || cy < 0 || cx >= grid.width || cy >= grid.height) {
        return false;
    }
    // A query writes to the process-wide grid here, so it is not free of side effects.
    grid.currentCell = cy * grid.width + cx;
    int sx = 0, sy = 0;
    float wx = edgeShare(x - static_cast<float>(fx) * CoastGrid::kCellSize, &sx);
    float wy = edgeShare(y - static_cast<float>(fy) * CoastGrid::kCellSize, &sy);
    if (wx > 0 && wy > 0) {
        // Near a corner the three cells share alike at the corner itself.
        wx *= 2.0f / 3.0f;
        wy *= 2.0f / 3.0f;
    }
    float ox = 0, oy = 0, nx = 0, ny = 0, mx = 0, my = 0;
    cellDirection(cx, cy, &ox, &oy);
    if (wx > 0) {
        cellDirection(cx + sx, cy, &nx, &ny);
    }
    if (wy > 0) {
        cellDirection(cx, cy + sy, &mx, &my);
    }
    const float own = 1.0f - wx - wy;
    // Cell directions point from water to land, which is the daytime breeze; night reverses them.
    const float night = m_day ? 1.0f : -1.0f;
    *dx = (own * ox + wx * nx + wy * mx) * night;
    *dy = (own * oy + wx * ny + wy * my) * night;
    m_lastDirection[0] = *dx;
    m_lastDirection[1] = *dy;
    return true;
}

bool CBreezeFlow::Sample(const float point[3], const QueryContext& context, float result[kSampleValues]) {
    if (!GetCoastGrid().valid) {
        return false;
    }
    // Height counts from the ground, but ground below zero counts as zero, so over a sea bed it is
    // measured from level 0.
    float h = point[2] - std::max(context.ground, 0.0f);
    if (h > m_upper) {
        return false;
    }
    float dx = 0, dy = 0;
    if (!directionAt(point[0], point[1], &dx, &dy)) {
        return false;
    }
    if (h > m_full) {
        // With an upper height of 800 and full strength up to 600, a height of 700 gives (800 -
        // 700) / 200 = 0.5.
        float fade = (m_upper - h) * m_inverse;
        dx *= fade;
        dy *= fade;
    }
    // The sign of the factor is dropped, so only the day flag decides which way the breeze blows.
    float strength = std::fabs(m_dayFactor);
    result[0] = dx * strength;
    result[1] = dy * strength;
    result[2] = 0;
    result[3] = result[4] = result[5] = 0;
    return true;
}

bool CBreezeFlow::SampleVector(const float point[3], const QueryContext& context, float wind[3]) {
    return SampleWind(point, context, wind);
}

}  // namespace WindMan
