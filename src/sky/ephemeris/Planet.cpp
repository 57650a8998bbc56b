/*
 * Holds one body of the solar system and derives from it how the body appears to an observer. Each
 * body stores a position relative to its parent; heliocentric places come from adding up the
 * parent chain, and distances, phase, shadow, brightness and view angles are built on those. The
 * body and its ancestors must therefore be updated for the same date, and the navigator refreshed,
 * before the appearance is asked for. Lengths are in AU, and the body without a parent is treated
 * as the sun.
 */
#include "sky/ephemeris/Planet.h"

#include <algorithm>
#include <cmath>

#include "sky/ephemeris/EarthRotation.h"
#include "sky/ephemeris/EphemerisCore.h"
#include "sky/ephemeris/SolarSystem.h"

namespace ephemeris {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegreesPerRadian = 180.0 / kPi;
constexpr double kKmPerAu = 149597870.691;
constexpr double kKmPerParsec = 30857000000000.0;
constexpr double kSunAbsoluteMagnitude = 4.83;

// Rounding can push a cosine just past 1, where acos would return NaN.
double clampedAcos(double x) { return std::acos(std::clamp(x, -1.0, 1.0)); }

double floatLength(const Vec3& v) {
    const float x = float(v.x), y = float(v.y), z = float(v.z);
    return std::sqrt(x * x + y * y + z * z);
}

}  // namespace

Planet::Planet(const char* englishName, bool lighting, double radius, double oblateness,
               corelib::Tuple3_<float> color, float albedo, const char* texMap, PositionFunction position,
               const void* userData, OsculatingFunction osculating, bool closeOrbit, bool hidden, bool atmosphere)
    : m_closeOrbit(closeOrbit), m_englishName(englishName), m_displayName(englishName), m_texMap(texMap),
      m_lighting(lighting), m_radius(radius), m_oneMinusOblateness(1.0 - oblateness), m_color(color),
      m_albedo(albedo), m_positionFunction(position), m_userData(userData), m_osculating(osculating),
      m_hidden(hidden), m_atmosphere(atmosphere) {
    m_tolerance = isNamed("Pluto") ? kPlutoTolerance : kTolerance;
    // A body without a parent keeps this identity, since updateRotation leaves the matrix alone
    // for it.
    m_rotationToParent.setIdentity();
}

void Planet::setRotationElements(float period, float offset, double epoch, float obliquity, float ascendingNode,
                                 float precessionRate, double siderealPeriod) {
    m_rotationPeriod = period;
    m_rotationOffset = offset;
    m_rotationEpoch = epoch;
    m_obliquity = obliquity;
    m_ascendingNode = ascendingNode;
    m_precessionRate = precessionRate;
    m_siderealPeriod = siderealPeriod;
    // Gives 72 steps per revolution; a period of 360 days makes them 5 days long.
    m_orbitSamplingStep = siderealPeriod / 72.0;
}

// Attach a body once: every call with a parent appends to that parent's list, and an earlier
// parent keeps its entry. The pointers are plain links in both directions.
void Planet::setParent(Planet* parent) {
    m_parent = parent;
    if (parent) {
        parent->m_satellites.push_back(this);
    }
}

void Planet::updatePosition(double jd) {
    // The gap is measured from the last computed date, not the last requested one, so many small
    // steps add up and still trigger a new evaluation.
    if (m_hasLastDate && !(std::fabs(m_lastDate - jd) > m_tolerance)) {
        return;
    }
    // A body without a position function stays at the origin of its parent's frame.
    double out[3] = {0.0, 0.0, 0.0};
    if (m_positionFunction) {
        m_positionFunction(jd, out, m_userData);
    }
    m_position.set(out[0], out[1], out[2]);
    m_lastDate = jd;
    m_hasLastDate = true;
}

void Planet::updateRotation(double jd) {
    m_axisRotation = siderealTime(jd);
    if (m_parent) {
        // Node and obliquity are in radians and the precession rate in radians per day, because
        // the rotations take radians; the sidereal angle above is in degrees.
        const double W = double(m_ascendingNode) - double(m_precessionRate) * (jd - m_rotationEpoch);
        m_rotationToParent = product(rotationZ(W), rotationX(m_obliquity));
    }
}

