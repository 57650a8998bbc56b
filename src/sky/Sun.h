#pragma once
/// The process-wide light state of the world: the main light, the directions to the sun and the moon, the
/// moon phase, and the ambient, diffuse and specular factors and colours of the main light.
///
/// Every member is a static; the world frame of every direction is x east, y north, z up. The host sets the
/// state either value by value (`setMainLight` and the managed `setNative`) or from a place, a date and a time
/// of day (`activateAstronomic`, which places the sun and the moon with the ephemeris). The render passes read
/// the statics directly on the host's thread, without locks; nothing normalises or tests what the host gives.

#include "core/Tuple3.h"
#include "core/Vector3.h"

namespace corelib {

class Sun {
public:
    Sun() = delete;

    /// Unit vector toward the main light, as the host last gave it.
    static Vector3<float> toMain;
    /// Direction in which the light travels: -toMain, or -toSun after an astronomical update.
    static Vector3<float> lightDir;
    /// lightDir kept at least about 27 degrees below the horizontal, for effect shadows.
    static Vector3<float> shadowLightDir;
    static Vector3<float> toSun;
    static Vector3<float> toMoon;
    /// Position in the lunation: 0 new, 0.5 full, toward 1 as the moon wanes.
    static float moonPhase;
    /// The factors and colours the state holds until the host sets its own: the light of a clear day. By day
    /// the lighting pass measures the host's light against them.
    static constexpr float kClearAmbientK = 0.5f, kClearDiffuseK = 0.5f;
    static constexpr float kClearAmbientColor[3] = {0.9f, 0.9f, 1.0f};
    static constexpr float kClearDiffuseColor[3] = {1.0f, 1.0f, 1.0f};

    static float ambientK;
    static float diffuseK;
    static float specularK;
    static Tuple3_<float> ambientColor;
    static Tuple3_<float> diffuseColor;
    static Tuple3_<float> specularColor;
    /// The last time of day, in hours, given to the astronomical update.
    static float timeOfDay;

    /// By day, the shares of the sky's light that get through what lies above, from the host's diffuse and
    /// ambient light (colour x factor) against the clear day's: `sun` of the sun's direct light, `sky` of the
    /// sky's and the air's light. Both are exactly 1 while the state keeps its own values.
    static void dayShares(float sun[3], float sky[3]);

    /// toMain = (x, y, z), lightDir = shadowLightDir = -toMain, then the shadow clamp.
    static void setMainLight(float x, float y, float z);

    /// Julian date of a civil date and hours (no time zone, universal time taken as ephemeris time).
    static double julianDay(int year, int month, int day, float hours);

    /// Places the sun and the moon for a place on the Earth (degrees, north and east positive), a civil date
    /// and a time of day in hours, and derives the moon phase. Writes timeOfDay, toSun, lightDir, toMoon and
    /// moonPhase, nothing else. An impossible date or place, or a solar-system file without its "[sun]",
    /// "[moon]" or "[earth]" body, is a fatal error that names it; the state is then left as it was.
    static void activateAstronomic(double latitude, double longitude, int year, int month, int day, float timeOfDay);
};

}  // namespace corelib
