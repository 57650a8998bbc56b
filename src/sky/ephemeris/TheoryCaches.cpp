// Emptying the caches that hold values computed from a theory's table, when the table changes.

#include "sky/ephemeris/EarthRotation.h"
#include "sky/ephemeris/LunarTheory.h"
#include "sky/ephemeris/PlanetarySeries.h"
#include "sky/ephemeris/SatelliteTheories.h"
#include "sky/ephemeris/TheoryTables.h"

namespace ephemeris {

void resetTheoryCaches(Theory theory) {
    switch (theory) {
        case Theory::Vsop87: resetVsopCache(); break;
        case Theory::Elp82b: resetLunarCache(); break;
        case Theory::Nutation: resetNutationCache(); break;
        case Theory::Pluto: break;
        default: resetSatelliteCaches(); break;
    }
}

}  // namespace ephemeris
