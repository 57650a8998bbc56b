// The sweep's hostile arguments: one table, a row for each set of arguments a call is made with. Within a row
// every parameter gets the value of its kind, so a row stands for one kind of careless host.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Reflection;

namespace dornel.sweep
{
    internal static class Arguments
    {
        /// One set: the value for an integer, a real number, an array's length (-1 for a null array), a text.
        private sealed class Row
        {
            internal long Integer;
            internal double Real;
            internal int ArrayLength;
            internal string Text;
        }

        private static readonly Row[] Rows =
        {
            // Neutral: nothing, zero, empty.
            new Row { Integer = 0, Real = 0, ArrayLength = 0, Text = null },
            // Odd: an index before the start, NaN, one element, an empty text.
            new Row { Integer = -1, Real = double.NaN, ArrayLength = 1, Text = "" },
            // Huge: the type's largest value, infinity, no array at all, a long text that climbs out of its root.
            new Row { Integer = long.MaxValue, Real = double.PositiveInfinity, ArrayLength = -1,
                      Text = new string('x', 300) + "/../.." },
            // A count that the array does not hold: two of something in one element.
            new Row { Integer = 2, Real = 1, ArrayLength = 1, Text = "a" },
            // Past the end of a small list, arrays shorter than a vector, a colour or a matrix, and a file that
            // is not there under the host's own root (calls that save write it there, never into the assets).
            new Row { Integer = 4, Real = -1e30, ArrayLength = 3, Text = "$user/none.sim" },
            // Past the end of a large one: the 48 blocks of a map's side, a 64-entry table.
            new Row { Integer = 64, Real = 1e-30, ArrayLength = 15, Text = "/" },
        };

        /// The argument lists a call with these parameters is made with, one for each row.
        internal static IEnumerable<object[]> Sets(ParameterInfo[] parameters)
        {
            foreach (Row row in Rows)
                yield return parameters.Select(p => Make(p.ParameterType, row)).ToArray();
        }

        private static object Make(Type type, Row row)
        {
            if (type.IsByRef)
                type = type.GetElementType();
            if (type == typeof(string))
                return row.Text;
            if (type.IsArray)
                return row.ArrayLength < 0 ? null : Array.CreateInstance(type.GetElementType(), row.ArrayLength);
            if (type.IsEnum)
                return Enum.ToObject(type, Clamp(row.Integer, int.MinValue, int.MaxValue));
            if (type == typeof(bool))
                return row.Integer != 0;
            if (type == typeof(float))
                return (float)row.Real;
            if (type == typeof(double))
                return row.Real;
            if (type == typeof(char))
                return row.Integer == 0 ? '\0' : 'x';
            if (type == typeof(IntPtr))
                return IntPtr.Zero;  // a native pointer is the host's to keep valid: only null is tried
            if (type.IsPrimitive)
                return Integer(type, row.Integer);
            if (type.IsValueType)
                return Filled(type, row);
            return null;
        }

        /// A value of a structure (a point, a location, a matrix) whose every field holds the row's value of
        /// its kind: NaN coordinates, infinite matrices, ...
        private static object Filled(Type type, Row row)
        {
            object value = Activator.CreateInstance(type);
            foreach (FieldInfo field in type.GetFields(BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance))
            {
                if (field.FieldType.IsPrimitive || field.FieldType.IsEnum ||
                    (field.FieldType.IsValueType && field.FieldType != type))
                    field.SetValue(value, Make(field.FieldType, row));
            }
            return value;
        }

        /// The integer of a row in an integer type: clamped to the type's range, so -1 is the largest value of
        /// an unsigned type and the huge row gives each type its own maximum.
        private static object Integer(Type type, long value)
        {
            if (type == typeof(int))
                return (int)Clamp(value, int.MinValue, int.MaxValue);
            if (type == typeof(uint))
                return value < 0 ? uint.MaxValue : (uint)Clamp(value, 0, uint.MaxValue);
            if (type == typeof(long))
                return value;
            if (type == typeof(ulong))
                return value < 0 ? ulong.MaxValue : (ulong)value;
            if (type == typeof(short))
                return (short)Clamp(value, short.MinValue, short.MaxValue);
            if (type == typeof(ushort))
                return value < 0 ? ushort.MaxValue : (ushort)Clamp(value, 0, ushort.MaxValue);
            if (type == typeof(byte))
                return value < 0 ? byte.MaxValue : (byte)Clamp(value, 0, byte.MaxValue);
            if (type == typeof(sbyte))
                return (sbyte)Clamp(value, sbyte.MinValue, sbyte.MaxValue);
            throw new NotSupportedException("no hostile value for " + type);
        }

        private static long Clamp(long value, long min, long max)
        {
            return Math.Max(min, Math.Min(max, value));
        }
    }
}
