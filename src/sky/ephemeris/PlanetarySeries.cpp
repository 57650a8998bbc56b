/*
 * Turns the VSOP87 sums into elliptic elements for eight planets and moves one planet along its
 * ellipse. vsopElements evaluates the theory's table once for all 48 elements; planetPosition
 * interpolates between such sets, keeps the result for its last jd0 and hands the planet's six
 * elements to elementsToRectangular. The kept set covers the eight planets, so asking for them in
 * turn at one jd0 interpolates once, while alternating between two values of jd0 interpolates at
 * each change.
 */
#include "sky/ephemeris/PlanetarySeries.h"

#include <algorithm>
#include <cmath>

#include "sky/ephemeris/TheoryTables.h"

namespace ephemeris {

namespace {

constexpr double kJ2000 = 2451545.0;
constexpr double kDaysPerMillennium = 365250.0;
// Ten days, in millennia: 365250 / 36525 = 10.
constexpr double kStep = 1.0 / 36525.0;
constexpr double kFadeStart = 6.1;
constexpr double kFadeWidth = 0.1;

struct Argument {
    double constant, rate;
};
constexpr Argument kArguments[12] = {
    {4.4026088424, 26087.9031415742},  {3.17614669689, 10213.285546211}, {1.75347045953, 6283.0758499914},
    {6.20347611291, 3340.6124266998},  {0.59954649739, 529.6909650946},  {0.8740167565, 213.299095438},
    {5.48129387159, 74.7815985673},    {5.31188628676, 38.1330356378},   {5.19846674103, 77713.7714681205},
    {1.62790523337, 84334.6615813083}, {2.35555589827, 83286.9142695536}, {3.81034454697, 83997.0911355954},
};

constexpr double kMeanMotion[kVsopPlanets] = {26087.9031415742, 10213.285546211, 6283.0758499914, 3340.61242669981,
                                              529.6909650946,   213.299095438,   74.7815985673,   38.1330356378};

constexpr double kMu[kVsopPlanets] = {0.00029591225741106567, 0.00029591293263121207, 0.0002959131079868938,
                                      0.00029591230378088056, 0.0002961947411500789,  0.00029599679088049914,
                                      0.0002959251477323656,  0.00029592752941059303};

struct Cache {
    bool used = false;
    double jd0 = 0.0;
    ElementCache elements{kVsopElements};
    double current[kVsopElements] = {};
};

Cache& cache() {
    static Cache instance;
    return instance;
}

}  // namespace

void vsopElements(double t, double elements[kVsopElements]) {
    const TheoryTable* table = theoryTable(Theory::Vsop87);
    double sums[8 * 36] = {};
    if (table) {
        double arguments[12];
        for (int i = 0; i < 12; ++i) {
            arguments[i] = kArguments[i].constant + kArguments[i].rate * t;
        }
        table->tree.evaluate(arguments, sums);
    }
    // The powers 1 to 5 of t count in full up to 6 millennia from J2000 and not at all from 6.1
    // on, where they would grow without bound; at t = 6.05 fade is 0.5.
    const double room = kFadeStart - std::fabs(t);
    const double fade = room > 0.0 ? std::min(1.0, room / kFadeWidth) : 0.0;
    for (int p = 0; p < kVsopPlanets; ++p) {
        for (int e = 0; e < 6; ++e) {
            double secular = 0.0;
            if (fade > 0.0) {
                for (int k = 5; k >= 1; --k) {
                    secular = (secular + sums[vsopSum(p, e, k)]) * t;
                }
            }
            elements[6 * p + e] = sums[vsopSum(p, e, 0)] + fade * secular;
        }
        // The mean motion is outside the fade and is not reduced to one turn, so the longitude has
        // no 2 pi jump between two samples.
        elements[6 * p + 1] += t * kMeanMotion[p];
    }
}

void planetPosition(double jd0, double jd, int planet, double out[3]) {
    Cache& c = cache();
    if (!c.used || jd0 != c.jd0) {
        c.used = true;
        c.jd0 = jd0;
        const double t = (jd0 - kJ2000) / kDaysPerMillennium;
        interpolateElements(t, c.current, [](double time, double* e) { vsopElements(time, e); }, kStep, c.elements);
    }
    const double* set = c.current + 6 * planet;
    const double a = set[0];
    // Kepler's third law, in radians per day: a = 1 with the mu of planet 2 gives 0.0172, a period
    // of about 365.26 days.
    const double n = std::sqrt(kMu[planet] / (a * a * a));
    elementsToRectangular(a, n, set, jd - jd0, out);
}

const ElementCache& vsopCache() { return cache().elements; }

void resetVsopCache() {
    // `current` keeps its old values, so without this a call with the same jd0 would go on using
    // them.
    cache().used = false;
    cache().elements.clear();
}

}  // namespace ephemeris
