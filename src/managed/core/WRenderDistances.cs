// The host's notifier of the render-distance setting (VisDistActorStatics).
using System;
using System.Runtime.InteropServices;

namespace dornel.core
{
    /// <summary>Calls the combined handler each time the render-distance setting changes.</summary>
    public class WRenderDistances
    {
        public delegate void OnConfigChangeDelegate();

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        private delegate void NativeNotifier();

        private static readonly WRenderDistances s_instance;
        private static readonly NativeNotifier s_notifier = Notify;
        public static OnConfigChangeDelegate delegateOnConfigChange;

        static WRenderDistances()
        {
            s_instance = new WRenderDistances();
            Native.WRenderDistances_SetNotifier(Marshal.GetFunctionPointerForDelegate(s_notifier));
        }

        public static WRenderDistances Instance
        {
            get { return s_instance; }
        }

        public static void AddOnConfigChange(OnConfigChangeDelegate handler)
        {
            delegateOnConfigChange = (OnConfigChangeDelegate)Delegate.Combine(delegateOnConfigChange, handler);
        }

        public static void RemoveOnConfigChange(OnConfigChangeDelegate handler)
        {
            delegateOnConfigChange = (OnConfigChangeDelegate)Delegate.Remove(delegateOnConfigChange, handler);
        }

        /// <summary>Invokes the handler when there is one.</summary>
        public static void OnConfigChange()
        {
            OnConfigChangeDelegate handler = delegateOnConfigChange;
            if (handler != null)
                handler();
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
