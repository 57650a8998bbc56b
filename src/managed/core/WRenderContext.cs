// The render context for the host: window, device, frame hooks and display modes. Creation failures and
// calls that need a created context throw an Exception with the native text ("RenderContext NOT created",
// "RenderContext already exist", "Error initialize D3D", ...).
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using System.Text;

namespace dornel.core
{
    public class WRenderContext : IDisposable
    {
        public delegate void delegateInvalidate();
        public delegate void delegateRestore();

        public static delegateInvalidate pClrInvalidate;
        public static delegateRestore pClrRestore;

        private static readonly InvalidateCallback s_invalidate = CallInvalidate;
        private static bool s_invalidateInstalled;
        private delegate void InvalidateCallback();

        private IntPtr context = IntPtr.Zero;
        private string typeName;

        public struct Mode
        {
            public const int Fields = 8;
            public int cx, cy, bpp, frequency, StereoMode, bChangeScreenRes, bEnableResize, bEnableClose;

            internal void set(int[] n)
            {
                cx = n[0]; cy = n[1]; bpp = n[2]; frequency = n[3];
                StereoMode = n[4]; bChangeScreenRes = n[5]; bEnableResize = n[6]; bEnableClose = n[7];
            }

            internal int[] get()
            {
                return new[] { cx, cy, bpp, frequency, StereoMode, bChangeScreenRes, bEnableResize, bEnableClose };
            }
        }

        public struct Caps
        {
            public const int Fields = 21;
            public const int DRAW_TO_WINDOW = 1, DRAW_TO_BITMAP = 0, DOUBLEBUFFER = 1, SINGLEBUFFER = 0;
            public const int STEREO = 1, STEREO_DONTCARE = 0, TYPE_RGBA = 1, TYPE_COLOURINDEX = 0;
            public int deviceType, doubleBuffered, stereo, pixelType, colourBits, redBits, redShift, greenBits,
                greenShift, blueBits, blueShift, alphaBits, alphaShift, accumBits, accumRedBits, accumGreenBits,
                accumBlueBits, accumAlphaBits, depthBits, stencilBits, auxiliaryBuffers;

            internal void set(int[] n)
            {
                deviceType = n[0]; doubleBuffered = n[1]; stereo = n[2]; pixelType = n[3]; colourBits = n[4];
                redBits = n[5]; redShift = n[6]; greenBits = n[7]; greenShift = n[8]; blueBits = n[9];
                blueShift = n[10]; alphaBits = n[11]; alphaShift = n[12]; accumBits = n[13]; accumRedBits = n[14];
                accumGreenBits = n[15]; accumBlueBits = n[16]; accumAlphaBits = n[17]; depthBits = n[18];
                stencilBits = n[19]; auxiliaryBuffers = n[20];
            }

            internal int[] get()
            {
                return new[] { deviceType, doubleBuffered, stereo, pixelType, colourBits, redBits, redShift,
                    greenBits, greenShift, blueBits, blueShift, alphaBits, alphaShift, accumBits, accumRedBits,
                    accumGreenBits, accumBlueBits, accumAlphaBits, depthBits, stencilBits, auxiliaryBuffers };
            }
        }

        public struct Profile
        {
            public int frames, allTextures, allBytesTextures, vertexes, vertexesClip, triangles, trianglesClip,
                bindTextures, textures, kBytesTextures;
        }

        public WRenderContext()
        {
            context = IntPtr.Zero;
            Native.WRenderContext_InitStartUp();
        }

        public void Dispose()
        {
            destroy(true);
        }

        private void checkValidContext()
        {
            if (context == IntPtr.Zero || Native.WRenderContext_IsCreated() == 0)
                throw new Exception("RenderContext NOT created");
        }

        private void checkContext()
        {
            if (context == IntPtr.Zero)
                throw new Exception("RenderContext NOT created");
        }

        private bool hasWindow()
        {
            return context != IntPtr.Zero && Native.WRenderContext_HasWindow() != 0;
        }

        private static void CallInvalidate()
        {
            try
            {
                var handlers = pClrInvalidate;
                if (handlers != null)
                    handlers();
            }
            catch (Exception error)
            {
                Console.WriteLine("WRenderContext invalidate: " + error.Message);
            }
        }

        public void create(string type, string title, ref Mode initMode, ref Caps initCaps, int windowLeft, int windowTop)
        {
            if (context != IntPtr.Zero)
                throw new Exception("RenderContext already exist");
            if (!s_invalidateInstalled)
            {
                Native.WRenderContext_SetInvalidateCallback(Marshal.GetFunctionPointerForDelegate(s_invalidate));
                s_invalidateInstalled = true;
            }
            initCaps.deviceType = 0;
            string error = Native.WRenderContext_Create(title ?? "", initMode.get(), initCaps.get(), windowLeft, windowTop);
            if (error != null)
                throw new Exception(error);
            context = Native.WRenderContext_Current();
            typeName = type;
        }

