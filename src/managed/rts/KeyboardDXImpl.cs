// The buffered keyboard: physical keys, pressed and released, without repeats.
namespace dornel.rts
{
    public class KeyboardDXImpl
    {
        public struct Msg
        {
            public int id;
            public int time;
            public bool press;
        }

        private static readonly int[] record = new int[3];

        /// <summary>Levels 0 (background) and 1 (foreground); a failure is logged as a warning.</summary>
        public static void create(int level)
        {
            Native.KeyboardDX_Create(level);
        }

        public static void setCoopLevel(int level)
        {
            Native.KeyboardDX_SetCoopLevel(level);
        }

        public static void destroy()
        {
            Native.KeyboardDX_Destroy();
        }

        public static bool getMsg(ref Msg msg)
        {
            if (Native.KeyboardDX_GetMsg(record) == 0)
            {
                return false;
            }
            msg.id = record[0];
            msg.time = record[1];
            msg.press = record[2] == 0;
            return true;
        }
    }
}
