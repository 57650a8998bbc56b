#pragma once
/// Keplerian orbits of the bodies whose position function is "ell_orbit" or "comet_orbit": a Julian date to the
/// body's position relative to its parent, in the parent's frame of the VSOP87 kind, in AU.
///
/// `EllipticalOrbit` propagates by mean anomaly with a solver chosen by eccentricity (fixed rounds);
/// `CometOrbit` propagates from the time of pericentre passage and handles the parabola. The parent rotation,
/// Rz(W) x Rx(eps) x Rz(L0), is built from the parent's obliquity eps, node W and the longitude L0 of the J2000
/// node origin. Orbits are immutable after construction; the solar system owns them.

#include "core/Vector3.h"

namespace ephemeris {

/// Receives the points of an orbit's outline.
class OrbitSampler {
public:
    virtual ~OrbitSampler() = default;
    virtual void sample(double t, const corelib::Vector3<double>& position) = 0;
};

class Orbit {
public:
    virtual ~Orbit() = default;
    virtual void positionAtTime(double jd, corelib::Vector3<double>& out) const = 0;
};

/// Row-major 3 x 3 rotation Rz(W) x Rx(eps) x Rz(L0).
void parentRotation(double eps, double W, double L0, double out[9]);

/// The eccentric anomaly for mean anomaly M (hyperbolic anomaly when e > 1): fixed iteration counts as the
/// orbit's solver uses them.
double eccentricAnomaly(double M, double e);

class EllipticalOrbit : public Orbit {
public:
    EllipticalOrbit(double pericenterDistance, double eccentricity, double inclination, double ascendingNode,
                    double argOfPericenter, double meanAnomalyAtEpoch, double period, double epoch,
                    double parentObliquity, double parentNode, double nodeOrigin);

    void positionAtTime(double jd, corelib::Vector3<double>& out) const override;
    /// For k = 0 .. n - 1 the point at eccentric anomaly k 2 pi / n, without the parent rotation; start and
    /// duration are not used.
    virtual void sample(double start, double duration, int n, OrbitSampler& sampler) const;

    corelib::Vector3<double> positionAtEccentricAnomaly(double E) const;
    double eccentricity() const { return m_e; }
    double period() const { return m_period; }
    double pericenterDistance() const { return m_q; }

private:
    double m_q, m_e, m_i, m_node, m_argOfPericenter, m_meanAnomaly, m_period, m_epoch;
    double m_parent[9];
};

class CometOrbit : public Orbit {
public:
    /// Newton rounds of the comet solvers at most; they end earlier once a step is below 1e-10.
    static constexpr int kMaxRounds = 100;

    CometOrbit(double pericenterDistance, double eccentricity, double inclination, double ascendingNode,
               double argOfPericenter, double timeOfPericenter, double meanMotion, double parentObliquity,
               double parentNode, double nodeOrigin);

    void positionAtTime(double jd, corelib::Vector3<double>& out) const override;
    double meanMotion() const { return m_n; }
    double timeOfPericenter() const { return m_T; }

private:
    double m_q, m_e, m_i, m_node, m_argOfPericenter, m_T, m_n;
    double m_parent[9];
};

}  // namespace ephemeris
