#pragma once
/// The four corners of a rotated sprite, one per call: positions about a centre and texture coordinates
/// (0, 0), (1, 0), (1, 1), (0, 1) of a uv rectangle. A square sprite turns its (cos, sin) pair by 90
/// degrees from corner to corner, starting 45 degrees past the angle; an oblong one rotates the corner
/// offsets (+x +y), (-x +y), (-x -y), (+x -y) of its half sizes. Sine and cosine come from the engine's
/// 4096-entry tables at the angle's 32-bit turn fraction.

#include "core/FastMath.h"

#include <cmath>
#include <cstdint>

namespace corelib {

class RotatedSpriteCorners {
public:
    /// The turn fraction of one degree: 2^32 / 360.
    static constexpr double kTurnPerDegree = 11930464.708333334;
    static constexpr float kSquareSize = 1e-6f;

    /// The sine-table entry of an angle in degrees: the top 12 bits of its 32-bit turn fraction (0 for an
    /// angle that is not finite).
    static int TableEntry(float angleDeg) {
        constexpr double kTurn = 4294967296.0;
        // A product within one turn is its own remainder: only larger ones pay for the division.
        double turn = static_cast<double>(angleDeg) * kTurnPerDegree;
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

    /// sizeY at most 1e-6 takes sizeX for both (inline, as `Next`).
    static void Init(RotatedSpriteCorners& s, float x, float y, float z, float angleDeg, float sizeX, float uMin,
                     float vMin, float uMax, float vMax, float sizeY) {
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
        const int entry = TableEntry(angleDeg);
        s.m_cos = static_cast<float>(SinCosTable4096.cos[entry]);
        s.m_sin = static_cast<float>(SinCosTable4096.sin[entry]);
        s.m_corner = 0;
    }
    /// The next corner's position and texture coordinate (inline: the sprite paths call it for every corner).
    static void Next(RotatedSpriteCorners& state, float position[3], float uv[2]) {
        static constexpr float kCornerUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        static constexpr float kCornerSign[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
        RotatedSpriteCorners& s = state;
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

private:
    static constexpr float kSquareTurnDeg = 45.0f;

    float m_centre[3] = {};
    float m_uvOrigin[2] = {};
    float m_uvExtent[2] = {};
    float m_size[2] = {};
    float m_cos = 1;
    float m_sin = 0;
    bool m_square = false;
    int m_corner = 0;
};

}  // namespace corelib
