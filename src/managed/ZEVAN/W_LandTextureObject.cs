// The landscape's ground textures for the host's editor: a block's texture map handed over again, the textures
// loaded again, the ground sub-type at a point. The wrapper holds the native object of the current landscape
// without owning it; with none, or once that landscape is gone, every call does nothing and answers -1.
using System;
using dornel;

namespace ZEVAN
{
    public interface IW_LandTextureObject
    {
        void PassTextureMap(int iBlock, int jBlock, int[] GlobalMapTable, int GlobalMapTableSize, byte[] map,
                            int mapSize);
        void ReloadTextures(bool bumpTextures, bool tiles);
    }

    public class W_LandTextureObject : IW_LandTextureObject, IDisposable
    {
        private const int NoSubType = -1;

        public IntPtr m_LandTextureObject;

        /// <summary>The wrapper of the current landscape's ground textures.</summary>
        public W_LandTextureObject(int dummy)
        {
            m_LandTextureObject = Native.W_LandTextureObject_Global();
        }

        ~W_LandTextureObject() { }

        public void Dispose()
        {
            m_LandTextureObject = IntPtr.Zero;
            GC.SuppressFinalize(this);
        }

        public static W_LandTextureObject CreateWrapperLandTextureObject()
        {
            return new W_LandTextureObject(1);
        }

        public static void DestroyWrapperLandTextureObject(object wrapper)
        {
            var textures = wrapper as W_LandTextureObject;
            if (textures != null)
                textures.Dispose();
        }

        /// <summary>Builds the block's type-mask texture again from its map and has its geometry rebuilt. The
        /// table and the map are handed on with their sizes; each must hold at least that many values.</summary>
        public void PassTextureMap(int iBlock, int jBlock, int[] GlobalMapTable, int GlobalMapTableSize, byte[] map,
                                   int mapSize)
        {
            CheckSized(GlobalMapTable, GlobalMapTableSize, "GlobalMapTable");
            CheckSized(map, mapSize, "map");
            if (m_LandTextureObject != IntPtr.Zero)
                Native.W_LandTextureObject_PassTextureMap(m_LandTextureObject, iBlock, jBlock, GlobalMapTable,
                                                          GlobalMapTableSize, map, mapSize);
        }

        public void ReloadTextures(bool bumpTextures, bool tiles)
        {
            if (m_LandTextureObject != IntPtr.Zero)
                Native.W_LandTextureObject_ReloadTextures(m_LandTextureObject, bumpTextures, tiles);
        }

        /// <summary>The ground sub-type at a world point; -1 when unknown.</summary>
        public int GetSubType(float x, float y)
        {
            if (m_LandTextureObject == IntPtr.Zero)
                return NoSubType;
            return Native.W_LandTextureObject_GetSubType(m_LandTextureObject, x, y);
        }

        /// A null array goes with a size of 0 only.
        private static void CheckSized(Array array, int size, string name)
        {
            if (size < 0)
                throw new ArgumentOutOfRangeException(name + "Size", size, name + ": a negative size");
            if (array == null ? size > 0 : array.Length < size)
                throw new ArgumentException(name + " holds fewer than " + size + " values", name);
        }
    }
}
