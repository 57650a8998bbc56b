// The landscape's height field for the host's editor. The wrapper holds the native height field of the
// current landscape without owning it; with no landscape every call gives its no-data answer.
using System;
using dornel;

namespace ZEVAN
{
    /// The host's height callback; the height field accepts it and does not call it.
    public delegate float HeightCallBack(float x, float y);

    public interface IW_HFLand
    {
        void LoadTriangulation(int IMin, int JMin, int IMax, int JMax);
        void GetLoadedBlocks(out int pIMin, out int pJMin, out int pIMax, out int pJMax);
        void CreateQuadTree();
        int GetNumLod();
        void SetCurrentView(int IViewMin, int JViewMin, int IViewMax, int JViewMax);
        int PreRender();
        void SetLightParam(float[] LightDir, float[] Ka, float[] Kd);
        void GetLightParam(float[] LightDir, float[] Ka, float[] Kd);
        void SetResolution(float factor);
        float GetResolution();
        void SetScaleSize(float size);
        float GetHeight(int lod, float x, float y, out float dHdX, out float dHdY, out int bCacheUsed);
        float HQ(float x, float y);
        int Trace(float[] RayStart, float[] RayEnd, float[] HitPoint, float step);
        void ToolReloadShaders();
        void HALStatistic();
        void SetHeightCallbackFunction(HeightCallBack callback);
    }

    public class W_HFLand : IW_HFLand
    {
        private const float NoHeight = -1000.0f;

        public IntPtr m_HFLand;

        public W_HFLand(int dummy)
        {
            m_HFLand = Native.HF_Global();
        }

        public static W_HFLand CreateWrapperHFLand()
        {
            return new W_HFLand(0);
        }

        /// Forgets the wrapper; the height field belongs to the landscape.
        public static void DestroyWrapperHFLand(W_HFLand wrapper)
        {
            if (wrapper != null)
                wrapper.m_HFLand = IntPtr.Zero;
        }

        private static void CheckLength(float[] array, int length, string name)
        {
            if (array == null)
                throw new ArgumentNullException(name);
            if (array.Length < length)
                throw new ArgumentException(name + " needs " + length + " values", name);
        }

        public void LoadTriangulation(int IMin, int JMin, int IMax, int JMax)
        {
            Native.HF_LoadTriangulation(m_HFLand, IMin, JMin, IMax, JMax);
        }

        public void GetLoadedBlocks(out int pIMin, out int pJMin, out int pIMax, out int pJMax)
        {
            Native.HF_GetLoadedBlocks(m_HFLand, out pIMin, out pJMin, out pIMax, out pJMax);
        }

        public void CreateQuadTree()
        {
            Native.HF_CreateQuadTree(m_HFLand);
        }

        public int GetNumLod()
        {
            return Native.HF_GetNumLod(m_HFLand);
        }

        public void SetCurrentView(int IViewMin, int JViewMin, int IViewMax, int JViewMax)
        {
            Native.HF_SetCurrentView(m_HFLand, IViewMin, JViewMin, IViewMax, JViewMax);
        }

        /// The landscape's frame pass belongs to the landscape object; without one there is nothing to do.
        public int PreRender()
        {
            return 0;
        }

        public void SetLightParam(float[] LightDir, float[] Ka, float[] Kd)
        {
            CheckLength(LightDir, 3, "LightDir");
            CheckLength(Ka, 4, "Ka");
            CheckLength(Kd, 4, "Kd");
            Native.HF_SetLightParam(m_HFLand, LightDir, Ka, Kd);
        }

        public void GetLightParam(float[] LightDir, float[] Ka, float[] Kd)
        {
            CheckLength(LightDir, 3, "LightDir");
            CheckLength(Ka, 4, "Ka");
            CheckLength(Kd, 4, "Kd");
            Native.HF_GetLightParam(m_HFLand, LightDir, Ka, Kd);
        }

        public void SetResolution(float factor)
        {
            Native.HF_SetResolution(m_HFLand, factor);
        }

        public float GetResolution()
        {
            return Native.HF_GetResolution(m_HFLand);
        }

        public void SetScaleSize(float size)
        {
            Native.HF_SetScaleSize(m_HFLand, size);
        }

        public float GetHeight(int lod, float x, float y, out float dHdX, out float dHdY, out int bCacheUsed)
        {
            dHdX = 0;
            dHdY = 0;
            bCacheUsed = 0;
            return m_HFLand == IntPtr.Zero ? NoHeight : Native.HF_GetHeight(m_HFLand, lod, x, y);
        }

        public float HQ(float x, float y)
        {
            return m_HFLand == IntPtr.Zero ? NoHeight : Native.HF_HQ(m_HFLand, x, y);
        }

        public int Trace(float[] RayStart, float[] RayEnd, float[] HitPoint, float step)
        {
            CheckLength(RayStart, 3, "RayStart");
            CheckLength(RayEnd, 3, "RayEnd");
            CheckLength(HitPoint, 3, "HitPoint");
            return Native.HF_Trace(m_HFLand, RayStart, RayEnd, HitPoint, step);
        }

        public void ToolReloadShaders()
        {
            Native.HF_ToolReloadShaders(m_HFLand);
        }

        public void HALStatistic()
        {
            Native.HF_HALStatistic(m_HFLand);
        }

        /// The height field takes no height callback: nothing is called back, so nothing is kept.
        public void SetHeightCallbackFunction(HeightCallBack callback)
        {
        }
    }
}
