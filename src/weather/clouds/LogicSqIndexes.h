#pragma once
/// The square index state of the cloud field: the square size (4000 m unless set), its inverse, and the id of
/// the square that the last `SquareOf` found. Ids are the square keys of `weather/SquareKey.h`; unpacking
/// sign-extends both indices, so squares on every side of the origin round-trip.
///
/// Render thread only.

#include "weather/SquareKey.h"

#include <cstdint>
#include <vector>

namespace CloudsMan {

class CLogicSqIndexes {
public:
    static constexpr float kDefaultSize = 4000.0f;
    /// A box reaches at most this many squares from its centre.
    static constexpr float kMaxBoxReach = 100.0f;

    struct Bounds {
        float x0, y0, x1, y1;
    };

    /// A size that is not positive and finite is ignored.
    void SetSquareSize(float size);
    float InverseSize() const { return m_inverse; }

    /// The id of the square that holds (x, y); remembered as the current id.
    uint32_t SquareOf(float x, float y);
    void SetCurrentId(uint32_t id) { m_current = id; }

    /// For an index i > 0 the square spans (i - 1) x size to i x size, for i < 0 i x size to (i + 1) x size.
    Bounds SquareBounds(uint32_t id) const;
    /// The id stepped by dx and dy squares, skipping index 0.
    static uint32_t Neighbour(uint32_t id, int dx, int dy);
    /// The centre of a square.
    void SquareCentre(uint32_t id, float* x, float* y) const;
    /// The squares beside and diagonal to id toward the quadrant of (x, y) about its centre: x side, y side,
    /// diagonal.
    void NearCorner(float x, float y, uint32_t id, uint32_t out[3]) const;
    /// The squares of the digital line from the square of p0 to that of p1, in walking order (one square when
    /// both ends share it).
    void SquaresOnSegment(const float p0[2], const float p1[2], std::vector<uint32_t>& list) const;
    /// Every square from that of (x - r, y - r) to that of (x + r, y + r), rows by increasing y; r is held
    /// within `kMaxBoxReach` squares, and a value that is not finite gives no square.
    void SquaresInBox(float x, float y, float r, std::vector<uint32_t>& list) const;

private:
    uint32_t m_current = 0;
    float m_size = kDefaultSize;
    float m_inverse = 1.0f / kDefaultSize;
};

}  // namespace CloudsMan
