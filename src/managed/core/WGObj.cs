// The managed wrapper of a shared native object.
using System;
using System.Runtime.InteropServices;

namespace dornel.core
{
    /// <summary>
    /// Base of every managed wrapper. A wrapper attached with setWrapper (or made by getWrapper) holds one
    /// reference to its native object, which keeps a weak handle back to the wrapper; Dispose or the finalizer
    /// gives the reference back. The constructor taking an IntPtr and setCppObj take no reference.
    /// </summary>
    public class WGObj : IDisposable
    {
        protected internal IntPtr cppObject;
        protected internal IntPtr handleThis;

        public WGObj()
        {
            cppObject = IntPtr.Zero;
        }

        public WGObj(IntPtr _cppPtr)
        {
            cppObject = _cppPtr;
        }

        /// <summary>The finalizer runs on the runtime's own thread, while the native object may hold device
        /// objects and sit in the render thread's lists: its reference goes to the main thread, which gives it
        /// back at the next deleteCppObjects.</summary>
        ~WGObj()
        {
            try
            {
                IntPtr released = TakeReference();
                if (released != IntPtr.Zero)
                    Native.GObj_HoldForDelete(released);
            }
            catch (Exception)
            {
                // Nothing may leave a finalizer; the native side has logged what went wrong.
            }
        }

        public void Dispose()
        {
            Detach();
            GC.SuppressFinalize(this);
        }

        public IntPtr cppObj()
        {
            return cppObject;
        }

        public void setCppObj(WGObj from)
        {
            cppObject = from.cppObject;
        }

        public string cppClassName()
        {
            if (cppObject == IntPtr.Zero)
                return null;
            return AnsiText.FromNative(Native.GObj_CppClassName(cppObject));
        }

        public int linkCount()
        {
            return cppObject == IntPtr.Zero ? 0 : Native.GObj_LinkCount(cppObject);
        }

        public int link()
        {
            return cppObject == IntPtr.Zero ? 0 : Native.GObj_Link(cppObject);
        }

        public void unlink()
        {
            if (cppObject != IntPtr.Zero)
                Native.GObj_Unlink(cppObject);
        }

        /// <summary>The wrapper of a native clone, which then holds the clone's only reference; null when the
        /// native object is not clonable.</summary>
        public object Clone()
        {
            if (cppObject == IntPtr.Zero)
                return null;
            IntPtr clone = Native.GObj_Clone(cppObject);
            if (clone == IntPtr.Zero)
                return null;
            WGObj wrapper = getWrapper(clone);
            Native.GObj_Unlink(clone);
            return wrapper;
        }

        /// <summary>The live wrapper of a native object, or a new one of the class its native class names;
        /// null for null and for a class without a managed wrapper type.</summary>
        public static WGObj getWrapper(IntPtr cppObj)
        {
            if (cppObj == IntPtr.Zero)
                return null;
            // The finalizer frees handles under the same lock, so the handle read here stays valid.
            Native.GObj_EnterCS();
            try
            {
                WGObj alive = LiveWrapper(cppObj);
                if (alive != null)
                    return alive;
                var made = WClassGObj.makeWrapper(cppObj) as WGObj;
                if (made != null)
                    setWrapper(cppObj, made);
                return made;
            }
            finally
            {
                Native.GObj_LeaveCS();
            }
        }

        /// <summary>Attaches wrapper to a native object: a weak handle to the wrapper kept by the object, and
        /// one reference kept by the wrapper. A handle the wrapper had before is freed.</summary>
        public static void setWrapper(IntPtr cppObj, WGObj wrapper)
        {
            if (cppObj == IntPtr.Zero)
                throw new ArgumentNullException("cppObj");
            if (wrapper == null)
                throw new ArgumentNullException("wrapper");
            Native.GObj_EnterCS();
            try
            {
                wrapper.FreeHandle();
                wrapper.handleThis = GCHandle.ToIntPtr(GCHandle.Alloc(wrapper, GCHandleType.Weak));
                wrapper.cppObject = cppObj;
                Native.GObj_Link(cppObj);
                Native.GObj_SetWrapper(cppObj, wrapper.handleThis);
            }
            finally
            {
                Native.GObj_LeaveCS();
            }
        }

        public static bool isExistWrapper(IntPtr cppObj)
        {
            if (cppObj == IntPtr.Zero)
                return false;
            Native.GObj_EnterCS();
            try
            {
                return LiveWrapper(cppObj) != null;
            }
            finally
            {
                Native.GObj_LeaveCS();
            }
        }

        public static void deleteCppObjects()
        {
            Native.GObj_HoldsDelete();
        }

        /// <summary>Records the calling thread as the main thread; the host calls it on its main thread.</summary>
        public static void _Init_()
        {
            Native.GObj_Init();
        }

        /// <summary>The wrapper whose handle the object holds, when it is still alive. Hold the lock.</summary>
        private static WGObj LiveWrapper(IntPtr cppObj)
        {
            IntPtr handle = Native.GObj_GetWrapper(cppObj);
            if (handle == IntPtr.Zero)
                return null;
            return GCHandle.FromIntPtr(handle).Target as WGObj;
        }

        /// <summary>Frees this wrapper's handle, first clearing it in the native object when it is still there
        /// (a newer wrapper may have replaced it). Hold the lock.</summary>
        private void FreeHandle()
        {
            if (handleThis == IntPtr.Zero)
                return;
            if (cppObject != IntPtr.Zero && Native.GObj_GetWrapper(cppObject) == handleThis)
                Native.GObj_SetWrapper(cppObject, IntPtr.Zero);
            GCHandle.FromIntPtr(handleThis).Free();
            handleThis = IntPtr.Zero;
        }

        /// <summary>Clears the object's handle when it is still this wrapper's, frees the handle and gives the
        /// reference back. Nothing the second time.</summary>
        private void Detach()
        {
            IntPtr released = TakeReference();
            if (released != IntPtr.Zero)
                Native.GObj_Unlink(released);
        }

        /// <summary>Clears the object's handle when it is still this wrapper's and hands the wrapper's reference
        /// to the caller, who gives it back (zero when there is none). Afterwards the wrapper holds nothing.</summary>
        protected IntPtr TakeReference()
        {
            Native.GObj_EnterCS();
            try
            {
                if (cppObject == IntPtr.Zero)
                    return IntPtr.Zero;
                FreeHandle();
                IntPtr taken = cppObject;
                cppObject = IntPtr.Zero;
                return taken;
            }
            finally
            {
                Native.GObj_LeaveCS();
            }
        }
    }
}
