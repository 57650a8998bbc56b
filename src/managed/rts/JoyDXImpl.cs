// The buffered joystick driver: up to sixteen joysticks read as events. Axes (ids 32 to 39) run from -1000
// to 1000, hats (40 to 43) give whole degrees or -1 when centred, buttons (0 to 31, then 44 to 139) 1 or 0.
using System;

namespace dornel.rts
{
    public class JoyDXImpl
    {
        public struct Msg
        {
            public int id;
            public int time;
            public int data;
        }

        private static readonly int[] record = new int[3];

        /// <summary>The number of joysticks; a failure is thrown with its text.</summary>
        public static int create(int level)
        {
            string error = Native.JoyDX_Create(level);
            if (error != null)
            {
                throw new Exception(error);
            }
            return Native.JoyDX_Amount();
        }

        public static void setCoopLevel(int level)
        {
            Native.JoyDX_SetCoopLevel(level);
        }

        public static void destroy()
        {
            Native.JoyDX_Destroy();
        }

        /// <summary>0x1 .. 0x20 the axes X, Y, Z, Rx, Ry, Rz, 0xC0 a slider, 0x100 .. 0x800 the hats.</summary>
        public static int caps(int iJoy)
        {
            return Native.JoyDX_Caps(iJoy);
        }

        public static bool getMsg(int iJoy, ref Msg msg)
        {
            if (Native.JoyDX_GetMsg(iJoy, record) == 0)
            {
                return false;
            }
            msg.id = record[0];
            msg.time = record[1];
            msg.data = record[2];
            return true;
        }

        public static string GetName(int iJoy)
        {
            return Native.JoyDX_GetName(iJoy);
        }
    }
}
