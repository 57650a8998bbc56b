// The cords hung on one mesh wrapper: a native list made on the first registration, which holds a
// reference of each cord, routes pushes to them by index and is tested against other meshes.
using System;
using dornel.GP;

namespace dornel.core
{
    internal sealed class MeshCords
    {
        private IntPtr list = IntPtr.Zero;

        /// <summary>The native list, or zero while no cord is registered.</summary>
        internal IntPtr Native_() { return list; }

        internal bool Empty { get { return list == IntPtr.Zero; } }

        /// <summary>Lists the cord effect; an effect that is no cord is refused by the engine.</summary>
        internal void Register(WEff3D weff)
        {
            if (weff == null)
                throw new ArgumentNullException("weff");
            list = Native.CordList_Register(list, weff.cppObj());
        }

        /// <summary>Takes the effect out; when freeWhenEmpty is set, the list goes with its last cord.</summary>
        internal void Remove(WEff3D weff, bool freeWhenEmpty)
        {
            if (list == IntPtr.Zero || weff == null)
                return;
            int left = Native.CordList_Remove(list, weff.cppObj());
            if (left == 0 && freeWhenEmpty)
                Free();
        }

        internal void RemoveAt(int index, bool freeWhenEmpty)
        {
            if (list == IntPtr.Zero)
                return;
            int left = Native.CordList_RemoveAt(list, index);
            if (left == 0 && freeWhenEmpty)
                Free();
        }

        /// <summary>1 when the push broke the cord; 0 without cords.</summary>
        internal int AddForce(int index, float t, Vector3d force)
        {
            if (list == IntPtr.Zero)
                return 0;
            return Native.CordList_AddForce(list, index, t, (float)force.x, (float)force.y, (float)force.z);
        }

        /// <summary>From a finaliser: the list is deleted later on the render thread.</summary>
        internal void FreeLater()
        {
            IntPtr freed = list;
            list = IntPtr.Zero;
            if (freed != IntPtr.Zero)
                Native.CordList_FinalDelete(freed);
        }

        internal void Free()
        {
            IntPtr freed = list;
            list = IntPtr.Zero;
            if (freed != IntPtr.Zero)
                Native.CordList_Delete(freed);
        }
    }
}
