using System;
using System.Collections.Generic;
using System.IO;
using NUnit.Framework;
using dornel.core;
using dornel.rts;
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
            TestDevice.MapStockCore();
            rc = TestDevice.Open("debug primitives", 16, 16);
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

        private static readonly float[] Identity = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };

        /// x, y, z as floats, then the colour's red, green, blue and alpha bytes.
        private static byte[] ColouredVertices(float[,] positions, byte[] rgba)
        {
            int count = positions.GetLength(0);
            var bytes = new byte[count * 16];
            for (int i = 0; i < count; ++i)
            {
                for (int k = 0; k < 3; ++k)
                    BitConverter.GetBytes(positions[i, k]).CopyTo(bytes, i * 16 + 4 * k);
                rgba.CopyTo(bytes, i * 16 + 12);
            }
            return bytes;
        }

        /// Pixel (x, y) of the 16 x 16 screen, counted from the top left, as red, green, blue, alpha.
        private byte[] ScreenPixel(int x, int y)
        {
            byte[] bgra = rc.readRenderTarget(16, 16);
            int at = (y * 16 + x) * 4;
            return new[] { bgra[at + 2], bgra[at + 1], bgra[at], bgra[at + 3] };
        }

        /// The host's camera at the origin looking along +y, made current by a frame of the render world.
        private static void LookNorth()
        {
            WCamera.SetIndex(WCamera.MAIN_CAM_INDEX);
            WCamera.SetViewportCrop(1.0, 16, 16, 0, 0, 16, 16, 0, 0, 16, 16, 0, 1);
            WCamera.SetFOV(90, 0.5, 1000);
            WCamera.SetCameraPos(new double[] { 0, 0, 0 }, new[] { 0f, 1, 0 }, new[] { 0f, 0, 1 });
            WRenderWorld.Render(false, false, false);
        }

        [Test]
        public void TrianglesAndLinesDrawWithTheEditorsPrograms()
        {
            I_ToolPrimitive.Init();
            try
            {
                LookNorth();
                rc.clear(true, 0, 0, 0, 0, true, 1, false);
                using (var triangles = new TrianglePrimitive32())
                {
                    // A triangle 10 m ahead that covers the whole view.
                    var cover = new float[,] { { -40, 10, -40 }, { 80, 10, -40 }, { -40, 10, 80 } };
                    triangles.SetVertexData(ColouredVertices(cover, new byte[] { 40, 120, 200, 255 }), 3, 16);
                    triangles.SetIndexData(new uint[] { 0, 1, 2 }, 3);
                    triangles.Render(Identity, true, false, true);
                    CollectionAssert.AreEqual(new byte[] { 40, 120, 200, 255 }, ScreenPixel(8, 8));
                }
                rc.clear(true, 0, 0, 0, 0, true, 1, false);
                using (var lines = new VertexArray())
                {
                    // A vertical line through the middle of the view: it lights column 7 or 8 only.
                    var ends = new float[,] { { 0.05f, 10, -40 }, { 0.05f, 10, 40 } };
                    lines.SetVertexData(ColouredVertices(ends, new byte[] { 250, 10, 90, 255 }), 2, 16);
                    lines.Render(Identity, true, false);
                    for (int x = 0; x < 16; ++x)
                    {
                        byte[] seen = ScreenPixel(x, 8);
                        bool lit = seen[0] != 0;
                        Assert.AreEqual(x == 8, lit, "column " + x);
                        if (lit)
                            CollectionAssert.AreEqual(new byte[] { 250, 10, 90, 255 }, seen);
                    }
                }
            }
            finally
            {
                I_ToolPrimitive.Clear();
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
