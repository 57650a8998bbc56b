#pragma once
/// The four corners of a rotated sprite, one per call: positions about a centre and texture coordinates
/// (0, 0), (1, 0), (1, 1), (0, 1) of a uv rectangle. A square sprite turns its (cos, sin) pair by 90
/// degrees from corner to corner, starting 45 degrees past the angle; an oblong one rotates the corner
/// offsets (+x +y), (-x +y), (-x -y), (+x -y) of its half sizes. Sine and cosine come from the engine's
/// 4096-entry tables at the angle's 32-bit turn fraction.

#include <cstdint>

namespace corelib {

class RotatedSpriteCorners {
public:
    /// The turn fraction of one degree: 2^32 / 360.
    static constexpr double kTurnPerDegree = 11930464.708333334;
    static constexpr float kSquareSize = 1e-6f;

    /// sizeY at most 1e-6 takes sizeX for both.
    static void Init(RotatedSpriteCorners& state, float x, float y, float z, float angleDeg, float sizeX, float uMin,
                     float vMin, float uMax, float vMax, float sizeY);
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
