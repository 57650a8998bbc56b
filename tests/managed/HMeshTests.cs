using System;
using System.IO;
using dornel.core;
using dornel.GP;
using dornel.rts;
using NUnit.Framework;

namespace dornel.tests
{
    [TestFixture]
    public class HMeshTests
    {
        private static HMesh Plane()
        {
            var mesh = new HMesh();
            Assert.IsTrue(mesh.load(Path.Combine(TestDevice.StockAssets(), "3do", "plane", "plane.him"), null));
            return mesh;
        }

        /// <summary>A loaded mesh whose wrapper nobody holds any more (made on a thread of its own, whose stack
        /// is gone afterwards); the caller keeps one reference of its own.</summary>
        private static IntPtr Abandoned()
        {
            IntPtr native = IntPtr.Zero;
            var maker = new System.Threading.Thread(() =>
            {
                HMesh plane = Plane();
                plane.link();
                native = plane.cppObj();
            });
            maker.Start();
            maker.Join();
            return native;
        }

        [Test]
        public void AFinalisedMeshIsReleasedOnTheRenderThread()
        {
            IntPtr native = Abandoned();
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
            GC.WaitForPendingFinalizers();
            Assert.AreEqual(2, Native.GObj_LinkCount(native), "the finaliser only queued its release");
            WRenderWorld.ClearDynamic();
            Assert.AreEqual(1, Native.GObj_LinkCount(native), "the render thread gave it back");
            Native.GObj_Unlink(native);
        }

        [Test]
        public void ChunksHooksAndSubtrees()
        {
            using (HMesh plane = Plane())
            {
                Assert.AreEqual(19, plane.chunks());
                int wing = plane.chunkFind("winglin_d0");
                Assert.AreEqual(wing, plane.chunkFindCheck("WingLIn_D0"));
                Assert.AreEqual(-1, plane.chunkFindCheck("nothing"));
                Assert.Throws<NativeException>(() => plane.chunkFind("nothing"));
                Assert.AreEqual(plane.chunkFind("CF_D0"), plane.chunkByHookNamed(plane.hookFind("_Gun01")));
                Assert.AreEqual(-2, plane.chunkByHookNamed(plane.hookFind("no hook")));
                Assert.AreEqual("", plane.hookName(plane.hooks()));
                Assert.IsNull(plane.getSubTrees("nothing"));
                Assert.IsNull(plane.hideSubTrees("nothing"));
                // The left wing: inner and outer part, aileron, gear strut and wheel.
                Assert.AreEqual(5, plane.getSubTrees("WingLIn_D0").Length);
                int[] hidden = plane.hideSubTrees("WingLIn_D0");
                Assert.AreEqual(5, hidden.Length);
                plane.chunkVisibe(wing + 1, true);
                plane.SetCurChunk(wing);
                Assert.IsTrue(plane.isChunkVisibe());
                Assert.AreEqual("WingLIn_D0", plane.chunkName());
                Assert.AreEqual(plane.chunkFind("Rudder1_D0"), plane.SetCurChunkByName("rudder1_d0"));
            }
        }

        [Test]
        public void AileronTurnsAndHooksFollowTheirChunk()
        {
            using (HMesh plane = Plane())
            {
                int aileron = plane.chunkFind("AroneL_D0");
                var before = new Matrix4d();
                plane.getChunkLTM(aileron + 1, ref before);
                plane.SetCurChunk(aileron);
                plane.chunkSetAngles(0, 20, 0);
                var after = new Matrix4d();
                plane.getChunkLTM(ref after);
                Assert.AreEqual(before.m03, after.m03, 1e-6, "the hinge stays");
                double turned = Math.Abs(before.m00 - after.m00) + Math.Abs(before.m02 - after.m02) +
                                Math.Abs(before.m11 - after.m11) + Math.Abs(before.m12 - after.m12) +
                                Math.Abs(before.m20 - after.m20) + Math.Abs(before.m21 - after.m21);
                Assert.Greater(turned, 0.1, "the surface turns");
                var tip = new Point3d();
                plane.hookPos(plane.hookFind("_WingTipL"), ref tip);
                Assert.AreEqual(6.4, tip.y, 1e-5, "fuselage side, inner and outer wing");
            }
        }

