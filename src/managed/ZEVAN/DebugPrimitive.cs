// The landscape editor's debug primitives: vertices and indices handed over as arrays (checked against
// their counts here), drawn with the editor's programs. Destroy releases the buffers; Dispose and the
// finaliser also free the native object.
using System;

namespace ZEVAN
{
    public abstract class DebugPrimitive : IDisposable
    {
        private IntPtr m_native;

        internal DebugPrimitive(int kind)
        {
            m_native = dornel.Native.ZEVAN_Primitive_Create(kind);
        }

        ~DebugPrimitive()
        {
            Free(true);
        }

        public void Dispose()
        {
            Free(false);
            GC.SuppressFinalize(this);
        }

        private void Free(bool fromFinaliser)
        {
            if (m_native != IntPtr.Zero)
            {
                dornel.Native.ZEVAN_Primitive_Free(m_native, fromFinaliser);
                m_native = IntPtr.Zero;
            }
        }

        internal IntPtr Native
        {
            get
            {
                if (m_native == IntPtr.Zero)
                    throw new ObjectDisposedException(GetType().Name);
                return m_native;
            }
        }

        public void Destroy()
        {
            if (m_native != IntPtr.Zero)
                dornel.Native.ZEVAN_Primitive_Destroy(m_native);
        }

        /// <summary>count vertices of vertexSize bytes from the start of data.</summary>
        public void SetVertexData(byte[] data, int count, int vertexSize)
        {
            CheckBytes(data, count, vertexSize);
            dornel.Native.ZEVAN_Primitive_SetVertexData(Native, data, count, vertexSize);
        }

        public void SetVertexData(float[] data, int count, int vertexSize)
        {
            SetVertexData(AsBytes(data), count, vertexSize);
        }

        /// <summary>count indices of indexSize bytes from the start of data.</summary>
        public void SetIndexData(byte[] data, int count, int indexSize)
        {
            CheckBytes(data, count, indexSize);
            dornel.Native.ZEVAN_Primitive_SetIndexData(Native, data, count, indexSize);
        }

        public void SetIndexData(ushort[] data, int count)
        {
            SetIndexData(AsBytes(data), count, 2);
        }

        public void SetIndexData(uint[] data, int count)
        {
            SetIndexData(AsBytes(data), count, 4);
        }

        internal static void CheckTransform(float[] transform)
        {
            if (transform != null && transform.Length < 16)
                throw new ArgumentException("a transform has 16 floats", "transform");
        }

        internal void RenderWith(float[] transform, bool color, bool normal, bool uv)
        {
            CheckTransform(transform);
            dornel.Native.ZEVAN_Primitive_Render(Native, transform, color, normal, uv);
        }

        internal static void CheckFloats(float[] values, int n, string name)
        {
            if (values == null || values.Length < n)
                throw new ArgumentException(name + " needs " + n + " floats", name);
        }

        private static void CheckBytes(byte[] data, int count, int size)
        {
            if (count < 0 || size < 0)
                throw new ArgumentOutOfRangeException("count", "a count and a size are not negative");
            long bytes = (long)count * size;
            if (bytes > 0 && (data == null || data.Length < bytes))
                throw new ArgumentException("the array holds fewer than " + bytes + " bytes", "data");
        }

        private static byte[] AsBytes(Array values)
        {
            if (values == null)
                return null;
            var bytes = new byte[Buffer.ByteLength(values)];
            Buffer.BlockCopy(values, 0, bytes, 0, bytes.Length);
            return bytes;
        }
    }

    /// <summary>Triangles of position, colour and uv with 16-bit indices, lit by the editor's light vector.</summary>
    public class TrianglePrimitive : DebugPrimitive
    {
        public TrianglePrimitive() : base(0) { }
        internal TrianglePrimitive(int kind) : base(kind) { }

        public void Render(float[] transform, bool color, bool normal, bool uv)
        {
            RenderWith(transform, color, normal, uv);
        }

        public void SetFragmentShaderParam4(string name, float[] p)
        {
            SetParam4(true, name, p);
        }

        public void SetVertexShaderParam4(string name, float[] p)
        {
            SetParam4(false, name, p);
        }

