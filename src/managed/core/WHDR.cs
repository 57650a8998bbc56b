// The HDR chain for the host: frame begin and end, tone-map, bloom, gamma, stereo and effect settings, the
// headset state, and pass-throughs to the scattering sky and the water lighting. Every method is static and
// looks the native object up anew; without one, setters do nothing and getters answer 0 (gamma 1, the eye
// STEREO_EYE_LEFT). The object is made again by a resize, which returns every setting to its default.
using dornel.GP;

namespace dornel.core
{
    public enum WStereoMode
    {
        STEREO_NONE = 0,
        STEREO_INTERLEAVED = 1,
    }

    public enum WStereoEye
    {
        STEREO_EYE_LEFT = 0,
        STEREO_EYE_RIGHT = 1,
        STEREO_EYE_CENTER = 2,
        PRESENT_TO_VR = 3,
    }

    public class WHDR
    {
        private enum Setting
        {
            Gamma, BloomThreshold, BloomDeviation, BloomMultiplier, BloomOpacity, BloomDesaturation,
            EyeLimitDark, EyeLimitLight, AntiEpil,
        }

        private enum Water
        {
            SeaColor, SeaColorDeep, DeepColor, CoastColor, Density,
        }

        private const int VRStateLength = 9;

        public static bool isExist() { return Native.WHDR_isExist(); }
        public static void begin(float r, float g, float b) { Native.WHDR_begin(r, g, b); }
        public static void begin() { Native.WHDR_begin(0, 0, 0); }
        public static void end(bool bMirror) { Native.WHDR_end(bMirror); }
        public static bool beginDepth() { return Native.WHDR_beginDepth(); }
        public static void endDepth() { Native.WHDR_endDepth(); }
        public static void enable(bool onOff) { Native.WHDR_enable(onOff); }
        public static bool isEnabled() { return Native.WHDR_isEnabled(); }
        public static void enableSSAO(bool onOff) { Native.WHDR_enableSSAO(onOff); }
        public static bool isSSAOEnabled() { return Native.WHDR_isSSAOEnabled(); }
        public static bool isStereo() { return getStereoMode() != WStereoMode.STEREO_NONE; }
        public static void setStereoMode(WStereoMode mode) { Native.WHDR_setStereoMode((int)mode); }
        public static WStereoMode getStereoMode() { return (WStereoMode)Native.WHDR_getStereoMode(); }
        public static void setStereoEye(WStereoEye eye) { Native.WHDR_setStereoEye((int)eye); }
        public static WStereoEye getStereoEye() { return (WStereoEye)Native.WHDR_getStereoEye(); }
        public static void effectRedOut(float factor) { Native.WHDR_effectRedOut(factor); }
        public static void effectBlackOut(float factor) { Native.WHDR_effectBlackOut(factor); }

        public static void setGamma(float value) { Native.WHDR_setSetting((int)Setting.Gamma, value); }
        public static float getGamma() { return Native.WHDR_getSetting((int)Setting.Gamma); }
        public static void setBloomThreshold(float value) { Native.WHDR_setSetting((int)Setting.BloomThreshold, value); }
        public static void setBloomDeviation(float value) { Native.WHDR_setSetting((int)Setting.BloomDeviation, value); }
        public static void setBloomMultiplier(float value) { Native.WHDR_setSetting((int)Setting.BloomMultiplier, value); }
        public static void setBloomOpacity(float value) { Native.WHDR_setSetting((int)Setting.BloomOpacity, value); }
        public static void setBloomDesaturation(float value) { Native.WHDR_setSetting((int)Setting.BloomDesaturation, value); }
        public static void setTonemapEyeLimitDark(float value) { Native.WHDR_setSetting((int)Setting.EyeLimitDark, value); }
        public static void setTonemapEyeLimitLight(float value) { Native.WHDR_setSetting((int)Setting.EyeLimitLight, value); }
        public static void setAntiEpil(float value) { Native.WHDR_setSetting((int)Setting.AntiEpil, value); }
        public static float getBloomThreshold() { return Native.WHDR_getSetting((int)Setting.BloomThreshold); }
        public static float getBloomDeviation() { return Native.WHDR_getSetting((int)Setting.BloomDeviation); }
        public static float getBloomMultiplier() { return Native.WHDR_getSetting((int)Setting.BloomMultiplier); }
        public static float getBloomOpacity() { return Native.WHDR_getSetting((int)Setting.BloomOpacity); }
        public static float getBloomDesaturation() { return Native.WHDR_getSetting((int)Setting.BloomDesaturation); }
        public static float getTonemapEyeLimitDark() { return Native.WHDR_getSetting((int)Setting.EyeLimitDark); }
        public static float getTonemapEyeLimitLight() { return Native.WHDR_getSetting((int)Setting.EyeLimitLight); }
        public static float getAntiEpil() { return Native.WHDR_getSetting((int)Setting.AntiEpil); }

