// 8-bit text as the engine keeps it: the ANSI code page 1252, zero-terminated.
using System;
using System.Text;

namespace dornel
{
    internal static class AnsiText
    {
        private static readonly Encoding codePage = Encoding.GetEncoding(1252);

        /// <summary>The text's bytes and a terminating zero; null for null.</summary>
        internal static byte[] Bytes(string text)
        {
            if (text == null)
                return null;
            var bytes = new byte[codePage.GetByteCount(text) + 1];
            codePage.GetBytes(text, 0, text.Length, bytes, 0);
            return bytes;
        }

        /// <summary>A managed copy of a zero-terminated native text; null for a null pointer.</summary>
        internal static string FromNative(IntPtr text)
        {
            return text == IntPtr.Zero ? null : codePage.GetString(Bridge.NativeBytes(text));
        }
    }
}
