// A process of the sweep: started through the shell with its output and errors in one log, waited for with a
// time limit, and killed when it passes it.
using System;
using System.Diagnostics;
using System.IO;

namespace dornel.damage
{
    internal sealed class Child
    {
        internal bool TimedOut;
        internal int ExitCode;
        internal string[] Lines = new string[0];

        /// <summary>Signals arrive as 128 plus their number, as the shell reports them.</summary>
        internal bool Signalled
        {
            get { return !TimedOut && ExitCode > 128; }
        }

        internal static Child Run(string folder, string log, int timeoutSeconds, params string[] arguments)
        {
            var command = new System.Text.StringBuilder("exec");
            foreach (string argument in arguments)
                command.Append(' ').Append(Quote(argument));
            command.Append(" >").Append(Quote(log)).Append(" 2>&1 </dev/null");
            var start = new ProcessStartInfo("/bin/sh", "-c " + Quote(command.ToString()))
            {
                UseShellExecute = false,
                WorkingDirectory = folder,
            };
            // Off screen, as without a display: a case opens no window.
            start.EnvironmentVariables.Remove("DISPLAY");
            start.EnvironmentVariables.Remove("WAYLAND_DISPLAY");
            var child = new Child();
            using (Process process = Process.Start(start))
            {
                if (!process.WaitForExit(timeoutSeconds * 1000))
                {
                    child.TimedOut = true;
                    try { process.Kill(); } catch (InvalidOperationException) { }
                    process.WaitForExit();
                }
                child.ExitCode = process.ExitCode;
            }
            if (File.Exists(log))
                child.Lines = File.ReadAllLines(log);
            return child;
        }

        private static string Quote(string text)
        {
            return "'" + text.Replace("'", "'\\''") + "'";
        }
    }
}
