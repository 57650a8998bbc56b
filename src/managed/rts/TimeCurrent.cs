// The engine clock, set by the host once a frame before anything else of the frame.
namespace dornel.rts
{
    public static class TimeCurrent
    {
        /// <summary>Stores game time and real time, in seconds.</summary>
        public static void set(double game, double real)
        {
            Native.TimeCurrent_Set(game, real);
        }
    }
}
