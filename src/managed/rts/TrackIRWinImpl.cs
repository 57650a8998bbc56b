// The head tracker: connects once, then answers the head's rotation (degrees) and position (-1 .. 1) once
// per new tracker frame.
using System;

namespace dornel.rts
{
    public class TrackIRWinImpl
    {
        private const int Values = 6;

        public static bool create(int NPProgramID)
        {
            return Native.TrackIR_Create(NPProgramID);
        }

        /// <summary>Yaw, pitch, roll, x, y, z into res, which must hold six values; false when there is no new
        /// frame.</summary>
        public static bool get(float[] res)
        {
            if (res == null || res.Length < Values)
            {
                throw new ArgumentException("TrackIRWinImpl.get: the array must hold six values");
            }
            return Native.TrackIR_Get(res, res.Length);
        }

        public static void destroy()
        {
            Native.TrackIR_Destroy();
        }
    }
}
