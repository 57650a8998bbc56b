#pragma once
/// Converts the publishers' ephemeris series into the engine's series tables (writers/SeriesWriter.h), when
/// the folder named by the environment variable DORNEL_EPHEMERIS_DIR holds them: VSOP87 main version
/// (vsop87/VSOP87.mer ... VSOP87.nep), ELP 2000-82B (elp2000-82b/ELP1 ... ELP36) and the IAU 1980 nutation
/// (tab5.1.txt, its first 63 rows). Writes core/Sky/Ephemeris/{vsop87,elp82b,nutation}.series; without the
/// folder it writes nothing and removes the tables of an earlier run, so the engine uses its leading terms.

#include <filesystem>

#include "writers/SeriesWriter.h"

namespace assetgen {

writers::SeriesOut convertVsop87(const std::filesystem::path& folder);
writers::SeriesOut convertElp82b(const std::filesystem::path& folder);
writers::SeriesOut convertNutation(const std::filesystem::path& file);

void makeEphemerisSeries(const std::filesystem::path& output);

}  // namespace assetgen
