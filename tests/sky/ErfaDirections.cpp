/*
 * Computes where the sun and moon stand for an observer, using ERFA alone. erfaDirections takes
 * both bodies relative to the Earth's centre in kilometres, along with one precession-nutation
 * matrix and one sidereal time for the date. topocentric then turns each body into the frame of
 * date, subtracts the observer's site and projects the rest on the local axes. randomCase supplies
 * places and dates to feed it.
 */
#include "ErfaDirections.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>

namespace skytest {

namespace {

/// ENU unit vector of a geocentric true-of-date equatorial position seen from the observer.
void topocentric(const double bodyGeocentricKm[3], const double rnpb[3][3], double gast, const SkyCase& c,
                 double out[3]) {
    double trueOfDate[3];
    // The casts only satisfy ERFA's non-const C signatures; the matrix and the position are read,
    // not changed.
    eraRxp(const_cast<double(*)[3]>(rnpb), const_cast<double*>(bodyGeocentricKm), trueOfDate);
    const double phi = c.latitude * ERFA_DD2R;
    const double theta = gast + c.longitude * ERFA_DD2R;
    double site[3];
    eraGd2gc(ERFA_WGS84, c.longitude * ERFA_DD2R, phi, 0.0, site);  // metres, terrestrial frame
    // The site in the true-of-date frame: rotate by the sidereal time.
    const double cg = std::cos(gast), sg = std::sin(gast);
    // The site already contains the longitude, so it turns by gast alone; theta, with the
    // longitude added, serves the local axes. Dividing by 1000 matches the body's kilometres.
    const double siteOfDate[3] = {(cg * site[0] - sg * site[1]) / 1000.0, (sg * site[0] + cg * site[1]) / 1000.0,
                                  site[2] / 1000.0};
    const double d[3] = {trueOfDate[0] - siteOfDate[0], trueOfDate[1] - siteOfDate[1], trueOfDate[2] - siteOfDate[2]};
    const double east[3] = {-std::sin(theta), std::cos(theta), 0.0};
    const double north[3] = {-std::sin(phi) * std::cos(theta), -std::sin(phi) * std::sin(theta), std::cos(phi)};
    const double up[3] = {std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta), std::sin(phi)};
    const double v[3] = {eraPdp(const_cast<double*>(east), const_cast<double*>(d)),
                         eraPdp(const_cast<double*>(north), const_cast<double*>(d)),
                         eraPdp(const_cast<double*>(up), const_cast<double*>(d))};
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) {
        out[i] = v[i] / length;
    }
}

}  // namespace

double julianDate(const SkyCase& c) {
    double jd0, jd1;
    eraCal2jd(c.year, c.month, c.day, &jd0, &jd1);
    return jd0 + jd1 + c.hours / 24.0;
}

SkyDirections erfaDirections(const SkyCase& c) {
    double jd0, jd1;
    eraCal2jd(c.year, c.month, c.day, &jd0, &jd1);
    // The hours go into the small second part of the date, which keeps more digits than one large
    // sum would.
    jd1 += c.hours / 24.0;
    double heliocentric[2][3], barycentric[2][3];
    eraEpv00(jd0, jd1, heliocentric, barycentric);
    double moon[2][3];
    eraMoon98(jd0, jd1, moon);
    double rnpb[3][3];
    eraPnm06a(jd0, jd1, rnpb);
    const double gast = eraGst06a(jd0, jd1, jd0, jd1);
    // The Earth seen from the sun, negated, is the sun seen from the Earth. ERFA_DAU is in metres,
    // hence the division.
    const double sunKm[3] = {-heliocentric[0][0] * ERFA_DAU / 1000.0, -heliocentric[0][1] * ERFA_DAU / 1000.0,
                             -heliocentric[0][2] * ERFA_DAU / 1000.0};
    const double moonKm[3] = {moon[0][0] * ERFA_DAU / 1000.0, moon[0][1] * ERFA_DAU / 1000.0,
                              moon[0][2] * ERFA_DAU / 1000.0};
    SkyDirections out;
    topocentric(sunKm, rnpb, gast, c, out.sun);
    topocentric(moonKm, rnpb, gast, c, out.moon);
    return out;
}

SkyCase randomCase(std::mt19937& random) {
    std::uniform_real_distribution<double> latitude(-89.5, 89.5), longitude(-180.0, 180.0);
    // Days stop at 28 so that every month, February included, has the drawn date.
    std::uniform_int_distribution<int> year(1900, 2099), month(1, 12), day(1, 28);
    std::uniform_real_distribution<float> hours(0.0f, 24.0f);
    // Braces evaluate from left to right, so the order of the draws is fixed; reordering them
    // changes the cases a seed gives.
    return {latitude(random), longitude(random), year(random), month(random), day(random), hours(random)};
}

}  // namespace skytest
