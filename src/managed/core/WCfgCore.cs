// Render settings for the host: the start-up of every subsystem's sliders, and the sliders by number.
using System;

namespace dornel.core
{
    public static class WCfgCore
    {
        public static void Init()
        {
            Native.WCfgCore_Init();
        }

        /// <summary>The slider of that number (its native object until the settings wrappers exist), or a boxed 0.</summary>
        public static object GetByNum(int indx)
        {
            if (indx < 0 || indx >= Native.WCfgCore_SliderCount())
                return 0;
            IntPtr slider = Native.WCfgCore_Slider(indx);
            return slider == IntPtr.Zero ? (object)0 : slider;
        }
    }
}
