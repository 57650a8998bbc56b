#include "weather/clouds/LogicSqIndexes.h"

#include <cmath>

namespace CloudsMan {

namespace {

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

}  // namespace CloudsMan
