#pragma once
/// The shadow raster of one cloud-field square: n x n cells (row-major, row = y) counting the weight of the
/// cloud discs projected onto them. Cells keep the raw counts; the values that queries read are compressed
/// from them once after every change: above 100 a count rises at half rate, and no value exceeds 255
/// (a count of 150 reads 125, one of 300 reads 200, one of 500 reads 255).
///
/// A point maps to the cell trunc((x - x0) x cells per unit), one further when the fraction dropped exceeds
/// 0.01 (both axes when rasterising; only x in the cell query). Query cells are clamped into the grid.

#include <cstdint>
#include <vector>

namespace CloudsMan {

class CShadowCells {
public:
    static constexpr int kCells = 80;
    static constexpr int kMaskSize = kCells * kCells;

    /// The cells are zero; a failed allocation throws the text "Memory full".
    CShadowCells(uint32_t key, float x0, float y0, float x1, float y1);

    uint32_t key() const { return m_key; }
    int x0() const { return m_x0; }
    int y0() const { return m_y0; }
    int x1() const { return m_x1; }
    int y1() const { return m_y1; }

    /// The bounds, truncated to whole units; the cells per unit follow.
    void setBounds(float x0, float y0, float x1, float y1);
    /// Every cell 0.
    void clearCells();
    /// Recomputes the read values from the counts when something changed since the last read.
    void finalize();
    /// The read value of the cell of (x, y), clamped into the grid.
    int cellValue(float x, float y);
    /// The read value of a cell, or 0 outside the grid.
    int cellAt(int cx, int cy);

    /// The cell of (x, y) with the rasterising rounding on both axes, unclamped.
    void cellCoords(float x, float y, int& cx, int& cy) const;
    /// The cell of the queries: x rounded, y truncated, both clamped into 0 .. n - 1.
    void clampedCellCoords(float x, float y, int& cx, int& cy) const;

    /// Adds a filled disc of weight k around (x, y), radius r in world units; its rim cells get the fraction
    /// of k that the radius covers beyond its whole cells. The mask is scratch of kMaskSize bytes.
    void addDisc(float x, float y, float r, uint8_t k, uint8_t* mask);

    /// Frees the cells; the grid then reads 0 everywhere.
    void freeCells();

private:
    int roundedCell(float offset) const;

    std::vector<uint16_t> m_counts;
    std::vector<uint8_t> m_values;
    uint32_t m_key;
    int m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
    float m_cellsPerUnit = 0;
    bool m_finalized = false;
};

}  // namespace CloudsMan
