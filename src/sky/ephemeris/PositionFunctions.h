#pragma once
/// The position functions of the solar-system file's `coord_func` key, by exact name: the sun at the origin,
/// the major planets from VSOP87, the Earth from the Earth-Moon barycentre and the Moon, the Moon itself,
/// Pluto and the satellites of Mars, Jupiter, Saturn and Uranus. ("ell_orbit" and "comet_orbit" are the
/// orbit adapters, given the body's orbit as user data.)

#include <optional>

#include "sky/ephemeris/Planet.h"
#include "sky/ephemeris/TheoryTables.h"

namespace ephemeris {

struct PositionFunctionEntry {
    const char* name;
    PositionFunction position;
    OsculatingFunction osculating;
    /// The theory whose table the function needs, if any.
    std::optional<Theory> theory;
};

/// The entry of that exact name, or null.
const PositionFunctionEntry* findPositionFunction(const char* name);

/// The Earth: the Earth-Moon barycentre less 0.0121505677733761 of the Moon's geocentric position.
void earthPosition(double jd, double xyz[3]);

void ellipticalOrbitPosition(double jd, double xyz[3], const void* orbit);
void cometOrbitPosition(double jd, double xyz[3], const void* orbit);

}  // namespace ephemeris
