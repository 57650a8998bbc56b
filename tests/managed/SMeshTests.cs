using System;
using System.IO;
using NUnit.Framework;
using dornel.core;
using dornel.GP;

namespace dornel.tests
{
    [TestFixture]
    public class SMeshTests
    {
        private static string Figure(string file)
        {
            return Path.GetFullPath(Path.Combine(Directory.GetCurrentDirectory(), "..", "assets", "core", "3do", "figure", file));
        }

        private static TestSMesh LoadedFigure()
        {
            var mesh = new TestSMesh();
            Assert.IsTrue(mesh.load(Figure("figure.ske"), Figure("figure.msh")));
            return mesh;
        }

        [Test]
        public void LoadsTheFigureWithItsBonesAndHook()
        {
            using (TestSMesh mesh = LoadedFigure())
            {
                Assert.IsTrue(mesh.Loaded);
                Assert.AreEqual(12, mesh.bonesCount());
                Assert.AreEqual("Root", mesh.boneGetName(0));
                Assert.AreEqual(-1, mesh.boneGetParent(0));
                Assert.AreEqual(-1, mesh.boneGetIndex("Tail"));
                Assert.IsNull(mesh.boneGetName(12));
                var hand = new Loc();
                mesh.boneGetLocOS(mesh.boneGetIndex("handl"), ref hand);
                Assert.AreEqual(0.62, hand._P.x, 1e-5);
                Assert.AreEqual(1.5, hand._P.z, 1e-5);

                Assert.AreEqual(1, mesh.hooks());
                Assert.AreEqual(0, mesh.hookFind("GRIP"));
                Assert.AreEqual("grip", mesh.hookName(0));
                var grip = new Point3d();
                mesh.hookPos(0, ref grip);
                Assert.AreEqual(-0.68, grip.x, 1e-5);
                Assert.AreEqual(3.0, mesh.collisionR());
                var face = new Matrix4d();
                int chunk = 0;
                Assert.AreEqual(-1, mesh.hookFaceFind(face, ref chunk, ref face));
                Assert.Throws<ArgumentException>(() => mesh.getBoundBox(new double[5]));
                var box = new double[6];
                mesh.getBoundBox(box);
                Assert.Less(box[2], 0.01);
                Assert.Greater(box[5], 1.7);

                var unchanged = new Loc(1, 2, 3, 0, 0, 0);
                mesh.getPos(ref unchanged);
                Assert.AreEqual(2.0, unchanged._P.y);
            }
        }

        [Test]
        public void PlaysTheWalkWithItsAnchorAndSteps()
        {
            using (TestSMesh mesh = LoadedFigure())
            {
                Assert.AreEqual(8, WSMesh.animChannelsCount());
                int walk = mesh.animLoad(Figure("figure_walk.ani"));
                Assert.AreEqual("walk", mesh.animGetName(walk));
                Assert.AreEqual(1000, mesh.animGetLength(walk));
                mesh.animPlay(walk, 2, 0, 0, 0);
                mesh.animUpdate(1250);
                Assert.AreEqual(250, mesh.animGetTime(0));
                Assert.AreEqual(1, mesh.animIsPlayed(0));
                Assert.AreEqual(2, mesh.animGetPlayMode(0));
                Assert.AreEqual(walk, mesh.animGetIndex(0));

                var anchor = new Loc();
                Assert.IsTrue(mesh.animGetAnchorPos(500, ref anchor, 0));
                Assert.AreEqual(0.7, anchor._P.y, 1e-5);
                Assert.IsFalse(mesh.animGetAnchorPos(500, ref anchor, 3));

                int type = 0, time = 0, param = 0;
                mesh.animGetNextEvent(0, 250, ref type, ref time, ref param);
                Assert.AreEqual(new[] { 1, 750, 2 }, new[] { type, time, param });
                mesh.animGetNextEvent(9, 250, ref type, ref time, ref param);
                Assert.AreEqual(new[] { -1, -1, 0 }, new[] { type, time, param });

                Assert.Throws<NativeException>(() => mesh.animLoad(Figure("missing.ani")));
                Assert.AreEqual(-1, mesh.addLinkedSkin(Figure("missing.msh"), false));
                Assert.AreEqual(0, mesh.getLinkedSkinsCount());
            }
        }

        [Test]
        public void TheTrunkAndTheHeadCollide()
        {
            using (TestSMesh mesh = LoadedFigure())
            {
                var at = new Loc(1000000.5, -2000000.25, 50, 0, 0, 0);
                var from = new Point3d { x = at._P.x - 3, y = at._P.y, z = 51.3 };
                var to = new Point3d { x = at._P.x + 3, y = at._P.y, z = 51.3 };
                Assert.AreEqual(2.8 / 6, mesh.detectCollisionLine(at, from, to), 1e-4);
                Assert.AreEqual(1, mesh.detectCollisionPoint(at, new Point3d { x = at._P.x, y = at._P.y, z = 51.7 }));
                Assert.AreEqual(0, mesh.detectCollisionPoint(at, new Point3d { x = at._P.x, y = at._P.y, z = 52.5 }));
                var box = new double[6];
                Assert.IsTrue(mesh.getCollisionBox(box));
                Assert.AreEqual(0.4, box[3] - box[0], 1e-5);
                using (TestSMesh other = LoadedFigure())
                {
                    Assert.AreEqual(1, mesh.detectCollision(at, other, new Loc(at._P.x + 0.3, at._P.y, 50, 0, 0, 0)));
                    Assert.AreEqual(0, mesh.detectCollision(at, other, new Loc(at._P.x + 2, at._P.y, 50, 0, 0, 0)));
                }
                using (var crate = new Mesh())
                {
                    string core = Path.GetFullPath(Path.Combine(Directory.GetCurrentDirectory(), "..", "assets", "core"));
                    Assert.IsTrue(crate.load(Path.Combine(core, "3do", "DefaultMesh", "box.sim"), null));
                    Assert.AreEqual(1, mesh.detectCollisionMesh(at, crate, new Loc(at._P.x + 0.5, at._P.y, 51, 0, 0, 0)));
                    Assert.AreEqual(0, mesh.detectCollisionMesh(at, crate, new Loc(at._P.x + 2, at._P.y, 51, 0, 0, 0)));
                    float t;
                    Assert.AreEqual(-1, WMeshTools.collisionCord(0, out t));
                }
                using (var plane = new HMesh())
                {
                    string core = Path.GetFullPath(Path.Combine(Directory.GetCurrentDirectory(), "..", "assets", "core"));
                    Assert.IsTrue(plane.load(Path.Combine(core, "3do", "plane", "plane.him"), null));
                    // The fuselage about the aircraft's origin, brought to the trunk's height.
                    Assert.AreEqual(1, mesh.detectCollisionHMesh(at, plane, new Loc(at._P.x, at._P.y, 51.3, 0, 0, 0)));
                    Assert.AreEqual(0, mesh.detectCollisionHMesh(at, plane, new Loc(at._P.x + 100, at._P.y, 51.3, 0, 0, 0)));
                }
            }
        }

        [Test]
        public void AFailedLoadLeavesTheMeshUnloaded()
        {
            using (var mesh = new TestSMesh())
            {
                Assert.IsFalse(mesh.load(Figure("figure.ske"), Figure("missing.msh")));
                Assert.IsFalse(mesh.load("", Figure("figure.msh")));
                Assert.IsFalse(mesh.Loaded);
            }
        }
    }
}