        public static void setTonemapWhitePoint(Tuple3f value) { Native.WHDR_setTonemap(0, Pack(value)); }
        public static void setTonemapMiddleGray(Tuple3f value) { Native.WHDR_setTonemap(1, Pack(value)); }
        public static void getTonemapWhitePoint(out Tuple3f result) { result = Tonemap(0); }
        public static void getTonemapMiddleGray(out Tuple3f result) { result = Tonemap(1); }

        public static bool IsVREnabled() { return Native.WHDR_IsVREnabled(); }

        /// <summary>The headset's orientation, its quaternion rounded to floats.</summary>
        public static Orient GetVROrientation()
        {
            double[] s = VRState();
            return new Orient(new Quat4f((float)s[0], (float)s[1], (float)s[2], (float)s[3]));
        }

        public static Vector3d GetVRTranslation()
        {
            double[] s = VRState();
            return new Vector3d(s[4], s[5], s[6]);
        }

        public static double GetVREyeDistance() { return VRState()[7]; }
        public static double GetVRVerticalFOV() { return VRState()[8]; }

        // The scattering sky: without one, setters do nothing, float getters answer 0 and float3 getters leave
        // their argument unchanged.
        public static bool isNewSky() { return Native.WHDR_isNewSky(); }
        public static void sky_setHR(float value) { Native.WHDR_skySet(0, value); }
        public static float sky_getHR() { return Native.WHDR_skyGet(0); }
        public static void sky_setHM(float value) { Native.WHDR_skySet(1, value); }
        public static float sky_getHM() { return Native.WHDR_skyGet(1); }
        public static void sky_setMieG(float value) { Native.WHDR_skySet(2, value); }
        public static float sky_getMieG() { return Native.WHDR_skyGet(2); }
        public static void sky_setBetaR(ref Tuple3f v) { Native.WHDR_skySet3(0, Pack(v)); }
        public static void sky_getBetaR(ref Tuple3f v) { v = SkyGet3(0, v); }
        public static void sky_setBetaMSca(ref Tuple3f v) { Native.WHDR_skySet3(1, Pack(v)); }
        public static void sky_getBetaMSca(ref Tuple3f v) { v = SkyGet3(1, v); }
        public static void sky_recompute() { Native.WHDR_sky_recompute(); }

        // The water lighting, with or without an HDR object.
        public static void GetWaterLightingSeaColor(ref Tuple3f v) { v = WaterColor(Water.SeaColor); }
        public static void SetWaterLightingSeaColor(ref Tuple3f v) { Native.WHDR_SetWaterColor((int)Water.SeaColor, Pack(v)); }
        public static void GetWaterLightingSeaColorDeep(ref Tuple3f v) { v = WaterColor(Water.SeaColorDeep); }
        public static void SetWaterLightingSeaColorDeep(ref Tuple3f v) { Native.WHDR_SetWaterColor((int)Water.SeaColorDeep, Pack(v)); }
        public static void GetWaterLightingDeepColor(ref Tuple3f v) { v = WaterColor(Water.DeepColor); }
        public static void SetWaterLightingDeepColor(ref Tuple3f v) { Native.WHDR_SetWaterColor((int)Water.DeepColor, Pack(v)); }
        public static void GetWaterLightingCoastColor(ref Tuple3f v) { v = WaterColor(Water.CoastColor); }
        public static void SetWaterLightingCoastColor(ref Tuple3f v) { Native.WHDR_SetWaterColor((int)Water.CoastColor, Pack(v)); }
        public static float GetWaterLightingDensity() { return Native.WHDR_GetWaterDensity(); }
        public static void SetWaterLightingDensity(float v) { Native.WHDR_SetWaterDensity(v); }
        public static void ResetWaterLightingSeaColor() { Native.WHDR_ResetWater((int)Water.SeaColor); }
        public static void ResetWaterLightingSeaColorDeep() { Native.WHDR_ResetWater((int)Water.SeaColorDeep); }
        public static void ResetWaterLightingDeepColor() { Native.WHDR_ResetWater((int)Water.DeepColor); }
        public static void ResetWaterLightingCoastColor() { Native.WHDR_ResetWater((int)Water.CoastColor); }
        public static void ResetWaterLightingDensity() { Native.WHDR_ResetWater((int)Water.Density); }

        private static float[] Pack(Tuple3f v) { return new[] { v.x, v.y, v.z }; }

        private static Tuple3f Tonemap(int which)
        {
            var value = new float[3];
            Native.WHDR_getTonemap(which, value);
            return new Tuple3f(value[0], value[1], value[2]);
        }

        private static Tuple3f SkyGet3(int which, Tuple3f current)
        {
            float[] value = Pack(current);
            Native.WHDR_skyGet3(which, value);
            return new Tuple3f(value[0], value[1], value[2]);
        }

        private static Tuple3f WaterColor(Water which)
        {
            var value = new float[3];
            Native.WHDR_GetWaterColor((int)which, value);
            return new Tuple3f(value[0], value[1], value[2]);
        }

        private static double[] VRState()
        {
            var state = new double[VRStateLength];
            Native.WHDR_GetVRState(state);
            return state;
        }
    }
}
