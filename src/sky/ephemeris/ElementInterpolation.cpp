/*
 * Saves evaluations of costly orbital series by computing element sets one step apart and
 * interpolating linearly between them, then turns a set into a position. The cache holds up to
 * three equally spaced epochs around a middle one, t1. A request within a step of t1 fills the
 * missing neighbour, one up to two steps away shifts the window, and a farther one starts again.
 */
#include "sky/ephemeris/ElementInterpolation.h"

#include <cmath>

namespace ephemeris {

namespace {

constexpr double kTwoPi = 6.283185307179586;

void evaluate(ElementCache& cache, const ElementFunction& function, double t, std::vector<double>& out) {
    function(t, out.data());
    ++cache.evaluations;
}

// Only the middle slot is filled; neighbours wait until a later call needs them, so an isolated
// request costs one evaluation.
void restart(ElementCache& cache, const ElementFunction& function, double t, double* out) {
    cache.t0 = cache.t2 = ElementCache::kEmpty;
    cache.t1 = t;
    evaluate(cache, function, t, cache.e1);
    for (int i = 0; i < cache.dimension; ++i) {
        out[i] = cache.e1[i];
    }
}

// Needs tb - ta equal to step. A quarter of the way along, the result is 0.75 ea + 0.25 eb. This
// is why the mean longitude must be continuous: a wrap between epochs would average to a
// meaningless angle.
void blend(double ta, const std::vector<double>& ea, double tb, const std::vector<double>& eb, double t, double step,
           int dimension, double* out) {
    for (int i = 0; i < dimension; ++i) {
        out[i] = ((tb - t) * ea[i] + (t - ta) * eb[i]) / step;
    }
}

void fillBefore(ElementCache& cache, const ElementFunction& function, double step) {
    if (ElementCache::empty(cache.t0)) {
        cache.t0 = cache.t1 - step;
        evaluate(cache, function, cache.t0, cache.e0);
    }
}

void fillAfter(ElementCache& cache, const ElementFunction& function, double step) {
    if (ElementCache::empty(cache.t2)) {
        cache.t2 = cache.t1 + step;
        evaluate(cache, function, cache.t2, cache.e2);
    }
}

}  // namespace

void ElementCache::resize(int n) {
    dimension = n;
    e0.assign(static_cast<size_t>(n), 0.0);
    e1.assign(static_cast<size_t>(n), 0.0);
    e2.assign(static_cast<size_t>(n), 0.0);
    // The zeroed arrays no longer match their epochs, so the slots must be emptied too.
    clear();
}

void interpolateElements(double t, double* out, const ElementFunction& function, double step, ElementCache& cache) {
    if (ElementCache::empty(cache.t1)) {
        restart(cache, function, t, out);
        return;
    }
    // With step 10 and t1 = 100, t = 95 blends 90 and 100, t = 85 shifts the window to 80, 90,
    // 100, and t = 75 restarts at 75.
    if (t <= cache.t1) {
        if (t < cache.t1 - 2 * step) {
            restart(cache, function, t, out);
            return;
        }
        // Comes before the shift because the set at t0 becomes the new middle one.
        fillBefore(cache, function, step);
        if (t < cache.t1 - step) {
            cache.t2 = cache.t1;
            // Swapping moves the sets without copying; e0 ends up with stale values, which the
            // evaluation below overwrites.
            cache.e2.swap(cache.e1);
            cache.t1 = cache.t0;
            cache.e1.swap(cache.e0);
            cache.t0 = cache.t1 - step;
            evaluate(cache, function, cache.t0, cache.e0);
        }
        blend(cache.t0, cache.e0, cache.t1, cache.e1, t, step, cache.dimension, out);
        return;
    }
    if (t > cache.t1 + 2 * step) {
        restart(cache, function, t, out);
        return;
    }
    fillAfter(cache, function, step);
    if (t > cache.t1 + step) {
        cache.t0 = cache.t1;
        cache.e0.swap(cache.e1);
        cache.t1 = cache.t2;
        cache.e1.swap(cache.e2);
        cache.t2 = cache.t1 + step;
        evaluate(cache, function, cache.t2, cache.e2);
    }
    blend(cache.t1, cache.e1, cache.t2, cache.e2, t, step, cache.dimension, out);
}

void elementsToRectangular(double a, double n, const double* elements, double dt, double xyz[3]) {
    const double lambda = elements[1];
    const double k = elements[2];
    const double h = elements[3];
    const double q = elements[4];
    const double p = elements[5];
    const double L = std::fmod(n * dt + lambda, kTwoPi);
    double F = L - k * std::sin(L) + h * std::cos(L);
    for (int i = 0; i < kMaxNewtonSteps; ++i) {
        const double cosF = std::cos(F);
        const double sinF = std::sin(F);
        // Newton step for L = F - k sin F + h cos F. The divisor is at least 1 - e, so it stays
        // positive for an ellipse.
        const double step = (L - F + k * sinF - h * cosF) / (1.0 - k * cosF - h * sinF);
        F += step;
        // The negated comparison also ends the loop when the step is NaN.
        if (!(std::fabs(step) > 1e-14)) {
            break;
        }
    }
    const double cosF = std::cos(F);
    const double sinF = std::sin(F);
    const double s = std::sqrt(1.0 - k * k - h * h);
    const double w = (h * cosF - k * sinF) / (1.0 + s);
    const double X = a * (cosF - k - w * h);
    const double Y = a * (sinF - h + w * k);
    // Turns the orbital plane into the reference frame; with p = q = 0 the result is simply (X, Y,
    // 0).
    xyz[0] = (1.0 - 2.0 * p * p) * X + 2.0 * p * q * Y;
    xyz[1] = (1.0 - 2.0 * q * q) * Y + 2.0 * p * q * X;
    xyz[2] = 2.0 * std::sqrt(1.0 - q * q - p * p) * (q * Y - p * X);
}

}  // namespace ephemeris
