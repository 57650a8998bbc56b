// A frozen camera view: world positions to window pixels (y up from the bottom edge, depth as the device
// keeps it) and back, in double precision. Results have meaning only when the call answers true.
using System;
using dornel.GP;

namespace dornel.core
{
    public class Projector : WGObj
    {
        private Projector(IntPtr cppPtr) : base(cppPtr) { }

        /// <summary>A new projector; the wrapper holds the only reference.</summary>
        public static Projector create()
        {
            IntPtr native = Native.Projector_Create();
            if (native == IntPtr.Zero)
                return null;
            var wrapper = new Projector(IntPtr.Zero);
            setWrapper(native, wrapper);
            Native.GObj_Unlink(native);
            return wrapper;
        }

        /// <summary>Takes the selected camera's matrices and the main camera's visible rectangle.</summary>
        public void setFromCurrentCamera() { Native.Projector_SetFromCurrentCamera(cppObject); }

        public bool project2d(ref Point3d p, ref Point3d pres)
        {
            return Call(true, ref p, ref pres);
        }

        public bool unProject2d(ref Point3d p, ref Point3d pres)
        {
            return Call(false, ref p, ref pres);
        }

        private bool Call(bool forward, ref Point3d p, ref Point3d pres)
        {
            var input = new[] { p.x, p.y, p.z };
            var output = new[] { pres.x, pres.y, pres.z };
            bool ok = forward ? Native.Projector_Project2d(cppObject, input, output)
                              : Native.Projector_UnProject2d(cppObject, input, output);
            pres.x = output[0];
            pres.y = output[1];
            pres.z = output[2];
            return ok;
        }
    }
}
