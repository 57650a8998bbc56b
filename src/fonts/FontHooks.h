#pragma once
/// What the fonts give the rest of the engine at start-up: the start-up code pages and the painter of the
/// render statistics' overlay, which draws its lines in "courSmall". Undone at shutdown.

namespace corelib {

void InstallFontHooks();
void RemoveFontHooks();

}  // namespace corelib
