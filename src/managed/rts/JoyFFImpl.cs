// Force feedback: effects loaded from effect files onto every force-feedback device but wheels. An effect is
// known by its handle; 0 is no effect, and an unknown handle does nothing.
using System;

namespace dornel.rts
{
    public class JoyFFImpl
    {
        private const long MicrosecondsPerMillisecond = 1000;

        /// <summary>The number of devices; a failure is thrown with its text. Call IsAttached first.</summary>
        public static int create(int level)
        {
            string error = Native.JoyFF_Create(level);
            if (error != null)
            {
                throw new Exception(error);
            }
            return Native.JoyFF_Amount();
        }

        public static bool Start(int level)
        {
            return Native.JoyFF_Create(level) == null;
        }

        public static void setCoopLevel(int level)
        {
            Native.JoyFF_SetCoopLevel(level);
        }

        public static void destroy()
        {
            Native.JoyFF_Destroy();
        }

        public static void Stop()
        {
            Native.JoyFF_Destroy();
        }

        public static bool IsAttached()
        {
            return Native.JoyFF_IsAttached() > 0;
        }

        public static void SetAutoCenter(bool bOn)
        {
            Native.JoyFF_SetAutoCenter(bOn);
        }

        public static long NewEffect(string fileName)
        {
            return fileName == null ? 0 : Native.JoyFF_NewEffect(fileName);
        }

        public static void DelEffect(long cObj)
        {
            Native.JoyFF_DelEffect(cObj);
        }

        /// <summary>Milliseconds, rounded up; an endless effect gives its full length, never 0.</summary>
        public static int GetEffectDuration(long cObj)
        {
            long ms = ((long)Native.JoyFF_GetEffectDuration(cObj) + MicrosecondsPerMillisecond - 1) /
                      MicrosecondsPerMillisecond;
            return (int)Math.Min(ms, int.MaxValue);
        }

        public static void StartEffect(long cObj)
        {
            Native.JoyFF_StartEffect(cObj);
        }

        public static void StopEffect(long cObj)
        {
            Native.JoyFF_StopEffect(cObj);
        }

        public static bool EffectIsPlaying(long cObj)
        {
            return Native.JoyFF_EffectIsPlaying(cObj) != 0;
        }

        public static void SetEffectDuration(long cObj, int ms)
        {
            Native.JoyFF_SetEffectDuration(cObj, Microseconds(ms));
        }

        public static void SetEffectSamplePeriod(long cObj, int ms)
        {
            Native.JoyFF_SetEffectSamplePeriod(cObj, Microseconds(ms));
        }

        public static void SetEffectGain(long cObj, int gain)
        {
            Native.JoyFF_SetEffectGain(cObj, gain);
        }

        public static void SetEffectDirection(long cObj, int x, int y)
        {
            Native.JoyFF_SetEffectDirection(cObj, x, y);
        }

        public static void SetEffectOffset(long cObj, int x, int y)
        {
            Native.JoyFF_SetEffectOffset(cObj, x, y);
        }

        public static void SetEffectCoefficient(long cObj, int x, int y)
        {
            Native.JoyFF_SetEffectCoefficient(cObj, x, y);
        }

        /// <summary>ms x 1000, computed in 64 bits and held within the unsigned 32-bit range.</summary>
        private static uint Microseconds(int ms)
        {
            long us = (long)ms * MicrosecondsPerMillisecond;
            return (uint)Math.Max(0, Math.Min(us, (long)uint.MaxValue));
        }
    }
}
