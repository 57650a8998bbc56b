#pragma once
/// The major planets from the VSOP87 theory (main version: the elliptic elements a, lambda, k, h, q, p of each
/// planet in the ecliptic and equinox J2000), interpolated ten days apart and moved along their ellipse.
///
/// Planet numbers: 0 Mercury, 1 Venus, 2 Earth-Moon barycentre, 3 Mars, 4 Jupiter, 5 Saturn, 6 Uranus,
/// 7 Neptune. Positions are heliocentric, in AU, in the VSOP87 frame. The series come from the theory's
/// table (TheoryTables.h). One process-wide cache; called from the thread that updates the solar system.

#include "sky/ephemeris/ElementInterpolation.h"

namespace ephemeris {

inline constexpr int kVsopPlanets = 8;
inline constexpr int kVsopElements = 6 * kVsopPlanets;
/// Sum of planet p, element e (0 a .. 5 p), power k of t.
inline constexpr int vsopSum(int planet, int element, int power) { return planet * 36 + element * 6 + power; }

/// The 48 elements at t Julian millennia from J2000, straight from the series (no interpolation).
void vsopElements(double t, double elements[kVsopElements]);

/// The position at jd of planet `planet` from its element set of the date jd0.
void planetPosition(double jd0, double jd, int planet, double out[3]);

/// The cache of planetPosition (tests).
const ElementCache& vsopCache();
void resetVsopCache();

}  // namespace ephemeris
