/*
 * Computes the Moon's geocentric position from a trigonometric series. A Julian date becomes
 * centuries from J2000, the interpolator supplies longitude, latitude and distance from series
 * values held in one shared cache, and the result is turned from the ecliptic of date into the
 * J2000 ecliptic. The series itself takes its angles from a few polynomials and its coefficients
 * from the theory table.
 */
#include "sky/ephemeris/LunarTheory.h"

#include <cmath>

#include "sky/ephemeris/TheoryTables.h"

namespace ephemeris {

namespace {

constexpr double kJ2000 = 2451545.0;
constexpr double kDaysPerCentury = 36525.0;
// One hour expressed in centuries, about 1.14e-6, to match the unit of t.
constexpr double kStep = 1.0 / 24.0 / kDaysPerCentury;
constexpr double kArcsecond = 4.84813681109536e-6;
constexpr double kKmToAu = 6.684587122159438e-9;

/// Polynomial parts (t to t^4, arcseconds per century) of the Moon's mean longitude W1, of its perigee W2 and
/// node W3, of the Earth-Moon barycentre's longitude T and of its perihelion.
constexpr double kW1[4] = {1732559343.73604, -5.8883, 0.006604, -0.00003169};
constexpr double kW2[4] = {14643420.2632, -38.2776, -0.045047, 0.00021301};
constexpr double kW3[4] = {-6967919.3622, 6.3622, 0.007625, -0.00003586};
constexpr double kT[4] = {129597742.2758, -0.0202, 0.000009, 0.00000015};
constexpr double kPerihelion[4] = {1161.2283, 0.5327, -0.000138, 0.0};
constexpr double kW1Constant = 785939.95571;

/// Linear rates, radians per century: zeta, then the planets Mercury to Neptune.
constexpr double kZetaRate = 8399.709113522269;
constexpr double kPlanetRates[8] = {2608.7903141574106, 1021.3285546211089, 628.3075849621554,
                                    334.06124314922965, 52.96909650947205,  21.329909543800007,
                                    7.4781598567143535, 3.8133035637584562};

// Horner form without a constant term, so the result is 0 at t = 0.
double polynomial(const double c[4], double t) { return t * (c[0] + t * (c[1] + t * (c[2] + t * c[3]))); }

// Subtracts the coefficients before evaluating, then converts arcseconds to radians. For W1 - T at
// t = 1 the linear term alone gives 1602961601.46 arcseconds, about 7771.38 radians.
double difference(const double a[4], const double b[4], double t) {
    const double d[4] = {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]};
    return polynomial(d, t) * kArcsecond;
}

double linear(const double a[4], const double b[4], double t) { return (a[0] - b[0]) * t * kArcsecond; }

struct Cache {
    // Three elements per entry, matching lbr.
    ElementCache elements{3};
};

Cache& cache() {
    static Cache instance;
    return instance;
}

}  // namespace

// The order is a contract with the table, whose terms refer to the arguments by position. Entries
// 5 to 8 repeat 0 to 3 with the linear term alone.
void lunarArguments(double t, double arguments[kLunarArguments]) {
    arguments[0] = difference(kW1, kT, t);          // D
    arguments[1] = difference(kT, kPerihelion, t);  // l'
    arguments[2] = difference(kW1, kW2, t);         // l
    arguments[3] = difference(kW1, kW3, t);         // F
    arguments[4] = kZetaRate * t;                   // zeta
    arguments[5] = linear(kW1, kT, t);
    arguments[6] = linear(kT, kPerihelion, t);
    arguments[7] = linear(kW1, kW2, t);
    arguments[8] = linear(kW1, kW3, t);
    for (int i = 0; i < 8; ++i) {
        arguments[9 + i] = kPlanetRates[i] * t;
    }
}

void lunarCoordinates(double t, double lbr[3]) {
    // Without a table the sums stay zero, which leaves the mean longitude with latitude and
    // distance 0.
    double sums[9] = {};
    if (const TheoryTable* table = theoryTable(Theory::Elp82b)) {
        double arguments[kLunarArguments];
        lunarArguments(t, arguments);
        table->tree.evaluate(arguments, sums);
    }
    const double t2 = t * t;
    // The longitude is not reduced to one turn, so it runs on smoothly and interpolation meets no
    // 2 pi jump.
    lbr[0] = kArcsecond * (kW1Constant + polynomial(kW1, t) + sums[0] + t * sums[3] + t2 * sums[6]);
    lbr[1] = kArcsecond * (sums[1] + t * sums[4] + t2 * sums[7]);
    lbr[2] = kKmToAu * (sums[2] + t * sums[5] + t2 * sums[8]);
}

void lunarToJ2000(double t, const double lbr[3], double xyz[3]) {
    const double cosB = std::cos(lbr[1]);
    const double x0 = lbr[2] * cosB * std::cos(lbr[0]);
    const double y0 = lbr[2] * cosB * std::sin(lbr[0]);
    const double z0 = lbr[2] * std::sin(lbr[1]);
    // P and Q describe the tilt of the ecliptic of date against that of J2000. At t = 0 both are 0
    // and S is 2, so the matrix below is the identity.
    const double P = t * (1.0180391e-5 + t * (4.7020439e-7 + t * (-5.417367e-10 + t * (-2.507948e-12 + t * 4.63486e-15))));
    const double Q =
        t * (-1.13469002e-4 + t * (1.2372674e-7 + t * (1.265417e-9 + t * (-1.371808e-12 + t * -3.20334e-15))));
    const double root = 1.0 - P * P - Q * Q;
    // S must be this root for the rows to stay orthonormal; the test keeps the square root from a
    // negative argument when the polynomials grow large far from J2000.
    const double S = root > 0.0 ? 2.0 * std::sqrt(root) : 0.0;
    xyz[0] = (1.0 - 2.0 * P * P) * x0 + 2.0 * P * Q * y0 + P * S * z0;
    xyz[1] = 2.0 * P * Q * x0 + (1.0 - 2.0 * Q * Q) * y0 - Q * S * z0;
    xyz[2] = -P * S * x0 + Q * S * y0 + (1.0 - 2.0 * P * P - 2.0 * Q * Q) * z0;
}

void moonPosition(double jd, double xyz[3]) {
    const double t = (jd - kJ2000) / kDaysPerCentury;
    double lbr[3];
    // The smooth spherical elements are interpolated, and the precession is then applied at the
    // exact t.
    interpolateElements(t, lbr, [](double time, double* e) { lunarCoordinates(time, e); }, kStep, cache().elements);
    lunarToJ2000(t, lbr, xyz);
}

const ElementCache& lunarCache() { return cache().elements; }

void resetLunarCache() { cache().elements.clear(); }

}  // namespace ephemeris
