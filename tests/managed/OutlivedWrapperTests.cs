using System;
using System.IO;
using NUnit.Framework;
using dornel.core;
using dornel.GP;
using ZEVAN;

namespace dornel.tests
{
    // A host that keeps an editor wrapper after the native object behind it went away (its manager disposed,
    // its element deleted, the map unloaded) gets the host's error naming the kind of object, not a call into
    // freed memory; the same call on a live object answers.
    [TestFixture]
    public class OutlivedWrapperTests
    {
        private static readonly string SampleIni = Path.GetFullPath("../assets/maps/sample/load.ini");

        [TearDown]
        public void Unload()
        {
            WLandscape.cUnLoadMap();
        }

        private static w_sNode Node(double x, double y)
        {
            return new w_sNode { pos = new Point3d(x, y, 5), cp1 = new Point3d(x - 30, y, 5), cp2 = new Point3d(x + 30, y, 5) };
        }

        private static void RoadsOn()
        {
            for (int i = 0; !(WCfgCore.GetByNum(i) is int); ++i)
            {
                var setting = WCfgCore.GetByNum(i) as WCfgIntCore;
                if (setting != null && setting.name() == "Roads")
                    setting.setState(0);
            }
        }

        /// A call on a live object, the step that takes the object away, and the error the same call then gives.
        public sealed class Case
        {
            public Func<Func<int>> Make;
            public Action<object> Kill;
            public string Error;
        }

        private static object kept;

        public static readonly object[] Cases =
        {
            new object[] { "an element of a disposed manager", new Case
            {
                Make = () =>
                {
                    var manager = new W_LinearObjectManager();
                    W_BaseElement road = manager.CreateElement2(3, new[] { Node(0, 0), Node(300, 0) });
                    kept = manager;
                    return () => road.GetParentID();
                },
                Kill = m => ((W_LinearObjectManager)m).Dispose(),
                Error = "W_BaseElement: no live element",
            } },
            new object[] { "the trajectory of a deleted element", new Case
            {
                Make = () =>
                {
                    var manager = new W_LinearObjectManager();
                    W_BaseElement road = manager.CreateElement2(3, new[] { Node(0, 0), Node(300, 0) });
                    W_Trajectory t = road.GetTrajectory();
                    kept = new object[] { manager, road };
                    return () => t.GetNumberNodes();
                },
                Kill = pair => ((W_LinearObjectManager)((object[])pair)[0]).DestroyElement((W_BaseElement)((object[])pair)[1]),
                Error = "W_Trajectory: no live trajectory",
            } },
            new object[] { "the landscape's linear objects after the map", new Case
            {
                Make = () =>
                {
                    Assert.IsTrue(WLandscape.cLoadMap(SampleIni));
                    var landscape = new W_LinearObjectManager(0);
                    return () => landscape.GetNumberParentID();
                },
                Kill = _ => WLandscape.cUnLoadMap(),
                Error = "W_LinearObjectManager: no live linear-object manager",
            } },
            new object[] { "the landscape's height field after the map", new Case
            {
                Make = () =>
                {
                    Assert.IsTrue(WLandscape.cLoadMap(SampleIni));
                    W_HFLand land = W_HFLand.CreateWrapperHFLand();
                    return () => (int)land.HQ(20000, 20000);
                },
                Kill = _ => WLandscape.cUnLoadMap(),
                Error = "HFLand: no live height field",
            } },
            new object[] { "the landscape's road manager after the map", new Case
            {
                Make = () =>
                {
                    WCfgCore.Init();
                    RoadsOn();  // without the setting the landscape makes no road manager
                    TestDevice.MapStockCore();
                    Assert.IsTrue(WLandscape.cLoadMap(SampleIni));
                    var roads = new W_RoadManager(0);
                    Assert.AreNotEqual(IntPtr.Zero, roads.m_RoadManager);
                    return () =>
                    {
                        roads.Render();
                        return 0;
                    };
                },
                Kill = _ => WLandscape.cUnLoadMap(),
                Error = "W_RoadManager: no live road manager",
            } },
        };

        [TestCaseSource("Cases")]
        public void ACallOnAWrapperWhoseObjectIsGoneIsRefused(string what, Case c)
        {
            kept = null;
            Func<int> call = c.Make();
            Assert.DoesNotThrow(() => call(), "while the object lives");
            c.Kill(kept);
            var error = Assert.Throws<NativeException>(() => call());
            Assert.AreEqual("ERROR: " + c.Error, error.Message);
        }
    }
}
