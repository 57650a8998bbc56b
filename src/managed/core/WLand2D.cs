// The 2D navigation map: image tiles of the terrain placed in world coordinates, drawn through the host's
// 2D camera. init names the corner tile (a file in a "navmap" folder) and the world size; the tiles load
// when the map is first drawn. Each frame call prerender with the 2D camera, then renderWorld.
using System;

namespace dornel.core
{
    public class WLand2D : IDisposable
    {
        private IntPtr m_map;

        public WLand2D()
        {
            m_map = Native.Land2D_New();
        }

        ~WLand2D()
        {
            Release(true);
        }

        public bool init(string MapName, double worldSizeX, double worldSizeY)
        {
            return Native.Land2D_Init(Map(), MapName == null ? null : AnsiText.Bytes(MapName), worldSizeX,
                                      worldSizeY);
        }

        /// <summary>Lays the tiles out again from the corner tile; false when it does not load.</summary>
        public bool reload()
        {
            return Native.Land2D_Reload(Map());
        }

        /// <summary>Screen values are the 2D camera's: world minus offset, times scale.</summary>
        public void prerender(float cam_worldScale, float cam_worldXOffset, float cam_worldYOffset, float cam_right,
                              float cam_left, float cam_top, float cam_bottom)
        {
            Native.Land2D_Prerender(Map(), cam_worldScale, cam_worldXOffset, cam_worldYOffset, cam_right, cam_left,
                                    cam_top, cam_bottom);
        }

        public void renderWorld()
        {
            Native.Land2D_RenderWorld(Map());
        }

        public void freeTextures(bool bDestroyArray)
        {
            Native.Land2D_FreeTextures(Map(), bDestroyArray);
        }

        public int pixelsX()
        {
            return Native.Land2D_PixelsX(Map());
        }

        /// <summary>True while the map has no tile table (and after Dispose).</summary>
        public bool destroyed()
        {
            return m_map == IntPtr.Zero || Native.Land2D_Destroyed(m_map);
        }

        public double WorldDx()
        {
            return Native.Land2D_WorldDx(Map());
        }

        public double WorldDy()
        {
            return Native.Land2D_WorldDy(Map());
        }

        public void Dispose()
        {
            Release(false);
            GC.SuppressFinalize(this);
        }

        private IntPtr Map()
        {
            if (m_map == IntPtr.Zero)
                throw new ObjectDisposedException("WLand2D");
            return m_map;
        }

        private void Release(bool fromFinaliser)
        {
            IntPtr held = m_map;
            m_map = IntPtr.Zero;
            if (held != IntPtr.Zero)
                Native.Land2D_Delete(held, fromFinaliser);
        }
    }
}
