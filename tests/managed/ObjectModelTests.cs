using System;
using System.IO;
using System.Runtime.InteropServices;
using System.Threading;
using dornel.core;
using dornel.rts;
using NUnit.Framework;

namespace dornel.tests
{
    /// <summary>The managed wrapper of the test library's wrapped class.</summary>
    public class TestWrapper : WGObj
    {
        public TestWrapper(IntPtr cppObj) : base(cppObj)
        {
        }
    }

    internal static class TestObjects
    {
        internal const int Wrapped = 0, MissingType = 1, NoWrapClass = 2, UnheardType = 3;

        [DllImport("dornel_testobjects")]
        internal static extern IntPtr TestObjects_New(int clonable, int wrapper);

        [DllImport("dornel_testobjects")]
        internal static extern int TestObjects_Deaths();
    }

    [TestFixture]
    public class ObjectModelTests
    {
        [TestFixtureSetUp]
        public void MainThread()
        {
            WGObj._Init_();
        }

        [Test]
        public void GetWrapperGivesOneWrapperWhileItLivesAndTakesOneReference()
        {
            IntPtr native = TestObjects.TestObjects_New(0, TestObjects.Wrapped);
            var first = WGObj.getWrapper(native);
            var second = WGObj.getWrapper(native);
            Assert.IsInstanceOf<TestWrapper>(first);
            Assert.AreSame(first, second);
            Assert.AreEqual(2, first.linkCount());
            Assert.AreEqual("TestWrapped", first.cppClassName());
            Assert.IsTrue(WGObj.isExistWrapper(native));

            int deaths = TestObjects.TestObjects_Deaths();
            first.unlink();  // the creator's reference
            Assert.AreEqual(1, first.linkCount());
            first.Dispose();
            first.Dispose();
            Assert.AreEqual(deaths + 1, TestObjects.TestObjects_Deaths());
            Assert.AreEqual(0, first.linkCount());
            Assert.IsNull(first.cppClassName());
        }

        [Test]
        public void ClassesWithoutAWrapperTypeGetNone()
        {
            foreach (int kind in new[] { TestObjects.MissingType, TestObjects.NoWrapClass })
            {
                IntPtr native = TestObjects.TestObjects_New(0, kind);
                Assert.IsNull(WGObj.getWrapper(native), "kind " + kind);
                Assert.IsNull(WGObj.getWrapper(native), "kind " + kind + ", again");
                Assert.IsFalse(WGObj.isExistWrapper(native));
                // No reference was taken: the creator's is the only one.
                using (var borrowed = new WGObj(native))
                {
                    Assert.AreEqual(1, borrowed.linkCount());
                }
            }
            Assert.IsNull(WGObj.getWrapper(IntPtr.Zero));
            Assert.IsFalse(WGObj.isExistWrapper(IntPtr.Zero));
        }

        [Test]
        public void AMissingWrapperClassIsNamedInTheLogOnce()
        {
            TextWriter saved = Console.Out;
            var console = new StringWriter();
            IntPtr first = TestObjects.TestObjects_New(0, TestObjects.UnheardType);
            IntPtr second = TestObjects.TestObjects_New(0, TestObjects.UnheardType);
            try
            {
                Console.SetOut(console);
                CoreDLL.initialize();
                CoreDLL.setLogLevel(2);
                Assert.IsNull(WGObj.getWrapper(first));
                Assert.IsNull(WGObj.getWrapper(second));
                CoreDLL.terminate();
            }
            finally
            {
                Console.SetOut(saved);
                CoreDLL.setLogLevel(0);
                new WGObj(first).Dispose();
                new WGObj(second).Dispose();
            }
            string log = console.ToString();
            const string line = "WClassGObj: the host has no class 'dornel.tests.NeverAskedBefore'";
            StringAssert.Contains(line, log);
            Assert.AreEqual(log.IndexOf(line, StringComparison.Ordinal), log.LastIndexOf(line, StringComparison.Ordinal));
        }

