/*
 * Computes satellite positions in a common sequence: refresh the element set if jd0 changed,
 * complete a or n by Kepler's third law, move along the ellipse by jd - jd0, then rotate from the
 * theory's own frame. The element functions turn a theory's table into six elements per satellite
 * and are called through interpolateElements, which works with samples one day apart. The sets and
 * samples live in one static object without locking, so calls must not overlap. Pluto stands
 * apart: it is evaluated directly at each call, with no cache and no rotation.
 */
#include "sky/ephemeris/SatelliteTheories.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sky/ephemeris/TheoryTables.h"

namespace ephemeris {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegree = 0.017453292519943295;
constexpr double kDayStep = 1.0;

// Gravitational parameters, AU^3 per day^2.
constexpr double kUranusMu[5] = {1.291892353675174e-8, 1.291910570526396e-8, 1.291910102284198e-8,
                                 1.291942656265575e-8, 1.29193596709132e-8};
constexpr double kJupiterMu[4] = {2.82489428433814e-7, 2.82483274392893e-7, 2.82498184184723e-7,
                                  2.82492144889909e-7};
constexpr double kMarsMu[2] = {9.549547741038312e-11, 9.54954762276812e-11};
// Radians per day: 19.702 is a period of about 0.319 days, 4.977 one of about 1.262 days.
constexpr double kMarsLambdaRate[2] = {19.7020556283139, 4.9770138896523};
constexpr double kMarsLambdaT2[2] = {1.657852042683113e-10, -2.331793571572226e-14};

constexpr double kUranusEpoch = 2444239.5;
constexpr double kJupiterEpoch = 2433282.5;
constexpr double kSaturnEpoch = 2444240.0;
constexpr double kJ2000 = 2451545.0;
// Moves the zero of the Mars theory's time: t = jd - 2451545 + 6491.5, that is, days from JD
// 2445053.5. marsFrame subtracts it again to count from J2000.
constexpr double kMarsOffset = 6491.5;

// 1 rate + 5 constants + 5 coefficients of degree 1 + 35 of degrees 2 to 8 + 6 base elements = 52.
constexpr int kL1Record = 52;
constexpr int kTassRecord = 8;
constexpr int kLongPeriodTerms = 7;

/// Argument values phase + rate t from the table's polynomials, from argument `first` on.
void linearArguments(const TheoryTable& table, double t, std::vector<double>& out, int first = 0) {
    const int n = table.tree.argumentCount();
    out.resize(size_t(n));
    for (int i = first; i < n; ++i) {
        out[i] = table.polynomials[2 * i] + table.polynomials[2 * i + 1] * t;
    }
}

/// The sums of the table at the argument values.
std::vector<double> sumsOf(const TheoryTable& table, const std::vector<double>& arguments) {
    std::vector<double> sums(size_t(table.tree.sumCount()));
    table.tree.evaluate(arguments.data(), sums.data());
    return sums;
}

// Multiplies by a row-major matrix in place; the copies are needed because xyz is overwritten row
// by row.
void rotate(const double m[9], double xyz[3]) {
    const double x = xyz[0], y = xyz[1], z = xyz[2];
    xyz[0] = m[0] * x + m[1] * y + m[2] * z;
    xyz[1] = m[3] * x + m[4] * y + m[5] * z;
    xyz[2] = m[6] * x + m[7] * y + m[8] * z;
}

// State of one element set: `current` holds the elements for jd0 and is valid only while `used` is
// set, `cache` the samples they are interpolated from. The dimension is six per satellite in the
// set, such as 30 for the five of Uranus.
struct Theory1 {
    explicit Theory1(int dimension) : cache(dimension), current(size_t(dimension)) {}
    bool used = false;
    double jd0 = 0.0;
    ElementCache cache;
    std::vector<double> current;
};

// Jupiter has a set per satellite because l1Elements yields one satellite at a time; the other
// theories fill all their satellites at once. marsFrame belongs to the jd0 of `mars` and is
// renewed together with it.
struct Caches {
    Theory1 uranus{30};
    Theory1 jupiter[4] = {Theory1(6), Theory1(6), Theory1(6), Theory1(6)};
    int jupiterSatellite = 0;
    Theory1 mars{12};
    double marsFrame[9] = {};
    Theory1 saturn{48};
};

Caches& caches() {
    static Caches instance;
    return instance;
}

/// Refreshes the theory's elements for a new jd0.
template <class Function>
bool refresh(Theory1& theory, double jd0, double t, Function function) {
    if (theory.used && theory.jd0 == jd0) {
        return false;
    }
    theory.used = true;
    theory.jd0 = jd0;
    interpolateElements(t, theory.current.data(), function, kDayStep, theory.cache);
    return true;
}

// Builds the rotation from the plane of the Mars theory to the ecliptic. M tilts by delta about
// the x axis and then turns by alpha about the z axis, giving equatorial coordinates; E, close to
// a turn of 23.44 degrees about x, leads on to the ecliptic. Both angles drift slowly: alpha is
// 47.68 degrees at J2000 and 0.1061 less a century later.
void marsFrame(double t, double out[9]) {
    const double T = (t - kMarsOffset) / 36525.0;
    const double alpha = (47.68143 - 0.1061 * T) * kDegree;
    const double delta = (37.1135 + 0.0609 * T) * kDegree;
    const double ca = std::cos(alpha), sa = std::sin(alpha), cd = std::cos(delta), sd = std::sin(delta);
    const double M[9] = {ca, -cd * sa, sd * sa, sa, cd * ca, -sd * ca, 0.0, sd, cd};
    const double E[9] = {0.9999999999998848,    -4.799655442984222e-7, 0.0,
                         4.403598133110236e-7,  0.9174821370868568,    0.3977769829016507,
                         -1.90919246107775e-7,  -0.3977769829016049,   0.9174821370869625};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out[3 * r + c] = E[3 * r] * M[c] + E[3 * r + 1] * M[3 + c] + E[3 * r + 2] * M[6 + c];
        }
    }
}

