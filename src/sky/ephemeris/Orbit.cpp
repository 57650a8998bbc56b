/*
 * Turns a Julian date into a body's position on a Keplerian orbit. Both orbit classes follow the
 * same path: date to mean anomaly, Kepler's equation to eccentric or hyperbolic anomaly, then a
 * point in the orbital plane with the pericentre on the positive x axis. That point is turned by
 * argument of pericentre, inclination and node, and finally by the parent rotation prepared in the
 * constructor. Queries change no member, so dates may come in any order.
 */
#include "sky/ephemeris/Orbit.h"

#include <cmath>

namespace ephemeris {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kStepLimit = 1e-10;
constexpr int kEllipseRounds = 8;
constexpr int kHyperbolaRounds = 30;

// Zero maps to 0, so a solver started at M = 0 begins at the exact root.
double sign(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }

corelib::Vector3<double> rotate(const double m[9], const corelib::Vector3<double>& v) {
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
            m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

/// Laguerre-Conway rounds for the ellipse.
double laguerreEllipse(double M, double e) {
    // The start is moved from M towards the side on which the root lies: E exceeds M while sin M
    // is positive and falls short of it while sin M is negative.
    double E = M + 0.85 * e * sign(std::sin(M));
    for (int i = 0; i < kEllipseRounds; ++i) {
        const double s = e * std::sin(E);
        const double f = E - s - M;
        const double f1 = 1.0 - e * std::cos(E);
        const double f2 = s;
        // Laguerre's step for degree 5, hence 5, 16 = 4 x 4 and 20 = 5 x 4. The absolute value
        // keeps the root real, and since f1 is at least 1 - e the denominator stays positive.
        E -= 5.0 * f / (f1 + sign(f1) * std::sqrt(std::fabs(16.0 * f1 * f1 - 20.0 * f * f2)));
    }
    return E;
}

/// Laguerre-Conway rounds for the hyperbola. The start ln(2|M|/e + 1.85), given the sign of M, holds on both
/// sides of the pericentre.
double laguerreHyperbola(double M, double e) {
    // For large H, e sinh H is about e exp(H) / 2, which makes ln(2|M|/e) a close start. With M =
    // 10 and e = 2 it is ln 11.85, about 2.47.
    double H = sign(M) * std::log(2.0 * std::fabs(M) / e + 1.85);
    for (int i = 0; i < kHyperbolaRounds; ++i) {
        const double s = e * std::sinh(H);
        const double f = s - H - M;
        const double f1 = e * std::cosh(H) - 1.0;
        const double f2 = s;
        H -= 5.0 * f / (f1 + sign(f1) * std::sqrt(std::fabs(16.0 * f1 * f1 - 20.0 * f * f2)));
    }
    return H;
}

}  // namespace

void parentRotation(double eps, double W, double L0, double out[9]) {
    const double cE = std::cos(eps), sE = std::sin(eps);
    const double cW = std::cos(W), sW = std::sin(W);
    const double cL = std::cos(L0), sL = std::sin(L0);
    // L0 acts first, then the tilt eps, then W; with three zero angles this is the identity.
    const double m[9] = {cL * cW - sW * cE * sL, -sL * cW - sW * cE * cL, sW * sE,
                         cW * cE * sL + cL * sW, cW * cE * cL - sL * sW,  -cW * sE,
                         sL * sE,                cL * sE,                 cE};
    for (int i = 0; i < 9; ++i) {
        out[i] = m[i];
    }
}

double eccentricAnomaly(double M, double e) {
    if (e == 0.0 || e == 1.0) {
        return M;
    }
    // Plain substitution is enough for small e, as each round shrinks the error by at least the
    // factor e: from at most 0.2 at the start to below 0.2^6 = 6.4e-5 radians after five rounds.
    if (e < 0.2) {
        double E = M;
        for (int i = 0; i < 5; ++i) {
            E = M + e * std::sin(E);
        }
        return E;
    }
    // Substitution converges too slowly here, so Newton's method takes over; its denominator is at
    // least 1 - e, more than 0.1 in this branch.
    if (e < 0.9) {
        double E = M;
        for (int i = 0; i < 6; ++i) {
            E += (M + e * std::sin(E) - E) / (1.0 - e * std::cos(E));
        }
        return E;
    }
    if (e < 1.0) {
        return laguerreEllipse(M, e);
    }
    return laguerreHyperbola(M, e);
}

EllipticalOrbit::EllipticalOrbit(double q, double e, double i, double node, double w, double M0, double period,
                                 double epoch, double parentObliquity, double parentNode, double nodeOrigin)
    : m_q(q), m_e(e), m_i(i), m_node(node), m_argOfPericenter(w), m_meanAnomaly(M0), m_period(period),
      m_epoch(epoch) {
    parentRotation(parentObliquity, parentNode, nodeOrigin, m_parent);
}

corelib::Vector3<double> EllipticalOrbit::positionAtEccentricAnomaly(double E) const {
    double x = 0.0, y = 0.0;
    // Negative for a hyperbola, which is why y takes a minus sign below. With q = 1 and e = 2, a
    // is -1, and at anomaly 0 x = -1 x (1 - 2) = 1, the pericentre distance.
    const double a = m_q / (1.0 - m_e);
    if (m_e < 1.0) {
        x = a * (std::cos(E) - m_e);
        y = a * std::sqrt(1.0 - m_e * m_e) * std::sin(E);
    } else if (m_e > 1.0) {
        x = a * (std::cosh(E) - m_e);
        y = -a * std::sqrt(m_e * m_e - 1.0) * std::sinh(E);
    }
    // R = Rz(node) x Rx(i) x Rz(argument of pericentre), applied to (x, y, 0).
    const double cw = std::cos(m_argOfPericenter), sw = std::sin(m_argOfPericenter);
    const double px = cw * x - sw * y, py = sw * x + cw * y;
    const double ci = std::cos(m_i), si = std::sin(m_i);
    const double qy = ci * py, qz = si * py;
    const double cn = std::cos(m_node), sn = std::sin(m_node);
    return {cn * px - sn * qy, sn * px + cn * qy, qz};
}

void EllipticalOrbit::positionAtTime(double jd, corelib::Vector3<double>& out) const {
    // Period and epoch are in days. With a period of 400 days and M0 = 0, a date 100 days after
    // the epoch gives M = pi / 2.
    const double M = (jd - m_epoch) * kTwoPi / m_period + m_meanAnomaly;
    out = rotate(m_parent, positionAtEccentricAnomaly(eccentricAnomaly(M, m_e)));
}

void EllipticalOrbit::sample(double, double, int n, OrbitSampler& sampler) const {
    for (int k = 0; k < n; ++k) {
        // Equal steps of anomaly, not of time. n = 4 gives 0, pi / 2, pi and 3 pi / 2; the first
        // point is not repeated at the end, and n = 0 yields none.
        const double E = k * kTwoPi / n;
        sampler.sample(E, positionAtEccentricAnomaly(E));
    }
}

CometOrbit::CometOrbit(double q, double e, double i, double node, double w, double T, double n,
                       double parentObliquity, double parentNode, double nodeOrigin)
    : m_q(q), m_e(e), m_i(i), m_node(node), m_argOfPericenter(w), m_T(T), m_n(n) {
    parentRotation(parentObliquity, parentNode, nodeOrigin, m_parent);
}

void CometOrbit::positionAtTime(double jd, corelib::Vector3<double>& out) const {
    const double dt = jd - m_T;
    const double e = m_e, q = m_q;
    double x = 0.0, y = 0.0;
    if (e < 1.0) {
        const double a = q / (1.0 - e);
        // fmod keeps the sign of its argument, so dates before the pericentre need the added turn:
        // -1 becomes about 5.283.
        double M = std::fmod(m_n * dt, kTwoPi);
        if (M < 0.0) {
            M += kTwoPi;
        }
        double E = M;
        for (int i = 0; i < kMaxRounds; ++i) {
            const double step = (e * std::sin(E) + M - E) / (e * std::cos(E) - 1.0);
            E -= step;
            // Written as a negated comparison so that a NaN step also ends the loop.
            if (!(std::fabs(step) >= kStepLimit)) {
                break;
            }
        }
        x = a * (std::cos(E) - e);
        y = std::sqrt((1.0 + e) / (1.0 - e)) * q * std::sin(E);
    } else if (e > 1.0) {
        const double a = q / (e - 1.0);
        const double W = m_n * dt;
        // Same start as the elliptical orbit's hyperbola solver: sinh of W itself overflows for a large W.
        double H = sign(W) * std::log(2.0 * std::fabs(W) / e + 1.85);
        for (int i = 0; i < kMaxRounds; ++i) {
            const double step = (e * std::sinh(H) - H - W) / (e * std::cosh(H) - 1.0);
            H -= step;
            if (!(std::fabs(step) >= kStepLimit)) {
                break;
            }
        }
        x = a * (e - std::cosh(H));
        y = std::sqrt((e + 1.0) / (e - 1.0)) * q * std::sinh(H);
    } else {
        const double W = m_n * dt;
        // Closed solution of t^3 + 3 t = 2 W, where t is the tangent of half the true anomaly. For
        // W = 2, s^2 is about 2.618 and the divisor 4, so t = 1, x = 0 and y = 2 q. Taking |W|
        // avoids cancellation before the pericentre; the sign returns through the numerator.
        const double s = std::cbrt(std::sqrt(W * W + 1.0) + std::fabs(W));
        const double t = 2.0 * W / (1.0 / (s * s) + s * s + 1.0);
        x = (1.0 - t * t) * q;
        y = 2.0 * q * t;
    }
    const double cw = std::cos(m_argOfPericenter), sw = std::sin(m_argOfPericenter);
    const double cO = std::cos(m_node), sO = std::sin(m_node);
    const double ci = std::cos(m_i), si = std::sin(m_i);
    // The same node, inclination and pericentre rotation as in the elliptical orbit, multiplied
    // out.
    const corelib::Vector3<double> v((cO * cw - sO * sw * ci) * x - (sO * cw * ci + cO * sw) * y,
                                     (cO * sw * ci + sO * cw) * x + (cO * cw * ci - sO * sw) * y,
                                     si * (sw * x + cw * y));
    out = rotate(m_parent, v);
}

}  // namespace ephemeris
