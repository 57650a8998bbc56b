using System;
using System.Collections.Generic;
using System.IO;
using NUnit.Framework;
using dornel.core;
using ZEVAN;

namespace dornel.tests
{
    [TestFixture]
    public class ToolPrimitiveTests
    {
        private WRenderContext rc;
        private string folder;

        [SetUp]
        public void Open()
        {
            rc = TestDevice.Open("tool primitives", 16, 16);
            folder = TempFolders.Make("tool-primitives-");
        }

        [TearDown]
        public void Close()
        {
            I_ToolPrimitive.Clear();
            rc.destroy(true);
            Directory.Delete(folder, true);
        }

        /// A 24-bit BMP, rows bottom first: two pixels wide, two high.
        private string WriteBmp(byte[,] topRowRgb, byte[,] bottomRowRgb)
        {
            var rows = new[] { bottomRowRgb, topRowRgb };
            const int rowBytes = 8;  // 2 x 3 bytes, padded to 4
            var bytes = new byte[54 + 2 * rowBytes];
            bytes[0] = (byte)'B';
            bytes[1] = (byte)'M';
            BitConverter.GetBytes(bytes.Length).CopyTo(bytes, 2);
            BitConverter.GetBytes(54).CopyTo(bytes, 10);
            BitConverter.GetBytes(40).CopyTo(bytes, 14);
            BitConverter.GetBytes(2).CopyTo(bytes, 18);
            BitConverter.GetBytes(2).CopyTo(bytes, 22);
            BitConverter.GetBytes((short)1).CopyTo(bytes, 26);
            BitConverter.GetBytes((short)24).CopyTo(bytes, 28);
            for (int r = 0; r < 2; ++r)
                for (int x = 0; x < 2; ++x)
                    for (int c = 0; c < 3; ++c)
                        bytes[54 + r * rowBytes + x * 3 + c] = rows[r][x, 2 - c];  // blue first
            string path = Path.Combine(folder, "p.bmp");
            File.WriteAllBytes(path, bytes);
            return path;
        }

        [Test]
        public void ArraysShorterThanTheirCountsAreRefused()
        {
            I_ToolPrimitive.Init();
            Assert.Throws<ArgumentException>(() => I_ToolPrimitive.DrawPoints(new float[5], 2, 1));
            Assert.Throws<ArgumentException>(() => I_ToolPrimitive.DrawColouredLine(new byte[31], 2));
            Assert.Throws<ArgumentOutOfRangeException>(() => I_ToolPrimitive.DrawColouredLineStrip(new byte[4], -1));
            Assert.Throws<ArgumentException>(() => I_ToolPrimitive.IsVisible(new float[2], new float[3]));
            I_ToolPrimitive.DrawLine(new float[6], 2, 0xFF00FF00u);
            I_ToolPrimitive.DrawColouredLineNoZ(new byte[32], 2);
            using (var triangles = new TrianglePrimitive())
                Assert.Throws<ArgumentException>(() => triangles.UpdateVolumeTexture(new float[100]));
            using (var stratus = new TrianglePrimitive32())
                Assert.Throws<ArgumentException>(() => stratus.UpdateMieTexture(new float[1801], new float[50],
                    new float[256 * 256 * 4], new byte[10], 0, 0));
        }

        [Test]
        public void TheLightVectorComesBack()
        {
            I_ToolPrimitive.Init();
            I_ToolPrimitive.SetLightVector(1, -2, 0.5f);
            float x, y, z;
            I_ToolPrimitive.GetLightVector(out x, out y, out z);
            Assert.AreEqual(new[] { 1f, -2f, 0.5f }, new[] { x, y, z });
        }

        [Test]
        public void ATextureKeepsItsFilesPixelsBottomRowFirst()
        {
            using (var t = new Texture())
            {
                Assert.AreEqual(0, t.Width());
                Assert.AreEqual(0, t.TextureSize());
                t.SetType("mask");
                Assert.AreEqual("mask", t.Type);
                var top = new byte[,] { { 10, 20, 30 }, { 40, 50, 60 } };
                var bottom = new byte[,] { { 70, 80, 90 }, { 100, 110, 120 } };
                t.CreateFromFile(WriteBmp(top, bottom));
                Assert.AreEqual(2, t.Width());
                Assert.AreEqual(2, t.Height());
                Assert.AreNotEqual(IntPtr.Zero, t.GetTexPtr());
                var pixels = new byte[t.TextureSize()];
                t.CopyData(pixels);
                Assert.AreEqual(new byte[] { 70, 80, 90 }, new[] { pixels[0], pixels[1], pixels[2] });
                Assert.AreEqual(new byte[] { 40, 50, 60 }, new[] { pixels[12], pixels[13], pixels[14] });
                Assert.Throws<ArgumentException>(() => t.CopyData(new byte[3]));
                Assert.Throws<NativeException>(() => t.CreateFromFile(Path.Combine(folder, "none.bmp")));
                Assert.AreEqual(0, t.Width());
            }
        }

        private void Abandon(string picture)
        {
            var t = new Texture();
            t.CreateFromFile(picture);
            var lines = new VertexArray();
            lines.SetVertexData(new float[8], 2, 16);
        }

        [Test]
        public void FinalisedTexturesAndPrimitivesAreFreedOnTheNextCall()
        {
            var pixel = new byte[,] { { 1, 2, 3 }, { 4, 5, 6 } };
            string picture = WriteBmp(pixel, pixel);
            for (int k = 0; k < 4; ++k)
                Abandon(picture);
            GC.Collect();
            GC.WaitForPendingFinalizers();
            using (var next = new Texture())
            using (var lines = new VertexArray())
            {
                next.CreateFromFile(picture);
                Assert.AreEqual(2, next.Width());
                lines.SetVertexData(new float[8], 2, 16);
            }
        }
    }

    [TestFixture]
    public class ToolLayerTests
    {
        private static readonly string SampleIni = Path.GetFullPath("../assets/maps/sample/load.ini");

        [Test]
        public void TheEditorReachesItsToolLayerThroughTheLandscape()
        {
            W_TLandscape.SetLandscapeGlobalCreationFlags(1, 1);
            var editor = new W_TLandscape();
            try
            {
                editor.W_CreateLandscape(SampleIni);
                W_ToolLayer layer = editor.GetWrapperToolLayer();
                Assert.AreNotEqual(IntPtr.Zero, layer.m_ToolLayer);
                Assert.IsFalse(layer.GetLayer(2));
                Assert.AreEqual(255, layer.GetLayerAlpha(2));
                layer.SetLayer(2, true);
                layer.SetLayerAlpha(2, 90);
                Assert.IsTrue(layer.GetLayer(2));
                Assert.IsFalse(layer.GetLayer(1));
                Assert.AreEqual(90, layer.GetLayerAlpha(2));
                Assert.Throws<NativeException>(() => layer.SetLayer(4, true));
                Assert.Throws<NativeException>(() => layer.PassTextureMap(0, 0, 0, 5, new byte[16], 16));
                Assert.Throws<ArgumentException>(() => layer.PassTextureMap(0, 0, 0, 1, new byte[8], 16));
                layer.PassTextureMap(0, 0, 0, 1, new byte[16], 16);  // no device: kept nowhere, no fault
                editor.FreeWrapperToolLayer(layer);
            }
            finally
            {
                W_TLandscape.SetLandscapeGlobalCreationFlags(1, 0);
                editor.W_DestroyLandscape();
            }
        }
    }
}
