#pragma once
/// One body of the solar system (the sun, a planet, a moon or a comet) as the solar-system file declares it:
/// its position relative to its parent, computed on demand by its position function, its rotation to the
/// parent's frame, its physical data and its place in the tree of bodies.
///
/// Positions are in AU in the VSOP87 orientation; angles in radians unless named in degrees. A body starts
/// with no last date, so its first `updatePosition` always computes. Used from the host's render thread.

#include <string>
#include <vector>

#include "core/String.h"
#include "core/Tuple3.h"
#include "sky/ephemeris/Frames.h"

namespace ephemeris {

class SkyNavigator;
class EphemerisCore;

/// Writes the body's position relative to its parent's centre at jd (AU, VSOP87 orientation).
using PositionFunction = void (*)(double jd, double out[3], const void* userData);
/// Writes the position at jd from the element set of the date jd0.
using OsculatingFunction = void (*)(double jd0, double jd, double out[3]);

class EphemerisObject {
public:
    virtual ~EphemerisObject() = default;
    virtual Vec3 positionFromObserver(const SkyNavigator& navigator) const = 0;
    virtual float visualMagnitude(const SkyNavigator&) const { return 99.0f; }
    virtual float selectionPriority(const SkyNavigator&) const { return 99.0f; }
    virtual corelib::Tuple3_<float> infoColor() const { return {1.0f, 1.0f, 1.0f}; }
    virtual double closeViewFov(const SkyNavigator&) const { return 10.0; }
    virtual double satellitesFov(const SkyNavigator&) const { return -1.0; }
    virtual double parentSatellitesFov(const SkyNavigator&) const { return -1.0; }
    virtual double angularSize(const SkyNavigator& navigator) const = 0;
};

class Planet : public EphemerisObject {
public:
    static constexpr double kTolerance = 1.1574074074074074e-08;
    static constexpr double kPlutoTolerance = 1.1574074074074073e-05;

    Planet(const char* englishName, bool lighting, double radius, double oblateness, corelib::Tuple3_<float> color,
           float albedo, const char* texMap, PositionFunction position, const void* userData,
           OsculatingFunction osculating, bool closeOrbit, bool hidden, bool atmosphere);
    ~Planet() override = default;

    Vec3 positionFromObserver(const SkyNavigator& navigator) const override;
    float visualMagnitude(const SkyNavigator& navigator) const override;
    float selectionPriority(const SkyNavigator& navigator) const override;
    corelib::Tuple3_<float> infoColor() const override { return {0.8f, 0.2f, 0.4f}; }
    double closeViewFov(const SkyNavigator& navigator) const override;
    double satellitesFov(const SkyNavigator& navigator) const override;
    double parentSatellitesFov(const SkyNavigator& navigator) const override;
    double angularSize(const SkyNavigator& navigator) const override;
    virtual const char* typeName() const { return "Planet"; }
    virtual const char* englishName() const { return m_englishName.c_str(); }
    virtual const char* displayName() const { return m_displayName.c_str(); }

    void setRotationElements(float period, float offset, double epoch, float obliquity, float ascendingNode,
                             float precessionRate, double siderealPeriod);
    void updatePosition(double jd);
    void updateRotation(double jd);
    /// Degrees: the Earth's apparent sidereal time for the body named "Earth", else from the rotation elements.
    double siderealTime(double jd) const;
    Vec3 heliocentricPosition() const;
    /// The angle at the body between the sun and the observer at O (heliocentric), radians.
    double phaseAngle(const Vec3& observer) const;

    void setParent(Planet* parent);
    Planet* parent() const { return m_parent; }
    const std::vector<Planet*>& satellites() const { return m_satellites; }
    void clearSatellites() { m_satellites.clear(); }

    const Vec3& position() const { return m_position; }
    const Mat4& rotationToParent() const { return m_rotationToParent; }
    double radius() const { return m_radius; }
    float obliquity() const { return m_obliquity; }
    float ascendingNode() const { return m_ascendingNode; }
    float rotationPeriod() const { return m_rotationPeriod; }
    float precessionRate() const { return m_precessionRate; }
    double siderealPeriod() const { return m_siderealPeriod; }
    double orbitSamplingStep() const { return m_orbitSamplingStep; }
    float albedo() const { return m_albedo; }
    const char* texMap() const { return m_texMap.c_str(); }
    bool lighting() const { return m_lighting; }
    bool closeOrbit() const { return m_closeOrbit; }
    bool hidden() const { return m_hidden; }
    const void* userData() const { return m_userData; }
    OsculatingFunction osculating() const { return m_osculating; }
    void setSphereScale(float scale) { m_sphereScale = scale; }
    /// Whether a position was computed yet.
    bool hasLastDate() const { return m_hasLastDate; }

private:
    bool isNamed(const char* name) const { return m_englishName == name; }
    double observerDistance(const SkyNavigator& navigator) const;
    double shadowFactor(double r2) const;
    float magnitudeFromEarth(double d2, double r2, double chi, bool& known) const;

    double m_tolerance;
    double m_orbitSamplingStep = 0.0;
    bool m_closeOrbit;
    corelib::String_<char, 32> m_englishName, m_displayName, m_texMap;
    bool m_lighting;
    float m_rotationPeriod = 1.0f;
    float m_rotationOffset = 0.0f;
    double m_rotationEpoch = 2451545.0;
    float m_obliquity = 0.0f;
    float m_ascendingNode = 0.0f;
    float m_precessionRate = 0.0f;
    double m_siderealPeriod = 0.0;
    double m_radius;
    double m_oneMinusOblateness;
    Vec3 m_position{0.0, 0.0, 0.0};
    corelib::Tuple3_<float> m_color;
    float m_albedo;
    Mat4 m_rotationToParent;
    double m_axisRotation = 0.0;
    float m_sphereScale = 1.0f;
    bool m_hasLastDate = false;
    double m_lastDate = 0.0;
    PositionFunction m_positionFunction;
    const void* m_userData;
    OsculatingFunction m_osculating;
    Planet* m_parent = nullptr;
    std::vector<Planet*> m_satellites;
    bool m_always = true;
    bool m_hidden;
    bool m_atmosphere;
};

}  // namespace ephemeris
