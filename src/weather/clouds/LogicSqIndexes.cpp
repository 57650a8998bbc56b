/*
 * Converts between positions, square ids and square bounds on a grid whose indexes skip 0, and
 * lists the squares along a line or in a box. The size and its inverse are set together and used
 * by the position-based methods, while Neighbour works on ids alone. Only SquareOf and
 * SetCurrentId change the remembered id. An id carries no size, so ids made before a size change
 * name other areas afterwards.
 */
#include "weather/clouds/LogicSqIndexes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace CloudsMan {

namespace {

// With size 4000, index 1 spans 0 to 4000 and index -1 spans -4000 to 0, so the two meet at the
// origin without a gap.
void axisBounds(int index, float size, float& low, float& high) {
    float lowIndex = index > 0 ? static_cast<float>(index - 1) : static_cast<float>(index);
    low = lowIndex * size;
    high = (lowIndex + 1.0f) * size;
}

}  // namespace

void CLogicSqIndexes::SetSquareSize(float size) {
    if (std::isfinite(size) && size > 0) {
        m_size = size;
        m_inverse = 1.0f / size;
    }
}

uint32_t CLogicSqIndexes::SquareOf(float x, float y) {
    m_current = SquareKeyOf(x, y, m_inverse);
    return m_current;
}

CLogicSqIndexes::Bounds CLogicSqIndexes::SquareBounds(uint32_t id) const {
    SquareIndex index = UnpackSquareKey(id);
    Bounds b{};
    axisBounds(index.x, m_size, b.x0, b.x1);
    axisBounds(index.y, m_size, b.y0, b.y1);
    return b;
}

uint32_t CLogicSqIndexes::Neighbour(uint32_t id, int dx, int dy) {
    SquareIndex index = UnpackSquareKey(id);
    return PackSquareKey(StepSquareIndex(index.x, dx), StepSquareIndex(index.y, dy));
}

void CLogicSqIndexes::SquareCentre(uint32_t id, float* x, float* y) const {
    SquareIndex index = UnpackSquareKey(id);
    *x = SquareCentreOf(index.x, m_size);
    *y = SquareCentreOf(index.y, m_size);
}

void CLogicSqIndexes::NearCorner(float x, float y, uint32_t id, uint32_t out[3]) const {
    float cx = 0;
    float cy = 0;
    SquareCentre(id, &cx, &cy);
    // A point exactly on a centre line counts as the positive side.
    int sx = x < cx ? -1 : 1;
    int sy = y < cy ? -1 : 1;
    out[0] = Neighbour(id, sx, 0);
    out[1] = Neighbour(id, 0, sy);
    out[2] = Neighbour(id, sx, sy);
}

namespace {

/// An index with the zero step removed, so that index arithmetic is plain integer arithmetic.
int closed(int index) {
    return index > 0 ? index - 1 : index;
}
int opened(int index) {
    return index >= 0 ? index + 1 : index;
}

}  // namespace

// Walks with an integer error term on closed indexes. From (-1, 1) to (2, 1) x runs -1, 0, 1 and
// the list is (-1, 1), (1, 1), (2, 1).
void CLogicSqIndexes::SquaresOnSegment(const float p0[2], const float p1[2], std::vector<uint32_t>& list) const {
    list.clear();
    uint32_t a = SquareKeyOf(p0[0], p0[1], m_inverse);
    uint32_t b = SquareKeyOf(p1[0], p1[1], m_inverse);
    if (a == b) {
        list.push_back(a);
        return;
    }
    SquareIndex ia = UnpackSquareKey(a);
    SquareIndex ib = UnpackSquareKey(b);
    int x = closed(ia.x);
    int y = closed(ia.y);
    int x1 = closed(ib.x);
    int y1 = closed(ib.y);
    int dx = std::abs(x1 - x);
    int dy = std::abs(y1 - y);
    int sx = x1 > x ? 1 : -1;
    int sy = y1 > y ? 1 : -1;
    int err = dx - dy;
    for (;;) {
        list.push_back(PackSquareKey(opened(x), opened(y)));
        if (x == x1 && y == y1) {
            return;
        }
        // Both tests use this one value, so x and y can step in the same pass; a diagonal step
        // leaves out the two squares beside it.
        int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

void CLogicSqIndexes::SquaresInBox(float x, float y, float r, std::vector<uint32_t>& list) const {
    list.clear();
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(r)) {
        return;
    }
    // A negative reach counts as its absolute value, and the cap bounds the length of the list.
    r = std::min(std::fabs(r), kMaxBoxReach * m_size);
    SquareIndex lo = UnpackSquareKey(SquareKeyOf(x - r, y - r, m_inverse));
    SquareIndex hi = UnpackSquareKey(SquareKeyOf(x + r, y + r, m_inverse));
    for (int iy = lo.y; iy <= hi.y; ++iy) {
        for (int ix = lo.x; ix <= hi.x; ++ix) {
            // Index 0 names no square. A box of reach 1000 around the origin runs from -1 to 1 on
            // both axes and gives 4 squares, not 9.
            if (ix != 0 && iy != 0) {
                list.push_back(PackSquareKey(ix, iy));
            }
        }
    }
}

}  // namespace CloudsMan