void toRectangular(double mu, double a, double n, const double* set, double dt, double xyz[3], bool fromMeanMotion) {
    if (fromMeanMotion) {
        a = std::exp(std::log(mu / (n * n)) / 3.0);
    } else {
        n = std::sqrt(mu / (a * a * a));
    }
    elementsToRectangular(a, n, set, dt, xyz);
}

void zero(double xyz[3]) { xyz[0] = xyz[1] = xyz[2] = 0.0; }

}  // namespace

void gust86Elements(double t, double elements[30]) {
    const TheoryTable* table = theoryTable(Theory::Gust86);
    std::fill(elements, elements + 30, 0.0);
    if (!table) {
        return;
    }
    std::vector<double> arguments;
    linearArguments(*table, t, arguments);
    // The longitudes are added from this unreduced copy, so they run on steadily from one daily
    // sample to the next. Reduced ones would jump: 6.2 advancing by 2.49 would become 2.41 instead
    // of 8.69, and a value interpolated between them would be wrong.
    std::vector<double> continuous = arguments;
    for (double& angle : arguments) {
        angle = std::fmod(angle, kTwoPi);
    }
    const std::vector<double> sums = sumsOf(*table, arguments);
    for (int s = 0; s < 5; ++s) {
        for (int e = 0; e < 6; ++e) {
            elements[6 * s + e] = sums[6 * s + e];
        }
        elements[6 * s + 1] += continuous[s];
    }
}

void uranusSatellitePosition(double jd0, double jd, int body, double xyz[3]) {
    // Leaving before the refresh keeps an all-zero set out of the cache and avoids dividing by a
    // zero mean motion.
    if (!theoryTable(Theory::Gust86)) {
        return zero(xyz);
    }
    Theory1& theory = caches().uranus;
    refresh(theory, jd0, jd0 - kUranusEpoch, [](double t, double* e) { gust86Elements(t, e); });
    const double* set = theory.current.data() + 6 * body;
    // Element 0 is a mean motion in this theory, so a is derived from it.
    toRectangular(kUranusMu[body], 0.0, set[0], set, jd - jd0, xyz, true);
    const double m[9] = {0.9753206632086812,  0.06194425668001473, 0.21192572515515595,
                         -0.20064446109817835, -0.15193285166408493, 0.9678110398294911,
                         0.0921488152327519,  -0.9864478281437795, -0.1357544776485127};
    rotate(m, xyz);
}

