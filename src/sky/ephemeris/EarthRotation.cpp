/*
 * Computes Greenwich sidereal time from a Julian date, in degrees. The mean angle comes from a
 * polynomial; the apparent angle adds the nutation in longitude projected onto the equator.
 * Nutation is summed from a table and kept in a single shared cache, so nearby dates reuse one
 * evaluation.
 */
#include "sky/ephemeris/EarthRotation.h"

#include <cmath>

#include "sky/ephemeris/TheoryTables.h"

namespace ephemeris {

namespace {

constexpr double kJ2000 = 2451545.0;
constexpr double kDaysPerCentury = 36525.0;
constexpr double kDegree = 0.017453292519943295;
constexpr double kCacheSpan = 0.1;
/// 0.0001 arcsecond in degrees.
constexpr double kTableUnitsPerDegree = 36000000.0;
constexpr double kMeanObliquity = 23.44094638888889;

struct Cache {
    // 0 stands for an empty cache. Dates in use lie far from it: the earliest that Sun accepts, in
    // the year -4000, is near Julian day 260090.
    double jd = 0.0;
    Nutation result;
    long evaluations = 0;
};

Cache& cache() {
    static Cache instance;
    return instance;
}

}  // namespace

double meanSiderealTime(double jd) {
    const double d = jd - kJ2000;
    const double T = d / kDaysPerCentury;
    const double theta = 280.46061837 + 360.98564736629 * d + 0.000387933 * T * T - T * T * T / 38710000.0;
    double result = std::fmod(theta, 360.0);
    // fmod keeps the sign of its input, so dates before J2000 can give a negative remainder.
    if (result < 0.0) {
        result += 360.0;
    }
    return result;
}

void nutationArguments(double T, double arguments[5]) {
    const double T2 = T * T;
    const double T3 = T2 * T;
    arguments[0] = (297.85036 + 445267.11148 * T - 0.0019142 * T2 + T3 / 189474.0) * kDegree;
    arguments[1] = (357.52772 + 35999.05034 * T - 0.0001603 * T2 - T3 / 300000.0) * kDegree;
    arguments[2] = (134.96298 + 477198.867398 * T + 0.0086972 * T2 + T3 / 56250.0) * kDegree;
    arguments[3] = (93.27191 + 483202.017538 * T - 0.0036825 * T2 + T3 / 327270.0) * kDegree;
    arguments[4] = (125.04452 - 1934.136261 * T + 0.0020708 * T2 + T3 / 450000.0) * kDegree;
}

Nutation nutation(double jd) {
    Cache& c = cache();
    // The distance is measured from the last evaluated date, not the last call, so small steps
    // cannot add up unnoticed: after an evaluation, steps of 0.04 day reuse it twice and the
    // third, at 0.12, evaluates again.
    if (std::fabs(jd - c.jd) <= kCacheSpan) {
        return c.result;
    }
    const double T = (jd - kJ2000) / kDaysPerCentury;
    // Without a table the sums stay zero, so the nutation is zero and the true obliquity equals
    // the mean one.
    double sums[4] = {};
    if (const TheoryTable* table = theoryTable(Theory::Nutation)) {
        double arguments[5];
        nutationArguments(T, arguments);
        table->tree.evaluate(arguments, sums);
    }
    Nutation n;
    // Each angle has a constant sum and one that grows with T, in table units.
    n.longitude = (sums[0] + sums[1] * T) / kTableUnitsPerDegree;
    n.obliquity = (sums[2] + sums[3] * T) / kTableUnitsPerDegree;
    n.trueObliquity = kMeanObliquity + n.obliquity;
    c.jd = jd;
    c.result = n;
    ++c.evaluations;
    return n;
}

double apparentSiderealTime(double jd) {
    const Nutation n = nutation(jd);
    // The sum is not wrapped again, so it can fall slightly outside 0 to 360.
    return meanSiderealTime(jd) + n.longitude * std::cos(n.trueObliquity * kDegree);
}

long nutationEvaluations() { return cache().evaluations; }

// Leaves the evaluation count alone, so callers should compare counts before and after.
void resetNutationCache() {
    cache().jd = 0.0;
    cache().result = Nutation{};
}

}  // namespace ephemeris
