using System;
using System.IO;
using NUnit.Framework;
using dornel.core;
using dornel.GP;
using ZEVAN;

namespace dornel.tests
{
    [TestFixture]
    public class CameraTests
    {
        private static void PlaceMainCamera()
        {
            WCamera.SetIndex(WCamera.MAIN_CAM_INDEX);
            Assert.IsTrue(WCamera.SetViewportCrop(1.0, 640, 480, 0, 0, 640, 480, 0, 0, 640, 480, 0, 1));
            WCamera.SetFOV(70, 1, 5000);
            WCamera.SetCameraPos(new[] { 1000000.75, -2.5, 10 }, new[] { 1f, 0, 0 }, new[] { 0f, 0, 1 });
        }

        [Test]
        public void VirtualOriginAndSpheres()
        {
            PlaceMainCamera();
            var origin = new double[3];
            WCamera.GetVirtOrigin(origin);
            Assert.AreEqual(new[] { 1000000.0, -2.0, 10.0 }, origin);
            Assert.IsTrue(WCamera.isSphereVisible(1000100.75, -2.5, 10, 1));
            Assert.IsFalse(WCamera.isSphereVisible(999900, -2.5, 10, 1));
            Assert.AreEqual(2500.0, WCamera.ComputeUniformDistanceSq(2500), 0.01);
            Assert.IsFalse(WCamera.SetViewportCrop(1.0, 640, 480, 0, 0, 640, 480, 700, 0, 50, 480, 0, 1));
            Assert.Throws<NativeException>(() => WCamera.SetIndex(7));
            Assert.Throws<ArgumentException>(() => WCamera.GetVirtOrigin(new double[2]));
        }

        [Test]
        public void ProjectorRoundTrip()
        {
            PlaceMainCamera();
            using (Projector p = Projector.create())
            {
                p.setFromCurrentCamera();
                var world = new Point3d { x = 1000100.75, y = 5, z = 12 };
                var win = new Point3d();
                Assert.IsTrue(p.project2d(ref world, ref win));
                var back = new Point3d();
                Assert.IsTrue(p.unProject2d(ref win, ref back));
                Assert.AreEqual(world.x, back.x, 1e-2);
                Assert.AreEqual(world.y, back.y, 1e-2);
                Assert.AreEqual(world.z, back.z, 1e-2);
            }
        }

        [Test]
        public void EditorCameraStoresAndRestores()
        {
            string previous = Directory.GetCurrentDirectory();
            string folder = TempFolders.Make("dornel_camera_");
            Directory.SetCurrentDirectory(folder);
            try
            {
                using (var a = new II_Camera())
                {
                    a.SetCameraPos(1, 2, 3);
                    a.RotateAroundUp((float)(Math.PI / 2), 0);
                    a.MoveDir(5, 0);
                    float x, y, z;
                    a.GetCameraPos(out x, out y, out z);
                    Assert.AreEqual(1, x, 1e-5);
                    Assert.AreEqual(7, y, 1e-5);
                    a.StoreCamera();
                    Assert.AreEqual(24, new FileInfo("CameraPosRot.bin").Length);
                }
                using (var b = new II_Camera())
                {
                    b.RestoreCamera(0, 0, 0, 0, 0, 0);
                    float th, ps, fi;
                    b.GetCameraRot(out th, out ps, out fi);
                    Assert.AreEqual(Math.PI / 2, th, 1e-6);
                    b.SetInternalCamera();
                    var m = new float[16];
                    b.GetModelviewMatrix(m);
                    Assert.Throws<ArgumentException>(() => b.GetProjectionMatrix(new float[4]));
                }
            }
            finally
            {
                Directory.SetCurrentDirectory(previous);
                Directory.Delete(folder, true);
            }
        }

        [Test]
        public void LightsKeepTheirValues()
        {
            using (var a = new WLightPoint())
            using (var b = new WLightPoint())
            {
                Assert.AreEqual(1, a.linkCount());
                var p = new Point3d { x = 1e7, y = 2, z = 3 };
                a.setPos(ref p);
                var q = new Point3d();
                a.getPos(ref q);
                Assert.AreEqual(1e7, q.x);
                var c = new Tuple3f { x = 0.5f, y = 0.25f, z = 1 };
                a.setColor(ref c);
                var d = new Tuple3f();
                a.getColor(ref d);
                Assert.AreEqual(0.25f, d.y);
                var dir = new Vector3f(0, 0, -1);
                a.setSpotParams(ref dir, 40);
                Assert.AreEqual(40f, a.GetAngle());
                a.setNext(b);
                a.setNext(null);
            }
        }
    }
}

namespace dornel.tests
{
    [TestFixture]
    public class RenderTargetTests
    {
        [Test]
        public void WithoutAContextNothingIsDrawnOrRead()
        {
            using (var t = new WRenderTarget("managed_rt", 8, 4, false, false))
            {
                Assert.AreEqual(8, t.w());
                Assert.AreEqual(4, t.h());
                Assert.IsFalse(t.push());
                t.pop();
                Assert.IsFalse(t.read(IntPtr.Zero));
                Assert.IsFalse(WRenderTarget.exist(null));
            }
        }

        [Test]
        public void AFinalisedTargetIsDeletedByTheNextCallAndItsNameIsFree()
        {
            MakeAndDrop("managed_rt_dropped");
            GC.Collect();
            GC.WaitForPendingFinalizers();
            Assert.IsFalse(WRenderTarget.exist("managed_rt_dropped"), "deleted at the next call, on this thread");
            using (var again = new WRenderTarget("managed_rt_dropped", 4, 4, false, false))
                Assert.AreEqual(4, again.w());
        }

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
        private static void MakeAndDrop(string name)
        {
            new WRenderTarget(name, 8, 8, false, false);
        }
    }
}
