// The host's notifier of the terrain texture size setting (TerrainTextureSize).
using System;
using System.Runtime.InteropServices;

namespace dornel.core
{
    /// <summary>Calls the combined handler each time the terrain texture size setting changes.</summary>
    public class WTerrainTextureSize
    {
        public delegate void OnConfigChangeDelegate();

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        private delegate void NativeNotifier();

        private static readonly WTerrainTextureSize s_instance;
        private static readonly NativeNotifier s_notifier = Notify;
        private static OnConfigChangeDelegate s_handlers;

        static WTerrainTextureSize()
        {
            s_instance = new WTerrainTextureSize();
            Native.WTerrainTextureSize_SetNotifier(Marshal.GetFunctionPointerForDelegate(s_notifier));
        }

        private WTerrainTextureSize()
        {
        }

        public static WTerrainTextureSize Instance
        {
            get { return s_instance; }
        }

        public void AddOnConfigChange(OnConfigChangeDelegate handler)
        {
            s_handlers = (OnConfigChangeDelegate)Delegate.Combine(s_handlers, handler);
        }

        public void RemoveOnConfigChange(OnConfigChangeDelegate handler)
        {
            s_handlers = (OnConfigChangeDelegate)Delegate.Remove(s_handlers, handler);
        }

        /// <summary>Invokes the handlers when there are any.</summary>
        public static void OnConfigChange()
        {
            OnConfigChangeDelegate handlers = s_handlers;
            if (handlers != null)
                handlers();
        }

        /// <summary>The native side's call; no exception goes back.</summary>
        private static void Notify()
        {
            try
            {
                OnConfigChange();
            }
            catch (Exception)
            {
                // A failing handler must not take the native caller down.
            }
        }
    }
}
