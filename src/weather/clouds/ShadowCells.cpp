/*
 * Rasterises weighted discs into a square grid of 16-bit counts and answers queries from a
 * compressed 8-bit copy. addDisc draws a disc into the caller's mask first and then adds the mask
 * to the counts, so overlapping runs of one disc are not counted twice. Changes to the counts only
 * drop the finalized flag; the next cellAt call rebuilds the copy through finalize. The bounds fix
 * the mapping from world units to cells for drawing and queries alike.
 */
#include "weather/clouds/ShadowCells.h"

#include "weather/WeatherAngles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace CloudsMan {

namespace {

constexpr int kKnee = 100;
constexpr int kMaxValue = 255;
constexpr uint16_t kMaxCount = 0xFFFF;
constexpr float kRoundUpFraction = 0.01f;
/// Beyond this many cells a disc covers every grid it can reach anyway.
constexpr int kMaxRadiusCells = 0xFFFF;
/// A centre further out than this cannot reach the grid.
constexpr int kFarCell = 1 << 20;

uint8_t compressed(uint16_t count) {
    // The halving is an integer division, so 101 still reads 100 and 102 reads 101. The limit of
    // 255 is reached at 410, and it is applied before the cast, where 500 would otherwise become
    // 300 and wrap to 44.
    int value = count > kKnee ? kKnee + (count - kKnee) / 2 : count;
    return static_cast<uint8_t>(std::min(value, kMaxValue));
}

int clampCell(int c) {
    return std::clamp(c, 0, CShadowCells::kCells - 1);
}

/// One horizontal run of the disc in the mask: from column `from` outward by `length` cells in the
/// direction `step`; the outermost cell gets the rim value. Cells outside the grid are skipped.
void span(uint8_t* mask, int row, int from, int length, int step, uint8_t k, uint8_t rim) {
    if (row < 0 || row >= CShadowCells::kCells) {
        return;
    }
    int end = from + length * step;
    int low = std::max(std::min(from, end), 0);
    int high = std::min(std::max(from, end), CShadowCells::kCells - 1);
    uint8_t* line = mask + row * CShadowCells::kCells;
    for (int column = low; column <= high; ++column) {
        // The comparison uses the unclipped end, so a run cut off by the grid's edge carries k up
        // to that edge and its rim is not drawn. A run of length 0 is a single rim cell.
        line[column] = column == end ? rim : k;
    }
}

/// The eight runs of one step (x, y) of the midpoint circle around (cx, cy); runs to the left start one
/// column short of the centre.
void octantSpans(uint8_t* mask, int cx, int cy, int x, int y, uint8_t k, uint8_t rim) {
    const int rows[4] = {cy + y, cy - y, cy + x, cy - x};
    const int reach[4] = {x, x, y, y};
    for (int i = 0; i < 4; ++i) {
        span(mask, rows[i], cx, reach[i], 1, k, rim);
        // Without this test a reach of 0 would give a length of -1, and the leftward run would
        // turn back over the centre.
        if (reach[i] > 0) {
            span(mask, rows[i], cx - 1, reach[i] - 1, -1, k, rim);
        }
    }
}

/// The filled circle of Bresenham's midpoint method.
void drawDisc(uint8_t* mask, int cx, int cy, int radius, uint8_t k, uint8_t rim) {
    int x = 0;
    int y = radius;
    int decision = 3 - 2 * radius;
    while (x <= y) {
        // Runs assign values rather than add them. For radius 2 the step (0, 2) puts a rim cell at
        // the top of the disc; the step (1, 2) redraws that row wider, which turns the cell into k
        // and moves the rim one column out on each side.
        octantSpans(mask, cx, cy, x, y, k, rim);
        if (decision < 0) {
            decision += 4 * x + 6;
        } else {
            decision += 4 * (x - y) + 10;
            --y;
        }
        ++x;
    }
}

}  // namespace

CShadowCells::CShadowCells(uint32_t key, float x0, float y0, float x1, float y1) : m_key(key) {
    try {
        m_counts.assign(kMaskSize, 0);
        m_values.assign(kMaskSize, 0);
    } catch (const std::bad_alloc&) {
        throw "Memory full";
    }
    setBounds(x0, y0, x1, y1);
}

