#pragma once
/// The stock assets of the build (build/assets, the tests' working folder) behind "$core", and whether the
/// complete published series were converted into them.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace skytest {

/// Starts the file system once and maps "$core" to the build's stock assets.
void useStockAssets(bool again = false);

/// True when the build converted the published series (vsop87, elp82b and nutation tables present).
bool completeSeriesPresent();

/// Skips the test unless the complete series are present.
#define SKIP_WITHOUT_COMPLETE_SERIES()                                                                     \
    do {                                                                                                   \
        if (!skytest::completeSeriesPresent()) {                                                           \
            GTEST_SKIP() << "the published series are not in this build (see DORNEL_EPHEMERIS_DIR)";       \
        }                                                                                                  \
    } while (0)

/// The folder of the publishers' files named at configure time.
std::filesystem::path publishedFolder();

/// Angle between two directions, degrees.
double angleBetween(const double a[3], const double b[3]);

}  // namespace skytest
