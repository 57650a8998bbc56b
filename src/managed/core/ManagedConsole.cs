// The managed console writer of the native log sink: while enabled, every native log line is written with
// Console.WriteLine. The delegate stays rooted for the life of the process and lets no exception back.
using System;
using System.Runtime.InteropServices;

namespace dornel.core
{
    internal static class ManagedConsole
    {
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        private delegate void LineWriter(IntPtr line);

        private static readonly LineWriter s_writer = wclrType;
        private static readonly object s_lock = new object();
        private static bool s_installed;

        /// <summary>Sends native log lines to the console (true) or back to standard output (false).</summary>
        internal static void Enable(bool on)
        {
            lock (s_lock)
            {
                if (on && !s_installed)
                {
                    Native.Core_SetConsoleWriter(Marshal.GetFunctionPointerForDelegate(s_writer));
                    s_installed = true;
                }
                Native.Core_SetClrType(on ? 1 : 0);
            }
        }

        /// <summary>Writes one native log line (UTF-8) to the console.</summary>
        private static void wclrType(IntPtr line)
        {
            try
            {
                Console.WriteLine(Bridge.Utf8(line));
            }
            catch (Exception)
            {
                // A failing console must not take the native caller down.
            }
        }
    }
}
