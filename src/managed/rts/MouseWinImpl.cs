// The main window's mouse, queued by the hook and drained by the host each frame, and the cursor over it.
namespace dornel.rts
{
    public class MouseWinImpl
    {
        /// <summary>id 0 button down, 1 button up (data1 the button: 0 left, 1 right, 2 middle), 2 move or
        /// wheel (data1, data2 the client position, y downward; data3 the wheel, 120 a notch away from the
        /// user).</summary>
        public struct Msg
        {
            public int id;
            public int time;
            public int data1;
            public int data2;
            public int data3;
        }

        private static readonly int[] record = new int[5];

        /// <summary>Empties the queue; the normal cursor is shown.</summary>
        public static void create()
        {
            Native.MouseWin_Reset();
        }

        /// <summary>Empties the queue and shows the normal cursor again.</summary>
        public static void destroy()
        {
            Native.MouseWin_Reset();
        }

        public static bool getMsg(ref Msg msg)
        {
            if (Native.MouseWin_GetMsg(record) == 0)
            {
                return false;
            }
            msg.id = record[0];
            msg.time = record[1];
            msg.data1 = record[2];
            msg.data2 = record[3];
            msg.data3 = record[4];
            return true;
        }

        /// <summary>0 hides the cursor; any other id shows it with its shape.</summary>
        public static void setCursor(int cursor)
        {
            Native.MouseWin_SetCursor(cursor);
        }
    }
}
