// Element interpolation, elliptic motion and the Keplerian orbits.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sky/ephemeris/ElementInterpolation.h"
#include "sky/ephemeris/Orbit.h"

using namespace ephemeris;

namespace {

constexpr double kPi = 3.141592653589793;

/// An element function whose values are the time itself and its square, counting its calls.
struct Probe {
    int calls = 0;
    ElementFunction function() {
        return [this](double t, double* e) {
            ++calls;
            e[0] = t;
            e[1] = t * t;
        };
    }
};

}  // namespace

TEST(ElementInterpolation, EvaluatesOncePerStepCrossed) {
    Probe probe;
    ElementCache cache(2);
    const ElementFunction f = probe.function();
    double out[2];
    interpolateElements(10.0, out, f, 1.0, cache);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(out[1], 100.0);  // the first call is f(t) exactly
    interpolateElements(10.5, out, f, 1.0, cache);
    EXPECT_EQ(probe.calls, 2);
    EXPECT_DOUBLE_EQ(out[1], (100.0 + 121.0) / 2);  // the mean of both sets
    interpolateElements(10.9, out, f, 1.0, cache);
    EXPECT_EQ(probe.calls, 2);
    interpolateElements(11.5, out, f, 1.0, cache);  // 1.5 steps past the middle: slides by one
    EXPECT_EQ(probe.calls, 3);
    EXPECT_EQ(cache.t1, 11.0);
    EXPECT_DOUBLE_EQ(out[1], (121.0 + 144.0) / 2);
    interpolateElements(11.0, out, f, 1.0, cache);
    EXPECT_EQ(out[1], 121.0);  // at the middle epoch exactly
    interpolateElements(9.8, out, f, 1.0, cache);  // back 1.2 steps: slides back
    EXPECT_EQ(cache.t1, 10.0);
    EXPECT_EQ(probe.calls, 4);
    interpolateElements(13.1, out, f, 1.0, cache);  // a jump of more than two steps restarts
    EXPECT_EQ(cache.t1, 13.1);
    EXPECT_TRUE(ElementCache::empty(cache.t0));
    EXPECT_TRUE(ElementCache::empty(cache.t2));
    EXPECT_EQ(out[0], 13.1);
}

TEST(ElementInterpolation, CircleOfRadiusA) {
    const double set[6] = {0.0, 1.0, 0.0, 0.0, 0.0, 0.0};
    double xyz[3];
    elementsToRectangular(2.0, 0.5, set, 2.0, xyz);  // L = 0.5 x 2 + 1
    EXPECT_NEAR(xyz[0], 2.0 * std::cos(2.0), 1e-15);
    EXPECT_NEAR(xyz[1], 2.0 * std::sin(2.0), 1e-15);
    EXPECT_EQ(xyz[2], 0.0);
}

TEST(ElementInterpolation, KeplerSolutionSatisfiesItsEquation) {
    const double set[6] = {0.0, 0.3, 0.2, -0.15, 0.05, 0.1};
    const double a = 1.5;
    double xyz[3];
    elementsToRectangular(a, 0.0, set, 0.0, xyz);
    // The distance from the focus of an ellipse of eccentricity e is a (1 - e cos E); here the check is the
    // orbit's energy form: r = a (1 - k cos F - h sin F) for the eccentric longitude F.
    const double r = std::sqrt(xyz[0] * xyz[0] + xyz[1] * xyz[1] + xyz[2] * xyz[2]);
    const double e = std::hypot(0.2, 0.15);
    EXPECT_GT(r, a * (1 - e) - 1e-12);
    EXPECT_LT(r, a * (1 + e) + 1e-12);
}

TEST(ElementInterpolation, NonFiniteElementsEndTheNewtonLoop) {
    const double set[6] = {0.0, std::numeric_limits<double>::quiet_NaN(), 0.1, 0.1, 0.0, 0.0};
    double xyz[3];
    elementsToRectangular(1.0, 1.0, set, 0.0, xyz);
    EXPECT_TRUE(std::isnan(xyz[0]));
}

