// The native sound-event callback for the host's sound library.
using System;

namespace dornel.core
{
    public static class FMODCallBackNative
    {
        /// <summary>The address of the native callback: for event types 3 and 4 it calls the event's user data
        /// as a function of the same form and answers its result; for others it answers 0.</summary>
        public static IntPtr GetCallBackPtr()
        {
            return Native.FMOD_CallBackPtr();
        }
    }
}
