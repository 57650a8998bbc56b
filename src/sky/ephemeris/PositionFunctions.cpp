/*
 * Maps names to functions of one common signature, so that a caller can compute a body's position
 * without knowing its theory. Small adapters fit the planet, Moon and satellite theories to that
 * signature, with the planet or satellite number fixed as a template argument, and
 * findPositionFunction looks a name up in a constant table. The two orbit functions read the orbit
 * from their user data, which the other adapters ignore.
 */
#include "sky/ephemeris/PositionFunctions.h"

#include <cstring>

#include "sky/ephemeris/LunarTheory.h"
#include "sky/ephemeris/Orbit.h"
#include "sky/ephemeris/PlanetarySeries.h"
#include "sky/ephemeris/SatelliteTheories.h"

namespace ephemeris {

namespace {

constexpr double kMoonShare = 0.0121505677733761;

void sunPosition(double, double xyz[3], const void*) { xyz[0] = xyz[1] = xyz[2] = 0.0; }

// Passing jd twice takes the elements of the date itself and moves them by zero days. Calls for
// several planets at one jd thus share one element set.
template <int Planet>
void vsopPlanet(double jd, double xyz[3], const void*) {
    planetPosition(jd, jd, Planet, xyz);
}

// Holds the elements at jd0 while jd varies, so the positions for one jd0 lie on a single fixed
// ellipse.
template <int Planet>
void vsopOsculating(double jd0, double jd, double xyz[3]) {
    planetPosition(jd0, jd, Planet, xyz);
}

void earth(double jd, double xyz[3], const void*) { earthPosition(jd, xyz); }
void moon(double jd, double xyz[3], const void*) { moonPosition(jd, xyz); }
void pluto(double jd, double xyz[3], const void*) { plutoPosition(jd, xyz); }

// Inside this template `Theory` is the function parameter and hides the enum of that name, which
// the table below uses.
template <void (*Theory)(double, double, int, double*), int Body>
void satellite(double jd, double xyz[3], const void*) {
    Theory(jd, jd, Body, xyz);
}

constexpr auto kMars = &marsSatellitePosition;
constexpr auto kJupiter = &jupiterSatellitePosition;
constexpr auto kSaturn = &saturnSatellitePosition;
constexpr auto kUranus = &uranusSatellitePosition;

// A null osculating function means the body offers no fixed ellipse. The Earth's uses planet 2,
// the barycentre, so at jd = jd0 it still differs from the Earth's position by the Moon's share.
// Satellite numbers are the theory's own: Hyperion is 7, after Iapetus.
const PositionFunctionEntry kEntries[] = {
    {"ell_orbit", ellipticalOrbitPosition, nullptr, std::nullopt},
    {"comet_orbit", cometOrbitPosition, nullptr, std::nullopt},
    {"sun_special", sunPosition, nullptr, std::nullopt},
    {"mercury_special", vsopPlanet<0>, vsopOsculating<0>, Theory::Vsop87},
    {"venus_special", vsopPlanet<1>, vsopOsculating<1>, Theory::Vsop87},
    {"earth_special", earth, vsopOsculating<2>, Theory::Vsop87},
    {"mars_special", vsopPlanet<3>, vsopOsculating<3>, Theory::Vsop87},
    {"jupiter_special", vsopPlanet<4>, vsopOsculating<4>, Theory::Vsop87},
    {"saturn_special", vsopPlanet<5>, vsopOsculating<5>, Theory::Vsop87},
    {"uranus_special", vsopPlanet<6>, vsopOsculating<6>, Theory::Vsop87},
    {"neptune_special", vsopPlanet<7>, vsopOsculating<7>, Theory::Vsop87},
    {"lunar_special", moon, nullptr, Theory::Elp82b},
    {"phobos_special", satellite<kMars, 0>, nullptr, Theory::MarsSatellites},
    {"deimos_special", satellite<kMars, 1>, nullptr, Theory::MarsSatellites},
    {"io_special", satellite<kJupiter, 0>, nullptr, Theory::L1},
    {"europa_special", satellite<kJupiter, 1>, nullptr, Theory::L1},
    {"ganymede_special", satellite<kJupiter, 2>, nullptr, Theory::L1},
    {"calisto_special", satellite<kJupiter, 3>, nullptr, Theory::L1},
    {"mimas_special", satellite<kSaturn, 0>, nullptr, Theory::Tass17},
    {"enceladus_special", satellite<kSaturn, 1>, nullptr, Theory::Tass17},
    {"tethys_special", satellite<kSaturn, 2>, nullptr, Theory::Tass17},
    {"dione_special", satellite<kSaturn, 3>, nullptr, Theory::Tass17},
    {"rhea_special", satellite<kSaturn, 4>, nullptr, Theory::Tass17},
    {"titan_special", satellite<kSaturn, 5>, nullptr, Theory::Tass17},
    {"iapetus_special", satellite<kSaturn, 6>, nullptr, Theory::Tass17},
    {"hyperion_special", satellite<kSaturn, 7>, nullptr, Theory::Tass17},
    {"miranda_special", satellite<kUranus, 0>, nullptr, Theory::Gust86},
    {"ariel_special", satellite<kUranus, 1>, nullptr, Theory::Gust86},
    {"umbriel_special", satellite<kUranus, 2>, nullptr, Theory::Gust86},
    {"titania_special", satellite<kUranus, 3>, nullptr, Theory::Gust86},
    {"oberon_special", satellite<kUranus, 4>, nullptr, Theory::Gust86},
    {"pluto_special", pluto, nullptr, Theory::Pluto},
};

}  // namespace

// The comparison is case-sensitive and name must not be null. The entry lies in a static table, so
// the pointer stays valid and is not to be freed.
const PositionFunctionEntry* findPositionFunction(const char* name) {
    for (const PositionFunctionEntry& entry : kEntries) {
        if (std::strcmp(entry.name, name) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

void earthPosition(double jd, double xyz[3]) {
    double barycentre[3], moonXyz[3];
    planetPosition(jd, jd, 2, barycentre);
    moonPosition(jd, moonXyz);
    for (int i = 0; i < 3; ++i) {
        // The barycentre lies kMoonShare of the way from the Earth to the Moon, so stepping back
        // by that share gives the Earth's centre: with the Moon 0.00257 AU away the shift is about
        // 0.0000312 AU.
        xyz[i] = barycentre[i] - kMoonShare * moonXyz[i];
    }
}

void ellipticalOrbitPosition(double jd, double xyz[3], const void* orbit) {
    corelib::Vector3<double> p;
    // The cast is unchecked: orbit must point to a live EllipticalOrbit.
    static_cast<const EllipticalOrbit*>(orbit)->positionAtTime(jd, p);
    xyz[0] = p.x;
    xyz[1] = p.y;
    xyz[2] = p.z;
}

void cometOrbitPosition(double jd, double xyz[3], const void* orbit) {
    corelib::Vector3<double> p;
    // Here the user data must be a CometOrbit; an EllipticalOrbit would be undefined behaviour.
    static_cast<const CometOrbit*>(orbit)->positionAtTime(jd, p);
    xyz[0] = p.x;
    xyz[1] = p.y;
    xyz[2] = p.z;
}

}  // namespace ephemeris
