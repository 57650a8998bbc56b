// The main window's keys and characters, queued by the hook and drained by the host each frame.
namespace dornel.rts
{
    public class KeyboardWinImpl
    {
        /// <summary>id 0 key down, 1 key up (data the key code), 2 character (data the UTF-16 unit).</summary>
        public struct Msg
        {
            public int id;
            public int time;
            public int data;
        }

        private static readonly int[] record = new int[3];

        public static void create()
        {
            Native.KeyboardWin_Reset();
        }

        public static void destroy()
        {
            Native.KeyboardWin_Reset();
        }

        public static bool getMsg(ref Msg msg)
        {
            if (Native.KeyboardWin_GetMsg(record) == 0)
            {
                return false;
            }
            msg.id = record[0];
            msg.time = record[1];
            msg.data = record[2];
            return true;
        }
    }
}
