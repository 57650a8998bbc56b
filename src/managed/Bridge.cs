// The managed side of the bridge: the attach step before the first native call, and the check that turns an
// error recorded by a native export's guard into a NativeException.
using System;
using System.Runtime.InteropServices;

namespace dornel
{
    /// <summary>A native operation failed; Kind is "ERROR", "INTERNAL ERROR", "NOT ENOUGH MEMORY", ...</summary>
    public class NativeException : Exception
    {
        public NativeException(string kind, string message) : base(message)
        {
            Kind = kind;
        }

        public string Kind { get; private set; }
    }

    internal static partial class Native
    {
        static Native()
        {
            raw_Bridge_Attach();
        }
    }

    internal static class Bridge
    {
        [ThreadStatic] private static IntPtr errorFlag;

        /// <summary>Throws the error that the last native call on this thread recorded, if any.</summary>
        internal static void Check()
        {
            if (errorFlag == IntPtr.Zero)
                errorFlag = Native.Bridge_ErrorFlag();
            if (Marshal.ReadInt32(errorFlag) == 0)
                return;
            string kind = Utf8(Native.Bridge_ErrorKind());
            string message = Utf8(Native.Bridge_ErrorMessage());
            Native.Bridge_Clear();
            throw new NativeException(kind, message);
        }

        /// <summary>A managed copy of a native UTF-8 text; null for a null pointer.</summary>
        internal static string Utf8(IntPtr text)
        {
            return text == IntPtr.Zero ? null : System.Text.Encoding.UTF8.GetString(NativeBytes(text));
        }

        /// <summary>The bytes of a zero-terminated native text, without the zero.</summary>
        internal static byte[] NativeBytes(IntPtr text)
        {
            int length = 0;
            while (Marshal.ReadByte(text, length) != 0)
                length++;
            var bytes = new byte[length];
            Marshal.Copy(text, bytes, 0, length);
            return bytes;
        }

        /// <summary>Throws unless [offset, offset + count) lies inside an array of the given length.</summary>
        internal static void CheckRange(int length, int offset, int count, string what)
        {
            if (offset < 0 || count < 0 || offset > length || count > length - offset)
                throw new ArgumentOutOfRangeException(what,
                    string.Format("{0}: offset {1} and count {2} do not fit an array of {3}", what, offset, count, length));
        }
    }
}
