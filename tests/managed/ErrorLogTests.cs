using System;
using System.IO;
using NUnit.Framework;
using dornel.core;

namespace dornel.tests
{
    [TestFixture]
    public class ErrorLogTests
    {
        [Test]
        public void AFatalNativeErrorBecomesANativeExceptionAndTheProcessGoesOn()
        {
            var console = new StringWriter();
            TextWriter previous = Console.Out;
            Console.SetOut(console);
            ManagedConsole.Enable(true);
            NativeException error;
            try
            {
                error = Assert.Throws<NativeException>(() => corelib.WErrorOnlyLog.setLog(new string('p', 300)));
            }
            finally
            {
                ManagedConsole.Enable(false);
                Console.SetOut(previous);
            }
            Assert.AreEqual("ERROR", error.Kind);
            StringAssert.StartsWith("ERROR: ErrorOnlyLog: path of 300 characters is too long", error.Message);
            StringAssert.Contains(error.Message, console.ToString(), "the log line went to the managed console");

            // The library still works after the error.
            string path = Path.Combine(Path.GetTempPath(), "dornel-errorlog-" + Guid.NewGuid().ToString("N") + ".log");
            try
            {
                corelib.WErrorOnlyLog.setLog(path);
                corelib.WErrorOnlyLog.log("first");
                corelib.WErrorOnlyLog.log("zweite \u00e9tape");
                Assert.AreEqual("first\nzweite \u00e9tape\n", File.ReadAllText(path));
            }
            finally
            {
                File.Delete(path);
            }
        }

        [Test]
        public void NullTextsAreRefusedBeforeTheNativeCall()
        {
            Assert.Throws<ArgumentNullException>(() => corelib.WErrorOnlyLog.setLog(null));
            Assert.Throws<ArgumentNullException>(() => corelib.WErrorOnlyLog.log(null));
        }
    }
}