        [Test]
        public void CollisionFarFromTheOrigin()
        {
            using (HMesh plane = Plane())
            {
                var at = new Loc(1000000.25, -2000000.5, 100.0, 0, 0, 0);
                Assert.AreEqual(1, plane.detectCollisionPoint(at, new Point3d(1000000.25, -2000000.5, 100.0)));
                Assert.AreEqual(0, plane.detectCollisionPoint(at, new Point3d(1000000.25, -2000000.5 + 20, 100.0)));
                Assert.AreEqual(1, plane.detectCollisionSphere(at, new Point3d(1000000.25 + 3.5, -2000000.5, 100.0), 0.6));
                using (HMesh other = Plane())
                {
                    Assert.AreEqual(1, plane.detectCollision(at, other, new Loc(1000000.25 + 1, -2000000.5, 100.0, 0, 0, 0)));
                    Assert.AreEqual(0, plane.detectCollision(at, other, new Loc(1000000.25, -2000000.5 + 40, 100.0, 0, 0, 0)));
                }
            }
        }

        [Test]
        public void DecalListsShorterThanTheirCountAreRefused()
        {
            using (HMesh plane = Plane())
            {
                var place = new Matrix4d();
                place.setIdentity();
                Assert.Throws<ArgumentException>(() => plane.ApplyDecal(0, 0.5, 0, false, place, new Vector3d(0, 0, 1),
                                                                        0, new[] { 0 }, 2));
                Assert.Throws<ArgumentException>(() => plane.ApplyDecal(0, 0.5, 0, false, place, new Vector3d(0, 0, 1),
                                                                        0, null, 1));
                Assert.AreEqual(0, plane.GrabDecalsFromChunk(0), "no decals yet");
                Assert.AreEqual(0, plane.ApplyGrabbedDecalsToChunk(0), "nothing grabbed");
                Assert.AreEqual(-1, plane.addDecalMaterial("", "decal"), "no render context");
            }
        }

        [Test]
        public void MarkListsAttachAndOutliveTheirWrapper()
        {
            using (HMesh plane = Plane())
            {
                var marks = new WMarkings();
                Assert.AreEqual(0, marks.AddMark(0.5f, 0.5f, 0.1f, 0.1f, 0, 0, 1, 1, 0, new Tuple3f(1, 1, 1), null),
                                "nothing is added without a render context");
                Assert.AreEqual(0, marks.Count);
                Assert.AreEqual(0u, marks.Crc);
                plane.SetMarkings(marks);
                marks.CleanUp();  // the mesh keeps its own hold
                marks.RemoveMark(0);
                plane.SetMarkings(null);
                Assert.Throws<ArgumentException>(() => plane.SetMarkings("not a list"));
            }
        }

        [Test]
        public void AMissingMeshFallsBackToTheStandInAndAnswersFalse()
        {
            TestDevice.MapStockCore();
            try
            {
                using (var mesh = new HMesh())
                {
                    Assert.IsFalse(mesh.load("/nowhere/lost.him", null));
                    Assert.IsTrue(mesh.Loaded);
                    Assert.AreEqual(1, mesh.chunks());
                }
            }
            finally
            {
                WSFS.ClearPathMap();
            }
            using (HMesh plane = Plane())
            {
                using (var part = new HMesh())
                {
                    plane.SetCurChunk(plane.chunkFind("WingROut_D0"));
                    Assert.IsTrue(part.loadSubtreeLoc(plane, 0, new Loc(0, 0, 0, 0, 0, 0)));
                    Assert.AreEqual(2, part.chunks(), "the outer wing and its aileron");
                    Assert.IsFalse(part.IsSimilar(plane));
                    Assert.IsFalse(part.loadSubtreeLoc(null, 0, new Loc(0, 0, 0, 0, 0, 0)));
                }
            }
        }
    }
}
