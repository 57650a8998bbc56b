#pragma once
/// The process-wide sky: made on demand by `GetOrCreateSky` (a `NewSky` when the "Sky" level is above 1,
/// otherwise a `Sky`), deleted by `ReleaseSky` when the render context releases its device objects.
/// `InstallSkyHooks` answers the render core's sky-request and sky-release events with these, and makes
/// the sky the source of the render core's scattering parameters and of the context's sky look-up; it is
/// the seam the landscape's event listener takes over once the landscape exists. Render thread only.

namespace corelib {

class I_Sky;

I_Sky* GetOrCreateSky();
/// Deletes the singleton when sky is not null and clears it; a null sky changes nothing.
void ReleaseSky(I_Sky* sky);
/// Subscribes the sky to the render core's events and installs its parameter source (idempotent).
void InstallSkyHooks();

}  // namespace corelib
