/*
 * Builds the transforms between the heliocentric, equatorial, J2000 and local frames for an
 * observer on the Earth. The single navigator is created on first use; callers set its location
 * and date, and the matrices follow only when update() runs. That update reads the Earth's
 * position and rotation as they stand, so the solar system must already be at the same date.
 * Matrices act on column vectors, so the rightmost factor applies first.
 */
#include "sky/ephemeris/EphemerisCore.h"

#include <algorithm>
#include <cmath>

#include "sky/ephemeris/Planet.h"
#include "sky/ephemeris/SolarSystem.h"

namespace ephemeris {

namespace {

constexpr double kDegree = 0.017453292519943295;
constexpr double kLatitudeLimit = 89.5;
constexpr double kMetresPerAu = 149597870691.0;

std::unique_ptr<EphemerisCore>& coreSlot() {
    static std::unique_ptr<EphemerisCore> core;
    return core;
}

Vec3 normalisedAsFloat(Vec3 v) {
    v.normalizeAsFloat();
    return v;
}

}  // namespace

// The home planet may be null; update() tests for it before calling the methods that dereference
// it.
EphemerisObserver::EphemerisObserver(const ObserverLocation& location)
    : m_location(location), m_home(solarSystem().earth()) {}

Mat4 EphemerisObserver::localToEquatorial(double jd) const {
    // Latitudes beyond 89.5 degrees are computed as 89.5; the stored location is unchanged.
    const double latitude = std::clamp(double(m_location.latitude), -kLatitudeLimit, kLatitudeLimit);
    const double theta = 90.0 - latitude;
    const double phi = m_home->siderealTime(jd) + double(m_location.longitude);
    // Tilts up from the pole by the colatitude, then turns it to the local sidereal angle. At
    // latitude 0 and angle 0, up points along equatorial x and local x points south.
    return product(rotationZ(phi * kDegree), rotationY(theta * kDegree));
}

double EphemerisObserver::distanceFromCenter() const { return m_location.altitude / kMetresPerAu + m_home->radius(); }

Vec3 EphemerisObserver::homePlanetPosition() const { return m_home->heliocentricPosition(); }

SkyNavigator::SkyNavigator() : m_observer(std::make_unique<EphemerisObserver>(ObserverLocation{})) {
    // Identity first, so the matrices are usable even if no update can run.
    for (Mat4* m : {&m_heliocentricToLocal, &m_localToHeliocentric, &m_localToEquatorial, &m_equatorialToLocal,
                    &m_heliocentricToEquatorial, &m_equatorialToJ2000, &m_j2000ToEquatorial, &m_j2000ToLocal,
                    &m_localView}) {
        m->setIdentity();
    }
    m_j2000ToLocalFloat.setIdentity();
    if (m_observer->homePlanet()) {
        update();
    }
}

void SkyNavigator::setObserverLocation(const ObserverLocation& location) {
    m_observer = std::make_unique<EphemerisObserver>(location);
}

// Reflects the last update(), not a location set since.
Vec3 SkyNavigator::observerHeliocentricPosition() const {
    Vec3 p;
    m_localToHeliocentric.getTranslation(p);
    return p;
}

void SkyNavigator::update() {
    const EphemerisObserver& observer = *m_observer;
    if (!observer.homePlanet()) {
        return;  // a solar system without "[earth]": the matrices stay as they were (the identity at first)
    }
    m_localToEquatorial = observer.localToEquatorial(m_julianDate);
    // A pure rotation, so its transpose is its inverse.
    m_equatorialToLocal = transposed(m_localToEquatorial);

    Mat4 R = observer.homePlanet()->rotationToParent();
    // Climbs the parent chain, adding each rotation on the left, and stops before the root body,
    // which has no parent.
    for (const Planet* p = observer.homePlanet()->parent(); p && p->parent(); p = p->parent()) {
        R = product(p->rotationToParent(), R);
    }
    m_equatorialToJ2000 = product(vsop87ToJ2000(), R);
    m_j2000ToEquatorial = transposed(m_equatorialToJ2000);
    m_j2000ToLocal = product(m_equatorialToLocal, m_j2000ToEquatorial);

    const Vec3 P = observer.homePlanetPosition();
    m_heliocentricToEquatorial = product(product(m_j2000ToEquatorial, vsop87ToJ2000()), translation(Vec3(-P.x, -P.y, -P.z)));

    const Mat4 Q = product(product(j2000ToVsop87(), m_equatorialToJ2000), m_localToEquatorial);
    const double h = observer.distanceFromCenter();
    // The local origin is raised by h from the Earth's centre, rotated, then moved to P, so the
    // translation part is the observer's heliocentric position.
    m_localToHeliocentric = product(product(translation(P), Q), translation(Vec3(0.0, 0.0, h)));
    // The inverse, built from the inverted factors in reverse order; transposing the whole matrix
    // would not undo its translations.
    m_heliocentricToLocal =
        product(product(translation(Vec3(0.0, 0.0, -h)), transposed(Q)), translation(Vec3(-P.x, -P.y, -P.z)));

    const Mat4 toJ2000 = product(m_equatorialToJ2000, m_localToEquatorial);
    // Local x goes to J2000 and back, so forward is south, (1, 0, 0), apart from rounding; side
    // then comes out as west, (0, -1, 0).
    const Vec3 forward = normalisedAsFloat(applyDirection(m_j2000ToLocal, applyPoint(toJ2000, Vec3(1.0, 0.0, 0.0))));
    const Vec3 up0 = normalisedAsFloat(applyDirection(m_j2000ToLocal, applyPoint(toJ2000, Vec3(0.0, 0.0, 1.0))));
    const Vec3 side = normalisedAsFloat(cross(forward, up0));
    const Vec3 up = normalisedAsFloat(cross(side, forward));
    m_localView.set(side.x, side.y, side.z, 0, up.x, up.y, up.z, 0, -forward.x, -forward.y, -forward.z, 0, 0, 0, 0, 1);

    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m_j2000ToLocalFloat.m[4 * r + c] = float(m_j2000ToLocal(r, c));
        }
    }
}

EphemerisCore::EphemerisCore() : m_navigator(std::make_unique<SkyNavigator>()) {}

// The reference is valid until forgetEphemerisCore(); a later call builds a new navigator with the
// default location and date.
SkyNavigator& skyNavigator() {
    std::unique_ptr<EphemerisCore>& core = coreSlot();
    if (!core) {
        core = std::make_unique<EphemerisCore>();
    }
    return core->navigator();
}

void forgetEphemerisCore() { coreSlot().reset(); }

}  // namespace ephemeris
