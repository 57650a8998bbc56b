#pragma once
/// Pluto and the satellite theories, on the series tables of TheoryTables.h: the satellites of Uranus (GUST86),
/// of Jupiter (L1), of Mars, and of Saturn (TASS 1.7). Each theory gives six equinoctial elements per
/// satellite for a time, evaluated once per day of time crossed and interpolated between, moved along their
/// ellipse and rotated into the VSOP87 frame. Results are planetocentric (heliocentric for Pluto), AU.
///
/// What each theory's table holds besides its terms (sums are 6 x satellite + element):
/// - GUST86: 15 arguments with phase and rate (radians, days from JD 2444239.5), the longitude, apsidal and
///   nodal angle of each satellite (0-4, 5-9, 10-14); element 1 adds the satellite's longitude angle.
/// - L1: arguments with phase and rate (days from JD 2433282.5); a record of 52 values per satellite:
///   the mean-motion rate n, five constants, the Chebyshev coefficients of degree 1 (five) and of degrees 2
///   to 8 (seven groups of five), the six base elements.
/// - Mars: arguments with phase and rate (days); a record of the six base elements of each satellite.
/// - TASS 1.7: sums 0-6 are the long-period terms, 7 + 6 x satellite + element the elements; arguments 0-6
///   stand for the long-period terms, the others have phase and rate (days from JD 2444240.0); a record of
///   eight values per satellite: mu, the reference mean motion and the six constants.
/// - Pluto: three arguments J, S, P; sums l, b (1e-6 degree) and r (1e-7 AU).
/// A theory without its table leaves the position at zero; the loader skips such bodies beforehand. One set of
/// process-wide caches; called from the thread that updates the solar system.

#include "sky/ephemeris/ElementInterpolation.h"

namespace ephemeris {

void uranusSatellitePosition(double jd0, double jd, int body, double xyz[3]);
void jupiterSatellitePosition(double jd0, double jd, int body, double xyz[3]);
void marsSatellitePosition(double jd0, double jd, int body, double xyz[3]);
void saturnSatellitePosition(double jd0, double jd, int satellite, double xyz[3]);
void plutoPosition(double jd, double xyz[3]);

/// The element function of each theory at t (tests).
void gust86Elements(double t, double elements[30]);
void l1Elements(int satellite, double t, double elements[6]);
void marsSatelliteElements(double t, double elements[12]);
void tass17Elements(double t, double elements[48]);

/// Caches (tests).
const ElementCache& uranusCache();
const ElementCache& marsCache();
void resetSatelliteCaches();

}  // namespace ephemeris
