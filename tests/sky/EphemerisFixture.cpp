/*
 * Maps the stock assets for the sky tests, looks for the converted series files and measures the
 * angle between two directions.
 */
#include "EphemerisFixture.h"

#include <cmath>

#include "sfs/SFS.h"
#include "sky/ephemeris/TheoryTables.h"
#include "support/OffscreenContext.h"

namespace skytest {

namespace fs = std::filesystem;

void useStockAssets(bool again) {
    static bool started = false;
    if (!started) {
        // The first call always maps the assets, even when again is false.
        started = true;
        SFS_Init();
        again = true;
    }
    if (again) {
        dornel::test::mapStockAssets();
    }
}

bool completeSeriesPresent() {
    const fs::path folder = fs::current_path() / "assets" / "core" / "Sky" / "Ephemeris";
    return fs::exists(folder / "vsop87.series") && fs::exists(folder / "elp82b.series") &&
           fs::exists(folder / "nutation.series");
}

fs::path publishedFolder() { return DORNEL_EPHEMERIS_DIR; }

double angleBetween(const double a[3], const double b[3]) {
    const double cx = a[1] * b[2] - a[2] * b[1];
    const double cy = a[2] * b[0] - a[0] * b[2];
    const double cz = a[0] * b[1] - a[1] * b[0];
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    // The arc tangent of cross length over dot needs no unit vectors and stays precise for tiny
    // angles, where an arc cosine near 1 loses digits.
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), dot) * 180.0 / M_PI;
}

}  // namespace skytest
