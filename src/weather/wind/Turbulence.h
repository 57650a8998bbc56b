#pragma once
/// The turbulence sample shared by the turbulence zones, the thermals and the thunderstorm: space is cut into
/// 20 m cells; each cell picks one of six local swirls and one of twenty intensities, and changes its swirl
/// every 3 to 18 seconds of game time (the period depends on the cell). The swirls turn slowly with game time:
/// two in the horizontal plane, two in the x-z plane, two in the y-z plane, turning either way.
///
/// The sampler keeps two process-wide values across calls (the last swirl and the intensity index);
/// `ResetTurbulence` sets them back to their start. Render thread only.

#include <cstdint>

namespace WindMan {

/// One swirl: its direction at a game time in milliseconds is a unit vector turning at rate x 0.01 degrees
/// per millisecond in its plane.
class CLocalSwirl {
public:
    enum Plane : int { kHorizontal = 1, kXZ = 2, kYZ = 3 };

    CLocalSwirl(Plane plane, int rate, int sign) : m_plane(plane), m_rate(rate), m_sign(sign) {}
    void Direction(uint32_t gameMs, float out[3]) const;

private:
    Plane m_plane;
    int m_rate;
    int m_sign;
};

inline constexpr int kSwirlCount = 6;
inline constexpr int kIntensityCount = 20;

/// Cell key of the 20 m cell that holds the point.
uint32_t TurbulenceCellKey(const float point[3]);

/// Writes the unit swirl direction at the point into direction[0..2] and answers the intensity, both for
/// the game time given in milliseconds.
float TurbulenceSample(const float point[3], uint32_t gameMs, float direction[3]);

/// The sample at the engine clock's game time.
float TurbulenceSampleNow(const float point[3], float direction[3]);

/// The sampler's start state: no swirl seen yet, intensity index 0.
void ResetTurbulence();

/// The engine clock's game time in milliseconds as the 32-bit value the wind works with.
uint32_t GameMs32();

}  // namespace WindMan
