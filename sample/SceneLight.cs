// The light of each scene, set once the sun and the moon are placed. By day ('noon', 'sunset') the sky's sun
// lights the world and the light state keeps the engine's own values. At noon the picture gets a tone
// curve with a shoulder: the engine's white point of 1 maps every exposed channel above 1 straight to white,
// and the noon horizon and the haze beyond 20 km are two to three times as bright as the scene's mean, so
// they came out as one white band; a white point of 3 rolls them off, and a middle grey of 0.8 keeps the
// mid-tones where they were. At sunset the eye adapts further into the dusk than the day's limit lets it,
// so that the ground under the bright horizon shows. By
// night the moon is the main light: a faint blue-grey ambient light and a cool diffuse light toward the moon,
// both as strong as the lit part of its disc, and the eye adapts further into the dark. In the storm the sun
// stands behind a thick deck: by day the light state says how much of the sky's light gets through, against
// its own values of a clear day, so a weak diffuse light keeps the sun's direct light off the ground and the
// grey ambient light leaves it the sky's even light; the picture is exposed darker and the bloom dimmed.
using System;
using dornel.core;
using dornel.GP;

namespace Sample
{
    internal static class SceneLight
    {
        // Moonlight at full moon, in units of full sunlight as the lighting pass reads them: far more than the
        // real one part in 400,000, so that the adapted eye sees the ground; the night's exposure does the rest.
        private const float MoonAmbient = 0.035f, MoonDiffuse = 0.07f;
        // What lights the ground on a moonless night: the stars and the air's own glow.
        private const float StarlightAmbient = 0.012f;
        private static readonly float[] NightAmbientColour = { 0.45f, 0.55f, 0.85f };
        private static readonly float[] MoonColour = { 0.75f, 0.82f, 1.0f };
        /// <summary>The darkest luminance the eye adapts to at night and at sunset (the day's limit is the
        /// engine's, 0.54).</summary>
        private const float NightEyeLimitDark = 0.08f, SunsetEyeLimitDark = 0.12f;

        /// <summary>The noon exposure: the exposed level shown as white and the middle grey that keeps the
        /// mid-tones of the engine's own (1, 0.5) under that curve.</summary>
        private const float NoonWhitePoint = 3.0f, NoonMiddleGrey = 0.8f;

        private const float StormAmbient = 0.55f, StormDiffuse = 0.12f;
        private static readonly float[] StormAmbientColour = { 0.78f, 0.80f, 0.84f };
        private static readonly float[] StormSunColour = { 0.85f, 0.85f, 0.86f };
        /// <summary>The storm's exposure: the middle grey the adapted eye maps the scene to, and its bloom. It
        /// also sets how bright the instruments are, since the overlay is drawn into the picture before it is
        /// exposed: at 0.15 they read at half their noon brightness.</summary>
        private const float StormMiddleGrey = 0.22f, StormBloomOpacity = 0.15f;

        /// <summary>Sets the light state and the exposure of a scene after sun.updateAstronomic.</summary>
        internal static void Apply(string scene, WSun sun)
        {
            if (scene == "night")
                Night(sun);
            else if (scene == "storm")
                Storm(sun);
            else if (scene == "sunset" && WHDR.isExist())
                WHDR.setTonemapEyeLimitDark(SunsetEyeLimitDark);
            else if (scene == "noon" && WHDR.isExist())
                Noon();
        }

        private static void Noon()
        {
            WHDR.setTonemapWhitePoint(new Tuple3f(NoonWhitePoint, NoonWhitePoint, NoonWhitePoint));
            WHDR.setTonemapMiddleGray(new Tuple3f(NoonMiddleGrey, NoonMiddleGrey, NoonMiddleGrey));
        }

        /// <summary>The share of the moon's disc that is lit, 0 at new moon and 1 at full moon.</summary>
        internal static float IlluminatedFraction(float phase)
        {
            return (float)((1.0 - Math.Cos(2.0 * Math.PI * phase)) * 0.5);
        }

        /// <summary>The moon's height and bearing in degrees (bearing clockwise from north).</summary>
        internal static void MoonPlace(WSun sun, out double elevation, out double bearing)
        {
            Vector3f m = sun.ToMoon;
            elevation = Math.Asin(Math.Max(-1.0, Math.Min(1.0, m.z))) * 180.0 / Math.PI;
            bearing = (Math.Atan2(m.x, m.y) * 180.0 / Math.PI + 360.0) % 360.0;
        }

        private static void Night(WSun sun)
        {
            Vector3f moon = sun.ToMoon;
            bool moonUp = moon.z > 0;
            float lit = moonUp ? IlluminatedFraction(sun.MoonPhase) : 0;
            // Below the horizon the moon lights nothing directly; the main light then points straight up.
            Vector3f toLight = moonUp ? moon : new Vector3f(0, 0, 1);
            float ambient = StarlightAmbient + MoonAmbient * lit;
            float diffuse = MoonDiffuse * lit;
            Set(sun, toLight, ambient, diffuse, 0.0f, NightAmbientColour, MoonColour);
            if (WHDR.isExist())
                WHDR.setTonemapEyeLimitDark(NightEyeLimitDark);
        }

        private static void Storm(WSun sun)
        {
            Set(sun, sun.ToSun, StormAmbient, StormDiffuse, 0.1f, StormAmbientColour, StormSunColour);
            if (!WHDR.isExist())
                return;
            WHDR.setTonemapMiddleGray(new Tuple3f(StormMiddleGrey, StormMiddleGrey, StormMiddleGrey));
            WHDR.setBloomOpacity(StormBloomOpacity);
        }

        private static void Set(WSun sun, Vector3f toLight, float ambient, float diffuse, float specular,
                                float[] ambientColour, float[] diffuseColour)
        {
            Vector3f s = sun.ToSun, m = sun.ToMoon;
            WSun.setNative(toLight.x, toLight.y, toLight.z, s.x, s.y, s.z, m.x, m.y, m.z, ambient, diffuse, specular,
                           ambientColour[0], ambientColour[1], ambientColour[2], diffuseColour[0], diffuseColour[1],
                           diffuseColour[2], diffuseColour[0], diffuseColour[1], diffuseColour[2], sun.MoonPhase);
        }
    }
}