double Planet::siderealTime(double jd) const {
    if (isNamed("Earth")) {
        return apparentSiderealTime(jd);
    }
    double t = (jd - m_rotationEpoch) / m_rotationPeriod;
    // floor leaves a fraction from 0 up to 1 on both sides of the epoch: -0.25 turns become 0.75,
    // or 270 degrees. The offset is added afterwards, so the sum may exceed 360.
    t -= std::floor(t);
    return t * 360.0 + m_rotationOffset;
}

Vec3 Planet::heliocentricPosition() const {
    Vec3 sum = m_position;
    // Stops before the root, whose own position is not added. For a moon the sum is moon plus
    // planet.
    for (const Planet* p = m_parent; p && p->m_parent; p = p->m_parent) {
        sum = sum + p->m_position;
    }
    return sum;
}

Vec3 Planet::positionFromObserver(const SkyNavigator& navigator) const {
    Vec3 relative;
    relative.sub(heliocentricPosition(), navigator.observerHeliocentricPosition());
    return applyDirection(vsop87ToJ2000(), relative);
}

double Planet::phaseAngle(const Vec3& observer) const {
    const Vec3 H = heliocentricPosition();
    Vec3 d;
    d.sub(observer, H);
    const double r2 = H.lengthSquared(), o2 = observer.lengthSquared(), d2 = d.lengthSquared();
    // Law of cosines for the angle at the body between sun and observer. With r2 = 1, d2 = 1 and
    // o2 = 2 the cosine is 0 and the angle 90 degrees.
    return clampedAcos((d2 + r2 - o2) / (2.0 * std::sqrt(d2 * r2)));
}

double Planet::shadowFactor(double r2) const {
    // Applies to satellites alone: the sun and bodies directly under it are taken as fully lit.
    if (!m_parent || !m_parent->m_parent) {
        return 1.0;
    }
    const Planet* root = m_parent;
    while (root->m_parent) {
        root = root->m_parent;
    }
    const Vec3 C = m_parent->heliocentricPosition();
    const Vec3 H = heliocentricPosition();
    const double c2 = C.lengthSquared();
    const double p = C.dot(H);
    // A satellite whose projection on the sun-planet line does not reach beyond the planet cannot
    // be in its shadow.
    if (!(p > c2)) {
        return 1.0;
    }
    const double rs = root->m_radius, rp = m_parent->m_radius;
    const double k = p / c2;
    const double dr = (rs - rp) / std::sqrt(c2);
    // r2 - k p is the squared distance from the sun-planet line; rounding may take it below 0 on the line.
    const double g = rs - k * (rs - rp) - std::sqrt((1.0 - dr) * std::max(0.0, r2 - k * p));
    const double R = m_radius;
    if (g >= R) {
        // Small but not 0, so the logarithm in visualMagnitude stays finite; it dims the satellite
        // by 22.5 magnitudes.
        return 1e-9;
    }
    if (g > -R) {
        // Lit part of a disc cut by a straight shadow edge: 0.5 at x = 0, tending to 0 towards x =
        // 1 and to 1 towards x = -1.
        const double x = g / R;
        return 0.5 - (x * std::sqrt(1.0 - x * x) + std::asin(x)) / kPi;
    }
    return 1.0;
}

float Planet::magnitudeFromEarth(double d2, double r2, double chi, bool& known) const {
    known = true;
    // The root of d2 r2 is the product of both distances. Jupiter at r = 5.2, d = 4.2 and zero
    // phase gives 6.70 - 9.25, about -2.55.
    const double D5 = 5.0 * std::log10(std::sqrt(d2 * r2));
    const double i = chi * kDegreesPerRadian;
    double x = i / 100.0;
    if (isNamed("Mercury")) {
        // Holds the cubic at its 150 degree value for larger phase angles.
        if (i > 150.0) {
            x = 1.5;
        }
        return float(D5 - 0.36 + 3.8 * x - 2.73 * x * x + 2.0 * x * x * x);
    }
    if (isNamed("Venus")) {
        return float(D5 - 4.29 + 0.09 * x + 2.39 * x * x - 0.65 * x * x * x);
    }
    if (isNamed("Mars")) {
        return float(D5 - 1.52 + 0.016 * i);
    }
    if (isNamed("Jupiter")) {
        return float(D5 - 9.25 + 0.005 * i);
    }
    if (isNamed("Saturn")) {
        return float(D5 - 8.88 + 0.044 * i);
    }
    if (isNamed("Uranus")) {
        return float(D5 - 7.19 + 0.0028 * i);
    }
    if (isNamed("Neptune")) {
        return float(D5 - 6.87);
    }
    if (isNamed("Pluto")) {
        return float(D5 - 1.01 + 0.041 * i);
    }
    // The 0 returned here is no magnitude; the caller must look at known and then uses the albedo
    // formula.
    known = false;
    return 0.0f;
}

