#pragma once
/// How the weather joins the rest of the engine: its render settings join the render core's, the frame
/// renderer and the sky cube draw the clouds and the sprite fog through the facade, and the landscape's
/// pre-render runs the clouds' frame step. `InstallWeatherHooks` sets every entry at start-up and
/// `RemoveWeatherHooks` clears them and empties the facade at shutdown, so a start-up again begins alike.
/// Render thread only.

namespace WeatherBase {

void InstallWeatherHooks();
void RemoveWeatherHooks();

/// The landscape's clouds step of a frame: while "Clouds" is above 0 and the mission-starting flag is set,
/// the clouds' and then the sprite fog's pre-render; an exception is logged as
/// "Exception!QV_CLOUDS_PreRender()" and the frame goes on.
void LandscapeCloudsPreRender();

}  // namespace WeatherBase
