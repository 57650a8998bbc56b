// The main window the input drivers hook: set it before creating them.
using System;

namespace dornel.rts
{
    public class MainWin32Impl
    {
        /// <summary>Hooks the window that dornel.core.WRenderContext.getWindowHandle gives (IntPtr.Zero
        /// unhooks). Changing the window destroys the buffered mouse, keyboard and joystick drivers.</summary>
        public static void set(IntPtr hWnd, bool bFull)
        {
            Native.MainWin32_Set(hWnd, bFull);
        }

        /// <summary>Whether keyboard and joystick reading answer nothing while the window is disabled.</summary>
        public static void setCheckWinEnabled(bool bCheck)
        {
            Native.MainWin32_SetCheckWinEnabled(bCheck);
        }
    }
}
