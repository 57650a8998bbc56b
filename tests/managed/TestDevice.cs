using System;
using System.Collections.Generic;
using System.IO;
using dornel.core;
using dornel.rts;

namespace dornel.tests
{
    /// <summary>What the managed tests set up alike: the generated stock assets, and a render context made the
    /// way the host makes it (windowed, off screen without a display, created without splash images).</summary>
    internal static class TestDevice
    {
        /// <summary>The generated stock assets of a path root, beside the folder of the programs.</summary>
        public static string StockAssets(string root = "core")
        {
            return Path.GetFullPath(Path.Combine(AppDomain.CurrentDomain.BaseDirectory, "..", "assets", root));
        }

        /// <summary>Maps "core" to the stock core assets.</summary>
        public static void MapStockCore()
        {
            WSFS.SetPathMap("core", "", new[] { StockAssets() });
        }

        /// <summary>A windowed mode of the client size, 32 bits at 60 Hz.</summary>
        public static WRenderContext.Mode Windowed(int width, int height)
        {
            var mode = new WRenderContext.Mode();
            mode.cx = width;
            mode.cy = height;
            mode.bpp = 32;
            mode.frequency = 60;
            return mode;
        }

        /// <summary>A created render context of the client size; nothing is left over when making it fails.</summary>
        public static WRenderContext Open(string title, int width, int height)
        {
            var rc = new WRenderContext();
            var mode = Windowed(width, height);
            var caps = new WRenderContext.Caps();
            try
            {
                rc.create("d3d11", title, ref mode, ref caps, 0, 0);
                rc.created(new List<string>());
            }
            catch
            {
                rc.destroy(true);
                throw;
            }
            return rc;
        }
    }
}
