// Managed start-up: log output to the host's console, the log level, and the timer resolution.
using System;

namespace dornel.rts
{
    public class CoreDLL
    {
        /// <summary>The timer resolution, in milliseconds, that initialize asked for.</summary>
        private static uint wTimerRes;

        static CoreDLL()
        {
        }

        /// <summary>From now on log lines go to the console. 1 when that switch failed, else 0.</summary>
        public static int initialize()
        {
            int result = 0;
            try
            {
                dornel.core.ManagedConsole.Enable(true);
            }
            catch (Exception e)
            {
                Console.WriteLine(e);
                result = 1;
            }
            // The timer already has the finest resolution here: nothing to ask for.
            wTimerRes = 1;
            return result;
        }

        /// <summary>Log lines go to standard output again. 1 when that switch failed, else 0.</summary>
        public static int terminate()
        {
            int result = 0;
            try
            {
                dornel.core.ManagedConsole.Enable(false);
            }
            catch (Exception e)
            {
                Console.WriteLine(e);
                result = 1;
            }
            return result;
        }

        /// <summary>0 hides warnings and log lines, 1 shows warnings, 2 also log lines.</summary>
        public static void setLogLevel(int level)
        {
            Native.CoreDLL_SetLogLevel(level);
        }

        public static int memGetTotalAllocated()
        {
            return 1;
        }

        public static void memHeapInfo(int cmd)
        {
            Native.CoreDLL_MemHeapInfo(cmd);
        }

        public static void ReserveBottomMemory()
        {
        }

        internal static uint TimerResolution
        {
            get { return wTimerRes; }
        }
    }
}
