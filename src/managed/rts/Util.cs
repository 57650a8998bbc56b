// Bit reinterpretation between integers and floating-point numbers: no conversion, NaN payloads kept.
using System;

namespace dornel.rts
{
    public static class Util
    {
        public static float intBitsToFloat(int bits)
        {
            return BitConverter.ToSingle(BitConverter.GetBytes(bits), 0);
        }

        public static int floatToIntBits(float value)
        {
            return BitConverter.ToInt32(BitConverter.GetBytes(value), 0);
        }

        public static double intBitsToDouble(long bits)
        {
            return BitConverter.Int64BitsToDouble(bits);
        }

        public static long doubleToIntBits(double value)
        {
            return BitConverter.DoubleToInt64Bits(value);
        }
    }
}
