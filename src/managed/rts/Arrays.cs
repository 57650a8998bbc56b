// Argument checks shared by the file-system and packing wrappers: an array element that must exist, a count
// that must fit the array, a text that must be given.
using System;

namespace dornel.rts
{
    internal static class Arrays
    {
        /// <summary>Throws unless buffer[offset] exists and count bytes from there fit the array.</summary>
        internal static void CheckSpan(byte[] buffer, int offset, int count, string what)
        {
            if (buffer == null)
                throw new ArgumentNullException(what);
            if (offset < 0 || offset >= buffer.Length)
                throw new IndexOutOfRangeException(string.Format("{0}: no element {1} in an array of {2}", what, offset, buffer.Length));
            Bridge.CheckRange(buffer.Length, offset, count, what);
        }

        internal static void CheckText(string text, string what)
        {
            if (text == null)
                throw new ArgumentNullException(what);
        }
    }
}
