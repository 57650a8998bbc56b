#include "frame/RotatedSpriteCorners.h"

#include "core/FastMath.h"

#include <cmath>

namespace corelib {
namespace {

constexpr double kTurn = 4294967296.0;
constexpr float kSquareTurnDeg = 45.0f;

/// The table entry of an angle in degrees; angles that are not finite give entry 0.
int tableEntry(float angleDeg) {
    // A product within one turn is its own remainder: only larger ones pay for the division.
    double turn = static_cast<double>(angleDeg) * RotatedSpriteCorners::kTurnPerDegree;
    if (!(std::fabs(turn) < kTurn)) {
        turn = std::fmod(turn, kTurn);
    }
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

}  // namespace corelib
