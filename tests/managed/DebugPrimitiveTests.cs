using System;
using System.Collections.Generic;
using NUnit.Framework;
using dornel.core;
using ZEVAN;

namespace dornel.tests
{
    [TestFixture]
    public class DebugPrimitiveTests
    {
        private WRenderContext rc;

        [SetUp]
        public void Open()
        {
            rc = new WRenderContext();
            var mode = new WRenderContext.Mode();
            mode.cx = 16;
            mode.cy = 16;
            mode.bpp = 32;
            mode.frequency = 60;
            var caps = new WRenderContext.Caps();
            rc.create("d3d11", "debug primitives", ref mode, ref caps, 0, 0);
            rc.created(new List<string>());
        }

        [TearDown]
        public void Close()
        {
            rc.destroy(true);
        }

        [Test]
        public void ArraysShorterThanTheirCountsAreRefused()
        {
            using (var triangles = new TrianglePrimitive())
            {
                Assert.Throws<ArgumentException>(() => triangles.SetVertexData(new float[5], 1, 24));
                Assert.Throws<ArgumentException>(() => triangles.SetIndexData(new ushort[2], 3));
                Assert.Throws<ArgumentOutOfRangeException>(() => triangles.SetVertexData(new byte[4], -1, 4));
                Assert.Throws<ArgumentException>(() => triangles.Render(new float[15], true, false, true));
                Assert.Throws<ArgumentException>(() => triangles.SetCameraAndSun(new float[3], new float[2], new float[3]));
            }
        }

        [Test]
        public void AnAttributeCombinationTheKindDoesNotDrawIsAnError()
        {
            using (var triangles = new TrianglePrimitive32())
            {
                triangles.SetVertexData(new float[18], 3, 24);
                triangles.SetIndexData(new uint[] { 0, 1, 2 }, 3);
                Assert.Throws<NativeException>(() => triangles.Render(null, true, true, true));
            }
            using (var lines = new VertexArray32i())
            {
                lines.SetVertexData(new float[8], 2, 16);
                Assert.Throws<NativeException>(() => lines.Render(null, false, false));
            }
        }

        [Test]
        public void DestroyAndDisposeMayBothRun()
        {
            var lines = new VertexArray();
            lines.SetZEnable(false);
            lines.Destroy();
            lines.Render(null, true, false);  // no buffers: the error box, unattended
            lines.Dispose();
            lines.Dispose();
            Assert.Throws<ObjectDisposedException>(() => lines.SetZEnable(true));
        }
    }
}
