#pragma once
/// The render setting "Sky" as the sky reads it: -1 "Dont created", 0 "None", 1 "VekSky", 2 "NewSky",
/// 3 "NewSkyHiQ" (2 and 3 are the same to the sky); the default 1 while the setting is not made.

namespace corelib {

inline constexpr int kSkyLevelDefault = 1;
int SkyLevel();

}  // namespace corelib
