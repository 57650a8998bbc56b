// The managed wrapper of a file object.
using System;

namespace dornel.core
{
    /// <summary>A shared native object named by a virtual path. Names are 8-bit text (code page 1252).</summary>
    public class WFObj : WGObj
    {
        public WFObj()
        {
        }

        public WFObj(IntPtr _cppObj) : base(_cppObj)
        {
        }

        public string name()
        {
            return cppObject == IntPtr.Zero ? null : AnsiText.FromNative(Native.FObj_Name(cppObject));
        }

        public void rename(string newName)
        {
            if (cppObject != IntPtr.Zero)
                Native.FObj_Rename(cppObject, AnsiText.Bytes(newName));
        }

        public long hash()
        {
            return cppObject == IntPtr.Zero ? 0 : Native.FObj_Hash(cppObject);
        }

        public int reLoad()
        {
            return cppObject == IntPtr.Zero ? 0 : Native.FObj_ReLoad(cppObject);
        }

        /// <summary>The wrapper of the object with that fingerprint; null when there is none.</summary>
        public static WFObj get(long finger)
        {
            return WrapperOf(Native.FObj_GetByFinger(finger));
        }

        /// <summary>The wrapper of the object of that name, made and loaded when absent; null when it cannot
        /// be made.</summary>
        public static WFObj get(string objectName)
        {
            if (objectName == null)
                return null;
            return WrapperOf(Native.FObj_GetByName(AnsiText.Bytes(objectName)));
        }

        public static bool exist(long finger)
        {
            return Native.FObj_ExistFinger(finger) != 0;
        }

        public static bool exist(string objectName)
        {
            return objectName != null && Native.FObj_ExistName(AnsiText.Bytes(objectName)) != 0;
        }

        public static void EnterCS()
        {
            Native.GObj_EnterCS();
        }

        public static void LeaveCS()
        {
            Native.GObj_LeaveCS();
        }

        /// <summary>The next object of a walk over the name table that has a wrapper (null cur starts the
        /// walk); null at the end. Hold EnterCS around the walk.</summary>
        public static WFObj next(WFObj cur)
        {
            IntPtr at = cur == null ? IntPtr.Zero : cur.cppObject;
            if (cur != null && at == IntPtr.Zero)
                return null;
            for (at = Native.FObj_Next(at); at != IntPtr.Zero; at = Native.FObj_Next(at))
            {
                var wrapper = getWrapper(at) as WFObj;
                if (wrapper != null)
                    return wrapper;
            }
            return null;
        }

        public static void print(string pattern)
        {
            Native.FObj_Print(AnsiText.Bytes(pattern ?? ""));
        }

        /// <summary>The wrapper of an object that Get gave with one reference, which is then given back (the
        /// wrapper holds its own).</summary>
        private static WFObj WrapperOf(IntPtr found)
        {
            if (found == IntPtr.Zero)
                return null;
            try
            {
                return getWrapper(found) as WFObj;
            }
            finally
            {
                Native.GObj_Unlink(found);
            }
        }
    }
}
