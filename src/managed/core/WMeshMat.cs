// A mesh material: the host changes its parameters and asks for its textures' sizes. The host defines
// dornel.core.MeshMat, derived from this class with a constructor taking an IntPtr.
using System;

namespace dornel.core
{
    public class WMeshMat : WGObj
    {
        public WMeshMat()
        {
        }

        public WMeshMat(IntPtr _cppObj) : base(_cppObj)
        {
        }

        public void changeParam(string paramName, string val)
        {
            Native.WMeshMat_ChangeParam(Material(), AnsiText.Bytes(paramName ?? ""), AnsiText.Bytes(val ?? ""));
        }

        /// <summary>The name of the texture the parameter binds, or "" when there is no such parameter.</summary>
        public string getTextureName(string name)
        {
            return AnsiText.FromNative(Native.WMeshMat_GetTextureName(Material(), AnsiText.Bytes(name ?? ""))) ?? "";
        }

        public int getTextureWidth(string name)
        {
            return Native.WMeshMat_GetTextureWidth(Material(), AnsiText.Bytes(name ?? ""));
        }

        public int getTextureHeight(string name)
        {
            return Native.WMeshMat_GetTextureHeight(Material(), AnsiText.Bytes(name ?? ""));
        }

        /// <summary>Textures are not saved from here: false.</summary>
        public bool saveTexture(int tex_id, string texName, string fileName)
        {
            return false;
        }

        public void cacheSetSize(int a_cacheSizeMinMB, int a_cacheSizeMaxMB)
        {
        }

        public void cacheGetSize(int flags, out int minMB, out int maxMB, out int curMB, out int peakMB,
                                 string wilcard)
        {
            minMB = maxMB = curMB = peakMB = 0;
        }

        public static bool cacheIsStable()
        {
            return Native.WMeshMat_CacheIsStable();
        }

        public static bool cacheIsLoaded()
        {
            return Native.WMeshMat_CacheIsLoaded();
        }

        public static void cacheProcess()
        {
            Native.WMeshMat_CacheProcess();
        }

        internal IntPtr Material()
        {
            if (cppObj() == IntPtr.Zero)
                throw new Exception("WMeshMat: no material");
            return cppObj();
        }
    }
}