        public void SetCameraAndSun(float[] pDir, float[] pEyes, float[] pSun)
        {
            CheckFloats(pDir, 3, "pDir");
            CheckFloats(pEyes, 3, "pEyes");
            CheckFloats(pSun, 3, "pSun");
            dornel.Native.ZEVAN_Primitive_SetCameraAndSun(Native, pDir, pEyes, pSun);
        }

        /// <summary>Blended, with the text program and its glyph texture (a native texture, or zero).</summary>
        public void RenderText(float[] transform, bool color, bool normal, bool uv, IntPtr pTex)
        {
            CheckTransform(transform);
            dornel.Native.ZEVAN_Primitive_RenderText(Native, transform, color, normal, uv, pTex);
        }

        /// <summary>Blended, through the cloud test program with the uploaded textures.</summary>
        public void RenderNoTexture(float[] transform)
        {
            CheckTransform(transform);
            dornel.Native.ZEVAN_Primitive_RenderNoTexture(Native, transform);
        }

        public const int VolumeFloats = 2396745;
        public const int MieFloats = 1801 * 192;

        /// <summary>"Test::volumeTexture": 128 x 128 x 128, its eight levels one after another.</summary>
        public void UpdateVolumeTexture(float[] pData)
        {
            CheckFloats(pData, VolumeFloats, "pData");
            dornel.Native.ZEVAN_Primitive_UpdateVolumeTexture(pData);
        }

        /// <summary>"Test::mieTexture": 1801 x 192 floats.</summary>
        public virtual void UpdateMieTexture(float[] pData, float meanCos, float meanSquareAngle)
        {
            CheckFloats(pData, MieFloats, "pData");
            dornel.Native.ZEVAN_Primitive_UpdateMieTexture(pData, meanCos, meanSquareAngle);
        }

        private static void SetParam4(bool pixel, string name, float[] p)
        {
            if (name == null || p == null)
                return;
            CheckFloats(p, 4, "p");
            dornel.Native.ZEVAN_Primitive_SetShaderParam4(pixel, dornel.AnsiText.Bytes(name), p);
        }
    }

    /// <summary>Triangles of position and colour with 32-bit indices.</summary>
    public class TrianglePrimitive32 : TrianglePrimitive
    {
        public TrianglePrimitive32() : base(1) { }

        public const int StratusMieFloats = 1801;
        public const int StratusParamFloats = 5 * 10;
        public const int NoiseNormalFloats = 256 * 256 * 4;
        public const int HeightMapBytes = 512 * 512;

        /// <summary>The stratus textures: scattering (1801 floats), parameters (5 x 10 floats), noise normals
        /// (256 x 256, four floats each) and the height map (512 x 512 bytes).</summary>
        public void UpdateMieTexture(float[] pData, float[] pDataParams, float[] pDataNN, byte[] pDataHeightMap,
                                     float meanCos, float meanSquareAngle)
        {
            CheckFloats(pData, StratusMieFloats, "pData");
            CheckFloats(pDataParams, StratusParamFloats, "pDataParams");
            CheckFloats(pDataNN, NoiseNormalFloats, "pDataNN");
            if (pDataHeightMap == null || pDataHeightMap.Length < HeightMapBytes)
                throw new ArgumentException("pDataHeightMap needs " + HeightMapBytes + " bytes", "pDataHeightMap");
            dornel.Native.ZEVAN_Primitive_UpdateStratusTextures(pData, pDataParams, pDataNN, pDataHeightMap, meanCos,
                                                                meanSquareAngle);
        }
    }

    /// <summary>Lines of position and colour with 16-bit indices, drawn without indices when there are none.</summary>
    public class VertexArray : DebugPrimitive
    {
        public VertexArray() : base(2) { }
        internal VertexArray(int kind) : base(kind) { }

        public void Render(float[] transform, bool color, bool normal)
        {
            RenderWith(transform, color, normal, false);
        }

        public void SetZEnable(bool enable)
        {
            dornel.Native.ZEVAN_Primitive_SetZEnable(Native, enable);
        }
    }

    /// <summary>Lines with 32-bit indices.</summary>
    public class VertexArray32i : VertexArray
    {
        public VertexArray32i() : base(3) { }
    }
}