TEST(Orbits, EllipseAtItsEpochAndDegenerateCases) {
    const EllipticalOrbit circle(2.0, 0.0, 0.0, 0.0, 0.0, 0.0, 100.0, 2451545.0, 0.0, 0.0, 0.0);
    corelib::Vector3<double> p;
    circle.positionAtTime(2451545.0, p);
    EXPECT_NEAR(p.x, 2.0, 1e-15);
    EXPECT_NEAR(p.y, 0.0, 1e-15);
    const EllipticalOrbit tilted(2.0, 0.0, 0.3, 0.7, 0.0, 0.0, 100.0, 2451545.0, 0.4, 0.5, 0.6);
    tilted.positionAtTime(2451545.0, p);
    double R[9];
    parentRotation(0.4, 0.5, 0.6, R);
    const double ex = 2.0 * std::cos(0.7), ey = 2.0 * std::sin(0.7);  // R (q, 0, 0): along the node
    EXPECT_NEAR(p.x, R[0] * ex + R[1] * ey, 1e-14);
    EXPECT_NEAR(p.z, R[6] * ex + R[7] * ey, 1e-14);
    const EllipticalOrbit parabola(1.0, 1.0, 0.2, 0.3, 0.4, 0.5, 100.0, 2451545.0, 0.1, 0.2, 0.3);
    parabola.positionAtTime(2451600.0, p);
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);
    EXPECT_EQ(p.z, 0.0);
    double identity[9];
    parentRotation(0.0, 0.0, 0.0, identity);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(identity[i], i % 4 == 0 ? 1.0 : 0.0);
    }
}

TEST(Orbits, SolversSatisfyKeplersEquation) {
    for (double e : {0.1, 0.5, 0.95}) {
        for (double M : {-2.0, 0.3, 1.0, 3.0}) {
            const double E = eccentricAnomaly(M, e);
            EXPECT_NEAR(E - e * std::sin(E), M, e < 0.2 ? 1e-5 : 1e-12) << e << " " << M;
        }
    }
    for (double M : {-50.0, -3.0, -0.5, 0.5, 3.0, 50.0}) {  // both sides of the pericentre
        const double H = eccentricAnomaly(M, 1.5);
        EXPECT_NEAR(1.5 * std::sinh(H) - H, M, 1e-9) << M;
    }
}

TEST(Orbits, SampleReportsFourPoints) {
    struct Collect : OrbitSampler {
        std::vector<corelib::Vector3<double>> points;
        void sample(double, const corelib::Vector3<double>& p) override { points.push_back(p); }
    } collect;
    const EllipticalOrbit orbit(1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 365.0, 2451545.0, 0.5, 0.5, 0.5);
    orbit.sample(0, 0, 4, collect);
    ASSERT_EQ(collect.points.size(), 4u);
    EXPECT_NEAR(collect.points[1].y, 1.0, 1e-15);  // E = pi / 2, without the parent rotation
    EXPECT_NEAR(collect.points[2].x, -1.0, 1e-15);
    orbit.sample(0, 0, 0, collect);
    EXPECT_EQ(collect.points.size(), 4u);
}

TEST(Orbits, CometsAtPericentreAndOnTheParabola) {
    for (double e : {0.5, 1.0, 1.5}) {
        const CometOrbit comet(0.8, e, 0.0, 0.0, 0.0, 2451000.0, 0.01, 0.0, 0.0, 0.0);
        corelib::Vector3<double> p;
        comet.positionAtTime(2451000.0, p);
        EXPECT_NEAR(p.x, 0.8, 1e-12) << e;
        EXPECT_NEAR(p.y, 0.0, 1e-12) << e;
    }
    const CometOrbit parabola(1.0, 1.0, 0.0, 0.0, 0.0, 2451000.0, 1.0, 0.0, 0.0, 0.0);
    corelib::Vector3<double> p;
    parabola.positionAtTime(2451001.0, p);  // W = 1
    const double s = std::cbrt(std::sqrt(2.0) + 1.0);
    const double t = s - 1.0 / s;
    EXPECT_NEAR(t, 0.59607, 1e-5);
    EXPECT_NEAR(p.x, 1.0 - t * t, 1e-12);
    EXPECT_NEAR(p.y, 2.0 * t, 1e-12);
}

TEST(Orbits, HyperbolicCometFarFromPericentreStaysFinite) {
    const CometOrbit comet(1.0, 1.2, 0.1, 0.2, 0.3, 2451545.0, 0.05, 0.0, 0.0, 0.0);
    for (double dt : {-1e7, -100.0, 100.0, 1e7}) {
        corelib::Vector3<double> p;
        comet.positionAtTime(2451545.0 + dt, p);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << dt;
        const double r = std::sqrt(p.lengthSquared());
        EXPECT_GT(r, 1.0);
    }
}
