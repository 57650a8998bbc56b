#pragma once
/// The sky's stock files besides its tables: the star catalogue "$core/Sky/Stars/catalog" (the brightest
/// real stars with their J2000 places, then a seeded field of faint ones, in the fixed columns of the Yale
/// Bright Star Catalogue), the star sprite, the 27 moon phases (0 new, 13 full), the sun glare, the older
/// sky's gradient and glow, and the two cloud textures.

#include <filesystem>
#include <string>

namespace assetgen {

/// One catalogue line: right ascension h m s, declination sign d m s, magnitude V and colour B-V at their
/// columns, the rest blank.
std::string starCatalogLine(int number, const char* name, int raH, int raM, double raS, char sign, int decD,
                            int decM, int decS, double magnitude, double colour);

void makeSkyAssets(const std::filesystem::path& output);

}  // namespace assetgen