        public void created(List<string> aSplashImages)
        {
            if (context == IntPtr.Zero)
                throw new Exception("RenderContext not created");
            if (aSplashImages == null || aSplashImages.Count == 0)
            {
                Native.WRenderContext_Created(null, 0, 0);
                return;
            }
            var block = new List<byte>();
            foreach (string path in aSplashImages)
                block.AddRange(AnsiText.Bytes(path ?? ""));
            byte[] bytes = block.ToArray();
            Native.WRenderContext_Created(bytes, bytes.Length, aSplashImages.Count);
        }

        public void destroy(bool bRestoreMode)
        {
            if (context == IntPtr.Zero)
                return;
            Native.WRenderContext_Destroy(bRestoreMode);
            context = IntPtr.Zero;
        }

        public void FinishedDrawing() { checkContext(); Native.WRenderContext_FrameHook(8); }
        public void PrePreRenders() { checkValidContext(); Native.WRenderContext_FrameHook(12); }
        public void PostPreRenders() { checkValidContext(); Native.WRenderContext_FrameHook(13); }
        public void PostRenders() { checkValidContext(); Native.WRenderContext_FrameHook(14); }
        public void renderPrepareStates() { checkValidContext(); Native.WRenderContext_FrameHook(15); }
        public void renderClearStates() { checkValidContext(); Native.WRenderContext_FrameHook(16); }

        public int SwapBuffers()
        {
            checkValidContext();
            if (!Native.WRenderContext_IsWindowEnabled())
                return 4096;
            return Native.WRenderContext_SwapBuffers();
        }

        public int LoopMsgs(bool bPeekMessage)
        {
            if (context == IntPtr.Zero)
            {
                if (bPeekMessage)
                    Native.WRenderContext_LoopMsgs(true);
                return 0;
            }
            return Native.WRenderContext_LoopMsgs(bPeekMessage);
        }

        public void getStartupMode(ref Mode mode)
        {
            var n = new int[Mode.Fields];
            Native.WRenderContext_GetStartupMode(n);
            mode.set(n);
        }

        public void getMode(ref Mode mode)
        {
            if (!hasWindow())
                checkValidContext();
            var n = new int[Mode.Fields];
            Native.WRenderContext_GetCurrentMode(n);
            mode.set(n);
        }

        public bool getMode(int bChangeScreenRes, int iMode, ref Mode mode)
        {
            int[] n = mode.get();
            if (!Native.WRenderContext_GetMode(bChangeScreenRes, iMode, n))
                return false;
            mode.set(n);
            return true;
        }

        public bool isCreated()
        {
            return context != IntPtr.Zero && Native.WRenderContext_IsCreated() != 0;
        }

        public string getType()
        {
            return typeName;
        }

        public void getCaps(ref Caps caps)
        {
            if (!hasWindow())
                checkValidContext();
            var n = new int[Caps.Fields];
            Native.WRenderContext_GetCaps(n);
            caps.set(n);
        }

        public IntPtr getWindowHandle()
        {
            if (!hasWindow())
                checkValidContext();
            return Native.WRenderContext_GetWindowHandle();
        }

        public bool isFocused()
        {
            checkValidContext();
            return Native.WRenderContext_IsFocused() != 0;
        }

        public bool isEnabled()
        {
            return hasWindow() && Native.WRenderContext_IsRealFocus();
        }

        public bool isWireFrame()
        {
            return hasWindow() && Native.WRenderContext_IsWireFrame();
        }

        public void disable()
        {
            if (hasWindow())
                Native.WRenderContext_Enable(false);
        }

        public void enable()
        {
            if (hasWindow())
                Native.WRenderContext_Enable(true);
        }

        public void setWindowTitle(string title)
        {
            checkValidContext();
            Native.WRenderContext_SetWindowTitle(title ?? "");
        }

        public void setWindowPos(int left, int top)
        {
            checkValidContext();
            Native.WRenderContext_SetWindowPos(left, top);
        }

        public void getWindowPos(out int left, out int top)
        {
            left = top = 0;
            if (hasWindow())
                Native.WRenderContext_GetWindowPos(out left, out top);
        }

        public void clear(bool bColor, float r, float g, float b, float a, bool bDepth, float z, bool bStencil)
        {
            checkValidContext();
            Native.WRenderContext_Clear(bColor, r, g, b, a, bDepth, z, bStencil);
        }

        public void clearRectangle(float x, float y, float width, float height, bool bColor, float r, float g,
                                   float b, float a, bool bDepth, float z, bool bStencil)
        {
            checkValidContext();
            Native.WRenderContext_ClearRectangle(x, y, width, height, bColor, r, g, b, a, bDepth, z, bStencil);
        }

        public uint Color(float r, float g, float b, float a)
        {
            return Native.WRenderContext_ColorRGBA(r, g, b, a);
        }

