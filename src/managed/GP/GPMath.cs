using System;
using System.Globalization;

namespace dornel.GP
{
    /// Helpers shared by the value types: text forms that read the same in every locale, the largest float
    /// that marks an invalid value, guarded arguments for acos and asin, and the engine's coarse square root.
    internal static class GPMath
    {
        /// First component of every `invalid` value: the largest float.
        public const double Invalid = 3.4028234663852886e+38;

        public static string Str(float v) { return v.ToString(CultureInfo.InvariantCulture); }
        public static string Str(double v) { return v.ToString(CultureInfo.InvariantCulture); }

        /// v limited to [-1, 1], so that rounding never takes acos or asin out of its domain.
        public static double Unit(double v) { return v > 1.0 ? 1.0 : (v < -1.0 ? -1.0 : v); }

        /// The float whose bit pattern is the mean of the bit patterns of x and of 1.0: a coarse square root.
        public static float FloatSqrt(float x)
        {
            const uint OneBits = 0x3F800000u;
            uint bits = BitConverter.ToUInt32(BitConverter.GetBytes(x), 0);
            return BitConverter.ToSingle(BitConverter.GetBytes((bits + OneBits) >> 1), 0);
        }

        /// Index of a row or column: the first ones select themselves, anything else the last one.
        public static int Index(int i, int last) { return i >= 0 && i < last ? i : last; }
    }
}
