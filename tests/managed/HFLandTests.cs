using System;
using System.IO;
using System.Runtime.InteropServices;
using NUnit.Framework;
using ZEVAN;

namespace dornel.tests
{
    [TestFixture]
    public class HFLandTests
    {
        [DllImport("dornel_testobjects")]
        private static extern int TestLand_Load(string iniPath);

        [DllImport("dornel_testobjects")]
        private static extern void TestLand_Drop();

        /// The sample map that the asset build writes, seen from build/bin.
        private static readonly string SampleIni = Path.GetFullPath("../assets/maps/sample/load.ini");

        [Test]
        public void WithoutALandscapeEveryCallGivesItsNoDataAnswer()
        {
            TestLand_Drop();
            var land = W_HFLand.CreateWrapperHFLand();
            Assert.AreEqual(IntPtr.Zero, land.m_HFLand);
            Assert.AreEqual(-1000.0f, land.HQ(100, 100));
            float dx, dy;
            int cached;
            Assert.AreEqual(-1000.0f, land.GetHeight(0, 100, 100, out dx, out dy, out cached));
            Assert.AreEqual(0.0f, land.GetResolution());
            var hit = new float[] { 7, 7, 7 };
            Assert.AreEqual(0, land.Trace(new float[] { 0, 0, 100 }, new float[] { 0, 0, -100 }, hit, 1));
            Assert.AreEqual(new float[] { 0, 0, 0 }, hit);
            Assert.AreEqual(0, land.PreRender());
            Assert.Throws<ArgumentException>(() => land.Trace(new float[] { 0, 0 }, new float[3], new float[3], 1));
            W_HFLand.DestroyWrapperHFLand(land);
        }

        [Test]
        public void TheSampleMapAnswersHeightsAndRays()
        {
            Assert.AreEqual(1, TestLand_Load(SampleIni));
            try
            {
                var land = W_HFLand.CreateWrapperHFLand();
                Assert.AreNotEqual(IntPtr.Zero, land.m_HFLand);
                int i0, j0, i1, j1;
                land.GetLoadedBlocks(out i0, out j0, out i1, out j1);
                Assert.AreEqual(new[] { 0, 0, 3, 3 }, new[] { i0, j0, i1, j1 });
                Assert.AreEqual(2, land.GetNumLod());
                float ground = land.HQ(20000, 20000);
                Assert.Greater(ground, 0.0f);
                var hit = new float[3];
                Assert.AreEqual(1, land.Trace(new float[] { 20000, 20000, ground + 500 }, new float[] { 20000, 20000, ground - 500 }, hit, 1));
                Assert.AreEqual(ground, hit[2], 0.01f);
                var dir = new float[3];
                var ka = new float[4];
                var kd = new float[4];
                land.SetLightParam(new float[] { 0, 0, 2 }, new float[] { 0.1f, 0.2f, 0.3f, 1 }, new float[] { 1, 1, 1, 1 });
                land.GetLightParam(dir, ka, kd);
                Assert.AreEqual(new float[] { 0, 0, 1 }, dir);
                Assert.AreEqual(0.2f, ka[1]);
                land.HALStatistic();
            }
            finally
            {
                TestLand_Drop();
            }
            Assert.AreEqual(IntPtr.Zero, W_HFLand.CreateWrapperHFLand().m_HFLand);
        }
    }
}