float Planet::visualMagnitude(const SkyNavigator& navigator) const {
    const Vec3 O = navigator.observerHeliocentricPosition();
    if (!m_parent) {
        // Distance modulus from 10 parsecs; at 1 AU it gives about -26.74.
        return float(kSunAbsoluteMagnitude + 5.0 * (std::log10(O.length() * kKmPerAu / kKmPerParsec) - 1.0));
    }
    const Vec3 H = heliocentricPosition();
    Vec3 d;
    d.sub(O, H);
    const double r2 = H.lengthSquared(), o2 = O.lengthSquared(), d2 = d.lengthSquared();
    const double cosChi = std::clamp((d2 + r2 - o2) / (2.0 * std::sqrt(d2 * r2)), -1.0, 1.0);
    const double chi = std::acos(cosChi);
    const double f = shadowFactor(r2);
    if (navigator.observer().location().planetName == "Earth") {
        bool known = false;
        const float m = magnitudeFromEarth(d2, r2, chi, known);
        if (known) {
            return m;
        }
    }
    // Reflected light of a diffusely scattering sphere relative to sunlight at 1 AU. The phase
    // term in brackets is 1 at full phase, leaving 2/3 x albedo x (radius / (d r))^2, times the
    // shadow factor.
    const double F = ((1.0 - chi / kPi) * cosChi + std::sqrt(1.0 - cosChi * cosChi) / kPi) * 2.0 * m_albedo *
                     m_radius * m_radius / (3.0 * d2 * r2) * f;
    return float(-26.73 - 2.5 * std::log10(F));
}

float Planet::selectionPriority(const SkyNavigator& navigator) const {
    solarSystem();
    return visualMagnitude(navigator) - 8.0f;
}

double Planet::observerDistance(const SkyNavigator& navigator) const {
    // The rotation does not alter the length beyond rounding.
    return floatLength(applyDirection(navigator.j2000ToEquatorial(), positionFromObserver(navigator)));
}

double Planet::closeViewFov(const SkyNavigator& navigator) const {
    // Four times the angle of the scaled diameter, so the disc fills about a quarter of the view:
    // a diameter-to-distance ratio of 0.01 gives about 2.29 degrees.
    return std::atan(2.0 * m_sphereScale * m_radius / observerDistance(navigator)) * kDegreesPerRadian * 4.0;
}

double Planet::satellitesFov(const SkyNavigator& navigator) const {
    // Negative marks a body without a satellite view, and callers receive -1. Otherwise r is a
    // radius in AU: 0.005 seen from 5 AU gives about 0.23 degrees.
    double r = -1.0;
    if (isNamed("Jupiter") || isNamed("Saturn")) {
        r = 0.005f;
    } else if (isNamed("Mars")) {
        r = 0.0001f;
    } else if (isNamed("Uranus")) {
        r = 0.002f;
    }
    if (r < 0.0) {
        return -1.0;
    }
    return std::atan(r / observerDistance(navigator)) * kDegreesPerRadian * 4.0;
}

double Planet::parentSatellitesFov(const SkyNavigator& navigator) const {
    if (m_parent && m_parent->m_parent) {
        return m_parent->satellitesFov(navigator);
    }
    return -1.0;
}

double Planet::angularSize(const SkyNavigator& navigator) const {
    // Measures the radius, so this is half the angle across the disc.
    return std::atan2(m_sphereScale * m_radius, floatLength(positionFromObserver(navigator))) * kDegreesPerRadian;
}

}  // namespace ephemeris
