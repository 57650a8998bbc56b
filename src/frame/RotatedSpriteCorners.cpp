#include "frame/RotatedSpriteCorners.h"

#include "core/FastMath.h"

#include <cmath>

namespace corelib {
namespace {

constexpr double kTurn = 4294967296.0;
constexpr float kSquareTurnDeg = 45.0f;
constexpr float kCornerUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
constexpr float kCornerSign[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};

/// The table entry of an angle in degrees; angles that are not finite give entry 0.
int tableEntry(float angleDeg) {
    double turn = std::fmod(static_cast<double>(angleDeg) * RotatedSpriteCorners::kTurnPerDegree, kTurn);
    if (!std::isfinite(turn)) {
        return 0;
    }
    if (turn < 0) {
        turn += kTurn;
    }
    const auto fraction = static_cast<uint32_t>(static_cast<uint64_t>(turn) & 0xFFFFFFFFu);
    return static_cast<int>(fraction >> SinCosTable4096.shift) & (SinCos4096::kEntries - 1);
}

}  // namespace

void RotatedSpriteCorners::Init(RotatedSpriteCorners& s, float x, float y, float z, float angleDeg, float sizeX,
                                float uMin, float vMin, float uMax, float vMax, float sizeY) {
    s.m_centre[0] = x;
    s.m_centre[1] = y;
    s.m_centre[2] = z;
    s.m_uvOrigin[0] = uMin;
    s.m_uvOrigin[1] = vMin;
    s.m_uvExtent[0] = uMax - uMin;
    s.m_uvExtent[1] = vMax - vMin;
    if (sizeY <= kSquareSize) {
        sizeY = sizeX;
    }
    s.m_square = sizeX == sizeY;
    if (s.m_square) {
        angleDeg += kSquareTurnDeg;
    }
    s.m_size[0] = sizeX;
    s.m_size[1] = sizeY;
    const int entry = tableEntry(angleDeg);
    s.m_cos = static_cast<float>(SinCosTable4096.cos[entry]);
    s.m_sin = static_cast<float>(SinCosTable4096.sin[entry]);
    s.m_corner = 0;
}

void RotatedSpriteCorners::Next(RotatedSpriteCorners& s, float position[3], float uv[2]) {
    const int corner = s.m_corner & 3;
    uv[0] = s.m_uvOrigin[0] + s.m_uvExtent[0] * kCornerUv[corner][0];
    uv[1] = s.m_uvOrigin[1] + s.m_uvExtent[1] * kCornerUv[corner][1];
    if (s.m_square) {
        position[0] = s.m_centre[0] + s.m_size[0] * s.m_cos;
        position[1] = s.m_centre[1] + s.m_size[0] * s.m_sin;
        const float turnedCos = -s.m_sin;
        s.m_sin = s.m_cos;
        s.m_cos = turnedCos;
    } else {
        const float ox = kCornerSign[corner][0] * s.m_size[0];
        const float oy = kCornerSign[corner][1] * s.m_size[1];
        position[0] = s.m_centre[0] + s.m_cos * ox - s.m_sin * oy;
        position[1] = s.m_centre[1] + s.m_sin * ox + s.m_cos * oy;
    }
    position[2] = s.m_centre[2];
    s.m_corner = corner + 1;
}

}  // namespace corelib
