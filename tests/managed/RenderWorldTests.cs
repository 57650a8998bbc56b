using System;
using System.Runtime.InteropServices;
using dornel.core;
using dornel.GP;
using NUnit.Framework;

namespace dornel.tests
{
    /// <summary>A wrapper around the test library's counting drawable; it holds the only reference.</summary>
    public class TestDrawable : WGObj
    {
        [DllImport("dornel_testobjects")]
        private static extern IntPtr TestDrawable_New();

        [DllImport("dornel_testobjects")]
        private static extern int TestDrawable_Renders(IntPtr obj);

        public TestDrawable()
        {
            IntPtr native = TestDrawable_New();
            setWrapper(native, this);
            unlink();
        }

        public int Renders { get { return TestDrawable_Renders(cppObj()); } }
    }

    [TestFixture]
    public class RenderWorldTests
    {
        private const int Meshes = 0, HiddenChunks = 4;

        [TestFixtureSetUp]
        public void MainThread()
        {
            WGObj._Init_();
        }

        [TearDown]
        public void Clear()
        {
            WRenderWorld.ClearDynamic();
            WRenderWorld.ShowCabin = false;
        }

        [Test]
        public void PlanesAndSwitchesReadBack()
        {
            float zNear, zFar, dNear, dFar;
            WRenderWorld.GetNearFarZ(CameraMode.CM_CABIN, out zNear, out zFar);
            Assert.AreEqual(0.025f, zNear);
            Assert.GreaterOrEqual(zFar, 12000f);
            WRenderWorld.GetNearFarZ(CameraMode.CM_FAR, out zNear, out zFar);
            Assert.AreEqual(1.2f, zNear);
            WRenderWorld.GetNearFarDepth(CameraMode.CM_WHOLE, out dNear, out dFar);
            Assert.AreEqual(0f, dNear);
            Assert.AreEqual(1f, dFar);
            WRenderWorld.ShowCabin = true;
            Assert.IsTrue(WRenderWorld.ShowCabin);
            Assert.AreEqual(0, WRenderWorld.NewLandDecal(1, 2, 3, 4, 5));
            Assert.IsTrue(WRenderWorld.IsAliveLandDecal(17));
        }

        [Test]
        public void ListsHoldTheirObjectsUntilClearDynamic()
        {
            using (var mesh = new TestDrawable())
            {
                WRenderWorld.AddDynamicMeshObj(mesh, null, false);
                Assert.AreEqual(1, Native.RenderWorld_ListCount(Meshes));
                Assert.AreEqual(2, mesh.linkCount());
                WRenderWorld.AddDynamicHierMeshObjExtraHide(mesh, null, null);
                Assert.AreEqual(1, Native.RenderWorld_ListCount(HiddenChunks));
                WRenderWorld.ClearDynamic();
                Assert.AreEqual(0, Native.RenderWorld_ListCount(Meshes));
                Assert.AreEqual(1, mesh.linkCount());
            }
        }

        [Test]
        public void ObjectsOfTheWrongKindAreRefused()
        {
            using (var light = new WLightPoint())
            using (var mesh = new TestDrawable())
            {
                Assert.Throws<NativeException>(() => WRenderWorld.AddDynamicMeshObj(light, null, false));
                Assert.Throws<NativeException>(() => WRenderWorld.AddDynamicLight(mesh));
                Assert.Throws<NativeException>(() => WRenderWorld.AddDynamicMeshObj(null, null, false));
                // Not a font: nothing is added and no reference taken.
                WRenderWorld.AddText(mesh, 0xFFFFFFFF, 0, 0, 0, "text", 0);
                Assert.AreEqual(1, mesh.linkCount());
                Assert.Throws<ArgumentException>(() =>
                    WRenderWorld.AddDynamicLines(null, 0, new float[5], 2, 1, 0, 0));
                WRenderWorld.AddDynamicLight(light);
                Assert.AreEqual(2, light.linkCount());
            }
        }

        [Test]
        public void EntitiesAndTheirChildrenUseLiveHandlesOnly()
        {
            using (var mesh = new TestDrawable())
            {
                var loc = new Loc(100, 200, 5, 90, 0, 0);
                var scale = new Tuple3f(1, 1, 1);
                IntPtr entity = WRenderWorld.NewStaticMeshObj(mesh, ref loc, ref scale, false);
                Assert.AreNotEqual(IntPtr.Zero, entity);
                Assert.AreEqual(1, Native.RenderWorld_LiveEntity(entity));
                Assert.AreEqual(2, mesh.linkCount());

                var param = new float[] { 0.5f, 0.25f, 7f };
                Assert.AreEqual(IntPtr.Zero, WRenderWorld.AddChildMeshObj(entity, "lamp.light", ref loc, param));
                CollectionAssert.AreEqual(new float[] { 0.5f, 0.25f, 7f }, param);
                Assert.AreEqual(IntPtr.Zero, WRenderWorld.AddChildMeshObj(entity, "notes.txt", ref loc, null));

                var moved = new Loc(1, 2, 3, 0, 0, 0);
                WRenderWorld.MoveStaticMeshObj(entity, ref moved);
                WRenderWorld.DelStaticMeshObj(entity);
                Assert.AreEqual(1, mesh.linkCount());
                Assert.AreEqual(0, Native.RenderWorld_LiveEntity(entity));
                Assert.Throws<NativeException>(() => WRenderWorld.DelStaticMeshObj(entity));
                Assert.Throws<NativeException>(() => WRenderWorld.MoveStaticMeshObj(entity, ref moved));
                Assert.Throws<NativeException>(() => WRenderWorld.DelStaticMeshObj(IntPtr.Zero));
                Assert.Throws<NativeException>(() => WRenderWorld.ReplaceMeshMaterial(IntPtr.Zero, "m", null));
            }
        }

        [Test]
        public void AFinalisersReleaseWaitsForTheRenderThread()
        {
            using (var parent = new TestDrawable())
            using (var child = new TestDrawable())
            {
                Native.LightedMesh_SetParent(child.cppObj(), parent.cppObj());
                Assert.AreEqual(2, parent.linkCount());
                child.link();  // stands for the reference the finaliser gives back
                var finaliser = new System.Threading.Thread(() => Native.LightedMesh_FinalRelease(child.cppObj()));
                finaliser.Start();
                finaliser.Join();
                Assert.AreEqual(3, child.linkCount());
                WRenderWorld.ClearDynamic();
                Assert.AreEqual(1, child.linkCount());
                Assert.AreEqual(1, parent.linkCount());
            }
        }

        [Test]
        public void SpriteSetsLiveUntilClearDynamic()
        {
            IntPtr set = WRenderWorld.NewDynamicSprites(0, null);
            WRenderWorld.AddDynamicSprite(set, 1, 2, 3, 4, 0xFFFFFFFF, 0);
            WRenderWorld.ClearDynamic();
            Assert.Throws<NativeException>(() => WRenderWorld.AddDynamicSprite(set, 1, 2, 3, 4, 0xFFFFFFFF, 0));
            Assert.Throws<NativeException>(() => WRenderWorld.AddDynamicSprite(IntPtr.Zero, 1, 2, 3, 4, 0, 0));
        }
    }
}