        public uint Color(byte r, byte g, byte b, byte a)
        {
            return Native.WRenderContext_ColorNative(r, g, b, a);
        }

        public uint ColorNative(byte r, byte g, byte b, byte a)
        {
            return Native.WRenderContext_ColorNative(r, g, b, a);
        }

        public bool Resize(ref Mode initMode)
        {
            checkValidContext();
            return Native.WRenderContext_Resize(initMode.get());
        }

        /// <summary>The current render target's pixels, width x height, blue-green-red-alpha, top row first.</summary>
        internal byte[] readRenderTarget(int width, int height)
        {
            checkValidContext();
            if (width <= 0 || height <= 0)
                throw new ArgumentOutOfRangeException("width", "the size must be positive");
            var pixels = new byte[checked(width * height * 4)];
            Native.WRenderContext_ReadRenderTarget((uint)width, (uint)height, pixels);
            return pixels;
        }

        public static void AddContextDelegates(delegateInvalidate invalidate, delegateRestore restore)
        {
            pClrInvalidate = (delegateInvalidate)Delegate.Combine(pClrInvalidate, invalidate);
            pClrRestore = (delegateRestore)Delegate.Combine(pClrRestore, restore);
        }

        public static void RemoveContextDelegates(delegateInvalidate invalidate, delegateRestore restore)
        {
            pClrInvalidate = (delegateInvalidate)Delegate.Remove(pClrInvalidate, invalidate);
            pClrRestore = (delegateRestore)Delegate.Remove(pClrRestore, restore);
        }

        public void renderFlush()
        {
            checkValidContext();
            Native.WRenderContext_RenderFlush();
        }

        public int getRenderType()
        {
            checkValidContext();
            return Native.WRenderContext_GetRenderType();
        }

        public void drawBeginSprites(int drawMode, WMeshMat pMat)
        {
            checkValidContext();
            Native.WRenderContext_DrawBeginSprites(drawMode, MaterialOf(pMat));
        }

        /// <summary>A square sprite of half-size r over the whole texture.</summary>
        public void drawPushSprite(float x, float y, float z, float r, int rgba, float angle)
        {
            checkValidContext();
            Native.WRenderContext_DrawPushSprite(x, y, z, r, (uint)rgba, angle);
        }

        public void drawEndSprites()
        {
        }

        /// <summary>nXyzuv vertices of five floats; the colour of vertex i is colors[2 i].</summary>
        public void drawTriangleList(WMeshMat pMat, int drawMode, float[] xyzuv, uint[] colors, int nXyzuv,
                                     ushort[] indexes, int nTriangles)
        {
            checkValidContext();
            if (nXyzuv < 0 || nTriangles < 0 || xyzuv == null || colors == null || indexes == null ||
                xyzuv.Length < 5L * nXyzuv || colors.Length < 2L * nXyzuv || indexes.Length < 3L * nTriangles)
                throw new ArgumentException("drawTriangleList: an array is shorter than its count");
            Native.WRenderContext_DrawTriangleList(MaterialOf(pMat), drawMode, xyzuv, colors, nXyzuv, indexes,
                                                   nTriangles);
        }

        public void drawLines(WMeshMat pMat, int drawMode, float[] XYZ, int nPoints, float width, uint colorRGBA,
                              int LineMode)
        {
            checkValidContext();
            if (nPoints < 0 || XYZ == null || XYZ.Length < 3L * nPoints)
                throw new ArgumentException("drawLines: the array is shorter than its count");
            Native.WRenderContext_DrawLines(MaterialOf(pMat), drawMode, XYZ, nPoints, width, colorRGBA, LineMode);
        }

        public void drawTile(float x, float y, float dx, float dy, float z, WMeshMat pMat, uint colorRGBA, float u,
                             float v, float du, float dv)
        {
            checkValidContext();
            Native.WRenderContext_DrawTile(x, y, dx, dy, z, MaterialOf(pMat), colorRGBA, u, v, du, dv);
        }

        /// <summary>Texture n of the texture manager (the newest first): its name, size and kind; "" past the
        /// last.</summary>
        public string getTexture(int n, out int w, out int h, out int d, out int type)
        {
            return AnsiText.FromNative(Native.WRenderContext_GetTexture(n, out w, out h, out d, out type)) ?? "";
        }

        private static IntPtr MaterialOf(WMeshMat material)
        {
            return material == null ? IntPtr.Zero : material.Material();
        }

        public static void SetSimpleRender(bool bSet)
        {
            Native.WRenderContext_SetSimpleRender(bSet);
        }

        public static void SetReloadShadersMode(bool bSet)
        {
            Native.WRenderContext_SetReloadShadersMode(bSet);
        }

        public static bool getTiming(string Key, out int time, out int min_time, out int max_time, out int samples)
        {
            time = min_time = max_time = samples = 0;
            return false;
        }
    }
}
