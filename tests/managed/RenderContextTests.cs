using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using NUnit.Framework;
using dornel.core;

namespace dornel.tests
{
    [TestFixture]
    public class RenderContextTests
    {
        [DllImport("dornel_testobjects")]
        private static extern void DornelTest_InstallQuadClear();

        [DllImport("dornel_testobjects")]
        private static extern void DornelTest_UninstallQuadClear();

        private WRenderContext rc;

        [SetUp]
        public void Open()
        {
            rc = new WRenderContext();
        }

        [TearDown]
        public void Close()
        {
            rc.destroy(true);
            DornelTest_UninstallQuadClear();
        }

        private static WRenderContext.Mode Windowed(int width, int height)
        {
            var mode = new WRenderContext.Mode();
            mode.cx = width;
            mode.cy = height;
            mode.bpp = 32;
            mode.frequency = 60;
            mode.bEnableClose = 1;
            return mode;
        }

        private void Create(int width, int height)
        {
            var mode = Windowed(width, height);
            var caps = new WRenderContext.Caps();
            rc.create("d3d11", "managed context", ref mode, ref caps, 0, 0);
            rc.created(new List<string>());
        }

        /// <summary>One pixel of the current target as 0xAARRGGBB.</summary>
        private uint Pixel(byte[] bgra, int width, int x, int y)
        {
            int at = (y * width + x) * 4;
            return (uint)bgra[at + 3] << 24 | (uint)bgra[at + 2] << 16 | (uint)bgra[at + 1] << 8 | bgra[at];
        }

        private static void ExpectNotCreated(TestDelegate call)
        {
            var error = Assert.Throws<Exception>(call);
            Assert.AreEqual("RenderContext NOT created", error.Message);
        }

        [Test]
        public void CreateClearResizeSwapDestroyTwice()
        {
            for (int round = 0; round < 2; round++)
            {
                Assert.IsFalse(rc.isCreated());
                Create(16, 8);
                Assert.IsTrue(rc.isCreated());
                Assert.AreEqual("d3d11", rc.getType());
                rc.clear(true, 0.2f, 0.4f, 0.6f, 0.8f, true, 0, false);
                byte[] pixels = rc.readRenderTarget(16, 8);
                for (int i = 0; i < pixels.Length; i += 4)
                    Assert.AreEqual(0xCC336699u, Pixel(pixels, 16, (i / 4) % 16, (i / 4) / 16), "pixel {0}", i / 4);
                Assert.AreEqual(4096, rc.SwapBuffers());

                var bigger = Windowed(20, 10);
                Assert.IsTrue(rc.Resize(ref bigger));
                rc.clear(true, 0, 1, 0, 1, false, 0, false);
                Assert.AreEqual(0xFF00FF00u, Pixel(rc.readRenderTarget(20, 10), 20, 19, 9));
                var mode = new WRenderContext.Mode();
                rc.getMode(ref mode);
                Assert.AreEqual(20, mode.cx);
                Assert.AreEqual(4096, rc.SwapBuffers());

                rc.destroy(true);
                Assert.IsFalse(rc.isCreated());
                ExpectNotCreated(() => rc.SwapBuffers());
            }
        }

        [Test]
        public void ClearRectangleCountsFromTheBottomLeft()
        {
            DornelTest_InstallQuadClear();
            Create(8, 8);
            rc.clear(true, 0, 0, 0, 1, true, 0, false);
            rc.clearRectangle(0, 0, 4, 2, true, 1, 1, 1, 1, false, 0, false);
            byte[] pixels = rc.readRenderTarget(8, 8);
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x++)
                {
                    uint want = (x < 4 && y >= 6) ? 0xFFFFFFFFu : 0xFF000000u;
                    Assert.AreEqual(want, Pixel(pixels, 8, x, y), "pixel {0},{1}", x, y);
                }
            rc.clearRectangle(0, 0, 8, 8, false, 1, 0, 0, 1, true, 0.5f, false);
            Assert.AreEqual(0xFF000000u, Pixel(rc.readRenderTarget(8, 8), 8, 7, 0), "depth only keeps the colour");
        }

