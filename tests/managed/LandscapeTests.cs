using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using dornel.core;
using dornel.GP;
using dornel.rts;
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
        public void TheEditorsGroundTexturesAnswerWhileTheirLandscapeLives()
        {
            var editor = new W_TLandscape();
            Assert.IsNull(editor.GetWrapperLandTextureObject(), "no landscape, no wrapper");
            Assert.IsTrue(WLandscape.cLoadMap(SampleIni));
            editor = new W_TLandscape(0);
            var textures = editor.GetWrapperLandTextureObject() as W_LandTextureObject;
            Assert.IsNotNull(textures);
            Assert.AreNotEqual(IntPtr.Zero, textures.m_LandTextureObject);
            Assert.AreEqual(-1, textures.GetSubType(-1, 100), "outside the map");
            Assert.AreEqual(-1, textures.GetSubType(48 * 8192, 100), "past the last block");
            Assert.AreEqual(-1, textures.GetSubType(7600, 12500), "the sample's ground has no sub-types");
            Assert.Throws<ArgumentException>(() => textures.PassTextureMap(0, 0, new int[2], 3, null, 0));
            Assert.Throws<ArgumentException>(() => textures.PassTextureMap(0, 0, null, 0, new byte[4], 5));
            Assert.Throws<ArgumentOutOfRangeException>(() => textures.PassTextureMap(0, 0, null, -1, null, 0));
            textures.PassTextureMap(48, -1, null, 0, null, 0);  // a block outside the grid: nothing
            textures.PassTextureMap(0, 0, new int[256], 256, new byte[16], 16);  // no device: nothing
            textures.ReloadTextures(true, true);

            WLandscape.cUnLoadMap();
            Assert.AreEqual(-1, textures.GetSubType(7600, 12500), "the landscape is gone");
            textures.ReloadTextures(true, true);
            textures.PassTextureMap(1, 1, null, 0, null, 0);
            editor.FreeWrapperLandTextureObject(textures);
            Assert.AreEqual(IntPtr.Zero, textures.m_LandTextureObject);
            editor.FreeWrapperLandTextureObject("not a wrapper");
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

        // The editor's path: its own linear objects give the source splines, the landscape builds one block's
        // roads from host records and hands back the packed buffer, which the editor frees through it.
        [Test]
        public void TheEditorBuildsABlocksRoadsFromItsOwnSplines()
        {
            WCfgCore.Init();  // the "Roads" and "LinearObjectManager" settings
            TestDevice.MapStockCore();
            var editor = new W_TLandscape();
            editor.W_CreateLandscape(SampleIni);
            IntPtr record = Marshal.AllocHGlobal(40), bank = Marshal.AllocHGlobal(40), nodes = Marshal.AllocHGlobal(8);
            IntPtr names = Marshal.AllocHGlobal(2 * IntPtr.Size), road0 = Marshal.StringToHGlobalAnsi("Dirt");
            try
            {
                // The editor names its road types first: its type 0 is the stock "Dirt", 5 m wide.
                Marshal.WriteIntPtr(names, 0, road0);
                Marshal.WriteIntPtr(names, IntPtr.Size, IntPtr.Zero);
                editor.PassRoadTypeNames(names);
                using (var own = new W_LinearObjectManager())
                {
                    double x = 3 * 8192 + 1000, y = 4 * 8192 + 1000;
                    W_BaseElement road = own.CreateElement2(1, new[] { Node(x, y, 30, 0), Node(x + 300, y, 30, 0) });
                    W_Trajectory spline = road.GetTrajectory();
                    Marshal.WriteInt32(nodes, 0, 0);
                    Marshal.WriteInt32(nodes, 4, 1);
                    Marshal.WriteIntPtr(record, 0, spline.m_Trajectory);
                    Marshal.WriteIntPtr(record, 8, nodes);
                    Marshal.WriteInt32(record, 16, 2);
                    Marshal.WriteInt32(record, 20, -1);  // not a host type: type 0, with a warning
                    var bridges = new PassTailorCrossroad[0];
                    IntPtr packed = editor.CreateBlockGeometry(0, 3, 4, record, 1, IntPtr.Zero, 0, ref bridges, 0,
                                                               IntPtr.Zero, IntPtr.Zero);
                    Assert.AreNotEqual(IntPtr.Zero, packed);
                    int size = Marshal.ReadInt32(packed), vertices = Marshal.ReadInt32(packed, 4);
                    Assert.Greater(vertices, 3);
                    int indices = 0, at = 8 + 16 * vertices;
                    for (int t = 0; t < 32; t++)
                    {
                        int n = Marshal.ReadInt32(packed, at);
                        indices += n;
                        at += 4 + 4 * n;
                    }
                    Assert.AreEqual(136 + 16 * vertices + 4 * indices, size);
                    Assert.AreEqual(0, indices % 3);
                    editor.DeleteArrayPtr(packed);
                    Assert.AreEqual(1, own.GetNumberParentID(), "the editor's own splines stay");

                    // A river bank beside the same spline's one segment, all of it: embankment triangles only.
                    Marshal.WriteInt32(nodes, 0, 0);
                    Marshal.WriteIntPtr(bank, 0, spline.m_Trajectory);
                    Marshal.WriteIntPtr(bank, 8, nodes);
                    Marshal.WriteInt32(bank, 16, 1);
                    Marshal.WriteInt32(bank, 24, BitConverter.ToInt32(BitConverter.GetBytes(0.0f), 0));
                    Marshal.WriteInt32(bank, 28, BitConverter.ToInt32(BitConverter.GetBytes(1.0f), 0));
                    Marshal.WriteInt32(bank, 32, 0);
                    IntPtr banks = editor.CreateRiverBankGeometry(1, 3, 4, bank, 1, IntPtr.Zero, IntPtr.Zero);
                    Assert.AreNotEqual(IntPtr.Zero, banks);
                    vertices = Marshal.ReadInt32(banks, 4);
                    Assert.Greater(vertices, 3);
                    at = 8 + 16 * vertices;
                    for (int t = 0; t < 32; t++)
                    {
                        int n = Marshal.ReadInt32(banks, at);
                        Assert.AreEqual(t == Embankment, n > 0, "type {0}", t);
                        at += 4 + 4 * n;
                    }
                    Assert.AreEqual(Marshal.ReadInt32(banks), at);
                    editor.DeleteArrayPtr(banks);
                }
            }
            finally
            {
                Marshal.FreeHGlobal(record);
                Marshal.FreeHGlobal(bank);
                Marshal.FreeHGlobal(nodes);
                Marshal.FreeHGlobal(names);
                Marshal.FreeHGlobal(road0);
                editor.W_DestroyLandscape();
                WSFS.ClearPathMap();
                // The other tests make landscapes without roads or linear objects, as before the settings.
                SetState("Roads", -1);
                SetState("LinearObjectManager", -1);
            }
        }

        /// <summary>The stock road type named "Embankment".</summary>
        private const int Embankment = 3;

        private static void SetState(string name, int state)
        {
            for (int i = 0; ; ++i)
            {
                object s = WCfgCore.GetByNum(i);
                if (s is int)
                    return;
                var slider = s as WCfgIntCore;
                if (slider != null && slider.name() == name)
                    slider.setState(state);
            }
        }

        private static w_sNode Node(double x, double y, double armX, double armY)
        {
            return new w_sNode { pos = new Point3d(x, y, 0), cp1 = new Point3d(x - armX, y - armY, 0), cp2 = new Point3d(x + armX, y + armY, 0) };
        }
    }
}