void CShadowCells::setBounds(float x0, float y0, float x1, float y1) {
    m_x0 = WeatherBase::WrapToInt32(x0);
    m_y0 = WeatherBase::WrapToInt32(y0);
    m_x1 = WeatherBase::WrapToInt32(x1);
    m_y1 = WeatherBase::WrapToInt32(y1);
    int width = m_x1 - m_x0;
    // The width in x sets the scale of both axes. A width of 8000 units gives 0.01 cells per unit;
    // an empty or reversed one gives 0, which sends finite points to cell 0. Counts already drawn
    // are not moved when the bounds change.
    m_cellsPerUnit = width > 0 ? static_cast<float>(kCells) / static_cast<float>(width) : 0.0f;
}

void CShadowCells::clearCells() {
    std::fill(m_counts.begin(), m_counts.end(), uint16_t{0});
    m_finalized = false;
}

void CShadowCells::finalize() {
    if (m_finalized) {
        return;
    }
    std::transform(m_counts.begin(), m_counts.end(), m_values.begin(), compressed);
    m_finalized = true;
}

int CShadowCells::roundedCell(float offset) const {
    float cells = offset * m_cellsPerUnit;
    int whole = WeatherBase::WrapToInt32(cells);
    // 3.005 stays in cell 3, while 3.02 goes to cell 4. Negative offsets truncate towards zero
    // with no positive fraction left, so -0.5 lands in cell 0.
    return cells - static_cast<float>(whole) > kRoundUpFraction ? whole + 1 : whole;
}

void CShadowCells::cellCoords(float x, float y, int& cx, int& cy) const {
    cx = roundedCell(x - static_cast<float>(m_x0));
    cy = roundedCell(y - static_cast<float>(m_y0));
}

void CShadowCells::clampedCellCoords(float x, float y, int& cx, int& cy) const {
    cx = clampCell(roundedCell(x - static_cast<float>(m_x0)));
    cy = clampCell(WeatherBase::WrapToInt32((y - static_cast<float>(m_y0)) * m_cellsPerUnit));
}

int CShadowCells::cellValue(float x, float y) {
    int cx = 0;
    int cy = 0;
    clampedCellCoords(x, y, cx, cy);
    return cellAt(cx, cy);
}

int CShadowCells::cellAt(int cx, int cy) {
    if (m_counts.empty() || cx < 0 || cy < 0 || cx >= kCells || cy >= kCells) {
        return 0;
    }
    finalize();
    return m_values[static_cast<size_t>(cy) * kCells + static_cast<size_t>(cx)];
}

void CShadowCells::addDisc(float x, float y, float r, uint8_t k, uint8_t* mask) {
    if (m_counts.empty()) {
        return;
    }
    int cx = 0;
    int cy = 0;
    cellCoords(x, y, cx, cy);
    // The limits on centre and radius keep the sums cx + radius and cy + radius within int.
    cx = std::clamp(cx, -kFarCell, kFarCell);
    cy = std::clamp(cy, -kFarCell, kFarCell);
    float cells = std::isfinite(r) ? std::clamp(r * m_cellsPerUnit, 0.0f, static_cast<float>(kMaxRadiusCells)) : 0.0f;
    int radius = WeatherBase::WrapToInt32(cells);
    // A radius of 2.5 cells with k = 40 gives 2 whole cells and a rim of 20. Below one cell the
    // disc is its centre alone, holding just the rim value.
    uint8_t rim = static_cast<uint8_t>(WeatherBase::WrapToInt32((cells - static_cast<float>(radius)) * k) & 0xFF);
    std::memset(mask, 0, kMaskSize);
    drawDisc(mask, cx, cy, radius, k, rim);
    int left = std::max(cx - radius, 0);
    int right = std::min(cx + radius, kCells - 1);
    int bottom = std::max(cy - radius, 0);
    int top = std::min(cy + radius, kCells - 1);
    for (int row = bottom; row <= top; ++row) {
        for (int column = left; column <= right; ++column) {
            size_t at = static_cast<size_t>(row) * kCells + static_cast<size_t>(column);
            // The sum is formed as an int and capped at 65535, so a full cell cannot wrap round to
            // a small count.
            m_counts[at] = static_cast<uint16_t>(std::min<int>(m_counts[at] + mask[at], kMaxCount));
        }
    }
    m_finalized = false;
}

void CShadowCells::freeCells() {
    m_counts.clear();
    m_counts.shrink_to_fit();
    m_values.clear();
    m_values.shrink_to_fit();
    m_finalized = false;
}

}  // namespace CloudsMan
