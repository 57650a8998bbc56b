using System;
using System.IO;
using NUnit.Framework;
using dornel.core;
using ZEVAN;

namespace dornel.tests
{
    [TestFixture]
    public class ImageTests
    {
        private string folder;

        [SetUp]
        public void MakeFolder()
        {
            folder = TempFolders.Make("dornel-image-");
        }

        [TearDown]
        public void RemoveFolder()
        {
            Directory.Delete(folder, true);
        }

        /// <summary>A DXT1 DDS of width x height with a full chain of zero blocks.</summary>
        private string Dxt1(int width, int height)
        {
            var bytes = new MemoryStream();
            var w = new BinaryWriter(bytes);
            int levels = 1;
            while ((Math.Max(width, height) >> levels) > 0)
                levels++;
            w.Write(0x20534444u);
            w.Write(124); w.Write(0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000); w.Write(height); w.Write(width);
            w.Write(0); w.Write(0); w.Write(levels);
            for (int i = 0; i < 11; i++) w.Write(0);
            w.Write(32); w.Write(0x4); w.Write(0x31545844); w.Write(0); w.Write(0); w.Write(0); w.Write(0); w.Write(0);
            w.Write(0x1000 | 0x8 | 0x400000); w.Write(0); w.Write(0); w.Write(0); w.Write(0);
            for (int i = 0; i < levels; i++)
            {
                int lw = Math.Max(1, width >> i), lh = Math.Max(1, height >> i);
                w.Write(new byte[((lw + 3) / 4) * ((lh + 3) / 4) * 8]);
            }
            string path = Path.Combine(folder, width + "x" + height + ".dds");
            File.WriteAllBytes(path, bytes.ToArray());
            return path;
        }

        [Test]
        public void MipBufferSizeCoversWhatReadStripNeeds()
        {
            using (var dds = new W_DDS(0))
            {
                Assert.IsTrue(dds.Open(Dxt1(256, 256)));
                Assert.AreEqual(9, dds.GetNumMips());
                int mip;
                int size = dds.MipBufferSize(64, out mip);
                Assert.AreEqual(2, mip);
                Assert.AreEqual(64 * 64 * 4, size);
                var pixels = new byte[size];
                dds.ReadStrip(pixels, size, mip);
                Assert.Throws<ArgumentOutOfRangeException>(() => dds.ReadStrip(pixels, size + 1, mip));

                Assert.IsTrue(dds.Open(Dxt1(256, 128)));
                Assert.AreEqual(-1, dds.MipBufferSize(64, out mip));
                Assert.AreEqual(32, dds.MipBufferSize(1, out mip));
                Assert.AreEqual(8, mip);
            }
        }

        [Test]
        public void AFailedOpenDropsTheImageAndTheNextMakesOne()
        {
            using (var dds = new W_DDS(0))
            {
                Assert.IsFalse(dds.Open(Path.Combine(folder, "missing.dds")));
                Assert.AreEqual(0, dds.Width());
                int mip;
                Assert.AreEqual(-1, dds.MipBufferSize(4, out mip));
                Assert.IsTrue(dds.Open(Dxt1(8, 4)));
                Assert.AreEqual(8, dds.Width());
                Assert.AreEqual(4, dds.Height());
            }
        }

        [Test]
        public void BitmapUtilities()
        {
            Assert.IsFalse(WBmpUtils.BMP8PalTo4TGA4("a.bmp", "b.tga", "c.tga"));
            Assert.IsFalse(WBmpUtils.BMP8PalToTGA3("a.bmp", "b.tga"));
            string target = Path.Combine(folder, "out.dds");
            Assert.IsFalse(WBmpUtils.BMPtoDDS(Dxt1(16, 8), target), "nothing is converted before the device exists");
            Assert.IsFalse(File.Exists(target));
            var rc = new WRenderContext();
            try
            {
                var mode = new WRenderContext.Mode();
                mode.cx = 8;
                mode.cy = 8;
                mode.bpp = 32;
                mode.frequency = 60;
                var caps = new WRenderContext.Caps();
                rc.create("d3d11", "image test", ref mode, ref caps, 0, 0);
                Assert.IsTrue(WBmpUtils.BMPtoDDS(Dxt1(16, 8), target));
                byte[] written = File.ReadAllBytes(target);
                Assert.AreEqual((byte)'D', written[0]);
                Assert.AreEqual(16, BitConverter.ToInt32(written, 16));
                Assert.IsFalse(WBmpUtils.BMPtoDDS(Path.Combine(folder, "missing.bmp"), target));
            }
            finally
            {
                rc.destroy(true);
            }
        }

        [Test]
        public void CaptureWithoutARenderContext()
        {
            Assert.IsFalse(WGrab.screenShotBegin(64, 64, true));
            Assert.IsFalse(WGrab.aviBegin(IntPtr.Zero, IntPtr.Zero, 64, 64, true, 30000, Path.Combine(folder, "a.avi"), false));
            WGrab.screenShotOne(Path.Combine(folder, "a.bmp"));
            Assert.IsFalse(File.Exists(Path.Combine(folder, "a.bmp")));
            Assert.Throws<ArgumentOutOfRangeException>(() => WGrab.aviRecordAudio(new short[4], 9));
            WGrab.aviRecordAudio(new short[4], 8);
            WGrab.aviEnd();
        }
    }
}
