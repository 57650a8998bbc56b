// The factory of the managed wrappers of one native class.
using System;
using System.Reflection;
using System.Runtime.InteropServices;

namespace dornel.core
{
    /// <summary>
    /// Made once for each wrapped native class and kept for the life of the process (its native descriptor
    /// holds a strong handle to it). It looks for the managed type that the descriptor names once, in every
    /// assembly loaded at that moment, and keeps that type's public constructor taking one IntPtr; when there
    /// is none, the engine's log says so once.
    /// </summary>
    public class WClassGObj
    {
        internal ConstructorInfo constructor;

        public WClassGObj(IntPtr gobj)
        {
            IntPtr wrapClass = Native.GObj_WrapClass(gobj);
            if (wrapClass == IntPtr.Zero)
                throw new ArgumentException("the native class has no wrapper class", "gobj");
            Native.WrapClass_SetWrapper(wrapClass, GCHandle.ToIntPtr(GCHandle.Alloc(this, GCHandleType.Normal)));
            constructor = FindConstructor(AnsiText.FromNative(Native.WrapClass_Name(wrapClass)));
            if (constructor == null)
                Native.WrapClass_WarnMissing(wrapClass);
        }

        /// <summary>A new wrapper of the object's wrapper class, holding no reference yet; null when the
        /// class has none or no loaded assembly has its type.</summary>
        public static object makeWrapper(IntPtr gobj)
        {
            IntPtr wrapClass = Native.GObj_WrapClass(gobj);
            if (wrapClass == IntPtr.Zero)
                return null;
            WClassGObj factory;
            Native.GObj_EnterCS();
            try
            {
                IntPtr made = Native.WrapClass_GetWrapper(wrapClass);
                factory = made == IntPtr.Zero ? new WClassGObj(gobj) : (WClassGObj)GCHandle.FromIntPtr(made).Target;
            }
            finally
            {
                Native.GObj_LeaveCS();
            }
            if (factory.constructor == null)
                return null;
            return factory.constructor.Invoke(new object[] { gobj });
        }

        private static ConstructorInfo FindConstructor(string typeName)
        {
            foreach (Assembly assembly in AppDomain.CurrentDomain.GetAssemblies())
            {
                Type type = assembly.GetType(typeName, false);
                if (type == null)
                    continue;
                if (type.IsAbstract)
                    return null;
                return type.GetConstructor(new[] { typeof(IntPtr) });
            }
            return null;
        }
    }
}
