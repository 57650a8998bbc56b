#pragma once
/// Reference directions of the sun and the moon from ERFA, in the world frame (x east, y north, z up):
/// geometric positions (Earth from epv00, Moon from moon98), the IAU 2006/2000A precession-nutation and the
/// Greenwich apparent sidereal time, the observer on the WGS84 ellipsoid at height 0, no refraction, and the
/// same date given for both time scales.

#include <random>

namespace skytest {

struct SkyCase {
    double latitude, longitude;
    int year, month, day;
    float hours;
};

struct SkyDirections {
    double sun[3];
    double moon[3];
};

double julianDate(const SkyCase& c);
SkyDirections erfaDirections(const SkyCase& c);
/// A place within 89.5 degrees of latitude and a date from 1900 to 2100.
SkyCase randomCase(std::mt19937& random);

}  // namespace skytest
