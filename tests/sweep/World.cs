// The world the sweep's second round runs in: the stock assets mounted, a render context made off screen and the
// sample map loaded, as a game has them while it flies. Calls of the sweep may unload the map or destroy the
// context, as a careless host would; the world is made whole again before the next type is swept, so that
// every type meets a loaded world first and then whatever the calls before left of it. The world also makes
// real objects of the types whose constructors alone give nothing to call (Makers).
using System;
using System.Collections.Generic;
using System.IO;
using dornel.core;
using dornel.GP;
using dornel.rts;
using ZEVAN;

namespace dornel.sweep
{
    internal sealed class World
    {
        private readonly string assets;
        private WRenderContext context;

        internal World(string assets)
        {
            this.assets = Path.GetFullPath(assets);
        }

        /// Mounts the assets; the context and the map come with the first Restore.
        internal void Start()
        {
            CoreDLL.initialize();
            WGObj._Init_();
            WSFS.SetPathMap("core", "", new[] { Path.Combine(assets, "core") });
            WSFS.SetPathMap("jat", "", new[] { Path.Combine(assets, "jat") });
            string user = Path.GetFullPath("user");
            Directory.CreateDirectory(user);
            WSFS.SetPathMap("user", "", new[] { user });
            Restore();
        }

        /// Makes again whatever of the world the calls before took away: the path maps, the context, the map.
        internal void Restore()
        {
            TimeCurrent.set(0.0, 0.0);
            WSFS.SetPathMap("core", "", new[] { Path.Combine(assets, "core") });
            WSFS.SetPathMap("jat", "", new[] { Path.Combine(assets, "jat") });
            if (context == null || !context.isCreated())
                MakeContext();
            if (WLandscape.getSizeX() <= 0 && !WLandscape.cLoadMap(Path.Combine(assets, "maps", "sample", "load.ini")))
                throw new InvalidOperationException("the sample map did not load from " + assets);
            Frame();
        }

        private void MakeContext()
        {
            if (context != null)
            {
                try { context.Dispose(); } catch (Exception) { }
            }
            var mode = new WRenderContext.Mode { cx = 320, cy = 200, bpp = 32, frequency = 60, bEnableClose = 1 };
            var caps = new WRenderContext.Caps();
            context = new WRenderContext();
            context.create("d3d11", "sweep", ref mode, ref caps, -1, -1);
            context.created(new List<string>());
        }

        /// One frame of the world, so that what the calls touch has been drawn once.
        private void Frame()
        {
            context.LoopMsgs(true);
            context.PrePreRenders();
            WCamera.SetIndex(-1);
            WCamera.SetViewportCrop(1.0, 320, 200, 0, 0, 320, 200, 0, 0, 320, 200, 0, 1);
            WCamera.SetFOV(60.0, 1.2, 12000.0);
            WCamera.SetCameraPos(new[] { 7600.0, 9000.0, 300.0 }, new[] { 0f, 0.98058f, -0.19612f }, new[] { 0f, 0.19612f, 0.98058f });
            WLandscape.cPreRender();
            context.PostPreRenders();
            context.clear(true, 0.4f, 0.6f, 0.9f, 1, true, 1, true);
            WRenderWorld.ClearDynamic();
            WRenderWorld.Render(false, true, true);
            context.PostRenders();
            context.SwapBuffers();
            // What the calls before dropped is finalised on the runtime's own thread, which hands it to this one.
            GC.Collect();
            GC.WaitForPendingFinalizers();
            WGObj.deleteCppObjects();
        }

        /// Unloads the map and destroys the context, as a host that ends its flight while it still holds objects.
        internal void TakeDown()
        {
            WRenderWorld.ClearDynamic();
            WLandscape.cUnLoadMap();
            if (context != null && context.isCreated())
                context.destroy(true);
            WGObj.deleteCppObjects();
        }

        /// Ways to make real objects of a type from the stock assets; none for most types.
        internal IEnumerable<Func<object>> Makers(Type type)
        {
            Func<object>[] makers;
            return MakersByType().TryGetValue(type, out makers) ? makers : new Func<object>[0];
        }

