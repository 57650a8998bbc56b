// The world the sweep's second round runs in: the stock assets mounted, a render context made off screen and the
// sample map loaded, as a game has them while it flies. Calls of the sweep may unload the map or destroy the
// context, as a careless host would; the world is made whole again before the next type is swept, so that
// every type meets a loaded world first and then whatever the calls before left of it.
using System;
using System.Collections.Generic;
using System.IO;
using dornel.core;
using dornel.rts;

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
            WCamera.SetCameraPos(new[] { 7600.0, 9000.0, 300.0 }, new[] { 0f, 0.98058f, -0.19612f }, new[] { 0f, 0f, 1f });
            WLandscape.cPreRender();
            context.PostPreRenders();
            context.clear(true, 0.4f, 0.6f, 0.9f, 1, true, 1, true);
            WRenderWorld.ClearDynamic();
            WRenderWorld.Render(false, true, true);
            context.PostRenders();
            context.SwapBuffers();
            WGObj.deleteCppObjects();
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
