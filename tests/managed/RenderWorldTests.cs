using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using dornel.core;
using dornel.GP;
using dornel.rts;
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

    [TestFixture]
    public class RenderWorldFrameTests
    {
        private const int Width = 64, Height = 48;

        private static WCfgFlagsCore Flags(string name)
        {
            for (int i = 0; WCfgCore.GetByNum(i) is WGObj setting; i++)
                if ((setting as WCfgFlagsCore)?.name() == name)
                    return (WCfgFlagsCore)setting;
            return null;
        }

        /// <summary>The middle pixel's blue, green and red of a frame that draws the stock box 4 m in front of
        /// the eye, without the HDR chain, under the older sky (the "Sky" setting's default).</summary>
        private static byte[] BoxWithoutHdr()
        {
            TestDevice.MapStockCore();
            WGObj._Init_();
            WCfgCore.Init();
            var rc = new WRenderContext();
            var mode = TestDevice.Windowed(Width, Height);
            var caps = new WRenderContext.Caps();
            var box = new Mesh();
            try
            {
                rc.create("d3d11", "no hdr", ref mode, ref caps, 0, 0);
                Flags("TexFlags").set(3, false);  // "CreateHDR"
                rc.created(new List<string>());
                Assert.IsTrue(box.load("$core/3do/DefaultMesh/box.sim", null));
                byte[] pixels = null;
                for (int frame = 0; frame < 3; frame++)
                {
                    TimeCurrent.set(frame / 60.0, frame / 60.0);
                    rc.PrePreRenders();
                    WCamera.SetIndex(-1);
                    WCamera.SetViewportCrop(1.0, Width, Height, 0, 0, Width, Height, 0, 0, Width, Height, 0, 1);
                    WCamera.SetFOV(60.0, 1.2, 12000.0);
                    WCamera.SetCameraPos(new[] { 0.0, -4.0, 100.0 }, new[] { 0f, 1f, 0f }, new[] { 0f, 0f, 1f });
                    rc.PostPreRenders();
                    rc.clear(true, 0, 0, 0, 1, true, 1, true);
                    WHDR.begin();
                    WRenderWorld.ClearDynamic();
                    box.setPos(new Loc(0, 0, 99.5, 0, 0, 0));  // from 99.5 m to 100.5 m high, the eye at its middle
                    WRenderWorld.AddDynamicMeshObj(box, null, false);
                    WRenderWorld.Render(false, true, true);
                    WHDR.end(false);
                    rc.renderFlush();
                    pixels = rc.readRenderTarget(Width, Height);
                    rc.PostRenders();
                    rc.SwapBuffers();
                }
                int at = (Height / 2 * Width + Width / 2) * 4;
                return new[] { pixels[at], pixels[at + 1], pixels[at + 2] };
            }
            finally
            {
                WRenderWorld.ClearDynamic();
                box.Dispose();
                rc.destroy(true);
                WSFS.ClearPathMap();
            }
        }

        // Without the HDR chain the frame draws into the back buffer: a mesh is lit as it is drawn, and the
        // older sky's lighting of the G-buffer, which does not exist, leaves it alone (it painted every surface
        // black). The box's colour is (0.62, 0.6, 0.56), lit by the sun over an ambient of 0.35: each channel
        // lies between 0.35 of the colour and the colour.
        [Test]
        public void WithoutTheHdrChainMeshesAreDrawnLitIntoTheBackBuffer()
        {
            double[] albedo = { 0.56, 0.6, 0.62 };  // blue, green, red: the order of the bytes
            byte[] pixel = BoxWithoutHdr();
            for (int channel = 0; channel < 3; channel++)
            {
                double value = pixel[channel] / 255.0;
                Assert.GreaterOrEqual(value, 0.35 * albedo[channel] - 0.01, "channel {0}", channel);
                Assert.LessOrEqual(value, albedo[channel] + 0.01, "channel {0}", channel);
            }
        }
    }
}