// Adds up constants, periodic terms and a Chebyshev series for one satellite; the table's sums are
// evaluated for all satellites, but only six are used. The five constants and the series apply to
// elements 0 to 4, while element 5 has just its base value and its sum.
void l1Elements(int satellite, double t, double elements[6]) {
    const TheoryTable* table = theoryTable(Theory::L1);
    std::fill(elements, elements + 6, 0.0);
    if (!table) {
        return;
    }
    const double* record = table->record.data() + kL1Record * satellite;
    std::vector<double> arguments;
    linearArguments(*table, t, arguments);
    const std::vector<double> sums = sumsOf(*table, arguments);
    for (int e = 0; e < 6; ++e) {
        elements[e] = record[46 + e] + sums[6 * satellite + e];
    }
    for (int e = 0; e < 5; ++e) {
        elements[e] += record[1 + e];
    }
    // The Chebyshev part counts in full up to 253848.75 days from the epoch and fades to nothing
    // at 257501.25, ten years further out.
    const double w = (257501.25 - std::fabs(t)) / 3652.5;
    if (w > 0.0) {
        const double weight = std::min(1.0, w);
        // Scales time to the Chebyshev variable. At the outer limit t = 257501.25 this is (1410 +
        // 7.006) / 1632.449 = 0.868, so x stays within -1 to 1 wherever the weight is positive and
        // the polynomials stay bounded by 1.
        const double x = (t / 182.625 + 7.005831604495938) / 1632.449445585216;
        double previous = 1.0, current = x;
        for (int k = 1; k <= 8; ++k) {
            // Degree 1 is at record 6 to 10, degree 2 starts at 11 and degree 8 at 41, ending just
            // before the base elements at 46.
            const double* c = k == 1 ? record + 6 : record + 11 + 5 * (k - 2);
            for (int e = 0; e < 5; ++e) {
                elements[e] += weight * c[e] * current;
            }
            // The recurrence T(k+1) = 2x T(k) - T(k-1), started from 1 and x: for x = 0.5 the
            // second degree is -0.5.
            const double next = 2.0 * x * current - previous;
            previous = current;
            current = next;
        }
    }
    elements[1] += record[0] * t;
}

void jupiterSatellitePosition(double jd0, double jd, int body, double xyz[3]) {
    if (!theoryTable(Theory::L1)) {
        return zero(xyz);
    }
    Caches& c = caches();
    Theory1& theory = c.jupiter[body];
    // Must be set before the refresh, because the lambda reads it to learn which satellite to
    // sample.
    c.jupiterSatellite = body;
    refresh(theory, jd0, jd0 - kJupiterEpoch, [&c](double t, double* e) { l1Elements(c.jupiterSatellite, t, e); });
    const double* set = theory.current.data();
    toRectangular(kJupiterMu[body], set[0], 0.0, set, jd - jd0, xyz, false);
    const double m[9] = {0.9994327815023906,   0.030395509933907813, -0.014499249437558434,
                         -0.03089770442223672, 0.9988822846893228,   -0.03577028369016394,
                         0.013395787391225667, 0.036197987647056104, 0.9992548516622137};
    rotate(m, xyz);
}

void marsSatelliteElements(double t, double elements[12]) {
    const TheoryTable* table = theoryTable(Theory::MarsSatellites);
    std::fill(elements, elements + 12, 0.0);
    if (!table) {
        return;
    }
    std::vector<double> arguments;
    linearArguments(*table, t, arguments);
    const std::vector<double> sums = sumsOf(*table, arguments);
    for (int s = 0; s < 2; ++s) {
        for (int e = 0; e < 6; ++e) {
            elements[6 * s + e] = table->record[6 * s + e] + sums[6 * s + e];
        }
        // Longitude grows at a steady rate plus a small quadratic term: over 10000 days the latter
        // adds about 0.0166 radians for satellite 0 and takes off about 0.0000023 for satellite 1.
        elements[6 * s + 1] += kMarsLambdaRate[s] * t + kMarsLambdaT2[s] * t * t;
    }
}

void marsSatellitePosition(double jd0, double jd, int body, double xyz[3]) {
    if (!theoryTable(Theory::MarsSatellites)) {
        return zero(xyz);
    }
    Caches& c = caches();
    const double t = (jd0 - kJ2000) + kMarsOffset;
    if (refresh(c.mars, jd0, t, [](double time, double* e) { marsSatelliteElements(time, e); })) {
        // The frame follows jd0, not jd, so positions from one element set share one orientation.
        marsFrame(t, c.marsFrame);
    }
    const double* set = c.mars.current.data() + 6 * body;
    toRectangular(kMarsMu[body], set[0], 0.0, set, jd - jd0, xyz, false);
    rotate(c.marsFrame, xyz);
}

