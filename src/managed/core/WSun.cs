// The light state of the world: the host gives every value (setNative), or a place, a date and a time of day
// (updateAstronomic), from which the engine places the sun and the moon and derives the moon phase.
// Directions are in the world frame: x east, y north, z up.
using dornel.GP;

namespace dornel.core
{
    public class WSun
    {
        private const int AstronomicFloats = 10;

        /// <summary>Direction toward the main light, as the last setNative gave it.</summary>
        public Vector3f ToLight;
        /// <summary>Direction in which the sun's light travels (the negated ToSun).</summary>
        public Vector3f SunV;
        public Vector3f ToSun;
        public Vector3f ToMoon;
        /// <summary>0 new moon, 0.5 full, toward 1 as it wanes.</summary>
        public float MoonPhase;

        public WSun()
        {
            SunV = new Vector3f(0, 0, -1);
            ToSun = new Vector3f(0, 0, 1);
            ToMoon = new Vector3f(0, 0, -1);
            ToLight = new Vector3f(0, 0, 1);
        }

        /// <summary>Sets the main light, the sun and moon directions, the factors, the colours and the moon
        /// phase as given; nothing is normalised. This object's fields are not touched.</summary>
        public static void setNative(float lx, float ly, float lz, float sx, float sy, float sz, float mx, float my,
                                     float mz, float a, float d, float s, float AR, float AG, float AB, float DR,
                                     float DG, float DB, float SR, float SG, float SB, float moonphase)
        {
            var values = new[] { lx, ly, lz, sx, sy, sz, mx, my, mz, a, d, s, AR, AG, AB, DR, DG, DB, SR, SG, SB,
                                 moonphase };
            Native.WSun_SetNative(values);
        }

        /// <summary>Places the sun and the moon for a place (degrees, north and east positive), a civil date and
        /// a time of day in hours, then copies the light state into this object's fields. An impossible date or
        /// place throws a NativeException that names it.</summary>
        public void updateAstronomic(double latitude, double longitude, int Year, int Month, int Day,
                                     float TimeOfDay)
        {
            var state = new float[AstronomicFloats];
            Native.WSun_UpdateAstronomic(latitude, longitude, Year, Month, Day, TimeOfDay, state);
            ToLight = new Vector3f(state[0], state[1], state[2]);
            ToSun = new Vector3f(state[3], state[4], state[5]);
            SunV = new Vector3f(-state[3], -state[4], -state[5]);
            ToMoon = new Vector3f(state[6], state[7], state[8]);
            MoonPhase = state[9];
        }

        /// <summary>The whole native light state (toMain, lightDir, shadowLightDir, toSun, toMoon, moonPhase,
        /// the factors, the colours, timeOfDay).</summary>
        internal static float[] NativeState()
        {
            var state = new float[Native.WSun_StateSize()];
            Native.WSun_State(state);
            return state;
        }

        internal static double JulianDay(int year, int month, int day, float hours)
        {
            return Native.WSun_JulianDay(year, month, day, hours);
        }
    }
}