        [Test]
        public void CallsBeforeCreateThrowOrDoNothing()
        {
            ExpectNotCreated(() => rc.clear(true, 0, 0, 0, 0, false, 0, false));
            ExpectNotCreated(() => rc.clearRectangle(0, 0, 1, 1, true, 0, 0, 0, 0, false, 0, false));
            ExpectNotCreated(() => rc.PrePreRenders());
            ExpectNotCreated(() => rc.PostRenders());
            var mode = Windowed(8, 8);
            ExpectNotCreated(() => rc.Resize(ref mode));
            var error = Assert.Throws<Exception>(() => rc.created(new List<string>()));
            Assert.AreEqual("RenderContext not created", error.Message);
            Assert.AreEqual(0, rc.LoopMsgs(true));
            Assert.IsFalse(rc.isEnabled());
            int left, top;
            rc.getWindowPos(out left, out top);
            Assert.AreEqual(0, left);
            rc.destroy(true);
        }

        [Test]
        public void SecondCreateAndFailedCreate()
        {
            Create(8, 8);
            var mode = Windowed(8, 8);
            var caps = new WRenderContext.Caps();
            var twice = Assert.Throws<Exception>(() => rc.create("d3d11", "again", ref mode, ref caps, 0, 0));
            Assert.AreEqual("RenderContext already exist", twice.Message);
            rc.destroy(true);

            var impossible = Windowed(123, 45);
            impossible.bChangeScreenRes = 2;
            var failed = Assert.Throws<Exception>(() => rc.create("d3d11", "fails", ref impossible, ref caps, 0, 0));
            Assert.AreEqual("Screen resolution NOT changed", failed.Message);
            Assert.IsFalse(rc.isCreated());
            Create(8, 8);
            Assert.AreEqual(4096, rc.SwapBuffers());
        }

        [Test]
        public void AnotherWrapperCannotCreateOverALiveContext()
        {
            Create(4, 4);
            var caps = new WRenderContext.Caps();
            // A mode the device accepts, and one it refuses: neither may touch the live window and device.
            foreach (var mode in new[] { Windowed(4, 4), new WRenderContext.Mode() })
            {
                var other = new WRenderContext();
                var m = mode;
                var refused = Assert.Throws<Exception>(() => other.create("d3d11", "other", ref m, ref caps, 0, 0));
                Assert.AreEqual("RenderContext already exist", refused.Message);
                other.destroy(true);
                Assert.IsTrue(rc.isCreated());
                rc.clear(true, 0.2f, 0.4f, 0.6f, 0.8f, true, 0, false);
                Assert.AreEqual(0xCC336699u, Pixel(rc.readRenderTarget(4, 4), 4, 3, 3));
                Assert.AreEqual(4096, rc.SwapBuffers());
            }
        }

        [Test]
        public void DisabledWindowSwapsWithoutPresenting()
        {
            Create(8, 8);
            Assert.IsTrue(rc.isEnabled());
            rc.disable();
            Assert.IsFalse(rc.isEnabled());
            Assert.AreEqual(4096, rc.SwapBuffers());
            rc.enable();
            Assert.IsTrue(rc.isEnabled());
            Assert.AreEqual(4096, rc.SwapBuffers());
        }

        [Test]
        public void InvalidateDelegatesRunAtEveryDeviceRelease()
        {
            int invalidated = 0;
            WRenderContext.delegateInvalidate onInvalidate = () => invalidated++;
            WRenderContext.delegateRestore onRestore = () => { };
            WRenderContext.AddContextDelegates(onInvalidate, onRestore);
            try
            {
                Create(8, 8);
                rc.destroy(true);
                Assert.AreEqual(1, invalidated);
            }
            finally
            {
                WRenderContext.RemoveContextDelegates(onInvalidate, onRestore);
            }
            Create(8, 8);
            rc.destroy(true);
            Assert.AreEqual(1, invalidated);
        }

