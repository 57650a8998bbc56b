using System;
using System.Collections.Generic;
using System.IO;
using dornel.core;
using dornel.GP;
using NUnit.Framework;
using ZEVAN;

namespace dornel.tests
{
    // The game's and the editor's view of the landscape: loading the sample map with progress, the queries
    // with and without a map, and the editor's landscape without one.
    [TestFixture]
    public class LandscapeTests
    {
        private static readonly string SampleIni = Path.GetFullPath("../assets/maps/sample/load.ini");

        [TearDown]
        public void Unload()
        {
            WLandscape.cUnLoadMap();
        }

        [Test]
        public void WithoutAMapTheQueriesGiveTheirNoDataAnswers()
        {
            WLandscape.cUnLoadMap();
            Assert.AreEqual(-1.0f, WLandscape.cH(100, 100));
            Assert.AreEqual(-32.0f, WLandscape.cHmin(100, 100));
            Assert.IsFalse(WLandscape.cIsWater(100, 100));
            float minX, minY, maxX, maxY;
            Assert.AreEqual(0, WLandscape.getMinMax(out minX, out minY, out maxX, out maxY));
            Assert.AreEqual(-1, WLandscape.getWorldMapT(100, 100));
            Assert.AreEqual(0, WLandscape.GetLabelCount());
            int[] fingers;
            Assert.IsFalse(WLandscape.GetPreloadedStatics(out fingers));
            Assert.Throws<NativeException>(() => WLandscape.cRayHitHQ(new float[3], new float[3], new float[3]));
            Assert.Throws<ArgumentException>(() => WLandscape.cRayHitHQ(new float[2], new float[3], new float[3]));
            Assert.AreEqual(0, W_TLandscape.GetLandscapeGlobalCreationFlags(2));
        }

        [Test]
        public void TheSampleMapLoadsWithFiveProgressStepsAndAnswersItsQueries()
        {
            var steps = new List<double>();
            delegateAdvanceProgressStep record = (dt, count) =>
            {
                Assert.AreEqual(39, count);
                steps.Add(dt);
            };
            WLandscape.AddProgressDelegates(record);
            try
            {
                Assert.IsTrue(WLandscape.cLoadMap(SampleIni));
            }
            finally
            {
                WLandscape.RemoveProgressDelegates(record);
            }
            Assert.AreEqual(5, steps.Count);
            Assert.AreEqual(3.0 / 7, steps[1], 1e-12);
            double sum = 0;
            foreach (double dt in steps)
                sum += dt;
            Assert.AreEqual(1.0, sum, 1e-12);

            Assert.AreEqual(4 * 8192, WLandscape.getSizeX());
            float minX, minY, maxX, maxY;
            Assert.AreEqual(1, WLandscape.getMinMax(out minX, out minY, out maxX, out maxY));
            Assert.AreEqual(new[] { 0f, 0f, 32768f, 32768f }, new[] { minX, minY, maxX, maxY });
            float h = WLandscape.cHQ(7600, 12500);
            Assert.AreEqual(h, WLandscape.cHmax(7600, 12500));
            Assert.AreEqual(h, WLandscape.cHQ_Air(7600, 12500));
            var v = new Vector3d(7600, 12500, 1);
            Assert.AreEqual(-h, WLandscape.cEQN(ref v), 1e-4);
            Assert.AreEqual(new Vector3d(0, 0, 1), v);
            var hit = new float[3];
            Assert.IsTrue(WLandscape.cRayHitHQ(new float[] { 7600, 12500, 5000 }, new float[] { 7600, 12500, -100 }, hit));
            Assert.AreEqual(h, hit[2], 0.01);

            int labels = WLandscape.GetLabelCount();
            Assert.GreaterOrEqual(labels, 4);
            var names = new string[labels];
            var points = new Point2d[labels];
            var sizes = new int[labels];
            var groups = new int[labels];
            WLandscape.GetLabels(names, points, sizes, groups);
            Assert.AreEqual("Arden", names[0]);
            Assert.AreEqual(7600, points[0].x);
            var groupNames = new string[WLandscape.GetLabelGroupsCount()];
            WLandscape.GetLabelGroups(groupNames, new uint[groupNames.Length]);
            Assert.AreEqual("places", groupNames[0]);

            int[] offsets = null, codes = null;
            int cells, length;
            Assert.AreEqual(0, WLandscape.getBuildingBlocks(0, 0, ref offsets, out cells, ref codes, out length),
                            "no buildings before the block's render data is loaded");
            Assert.AreEqual(0, cells);
            Assert.AreEqual(0, length);
            w_RoadHashItem[] items = null;
            int[] hashCells = null;
            Assert.AreEqual(0, WLandscape.getBlockRoadHash(48, 0, ref items, ref hashCells));

            var editor = new W_TLandscape(0);
            Assert.AreNotEqual(IntPtr.Zero, editor.pLandscape);
            Assert.AreEqual(IntPtr.Zero, editor.GetWrapperToolLayer().m_ToolLayer, "no tool layer unless the flag asks");
            editor.SetSceneAdaptationParamShadows(1, 2, 3, 4, 5, 0.5f, 0.25f);
            float a, b, c, d, e, scale, bias;
            editor.GetSceneAdaptationParamShadows(out a, out b, out c, out d, out e, out scale, out bias);
            Assert.AreEqual(new[] { 0.5f, 0.25f }, new[] { scale, bias });

            WLandscape.cUnLoadMap();
            Assert.AreEqual(-1.0f, WLandscape.cH(7600, 12500));
            editor.Render();  // a wrapper of a landscape that is gone does nothing
        }

        [Test]
        public void TheEditorMakesALandscapeWithoutAMapAndItsToolLayerByTheCreationFlag()
        {
            var editor = new W_TLandscape();
            editor.W_CreateLandscape(SampleIni);
            Assert.AreNotEqual(IntPtr.Zero, editor.pLandscape);
            Assert.AreEqual(1, W_TLandscape.GetLandscapeGlobalCreationFlags(0));
            Assert.AreEqual(0, W_TLandscape.GetLandscapeGlobalCreationFlags(1));
            W_TLandscape.SetLandscapeGlobalCreationFlags(1, 1);
            Assert.AreEqual(1, W_TLandscape.GetLandscapeGlobalCreationFlags(1));
            W_TLandscape.SetLandscapeGlobalCreationFlags(1, 0);
            editor.SetFogParam(200, 15000, -5, 40, 9000);
            float v0, v1, h0, h1, h2;
            editor.GetFogParam(out v0, out v1, out h0, out h1, out h2);
            Assert.AreEqual(new[] { 200f, 15000f, -5f, 40f, 9000f }, new[] { v0, v1, h0, h1, h2 });
            editor.SetFogParam(150, 20000, -10, 35, 10000);
            editor.W_DestroyLandscape();
            Assert.AreEqual(IntPtr.Zero, editor.pLandscape);
            Assert.AreEqual(IntPtr.Zero, new W_TLandscape(0).pLandscape);
        }
    }
}
