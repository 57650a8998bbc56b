// Render settings for the host: the start-up of every subsystem's sliders, and the sliders by number.
using System;

namespace dornel.core
{
    /// <summary>The one list of render settings, in registration order.</summary>
    public static class WCfgCore
    {
        /// <summary>Raises the event on which late subsystems register their settings.</summary>
        public static void Init()
        {
            Native.WCfgCore_Init();
        }

        /// <summary>The wrapper (WCfgIntCore or WCfgFlagsCore) of setting indx, or a boxed 0 when indx is
        /// outside the list.</summary>
        public static object GetByNum(int indx)
        {
            if (indx < 0 || indx >= Native.WCfgCore_SliderCount())
                return 0;
            IntPtr slider = Native.WCfgCore_Slider(indx);
            if (slider == IntPtr.Zero)
                return 0;
            object wrapper = WGObj.getWrapper(slider);
            return wrapper ?? (object)0;
        }
    }
}