// Evaluates the table twice, because the long-period sums are themselves arguments of the series.
// The first pass runs with arguments 0 to 6 at zero and yields those sums; the second takes them
// as arguments and yields the elements. The table needs 55 sums: 7 + 6 x 8.
void tass17Elements(double t, double elements[48]) {
    const TheoryTable* table = theoryTable(Theory::Tass17);
    std::fill(elements, elements + 48, 0.0);
    if (!table) {
        return;
    }
    std::vector<double> arguments;
    linearArguments(*table, t, arguments, kLongPeriodTerms);
    std::fill(arguments.begin(), arguments.begin() + kLongPeriodTerms, 0.0);
    const std::vector<double> longPeriod = sumsOf(*table, arguments);
    std::copy(longPeriod.begin(), longPeriod.begin() + kLongPeriodTerms, arguments.begin());
    const std::vector<double> sums = sumsOf(*table, arguments);
    for (int s = 0; s < 8; ++s) {
        const double* record = table->record.data() + kTassRecord * s;
        const double* S = sums.data() + kLongPeriodTerms + 6 * s;
        double* e = elements + 6 * s;
        const double reference = record[1];
        // The constant and the sum are relative corrections to the reference mean motion: together
        // 0.001 on a reference of 2 gives 2.002.
        e[0] = (record[2] + S[0] + 1.0) * reference;
        // Satellite 7 has no long-period term of its own; index 7 would already be an element sum.
        e[1] = record[3] + S[1] + reference * t + (s < kLongPeriodTerms ? longPeriod[s] : 0.0);
        for (int k = 2; k < 6; ++k) {
            e[k] = record[2 + k] + S[k];
        }
    }
}

void saturnSatellitePosition(double jd0, double jd, int satellite, double xyz[3]) {
    const TheoryTable* table = theoryTable(Theory::Tass17);
    if (!table) {
        return zero(xyz);
    }
    Theory1& theory = caches().saturn;
    refresh(theory, jd0, jd0 - kSaturnEpoch, [](double t, double* e) { tass17Elements(t, e); });
    const double* set = theory.current.data() + 6 * satellite;
    // Unlike the other theories, mu comes from the table: slot 0 of the satellite's record.
    toRectangular(table->record[kTassRecord * satellite], 0.0, set[0], set, jd - jd0, xyz, true);
    const double x = xyz[0], y = xyz[1], z = xyz[2];
    // The rotation is written out because its third row has no x term.
    xyz[0] = -0.9833473364922413 * x - 0.16038715936156497 * y + 0.08546329577978412 * z;
    xyz[1] = 0.18173611587577992 * x - 0.8678312794665075 * y + 0.4624292968291582 * z;
    xyz[2] = 0.4702603847778936 * y + 0.8825277165667645 * z;
}

void plutoPosition(double jd, double xyz[3]) {
    const TheoryTable* table = theoryTable(Theory::Pluto);
    if (!table) {
        return zero(xyz);
    }
    const double T = (jd - kJ2000) / 36525.0;
    const double arguments[3] = {(34.35 + 3034.9057 * T) * kDegree, (50.08 + 1222.1138 * T) * kDegree,
                                 (238.96 + 144.96 * T) * kDegree};
    double sums[3];
    table->tree.evaluate(arguments, sums);
    const double l = (238.958116 + 144.96 * T + 1e-6 * sums[0]) * kDegree;
    const double b = (-3.908239 + 1e-6 * sums[1]) * kDegree;
    const double r = 40.7241346 + 1e-7 * sums[2];
    xyz[0] = r * std::cos(l) * std::cos(b);
    xyz[1] = r * std::sin(l) * std::cos(b);
    xyz[2] = r * std::sin(b);
}

const ElementCache& uranusCache() { return caches().uranus.cache; }
const ElementCache& marsCache() { return caches().mars.cache; }

// Clearing `used` forces the next call to recompute the elements, and for Mars the frame too,
// although the old values stay in memory.
void resetSatelliteCaches() {
    Caches& c = caches();
    for (Theory1* theory : {&c.uranus, &c.jupiter[0], &c.jupiter[1], &c.jupiter[2], &c.jupiter[3], &c.mars, &c.saturn}) {
        theory->used = false;
        theory->cache.clear();
    }
}

}  // namespace ephemeris
