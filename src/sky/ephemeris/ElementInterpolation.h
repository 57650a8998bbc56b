#pragma once
/// The two helpers shared by the series theories: element sets evaluated a fixed step apart and interpolated
/// between, and the motion along the osculating ellipse of one set of equinoctial elements.
///
/// An element set of one body is six doubles: the size element (a, or n), the mean longitude lambda (kept
/// continuous), k = e cos(varpi), h = e sin(varpi), q = sin(i/2) cos(Omega), p = sin(i/2) sin(Omega).
/// All arithmetic is in doubles. Not re-entrant for one cache; the caches are owned by their theories.

#include <functional>
#include <vector>

namespace ephemeris {

/// Three cached epochs around the last time asked for, with their element arrays. An epoch below -1e99
/// marks an empty slot.
struct ElementCache {
    static constexpr double kEmpty = -1e100;

    explicit ElementCache(int dimension = 0) { resize(dimension); }
    void resize(int dimension);
    /// Empties the three slots.
    void clear() { t0 = t1 = t2 = kEmpty; }
    static bool empty(double t) { return t < -1e99; }

    int dimension = 0;
    double t0 = kEmpty, t1 = kEmpty, t2 = kEmpty;
    std::vector<double> e0, e1, e2;
    /// Calls of the element function made through this cache, for tests and benchmarks.
    long evaluations = 0;
};

/// Fills all cache.dimension values for a time.
using ElementFunction = std::function<void(double t, double* elements)>;

/// Elements for time t into out[0 .. dimension): the element function is called once per step crossed and
/// the values are interpolated linearly between the two cached epochs that bracket t; a jump of more than
/// two steps restarts the cache at t, and a call at the middle epoch returns its set exactly.
void interpolateElements(double t, double* out, const ElementFunction& function, double step, ElementCache& cache);

/// Position after dt time units on the orbit of the set (a and n must agree, n^2 a^3 = mu; the set's own size
/// element is not read), in the theory's frame. The Newton loop on the eccentric longitude stops when a step
/// is at most 1e-14 or after kMaxNewtonSteps; non-finite elements give non-finite coordinates.
void elementsToRectangular(double a, double n, const double* elements, double dt, double xyz[3]);

inline constexpr int kMaxNewtonSteps = 50;

}  // namespace ephemeris
