// The landscape editor's immediate drawing: points and lines through one shared buffer, drawn with the
// editor's programs. Coloured vertices are 16 bytes (three floats, then a 32-bit colour). Init enters
// editor mode (block streaming stops) until Clear.
using System;

namespace ZEVAN
{
    public static class I_ToolPrimitive
    {
        public const int ColouredVertexBytes = 16;

        public static void Init() { dornel.Native.ZEVAN_ToolPrimitive_Init(); }
        public static void Clear() { dornel.Native.ZEVAN_ToolPrimitive_Clear(); }

        public static void DrawPoints(float[] points, int count, float pointSize)
        {
            CheckFloats(points, count, "points");
            dornel.Native.ZEVAN_ToolPrimitive_DrawPoints(points, count, pointSize);
        }

        public static void DrawColouredPoints(byte[] vertices, int count, float pointSize)
        {
            CheckVertices(vertices, count);
            dornel.Native.ZEVAN_ToolPrimitive_DrawColouredPoints(vertices, count, pointSize);
        }

        public static void DrawLine(float[] points, int count)
        {
            CheckFloats(points, count, "points");
            dornel.Native.ZEVAN_ToolPrimitive_DrawLine(points, count);
        }

        /// <summary>Every vertex takes the colour.</summary>
        public static void DrawLine(float[] points, int count, uint colour)
        {
            CheckFloats(points, count, "points");
            dornel.Native.ZEVAN_ToolPrimitive_DrawLineColour(points, count, colour);
        }

        public static void DrawColouredLine(byte[] vertices, int count)
        {
            CheckVertices(vertices, count);
            dornel.Native.ZEVAN_ToolPrimitive_DrawColouredLine(vertices, count);
        }

        public static void DrawColouredLineNoZ(byte[] vertices, int count)
        {
            CheckVertices(vertices, count);
            dornel.Native.ZEVAN_ToolPrimitive_DrawColouredLineNoZ(vertices, count);
        }

        public static void DrawColouredLineStrip(byte[] vertices, int count)
        {
            CheckVertices(vertices, count);
            dornel.Native.ZEVAN_ToolPrimitive_DrawColouredLineStrip(vertices, count);
        }

        public static void ActivateCamera(bool enable) { dornel.Native.ZEVAN_ToolPrimitive_ActivateCamera(enable); }

        public static void SetLightVector(float x, float y, float z)
        {
            dornel.Native.ZEVAN_ToolPrimitive_SetLightVector(x, y, z);
        }

        public static void GetLightVector(out float x, out float y, out float z)
        {
            dornel.Native.ZEVAN_ToolPrimitive_GetLightVector(out x, out y, out z);
        }

        /// <summary>1 when the current camera sees the box of corners min and max (three floats each).</summary>
        public static int IsVisible(float[] min, float[] max)
        {
            DebugPrimitive.CheckFloats(min, 3, "min");
            DebugPrimitive.CheckFloats(max, 3, "max");
            return dornel.Native.ZEVAN_ToolPrimitive_IsVisible(min, max);
        }

        private static void CheckFloats(float[] points, int count, string name)
        {
            if (count < 0)
                throw new ArgumentOutOfRangeException("count", "a count is not negative");
            if (count > 0 && (points == null || points.Length < 3L * count))
                throw new ArgumentException(name + " holds fewer than " + count + " points", name);
        }

        private static void CheckVertices(byte[] vertices, int count)
        {
            if (count < 0)
                throw new ArgumentOutOfRangeException("count", "a count is not negative");
            if (count > 0 && (vertices == null || vertices.Length < (long)ColouredVertexBytes * count))
                throw new ArgumentException("vertices holds fewer than " + count + " vertices", "vertices");
        }
    }

    /// <summary>An image file as a texture for the editor, with its pixels kept (bottom row first).</summary>
    public class Texture : IDisposable
    {
        private IntPtr m_native;

        public Texture()
        {
            m_native = dornel.Native.ZEVAN_Texture_New();
        }

        ~Texture()
        {
            Free(true);
        }

        public void Dispose()
        {
            Free(false);
            GC.SuppressFinalize(this);
        }

        /// <summary>The native side releases the texture when it deletes the object, which it defers to the
        /// render thread when asked from the finaliser.</summary>
        private void Free(bool fromFinaliser)
        {
            if (m_native != IntPtr.Zero)
            {
                dornel.Native.ZEVAN_Texture_Delete(m_native, fromFinaliser);
                m_native = IntPtr.Zero;
            }
        }

        private IntPtr Native
        {
            get
            {
                if (m_native == IntPtr.Zero)
                    throw new ObjectDisposedException("Texture");
                return m_native;
            }
        }

        /// <summary>A kind the editor gives the texture; kept here only.</summary>
        public string Type { get; private set; }
        public void SetType(string type) { Type = type; }

        public void Destroy()
        {
            if (m_native != IntPtr.Zero)
                dornel.Native.ZEVAN_Texture_Destroy(m_native);
        }

        public void CreateFromFile(string fileName)
        {
            if (fileName == null)
                throw new ArgumentNullException("fileName");
            dornel.Native.ZEVAN_Texture_CreateFromFile(Native, dornel.AnsiText.Bytes(fileName));
        }

        public void CreateFromMemory(byte[] data, int width, int height, int channels, bool compress)
        {
            dornel.Native.ZEVAN_Texture_CreateFromMemory(Native, data, width, height, channels, compress);
        }

        public void SetData(byte[] data, int width, int height, int channels, bool compress)
        {
            dornel.Native.ZEVAN_Texture_SetData(Native, data, width, height, channels, compress);
        }

        /// <summary>The pixels (four bytes each) into dst, which holds at least TextureSize bytes.</summary>
        public void CopyData(byte[] dst)
        {
            int size = TextureSize();
            if (dst == null || dst.Length < size)
                throw new ArgumentException("dst holds fewer than " + size + " bytes", "dst");
            dornel.Native.ZEVAN_Texture_CopyData(Native, dst);
        }

        public int Width() { return dornel.Native.ZEVAN_Texture_Width(Native); }
        public int Height() { return dornel.Native.ZEVAN_Texture_Height(Native); }
        public int TextureSize() { return dornel.Native.ZEVAN_Texture_TextureSize(Native); }
        public IntPtr GetTexPtr() { return dornel.Native.ZEVAN_Texture_GetTexPtr(Native); }
    }
}
