// A named off-screen target the host draws into between push and pop, then reads (w x h x 4 bytes, blue
// first, top row first) or stretches into a window's pixels. Dispose or the finalizer deletes it once; the
// finalizer's delete waits for the next render-target call, on the render thread.
using System;

namespace dornel.core
{
    public class WRenderTarget : IDisposable
    {
        private IntPtr target;

        public WRenderTarget(string rtName, int w, int h, bool bHDR, bool bSRGB)
        {
            if (exist(rtName))
                throw new InvalidOperationException("RenderTarget already exist");
            target = Native.RenderTarget_Create(rtName, w, h, bHDR, bSRGB);
        }

        ~WRenderTarget() { Release(true); }

        public void Dispose()
        {
            Release(false);
            GC.SuppressFinalize(this);
        }

        private void Release(bool fromFinalizer)
        {
            if (target != IntPtr.Zero)
            {
                Native.RenderTarget_Delete(target, fromFinalizer);
                target = IntPtr.Zero;
            }
        }

        public static bool exist(string rtName) { return rtName != null && Native.RenderTarget_Exist(rtName); }
        public int w() { return Native.RenderTarget_W(target); }
        public int h() { return Native.RenderTarget_H(target); }
        public bool push() { return Native.RenderTarget_Push(target); }
        public void pop() { Native.RenderTarget_Pop(target); }
        public bool fillDC(IntPtr hDC, int wnd_w, int wnd_h) { return Native.RenderTarget_FillDC(target, hDC, wnd_w, wnd_h); }
        public bool read(IntPtr pMem) { return Native.RenderTarget_Read(target, pMem); }
    }
}
