// The editor's tool layer: the texture layers it draws over the ground, each switched on or off and given
// an alpha. The wrapper holds the landscape whose tool layer it reaches; without one every call does
// nothing and answers false or 0.
using System;
using dornel;

namespace ZEVAN
{
    public interface IW_ToolLayer
    {
        void PassTextureMap(int iBlock, int jBlock, int nLayer, int channels, byte[] map, int mapSize);
        void SetLayer(int num, bool enable);
        bool GetLayer(int num);
        void SetLayerAlpha(int num, byte alpha);
        byte GetLayerAlpha(int num);
    }

    public class W_ToolLayer : IW_ToolLayer, IDisposable
    {
        /// The landscape whose tool layer this is, or zero when it has none.
        public IntPtr m_ToolLayer;

        public W_ToolLayer()
        {
            IntPtr landscape = Native.W_TLandscape_Global();
            m_ToolLayer = Native.W_TLandscape_HasToolLayer(landscape) ? landscape : IntPtr.Zero;
        }

        public void Dispose()
        {
            m_ToolLayer = IntPtr.Zero;
            GC.SuppressFinalize(this);
        }

        public void PassTextureMap(int iBlock, int jBlock, int nLayer, int channels, byte[] map, int mapSize)
        {
            if (map == null)
                throw new ArgumentNullException("map");
            if (mapSize < 0 || map.Length < mapSize)
                throw new ArgumentException("map holds fewer than mapSize bytes", "map");
            Native.W_ToolLayer_PassTextureMap(m_ToolLayer, iBlock, jBlock, nLayer, channels, map, mapSize);
        }

        public void SetLayer(int num, bool enable) { Native.W_ToolLayer_SetLayer(m_ToolLayer, num, enable); }
        public bool GetLayer(int num) { return Native.W_ToolLayer_GetLayer(m_ToolLayer, num); }
        public void SetLayerAlpha(int num, byte alpha) { Native.W_ToolLayer_SetLayerAlpha(m_ToolLayer, num, alpha); }
        public byte GetLayerAlpha(int num) { return Native.W_ToolLayer_GetLayerAlpha(m_ToolLayer, num); }
    }
}