        [Test]
        public void NullObjectsFromTheHostAreRefused()
        {
            IntPtr bare = TestObjects.TestObjects_New(0, TestObjects.NoWrapClass);
            Assert.Throws<ArgumentNullException>(() => WGObj.setWrapper(IntPtr.Zero, new WGObj()));
            Assert.Throws<ArgumentNullException>(() => WGObj.setWrapper(bare, null));
            Assert.Throws<ArgumentException>(() => new WClassGObj(bare));
            Assert.Throws<NativeException>(() => new WClassGObj(IntPtr.Zero));
            Assert.IsNull(WClassGObj.makeWrapper(bare));
            new WGObj(bare).Dispose();  // gives the creator's reference back
        }

        [Test]
        public void CloneWrapsANewObjectThatOnlyTheWrapperHolds()
        {
            IntPtr plain = TestObjects.TestObjects_New(0, TestObjects.Wrapped);
            using (var wrapper = WGObj.getWrapper(plain))
            {
                wrapper.unlink();
                Assert.IsNull(wrapper.Clone());
            }
            IntPtr clonable = TestObjects.TestObjects_New(1, TestObjects.Wrapped);
            using (var wrapper = WGObj.getWrapper(clonable))
            {
                wrapper.unlink();
                var clone = (WGObj)wrapper.Clone();
                Assert.IsInstanceOf<TestWrapper>(clone);
                Assert.AreNotEqual(wrapper.cppObj(), clone.cppObj());
                Assert.AreEqual(1, clone.linkCount());
                clone.Dispose();
            }
        }

        [Test]
        public void ACollectedWrapperIsReplacedAndItsFinalizerLeavesTheNewHandle()
        {
            IntPtr native = TestObjects.TestObjects_New(0, TestObjects.Wrapped);
            var weak = DropWrapper(native);
            CollectUntilGone(weak);
            // Its finalizer cleared the handle and passed its reference to this, the main thread, which gives it
            // back at deleteCppObjects.
            Assert.IsFalse(WGObj.isExistWrapper(native));
            Assert.AreEqual(2, Native.GObj_LinkCount(native), "the creator's and the one held for the main thread");
            WGObj.deleteCppObjects();
            Assert.AreEqual(1, Native.GObj_LinkCount(native));
            using (var fresh = WGObj.getWrapper(native))
            {
                Assert.IsNotNull(fresh);
                Assert.AreEqual(2, fresh.linkCount());  // the creator's and the new wrapper's
                fresh.unlink();
            }
        }

        [Test]
        public void AnOlderWrapperThatGoesLeavesTheHandleOfTheNewerOne()
        {
            IntPtr native = TestObjects.TestObjects_New(0, TestObjects.Wrapped);
            WGObj older = WGObj.getWrapper(native);
            var newer = new TestWrapper(IntPtr.Zero);
            WGObj.setWrapper(native, newer);
            Assert.AreEqual(3, newer.linkCount());  // the creator's and one for each wrapper
            Assert.AreSame(newer, WGObj.getWrapper(native));
            older.Dispose();  // what its finalizer does
            Assert.AreEqual(2, newer.linkCount());
            Assert.IsTrue(WGObj.isExistWrapper(native));
            Assert.AreSame(newer, WGObj.getWrapper(native));
            newer.unlink();
            newer.Dispose();
        }

        [Test]
        public void FinalizersAndGetWrapperOnOtherThreadsAgree()
        {
            IntPtr native = TestObjects.TestObjects_New(0, TestObjects.Wrapped);
            Exception failure = null;
            var threads = new Thread[4];
            for (int t = 0; t < threads.Length; t++)
            {
                threads[t] = new Thread(() =>
                {
                    try
                    {
                        for (int i = 0; i < 3000; i++)
                        {
                            if (WGObj.getWrapper(native) == null)
                                throw new Exception("no wrapper");
                            if (i % 100 == 0)
                                GC.Collect();
                        }
                    }
                    catch (Exception e)
                    {
                        failure = e;
                    }
                });
                threads[t].Start();
            }
            foreach (var thread in threads)
                thread.Join();
            Assert.IsNull(failure);
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
            GC.WaitForPendingFinalizers();
            WGObj.deleteCppObjects();
            // Every collected wrapper gave its reference back; at most the live one still holds one.
            using (var last = WGObj.getWrapper(native))
            {
                Assert.AreEqual(2, last.linkCount());
                last.unlink();
            }
        }