        [Test]
        public void DeviceModesAreListedBeforeCreate()
        {
            var mode = new WRenderContext.Mode();
            var startUp = new WRenderContext.Mode();
            rc.getStartupMode(ref startUp);
            Assert.IsTrue(rc.getMode(1, 0, ref mode));
            Assert.AreEqual(1, mode.bChangeScreenRes);
            Assert.AreEqual(32, mode.bpp);
            Assert.AreEqual(startUp.StereoMode, mode.StereoMode);
            Assert.IsFalse(rc.getMode(1, -1, ref mode));
            Assert.IsTrue(rc.getMode(0, 0, ref mode));
            Assert.AreEqual(1024, mode.cx);
            Assert.AreEqual(768, mode.cy);
            Assert.AreEqual(0, mode.bChangeScreenRes);
        }

        [Test]
        public void ColoursPackRedFirst()
        {
            Assert.AreEqual(0xFF007FFFu, rc.Color(1f, 0.5f, 0f, 1f));
            Assert.AreEqual(0x44332211u, rc.ColorNative(0x11, 0x22, 0x33, 0x44));
            Assert.AreEqual(0, WCfgCore.GetByNum(-1));
        }
    }
}

namespace dornel.tests
{
    /// <summary>The render context on a display of its own (skipped without Xvfb).</summary>
    [TestFixture]
    public class RenderContextOnDisplayTests
    {
        [DllImport("dornel_testobjects")]
        private static extern IntPtr DornelTest_StartDisplay(int width, int height);

        [DllImport("dornel_testobjects")]
        private static extern int DornelTest_DisplayPixel(IntPtr display, int x, int y);

        [DllImport("dornel_testobjects")]
        private static extern void DornelTest_StopDisplay(IntPtr display);

        private IntPtr display;
        private WRenderContext rc;

        [SetUp]
        public void Open()
        {
            display = DornelTest_StartDisplay(640, 480);
            if (display == IntPtr.Zero)
                Assert.Ignore("no virtual display");
            rc = new WRenderContext();
        }

        [TearDown]
        public void Close()
        {
            if (rc != null)
                rc.destroy(true);
            if (display != IntPtr.Zero)
                DornelTest_StopDisplay(display);
        }

        [Test]
        public void FramesReachTheScreen()
        {
            var mode = new WRenderContext.Mode();
            mode.cx = 64;
            mode.cy = 48;
            mode.bpp = 32;
            mode.frequency = 60;
            mode.bEnableClose = 1;
            var caps = new WRenderContext.Caps();
            rc.create("d3d11", "managedOnDisplay", ref mode, ref caps, 0, 0);
            rc.created(new List<string>());
            Assert.AreNotEqual(IntPtr.Zero, rc.getWindowHandle());
            int left, top;
            rc.getWindowPos(out left, out top);
            foreach (uint rgb in new uint[] { 0xFF0000, 0x00FF00 })
            {
                rc.clear(true, (rgb >> 16) / 255f, ((rgb >> 8) & 0xFF) / 255f, (rgb & 0xFF) / 255f, 1, true, 0, false);
                bool shown = false;
                for (int round = 0; round < 100 && !shown; round++)
                {
                    rc.LoopMsgs(true);
                    Assert.AreEqual(4096, rc.SwapBuffers());
                    shown = DornelTest_DisplayPixel(display, left + 8, top + 8) == (int)rgb;
                    if (!shown)
                        System.Threading.Thread.Sleep(20);
                }
                Assert.IsTrue(shown, "colour {0:X6} on the screen", rgb);
            }
            Assert.IsTrue(rc.isCreated());
        }
    }
}
