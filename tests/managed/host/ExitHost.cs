// A small host whose engine threads log while the console writer is on, in a process of its own: it must
// get every line on its console, and its process must end by itself once Main returns (the managed tests
// run it with a time limit). Answers 0 when all lines came, 1 when one was missing.
using System;
using System.IO;
using System.Runtime.InteropServices;
using dornel.rts;

namespace dornel.tests
{
    public static class ExitHost
    {
        [DllImport("dornel_testobjects")]
        private static extern void TestThreads_LogFromEngineThreads();

        public static int Main()
        {
            TextWriter console = Console.Out;
            var captured = new StringWriter();
            Console.SetOut(captured);
            CoreDLL.initialize();
            TestThreads_LogFromEngineThreads();
            CoreDLL.terminate();
            Console.SetOut(console);
            string text = captured.ToString();
            bool all = text.Contains("a line of a pool thread") && text.Contains("a line of an engine thread");
            Console.WriteLine(all ? "exit host: every line came" : "exit host: lines missing from:\n" + text);
            return all ? 0 : 1;
        }
    }
}
