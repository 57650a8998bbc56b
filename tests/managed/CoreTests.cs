using System;
using System.IO;
using System.Runtime.InteropServices;
using dornel.core;
using dornel.rts;
using NUnit.Framework;

namespace dornel.tests
{
    [TestFixture]
    public class CoreTests
    {
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        private delegate int SoundCallback(IntPtr soundEvent, uint type, IntPtr param1, IntPtr param2, IntPtr userData);

        [DllImport("dornel_testobjects")]
        private static extern double TestObjects_GameTime();

        [DllImport("dornel_testobjects")]
        private static extern double TestObjects_RealTime();

        /// A host whose engine threads log (a pool thread, a thread that lives to the end) gets their lines
        /// on its console, and its process still ends when Main returns: a thread that entered the host's
        /// runtime to write a line would keep it waiting for ever.
        [Test]
        public void EngineThreadsLogToTheConsoleAndTheHostsProcessStillEnds()
        {
            string folder = Path.GetDirectoryName(typeof(CoreDLL).Assembly.Location);
            var start = new System.Diagnostics.ProcessStartInfo("mono", "--debug dornel.exithost.exe")
            {
                WorkingDirectory = folder, UseShellExecute = false, RedirectStandardOutput = true,
            };
            using (var host = System.Diagnostics.Process.Start(start))
            {
                var reading = host.StandardOutput.ReadToEndAsync();
                bool ended = host.WaitForExit(60000);
                if (!ended)
                    host.Kill();
                string output = reading.Wait(10000) ? reading.Result : "";
                Assert.IsTrue(ended, "the host's process did not end by itself; it wrote:\n" + output);
                Assert.AreEqual(0, host.ExitCode, output);
            }
        }

        /// <summary>What the managed console shows while between runs after initialize, at log level 1, and
        /// while after runs once terminate has been called.</summary>
        private static string CapturedConsole(Action between, Action after)
        {
            TextWriter saved = Console.Out;
            var console = new StringWriter();
            try
            {
                Console.SetOut(console);
                Assert.AreEqual(0, CoreDLL.initialize());
                CoreDLL.setLogLevel(1);
                between();
                Assert.AreEqual(0, CoreDLL.terminate());
                after();
            }
            finally
            {
                Console.SetOut(saved);
                CoreDLL.setLogLevel(0);
            }
            return console.ToString();
        }

        [Test]
        public void LogLinesGoToTheConsoleBetweenInitializeAndTerminate()
        {
            string console = CapturedConsole(() => Assert.IsNull(WFObj.get("$console/nothing")),
                                             () => Assert.IsNull(WFObj.get("$console/after")));
            StringAssert.Contains("WARNING: FObj: class not found for object '$console/nothing' ", console);
            StringAssert.DoesNotContain("$console/after", console);
            Assert.AreEqual(1, CoreDLL.memGetTotalAllocated());
        }

        [DllImport("dornel_testobjects")]
        private static extern void TestLog_WarnOnOwnThread(string text);

        [Test]
        public void LinesOfTheEnginesOwnThreadsNeverEnterTheManagedConsole()
        {
            // Mono would not end the process while such a thread, once it had called the console, lives on.
            string console = CapturedConsole(() =>
            {
                TestLog_WarnOnOwnThread("a loader's line");
                Assert.IsNull(WFObj.get("$console/host"));
            }, () => { });
            StringAssert.DoesNotContain("a loader's line", console);
            StringAssert.Contains("'$console/host'", console);
        }

        [Test]
        public void TheClockIsWhatTheHostSet()
        {
            TimeCurrent.set(12.5, -3.25);
            Assert.AreEqual(12.5, TestObjects_GameTime());
            Assert.AreEqual(-3.25, TestObjects_RealTime());
            TimeCurrent.set(0, 0);
        }

        [Test]
        public void TheSoundCallbackPassesOnlyTypesThreeAndFour()
        {
            IntPtr seenUserData = new IntPtr(-1);
            SoundCallback user = (e, type, p1, p2, userData) =>
            {
                seenUserData = userData;
                return 40 + (int)type;
            };
            IntPtr userPtr = Marshal.GetFunctionPointerForDelegate(user);
            var callback = (SoundCallback)Marshal.GetDelegateForFunctionPointer(FMODCallBackNative.GetCallBackPtr(),
                                                                                 typeof(SoundCallback));
            foreach (uint type in new uint[] { 0, 1, 2, 5 })
                Assert.AreEqual(0, callback(IntPtr.Zero, type, IntPtr.Zero, IntPtr.Zero, userPtr), "type " + type);
            Assert.AreEqual(new IntPtr(-1), seenUserData);
            Assert.AreEqual(43, callback(IntPtr.Zero, 3, IntPtr.Zero, IntPtr.Zero, userPtr));
            Assert.AreEqual(44, callback(IntPtr.Zero, 4, IntPtr.Zero, IntPtr.Zero, userPtr));
            Assert.AreEqual(IntPtr.Zero, seenUserData);
            Assert.AreEqual(0, callback(IntPtr.Zero, 4, IntPtr.Zero, IntPtr.Zero, IntPtr.Zero));
            GC.KeepAlive(user);
        }
    }
}
