#pragma once
/// A width x height grid of cells kept row by row: cell (x, y) at y x width + x. The land's procedural
/// textures use it for their noise fields (doubles) and for the texels of one mip level (16 bits).
///
/// `Create` with a width or height below 1 is fatal ("TArray2D::Create()-Invalid size"); creating again
/// with the same size keeps the cells, any other size replaces them with zeros. `FlipVertical` exchanges row
/// y with row height - 1 - y. Not thread-safe; readers of distinct cells may run at once.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Error.h"

namespace land {

template <typename Cell>
class TArray2D {
public:
    TArray2D() = default;
    TArray2D(int width, int height) { Create(width, height); }

    void Create(int width, int height) {
        if (width < 1 || height < 1) {
            corelib::CoreERROR("TArray2D::Create()-Invalid size");
        }
        if (width == m_width && height == m_height) {
            return;
        }
        m_width = width;
        m_height = height;
        m_cells.assign(size_t(width) * size_t(height), Cell{});
    }
    void Free() {
        m_width = 0;
        m_height = 0;
        m_cells = {};
    }
    void Destroy() { Free(); }
    void FlipVertical() {
        const auto w = size_t(m_width);
        for (int y = 0; y < m_height / 2; ++y) {
            Cell* top = &at(0, y);
            Cell* bottom = &at(0, m_height - 1 - y);
            std::swap_ranges(top, top + w, bottom);
        }
    }

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool empty() const { return m_cells.empty(); }
    Cell& at(int x, int y) { return m_cells[size_t(y) * size_t(m_width) + size_t(x)]; }
    const Cell& at(int x, int y) const { return m_cells[size_t(y) * size_t(m_width) + size_t(x)]; }
    Cell* data() { return m_cells.data(); }
    const Cell* data() const { return m_cells.data(); }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<Cell> m_cells;
};

using NoiseField = TArray2D<double>;
using TexelLevel = TArray2D<uint16_t>;

}  // namespace land
