#pragma once
/// The Moon from the lunar theory ELP 2000-82B: every series, those multiplied by t and t^2 included, from the
/// theory's table (TheoryTables.h). The series is evaluated at most once per hour of time crossed and
/// interpolated between (ElementInterpolation.h).
///
/// t is in Julian centuries from J2000. The 17 arguments carry no constant phase: the converted table has the
/// phases folded into its coefficients. Sums: 3 x power + coordinate (longitude, latitude in arcseconds,
/// distance in km). One process-wide cache; called from the thread that updates the solar system.

#include "sky/ephemeris/ElementInterpolation.h"

namespace ephemeris {

inline constexpr int kLunarArguments = 17;

/// The 17 arguments at t (radians, without constant phases).
void lunarArguments(double t, double arguments[kLunarArguments]);

/// Longitude and latitude (radians, of date) and distance (AU) at t, straight from the series.
void lunarCoordinates(double t, double lbr[3]);

/// Ecliptic-of-date spherical coordinates to rectangular coordinates referred to the J2000 ecliptic
/// (Laskar's precession polynomials).
void lunarToJ2000(double t, const double lbr[3], double xyz[3]);

/// The Moon's geocentric position at jd, AU, mean ecliptic and equinox J2000.
void moonPosition(double jd, double xyz[3]);

const ElementCache& lunarCache();
void resetLunarCache();

}  // namespace ephemeris