        private Dictionary<Type, Func<object>[]> MakersByType()
        {
            string core = Path.Combine(assets, "core");
            Func<string, string> mesh = name => Path.Combine(core, "3do", name);
            return new Dictionary<Type, Func<object>[]>
            {
                { typeof(WHMesh), new Func<object>[] { () => Loaded(new HMesh(), mesh("plane/plane.him")) } },
                { typeof(WMesh), new Func<object>[] { () => Loaded(new Mesh(), mesh("DefaultMesh/box.sim")) } },
                { typeof(WSMesh), new Func<object>[] { () =>
                    {
                        var figure = new dornel.tests.TestSMesh();
                        figure.load(mesh("figure/figure.ske"), mesh("figure/figure.msh"));
                        return figure;
                    } } },
                { typeof(WMeshMat), new Func<object>[] { () => Loaded(new HMesh(), mesh("plane/plane.him")).material(0) } },
                { typeof(WEff3D), new Func<object>[]
                    {
                        () => WEff3D.New("$core/3do/sfx/Sparks.eff"), () => WEff3D.New("$core/3do/sfx/SmokeTrail.eff"),
                        () => WEff3D.New("$core/3do/sfx/Tracer.eff"), () => WEff3D.New("$core/3do/sfx/cord.eff"),
                        () => WEff3D.New("$core/3do/sfx/LandingLight.eff"),
                    } },
                { typeof(WEff3DParams), new Func<object>[] { () => WFObj.get("$core/3do/sfx/Sparks.eff") } },
                { typeof(WFObj), new Func<object>[] { () => WFObj.get("$core/3do/sfx/Trail.eff") } },
                { typeof(WTTFont), new Func<object>[] { () => WTTFont.get("sans") } },
                { typeof(WCfgIntCore), new Func<object>[] { () => FirstSetting<WCfgIntCore>() } },
                { typeof(WCfgFlagsCore), new Func<object>[] { () => FirstSetting<WCfgFlagsCore>() } },
                { typeof(Projector), new Func<object>[] { () => Projector.create() } },
                { typeof(WRenderTarget), new Func<object>[] { () => new WRenderTarget("sweep_rt", 8, 8, false, false) } },
                { typeof(W_LinearObjectManager), new Func<object>[] { () => OwnRoads() } },
                { typeof(W_BaseElement), new Func<object>[] { () => OwnRoads().GetFirstElement(3) } },
                { typeof(W_Trajectory), new Func<object>[] { () => OwnRoads().GetFirstElement(3).GetTrajectory() } },
            };
        }

        private static T Loaded<T>(T mesh, string file) where T : class
        {
            var hier = mesh as WHMesh;
            if (hier != null)
                hier.load(file, null);
            var single = mesh as WMesh;
            if (single != null)
                single.load(file, null);
            return mesh;
        }

        private static T FirstSetting<T>() where T : class
        {
            for (int i = 0; i < 1000; ++i)
            {
                object setting = WCfgCore.GetByNum(i);
                if (setting is int)
                    return null;
                if (setting is T)
                    return (T)setting;
            }
            return null;
        }

        /// A linear-object manager of the host's own with one two-node road.
        private static W_LinearObjectManager OwnRoads()
        {
            var manager = new W_LinearObjectManager();
            manager.CreateElement2(3, new[] { Node(7000, 9000), Node(7300, 9000) });
            return manager;
        }

        private static w_sNode Node(double x, double y)
        {
            return new w_sNode { pos = new Point3d(x, y, 5), cp1 = new Point3d(x - 30, y, 5), cp2 = new Point3d(x + 30, y, 5) };
        }

        internal void Stop()
        {
            WRenderWorld.ClearDynamic();
            WLandscape.cUnLoadMap();
            if (context != null && context.isCreated())
                context.destroy(true);
            CoreDLL.terminate();
        }
    }
}
