#pragma once
/// The ephemeris core: a place on a planet and a date turned into the coordinate frames that the sun and moon
/// update and the star field need.
///
/// `EphemerisCore` is a process-wide singleton, created on first use, that owns one `SkyNavigator`; the
/// navigator holds the Julian date, the observer (standing on the home planet, the body of the solar-system
/// file's "[earth]" section) and the matrices between the heliocentric VSOP87 frame, the J2000 equator, the
/// home planet's equator and the observer's local frame (x south, y east, z zenith). Positions are in AU.
/// Matrices act on column vectors, with the translation in the fourth column. Used from the host's render
/// thread only.

#include <memory>

#include "core/Matrix4.h"
#include "core/String.h"
#include "sky/ephemeris/Frames.h"

namespace ephemeris {

class Planet;

/// The location an observer holds. Only the longitude, latitude, altitude and planet name are read here.
struct ObserverLocation {
    corelib::String_<char, 32> text1, text2, text3, planetName;
    float longitude = 0.0f;  ///< degrees, east positive
    float latitude = 0.0f;   ///< degrees, north positive
    int altitude = 0;        ///< metres
    float field = 2.0f;
    corelib::String_<char, 32> text5;
    int number = 0;
    bool flag1 = false;
    bool flag2 = true;
};

class EphemerisObserver {
public:
    /// Copies the location, makes sure the solar system exists and stands on its "[earth]" body (none when
    /// the file has none).
    explicit EphemerisObserver(const ObserverLocation& location);
    virtual ~EphemerisObserver() = default;

    virtual void update() {}
    virtual Planet* homePlanet() const { return m_home; }
    virtual const ObserverLocation& location() const { return m_location; }
    virtual EphemerisObserver* clone() const { return new EphemerisObserver(m_location); }

    /// Rotation from the local frame to the home planet's equatorial frame at jd (latitude clamped to
    /// +-89.5 degrees).
    Mat4 localToEquatorial(double jd) const;
    /// Altitude plus the home planet's radius, AU.
    double distanceFromCenter() const;
    /// The home planet's heliocentric position, VSOP87 frame.
    Vec3 homePlanetPosition() const;

private:
    ObserverLocation m_location;
    Planet* m_home;
};

class SkyNavigator {
public:
    static constexpr double kPresetDate = 2451545.0;
    static constexpr double kOneSecond = 1.1574074074074073e-05;

    SkyNavigator();

    /// Recomputes matrices 1 to 10 from the date and the observer; without a home planet it changes nothing.
    void update();
    /// Stands the observer at a new location on the "[earth]" body.
    void setObserverLocation(const ObserverLocation& location);
    void setJulianDate(double jd) { m_julianDate = jd; }
    const EphemerisObserver& observer() const { return *m_observer; }

    const Mat4& heliocentricToLocal() const { return m_heliocentricToLocal; }
    const Mat4& localToHeliocentric() const { return m_localToHeliocentric; }
    const Mat4& localToEquatorial() const { return m_localToEquatorial; }
    const Mat4& equatorialToJ2000() const { return m_equatorialToJ2000; }
    const Mat4& j2000ToEquatorial() const { return m_j2000ToEquatorial; }
    const Mat4& j2000ToLocal() const { return m_j2000ToLocal; }
    const Mat4& localView() const { return m_localView; }
    /// Matrix 8 in single precision, its sixteen floats row by row (element (r, c) at m[4 r + c]): the star
    /// field's J2000-to-local matrix.
    const corelib::Matrix4_<float>& j2000ToLocalFloat() const { return m_j2000ToLocalFloat; }
    /// The observer's heliocentric position: the translation of the local-to-heliocentric matrix.
    Vec3 observerHeliocentricPosition() const;

private:
    Mat4 m_heliocentricToLocal;
    Mat4 m_localToHeliocentric;
    Mat4 m_localToEquatorial;
    Mat4 m_equatorialToLocal;
    Mat4 m_heliocentricToEquatorial;
    Mat4 m_equatorialToJ2000;
    Mat4 m_j2000ToEquatorial;
    Mat4 m_j2000ToLocal;
    Mat4 m_localView;
    corelib::Matrix4_<float> m_j2000ToLocalFloat;
    double m_timeStep = kOneSecond;
    double m_julianDate = kPresetDate;
    double m_presetDate = kPresetDate;
    corelib::String_<char, 32> m_timeMode{"actual"};
    corelib::String_<char, 32> m_secondText;
    std::unique_ptr<EphemerisObserver> m_observer;
};

class EphemerisCore {
public:
    EphemerisCore();
    virtual ~EphemerisCore() = default;
    SkyNavigator& navigator() { return *m_navigator; }

private:
    std::unique_ptr<SkyNavigator> m_navigator;
};

/// The navigator of the core singleton, creating the core first when there is none.
SkyNavigator& skyNavigator();
/// Ends the core (tests, and the solar system's own end).
void forgetEphemerisCore();

class EphemerisModule {
public:
    virtual ~EphemerisModule() = default;
    virtual void init() = 0;
    virtual void idle() {}
    virtual bool query() const { return false; }
    virtual void update() = 0;
    virtual void draw() {}
};

class EphemerisObjectModule : public EphemerisModule {};

}  // namespace ephemeris
