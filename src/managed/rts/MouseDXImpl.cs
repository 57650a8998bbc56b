// The buffered mouse: relative motion (ids 8, 9), the wheel (10) and buttons 0 to 7.
namespace dornel.rts
{
    public class MouseDXImpl
    {
        public struct Msg
        {
            public int id;
            public int time;
            public int data;
        }

        private static readonly int[] record = new int[3];

        /// <summary>Levels 0 (background), 1 (foreground, cursor hidden) and 2 (foreground, exclusive); a
        /// failure is logged as a warning.</summary>
        public static void create(int level)
        {
            Native.MouseDX_Create(level);
        }

        public static void setCoopLevel(int level)
        {
            Native.MouseDX_SetCoopLevel(level);
        }

        public static void destroy()
        {
            Native.MouseDX_Destroy();
        }

        public static bool getMsg(ref Msg msg)
        {
            if (Native.MouseDX_GetMsg(record) == 0)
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
