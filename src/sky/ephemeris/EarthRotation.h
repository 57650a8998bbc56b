#pragma once
/// The Earth's sidereal time: the mean sidereal time at Greenwich, corrected by the nutation in longitude
/// (IAU 1980 theory of nutation, from the theory's table, TheoryTables.h).
///
/// The nutation keeps one process-wide cache and is evaluated at most once per 0.1 day of date change;
/// called from the thread that updates the solar system.

namespace ephemeris {

struct Nutation {
    double longitude = 0.0;  ///< nutation in longitude, degrees
    double obliquity = 0.0;  ///< nutation in obliquity, degrees
    double trueObliquity = 0.0;  ///< degrees
};

/// Degrees in [0, 360).
double meanSiderealTime(double jd);
Nutation nutation(double jd);
/// meanSiderealTime + nutation in longitude x cos(true obliquity), degrees.
double apparentSiderealTime(double jd);

/// The five arguments D, M, M', F, Omega at T centuries from J2000, radians.
void nutationArguments(double T, double arguments[5]);

/// Computations of the nutation series so far (tests).
long nutationEvaluations();
void resetNutationCache();

}  // namespace ephemeris
