// The managed wrapper of a 3D effect, and the creation of effects from their parameter files.
using System;
using dornel.GP;

namespace dornel.core
{
    /// <summary>A 3D effect: particles, cords, sprites, light beams. Set the creation values with the initSet
    /// family, then call New; every New, made or not, resets them (the parameter file name stays). Each frame:
    /// set the camera, PreRender, then list the effect in the render world.</summary>
    public class WEff3D : WGObj
    {
        public WEff3D()
        {
        }

        public WEff3D(IntPtr _cppObj) : base(_cppObj)
        {
        }

        /// <summary>The effect of the named parameter file (null: the last file named); null when the file
        /// makes no effect or the host has no wrapper class for it.</summary>
        public static WEff3D New(string name)
        {
            return Adopt(Native.Eff3D_NewByName(AnsiText.Bytes(name)));
        }

        public static WEff3D New(WFObj fobj)
        {
            return Adopt(Native.Eff3D_NewByParams(fobj == null ? IntPtr.Zero : fobj.cppObj()));
        }

        /// <summary>The wrapper of a new effect, holding its only reference.</summary>
        private static WEff3D Adopt(IntPtr made)
        {
            if (made == IntPtr.Zero)
                return null;
            try
            {
                return getWrapper(made) as WEff3D;
            }
            finally
            {
                Native.GObj_Unlink(made);
            }
        }

        public static void initSetBoundBox(float xmin, float ymin, float zmin, float xmax, float ymax, float zmax)
        {
            Native.Eff3D_InitSetBoundBox(xmin, ymin, zmin, xmax, ymax, zmax);
        }

        public static void initSetLocator(Loc l)
        {
            Native.Eff3D_InitSetLocator(l._P.x, l._P.y, l._P.z, l.yaw(), l.pitch(), l.roll());
        }

        public static void initSetLocator2(Loc l)
        {
            Native.Eff3D_InitSetLocator2(l._P.x, l._P.y, l._P.z, l.yaw(), l.pitch(), l.roll());
        }

        public static void initSetSpeed(Vector3d v) { Native.Eff3D_InitSetSpeed(v.x, v.y, v.z); }
        public static void initSetSize(float size) { Native.Eff3D_InitSetSize(size); }
        public static void initSetProcessTime(float time) { Native.Eff3D_InitSetProcessTime(time); }
        public static void initSetSubType(int subType) { Native.Eff3D_InitSetSubType(subType); }
        public static void initSetTypeTimer(bool bNative) { Native.Eff3D_InitSetTypeTimer(bNative ? 1 : 0); }
        public static void initSetMaterialName(string name) { Native.Eff3D_InitSetMaterialName(AnsiText.Bytes(name)); }

        public static void initSetParamFileName(string name)
        {
            Native.Eff3D_InitSetParamFileName(AnsiText.Bytes(name));
        }

        public static void initSetExtData(float[] data, int count)
        {
            if (count < 0)
                throw new ArgumentOutOfRangeException("count");
            if (count > 0 && (data == null || data.Length < count))
                throw new ArgumentException("the array holds fewer than count floats", "data");
            Native.Eff3D_InitSetExtData(data, count);
        }

        /// <summary>A null owner leaves the creation values as they are.</summary>
        public static void initSetOwner(WGObj owner)
        {
            if (owner != null && owner.cppObj() != IntPtr.Zero)
                Native.Eff3D_InitSetOwner(owner.cppObj());
        }

        public int Reload() { return Native.Eff3D_Reload(cppObject); }
        public void resetPos() { Native.Eff3D_ResetPos(cppObject); }
        public void setIndexPos(int i) { Native.Eff3D_SetIndexPos(cppObject, i); }

        public void setPos(Loc l)
        {
            Native.Eff3D_SetPos(cppObject, l._P.x, l._P.y, l._P.z, l.yaw(), l.pitch(), l.roll());
        }

        public void setSpeed(Vector3d v) { Native.Eff3D_SetSpeed(cppObject, v.x, v.y, v.z); }
        public void setData(double d1, double d2, double d3) { Native.Eff3D_SetData(cppObject, d1, d2, d3); }
        public int PreRender() { return Native.Eff3D_PreRender(cppObject); }
        public void Render() { Native.Eff3D_Render(cppObject); }
        public void pause(bool bPause) { Native.Eff3D_Pause(cppObject, bPause ? 1 : 0); }
        public bool isPaused() { return Native.Eff3D_IsPaused(cppObject) != 0; }
        public void setIntesity(float v) { Native.Eff3D_SetIntensity(cppObject, v); }
        public float getIntesity() { return Native.Eff3D_GetIntensity(cppObject); }

        /// <summary>sectName: the system to change, null for all; param: the values (one rate, or three
        /// emitter sizes).</summary>
        public void changeParam(string sectName, EffectParameterName paramName, float[] param)
        {
            if (param == null)
                throw new ArgumentNullException("param");
            int needed = paramName == EffectParameterName.EmitterSize ? 3 : 1;
            if (param.Length < needed)
                throw new ArgumentException("too few values for " + paramName, "param");
            var values = new float[3];
            Array.Copy(param, values, Math.Min(param.Length, 3));
            Native.Eff3D_ChangeParam(cppObject, AnsiText.Bytes(sectName), (int)paramName, values);
        }

        public void restart(Loc l, Vector3d v)
        {
            Native.Eff3D_Restart(cppObject, l._P.x, l._P.y, l._P.z, l.yaw(), l.pitch(), l.roll(), v.x, v.y, v.z);
        }

        public void finish() { Native.Eff3D_Finish(cppObject); }
        public float timeLife() { return Native.Eff3D_TimeLife(cppObject); }
        public float timeFinish() { return Native.Eff3D_TimeFinish(cppObject); }
        public bool isTimeReal() { return Native.Eff3D_IsTimeReal(cppObject) != 0; }
        public float MaxRadius() { return Native.Eff3D_MaxRadius(cppObject); }

        public static void waitAllMoves() { Native.Eff3D_WaitAllMoves(); }
        public static void SetGlobalWind(Vector3d v) { Native.Eff3D_SetGlobalWind(v.x, v.y, v.z); }
        public static bool IsSpline() { return Native.Eff3D_IsSpline() != 0; }
    }
}
