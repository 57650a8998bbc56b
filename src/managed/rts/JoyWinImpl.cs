// Up to two system joysticks, polled: four buttons (flags 1, 2, 4, 8) and two axes on -125 .. 125 (flags 16
// and 32 when the axis exists; -1 otherwise).
namespace dornel.rts
{
    public class JoyWinImpl
    {
        public struct Msg
        {
            public int flags;
            public int data1;
            public int data2;
        }

        private static readonly int[] record = new int[3];

        /// <summary>The number of joysticks taken (0 to 2).</summary>
        public static int create()
        {
            return Native.JoyWin_Create();
        }

        /// <summary>A poll of the state: true on every call while the joystick answers, so a loop over it
        /// never ends.</summary>
        public static bool getMsg(int indx, ref Msg msg)
        {
            if (Native.JoyWin_GetMsg(indx, record) == 0)
            {
                return false;
            }
            msg.flags = record[0];
            msg.data1 = record[1];
            msg.data2 = record[2];
            return true;
        }
    }
}