        [Test]
        public void HeldDeletesWaitForTheMainThread()
        {
            int deaths = TestObjects.TestObjects_Deaths();
            WGObj.deleteCppObjects();  // nothing held: nothing happens
            Assert.AreEqual(deaths, TestObjects.TestObjects_Deaths());
        }

        [Test]
        public void LockHoldsTheMonitorUntilDisposed()
        {
            var target = new object();
            var other = new dornel.core.Lock(target);
            bool taken = true;
            var thread = new Thread(() => taken = Monitor.TryEnter(target));
            thread.Start();
            thread.Join();
            Assert.IsFalse(taken);
            other.Dispose();
            other.Dispose();
            thread = new Thread(() =>
            {
                taken = Monitor.TryEnter(target);
                if (taken)
                    Monitor.Exit(target);
            });
            thread.Start();
            thread.Join();
            Assert.IsTrue(taken);
        }

        [Test]
        public void FileObjectsAreSharedByName()
        {
            WFObj a = WFObj.get("$test/one.tobj");
            Assert.IsNotNull(a);
            Assert.AreSame(a, WFObj.get("$TEST/ONE.TOBJ"));
            Assert.AreEqual(1, a.linkCount());  // only the wrapper holds it
            Assert.AreEqual("$test/one.tobj", a.name());
            Assert.IsTrue(WFObj.exist("$test/one.tobj"));
            Assert.IsTrue(WFObj.exist(a.hash()));
            Assert.AreSame(a, WFObj.get(a.hash()));
            Assert.IsFalse(WFObj.exist("$test\\one.tobj"));
            Assert.AreEqual(1, a.reLoad());
            Assert.AreEqual("TestFile", a.cppClassName());

            a.rename("$test/caf\u00e9.tobj");
            Assert.AreEqual("$test/caf\u00e9.tobj", a.name());
            Assert.IsFalse(WFObj.exist("$test/one.tobj"));
            Assert.AreSame(a, WFObj.get("$test/caf\u00e9.tobj"));

            WFObj.EnterCS();
            try
            {
                int seen = 0;
                for (WFObj at = WFObj.next(null); at != null; at = WFObj.next(at))
                    seen += at == a ? 1 : 0;
                Assert.AreEqual(1, seen);
            }
            finally
            {
                WFObj.LeaveCS();
            }

            a.rename(null);
            Assert.IsNull(a.name());
            Assert.AreEqual(0, a.hash());
            Assert.IsNull(WFObj.get("$test/none"));
            a.Dispose();
        }

        [Test]
        public void BuildVersionAndBits()
        {
            Assert.IsTrue(WBuild.IsCompatible(WBuild.Configuration.Debug, 5, 42, 0));
            Assert.IsFalse(WBuild.IsCompatible(WBuild.Configuration.Release, 5, 42, 1));
            Assert.AreEqual(1065353216, dornel.rts.Util.floatToIntBits(1.0f));
            Assert.AreEqual(1.0f, dornel.rts.Util.intBitsToFloat(1065353216));
            foreach (long bits in new[] { 0x7FF8000000000123L, unchecked((long)0xFFF0000000000001UL), 0L, -1L })
                Assert.AreEqual(bits, dornel.rts.Util.doubleToIntBits(dornel.rts.Util.intBitsToDouble(bits)));
        }

        private static WeakReference DropWrapper(IntPtr native)
        {
            return new WeakReference(WGObj.getWrapper(native));
        }

        private static void CollectUntilGone(WeakReference weak)
        {
            for (int i = 0; i < 20 && weak.IsAlive; i++)
            {
                GC.Collect();
                GC.WaitForPendingFinalizers();
            }
            GC.Collect();
            GC.WaitForPendingFinalizers();
            Assert.IsFalse(weak.IsAlive);
        }
    }
}
