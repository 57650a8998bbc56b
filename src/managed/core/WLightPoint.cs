// A point light (or a spot) that the host places and hands to the render world each frame with addToRender;
// at most 31 lights are taken in one frame, the others are left out.
using System;
using dornel.GP;

namespace dornel.core
{
    public class WLightPoint : WGObj
    {
        /// <summary>A new light; the wrapper holds the only reference.</summary>
        public WLightPoint()
        {
            IntPtr native = Native.LightPoint_Create();
            setWrapper(native, this);
            Native.GObj_Unlink(native);
        }

        public WLightPoint(IntPtr cppPtr) : base(cppPtr) { }

        public void setPos(ref Point3d p) { Native.LightPoint_SetPos(cppObject, new[] { p.x, p.y, p.z }); }

        public void getPos(ref Point3d p)
        {
            var v = new double[3];
            Native.LightPoint_GetPos(cppObject, v);
            p.x = v[0];
            p.y = v[1];
            p.z = v[2];
        }

        public void setColor(ref Tuple3f c) { Native.LightPoint_SetColor(cppObject, new[] { c.x, c.y, c.z }); }

        public void getColor(ref Tuple3f c)
        {
            var v = new float[3];
            Native.LightPoint_GetColor(cppObject, v);
            c.x = v[0];
            c.y = v[1];
            c.z = v[2];
        }

        public void setEmit(float i, float r) { Native.LightPoint_SetEmit(cppObject, i, r); }

        public float GetAngle() { return Native.LightPoint_GetAngle(cppObject); }

        /// <summary>Makes the light a spot, for good, with this direction and angle.</summary>
        public void setSpotParams(ref Vector3f LightDir, float Angle)
        {
            Native.LightPoint_SetSpotParams(cppObject, new[] { LightDir.x, LightDir.y, LightDir.z }, Angle);
        }

        /// <summary>Chains the next light (no reference is taken); null ends the chain here.</summary>
        public void setNext(WLightPoint wNext)
        {
            Native.LightPoint_SetNext(cppObject, wNext == null ? IntPtr.Zero : wNext.cppObject);
        }

        public void addToRender() { Native.LightPoint_AddToRender(cppObject); }
    }
}
