using System;
using System.IO;
using dornel.core;
using dornel.GP;
using dornel.rts;
using NUnit.Framework;

namespace dornel.tests
{
    [TestFixture]
    public class MeshTests
    {
        private static Mesh LoadedBox()
        {
            var mesh = new Mesh();
            Assert.IsTrue(mesh.load(Path.Combine(TestDevice.StockAssets(), "3do", "DefaultMesh", "box.sim"), null));
            return mesh;
        }

        [Test]
        public void LoadsTheStockBoxWithItsBoundsAndCollision()
        {
            using (Mesh mesh = LoadedBox())
            {
                Assert.IsTrue(mesh.Loaded);
                var box = new double[6];
                mesh.getBoundBox(box);
                Assert.AreEqual(new[] { -0.5, -0.5, 0.0, 0.5, 0.5, 1.0 }, box);
                Assert.AreEqual(Math.Sqrt(1.5), mesh.collisionR(), 1e-6, "the farthest corner from the origin");
                Assert.AreEqual(Math.Sqrt(1.5), mesh.visibilityR(), 1e-6);
                Assert.AreEqual(90000.0, mesh.getUniformMaxDist());
                Assert.AreEqual(1, mesh.getCollisionPartCount(0));
                Assert.AreEqual("box", mesh.getCollisionPartName(0, 0));
                Assert.AreEqual(0, mesh.hooks());
                Assert.IsNull(mesh.hookName(0));
                Assert.IsFalse(mesh.changeType(true));
                Assert.AreEqual(1, mesh.frames());
            }
        }

        [Test]
        public void CollisionQueriesFarFromTheOrigin()
        {
            using (Mesh mesh = LoadedBox())
            {
                var at = new Loc(1000000.25, -2000000.5, 10.0, 0, 0, 0);
                // A segment from 2 m west of the box's centre to 2 m east meets its west side a quarter along.
                double t = mesh.detectCollisionLine(at, new Point3d(1000000.25 - 2, -2000000.5, 10.5),
                                                    new Point3d(1000000.25 + 2, -2000000.5, 10.5));
                Assert.AreEqual(0.375, t, 1e-4);
                Assert.AreEqual(-1.0, mesh.detectCollisionLine(at, new Point3d(1000000.25 - 2, -2000000.5, 12),
                                                              new Point3d(1000000.25 + 2, -2000000.5, 12)));
                Assert.AreEqual(1, mesh.detectCollisionPoint(at, new Point3d(1000000.25, -2000000.5, 10.2)));
                Assert.AreEqual(0, mesh.detectCollisionPoint(at, new Point3d(1000000.25, -2000000.5, 11.2)));
                using (Mesh other = LoadedBox())
                {
                    var near = new Loc(1000000.25 + 0.9, -2000000.5, 10.0, 45, 0, 0);
                    var far = new Loc(1000000.25 + 3, -2000000.5, 10.0, 0, 0, 0);
                    Assert.AreEqual(1, mesh.detectCollision(at, other, near));
                    Assert.AreEqual(0, mesh.detectCollision(at, other, far));
                }
            }
        }

        [Test]
        public void ScaleHooksAndFaces()
        {
            using (var mesh = new Mesh())
            {
                Assert.IsTrue(mesh.load(Path.Combine(TestDevice.StockAssets(), "3do", "DefaultMesh", "mono.sim"), ""));
                Assert.AreEqual(0, mesh.hookFind("TOP"));
                var top = new Point3d();
                mesh.hookPos(0, ref top);
                Assert.AreEqual(2.0, top.z);
                var m = new Matrix4d();
                mesh.hookMatrix(0, ref m);
                Assert.AreEqual(2.0, m.m23, "the managed matrix is the transpose");
                mesh.setScaleXYZ(2, 3, 4);
                var box = new double[6];
                mesh.getBoundBox(box);
                Assert.AreEqual(8.0, box[5]);
                var loc = new Matrix4d();
                loc.setIdentity();
                loc.m23 = 1.9;
                var faceToLoc = new Matrix4d();
                int chunk = 5;
                int code = mesh.hookFaceFind(loc, ref chunk, ref faceToLoc);
                Assert.GreaterOrEqual(code, 0);
                Assert.AreEqual(5, chunk, "the chunk is not written");
                var face = new Matrix4d();
                mesh.hookFaceMatrix(code, 0, ref face);
                Assert.AreEqual(2.0, face.m23, 1e-6, "a face of the top");
                Assert.Throws<ArgumentException>(() => mesh.getBoundBox(new double[5]));
                Assert.Throws<ArgumentException>(() => mesh.setShaderParameter(0, 0, new float[0]));
            }
        }

        [Test]
        public void ACutOutChunkOfAHierarchicalMesh()
        {
            using (var plane = new HMesh())
            using (var mesh = new Mesh())
            {
                Assert.IsTrue(plane.load(Path.Combine(TestDevice.StockAssets(), "3do", "plane", "plane.him"), null));
                Assert.IsTrue(mesh.loadMeshFromHiermeshChunk(plane));
                Assert.IsTrue(mesh.Loaded);
                var box = new double[6];
                mesh.getBoundBox(box);
                Assert.Less(box[0], box[3], "the chunk's geometry");
                Assert.IsFalse(mesh.loadMeshFromHiermeshChunk(null));
                Assert.IsNull(mesh.material(0), "no materials without a render context");
            }
        }

        [Test]
        public void AMissingMeshFallsBackToTheDefaultOne()
        {
            TestDevice.MapStockCore();
            try
            {
                using (var mesh = new Mesh())
                {
                    Assert.IsTrue(mesh.load("/nowhere/lost.sim", null));
                    Assert.AreEqual(0, mesh.hookFind("top"), "the mono mesh has the hook");
                }
            }
            finally
            {
                WSFS.ClearPathMap();
            }
            using (var mesh = new Mesh())
            {
                Assert.IsFalse(mesh.load("/nowhere/lost.sim", null), "no default mesh without the core path");
                Assert.IsFalse(mesh.Loaded);
            }
        }
    }
}
