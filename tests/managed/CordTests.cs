using System;
using System.IO;
using NUnit.Framework;
using dornel.core;
using dornel.GP;
using dornel.rts;

namespace dornel.tests
{
    [TestFixture]
    public class CordTests
    {
        private string folder;
        [SetUp]
        public void Open()
        {
            folder = TempFolders.Make("cords-");
            const string general = "[General]\nm_fTotalLen 20\nm_nSegments 8\nm_fToughness 500\n";
            File.WriteAllText(Path.Combine(folder, "wire.eff"), "[ClassInfo]\nClassName TCordEff3DParams\n" + general);
            File.WriteAllText(Path.Combine(folder, "hose.eff"),
                              "[ClassInfo]\nClassName TCordEff3DParams\n" + general + "m_spline 1\n");
            File.WriteAllText(Path.Combine(folder, "puff.eff"),
                              "[ClassInfo]\nClassName TParticleSystemParams\n[General]\nPuff\n[Puff]\nParticlesPerSec 1\n");
            WSFS.SetPathMap("cords", "", new[] { folder });
        }

        [TearDown]
        public void Close()
        {
            WSFS.ClearPathMap();
            Directory.Delete(folder, true);
        }

        private static HMesh Plane()
        {
            var mesh = new HMesh();
            Assert.IsTrue(mesh.load(Path.Combine(TestDevice.StockAssets(), "3do", "plane", "plane.him"), null));
            return mesh;
        }

        /// <summary>A cord trailing from one point to another, in world coordinates.</summary>
        private static WEff3D Wire(Point3d from, Point3d to)
        {
            WEff3D.initSetLocator(new Loc(from.x, from.y, from.z, 0, 0, 0));
            WEff3D.initSetSubType(2);
            WEff3D.initSetBoundBox((float)to.x, (float)to.y, (float)to.z, (float)to.x, (float)to.y, (float)to.z);
            WEff3D.initSetSize(2.5f);
            return WEff3D.New("$cords/wire.eff");
        }

        [Test]
        public void CordsAndSplineCordsAreMadeOfTheHostsCordClass()
        {
            using (WEff3D wire = WEff3D.New("$cords/wire.eff"))
            {
                Assert.IsInstanceOf<EffCord>(wire);
                Assert.IsFalse(WEff3D.IsSpline());
            }
            using (WEff3D hose = WEff3D.New("$cords/hose.eff"))
            {
                Assert.IsInstanceOf<EffCord>(hose);
                Assert.IsTrue(WEff3D.IsSpline());
            }
        }

        [Test]
        public void AMeshRoutesPushesAndCollisionsToItsCords()
        {
            using (HMesh carrier = Plane())
            using (HMesh target = Plane())
            using (WEff3D wire = Wire(new Point3d(-10, 0, 100.2), new Point3d(10, 0, 100.2)))
            using (WEff3D free = WEff3D.New("$cords/wire.eff"))
            {
                Assert.AreEqual(0, carrier.AddCordForce(0, 0.5f, new Vector3d(0, 0, 1)), "no cords yet");
                carrier.RegisterEffect(free);
                carrier.RegisterEffect(wire);
                Assert.AreEqual(2, wire.linkCount(), "the mesh holds the cord");
                wire.PreRender();
                free.PreRender();
                var here = new Loc(0, 0, 100, 0, 0, 0);
                var away = new Loc(0, 300, 100, 0, 0, 0);
                Assert.AreEqual(1, target.detectCollision(here, carrier, away), "the carrier's wire runs through");
                float t;
                Assert.AreEqual(-1, WMeshTools.collisionCord(0, out t), "the target has no cords");
                Assert.AreEqual(1, WMeshTools.collisionCord(1, out t), "the wire, not the cord hanging free");
                Assert.Greater(t, 0.0f);
                Assert.Less(t, 0.5f, "found in the wire's first half");
                Assert.AreEqual(0, target.detectCollision(new Loc(0, 50, 100, 0, 0, 0), carrier, away));

                Assert.AreEqual(0, carrier.AddCordForce(1, 0.5f, new Vector3d(0, 0, 0.1)), "a small push bends it");
                Assert.AreEqual(1, carrier.AddCordForce(1, 0.5f, new Vector3d(0, 0, 5)), "a strong one breaks it");
                Assert.Throws<NativeException>(() => carrier.AddCordForce(2, 0.5f, new Vector3d(0, 0, 1)));
                carrier.RemoveEffect(free);
                carrier.RemoveEffect(0);
                Assert.AreEqual(1, wire.linkCount());
                Assert.Throws<NativeException>(() => carrier.AddCordForce(0, 0.5f, new Vector3d(0, 0, 1)),
                                               "the list stays, empty");
            }
        }

        [Test]
        public void AFinalisedMeshGivesItsCordsBackOnTheRenderThread()
        {
            using (WEff3D wire = Wire(new Point3d(-10, 0, 100.2), new Point3d(10, 0, 100.2)))
            {
                // The carrier is made and dropped on a thread of its own, whose stack is gone afterwards.
                var maker = new System.Threading.Thread(() => Plane().RegisterEffect(wire));
                maker.Start();
                maker.Join();
                GC.Collect();
                GC.WaitForPendingFinalizers();
                GC.Collect();
                GC.WaitForPendingFinalizers();
                Assert.AreEqual(2, wire.linkCount(), "the carrier's list waits for the render thread");
                WRenderWorld.ClearDynamic();
                Assert.AreEqual(1, wire.linkCount());
            }
        }

        [Test]
        public void OnlyCordsCanBeHungOnAMesh()
        {
            using (HMesh carrier = Plane())
            using (WEff3D puff = WEff3D.New("$cords/puff.eff"))
            using (WEff3D hose = WEff3D.New("$cords/hose.eff"))
            {
                Assert.Throws<NativeException>(() => carrier.RegisterEffect(puff));
                Assert.Throws<NativeException>(() => carrier.RegisterEffect(hose));
                Assert.Throws<ArgumentNullException>(() => carrier.RegisterEffect(null));
                carrier.RemoveEffect(puff);
                Assert.AreEqual(0, carrier.AddCordForce(0, 0.5f, new Vector3d(0, 0, 1)));
            }
        }
    }
}
