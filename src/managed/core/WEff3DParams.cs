// The managed wrapper of a particle effect file.
using System;

namespace dornel.core
{
    /// <summary>A loaded particle effect file, shared by the effects made from it.</summary>
    public class WEff3DParams : WFObj
    {
        public WEff3DParams()
        {
        }

        public WEff3DParams(IntPtr _cppObj) : base(_cppObj)
        {
        }

        public double MaxDist() { return 999999.0; }

        /// <summary>Whether some system of the file is still seen at the squared distance d_sq.</summary>
        public bool CheckVisByDistSq(double d_sq)
        {
            return cppObject != IntPtr.Zero && Native.Eff3DParams_CheckVisByDistSq(cppObject, d_sq) != 0;
        }
    }
}
