// The linear objects of the host's editor: a manager of its own (the constructor without arguments), or the
// landscape's (the constructor with an int), which the wrapper does not own.
using System;
using dornel;

namespace ZEVAN
{
    public class W_LinearObjectManager : IW_LinearObjectManager, IDisposable
    {
        public IntPtr m_LinearObjectManager;
        public int bNewInstanceCreated;

        public W_LinearObjectManager()
        {
            m_LinearObjectManager = Native.LOM_Create();
            bNewInstanceCreated = 1;
        }

        public W_LinearObjectManager(int unused)
        {
            m_LinearObjectManager = Native.LOM_LandscapeManager();
            bNewInstanceCreated = 0;
        }

        ~W_LinearObjectManager()
        {
            try
            {
                Release(true);
            }
            catch (Exception)
            {
                // Nothing may leave a finalizer; the native side has logged what went wrong.
            }
        }

        public void Dispose()
        {
            Release(false);
            GC.SuppressFinalize(this);
        }

        /// The finalizer runs on the runtime's own thread: its manager is destroyed by the next call on the
        /// render thread.
        private void Release(bool fromFinalizer)
        {
            IntPtr manager = m_LinearObjectManager;
            m_LinearObjectManager = IntPtr.Zero;
            if (bNewInstanceCreated != 0 && manager != IntPtr.Zero)
                Native.LOM_Destroy(manager, fromFinalizer);
        }

        public static W_LinearObjectManager CreateWrapperLinearObjectManager()
        {
            return new W_LinearObjectManager(0);
        }

        public static W_LinearObjectManager CreateNewInstanceLinearObjectManager()
        {
            return new W_LinearObjectManager();
        }

        public static void DestroyWrapperLinearObjectManager(W_LinearObjectManager manager)
        {
            if (manager != null)
                manager.Dispose();
        }

        public static void DestroyNewInstanceLinearObjectManager(W_LinearObjectManager manager)
        {
            if (manager != null)
                manager.Dispose();
        }

        private static IntPtr Handle(W_BaseElement element)
        {
            return element == null ? IntPtr.Zero : element.m_BaseElement;
        }

        public W_BaseElement CreateElement(int ParentID)
        {
            return m_LinearObjectManager == IntPtr.Zero ? null : W_BaseElement.Wrap(Native.LOM_CreateElement(m_LinearObjectManager, ParentID));
        }

        public W_BaseElement CreateElement2(int ParentID, w_sNode[] nodes)
        {
            if (nodes == null)
                throw new ArgumentNullException("nodes");
            if (m_LinearObjectManager == IntPtr.Zero)
                return null;
            var flat = new double[nodes.Length * 6];
            for (int i = 0; i < nodes.Length; i++)
                Array.Copy(W_Trajectory.Flat(nodes[i]), 0, flat, 6 * i, 6);
            return W_BaseElement.Wrap(Native.LOM_CreateElement2(m_LinearObjectManager, ParentID, flat, flat.Length));
        }

        public void DestroyElement(W_BaseElement element)
        {
            if (m_LinearObjectManager != IntPtr.Zero && element != null)
            {
                Native.LOM_DestroyElement(m_LinearObjectManager, element.m_BaseElement);
                element.m_BaseElement = IntPtr.Zero;
            }
        }

        public void CreateCrossroad(int UnicID, int other_UnicID, int index, int other_index)
        {
            if (m_LinearObjectManager != IntPtr.Zero)
                Native.LOM_CreateCrossroad(m_LinearObjectManager, UnicID, other_UnicID, index, other_index);
        }

        public void DeleteCrossroad(int UnicID, int other_UnicID, int index, int other_index)
        {
            if (m_LinearObjectManager != IntPtr.Zero)
                Native.LOM_DeleteCrossroad(m_LinearObjectManager, UnicID, other_UnicID, index, other_index);
        }

        public int GetNumberParentID()
        {
            return m_LinearObjectManager == IntPtr.Zero ? -1 : Native.LOM_GetNumberParentID(m_LinearObjectManager);
        }

        public int GetParentID(int order)
        {
            return m_LinearObjectManager == IntPtr.Zero ? -1 : Native.LOM_GetParentID(m_LinearObjectManager, order);
        }

        public W_BaseElement GetElement(int ParentID, wRECTF rect)
        {
            if (rect == null)
                throw new ArgumentNullException("rect");
            return m_LinearObjectManager == IntPtr.Zero ? null
                : W_BaseElement.Wrap(Native.LOM_GetElement(m_LinearObjectManager, ParentID, rect.x1, rect.y1, rect.x2, rect.y2));
        }

        public W_BaseElement GetFirstElement(int ParentID)
        {
            return m_LinearObjectManager == IntPtr.Zero ? null : W_BaseElement.Wrap(Native.LOM_GetFirstElement(m_LinearObjectManager, ParentID));
        }

        public W_BaseElement GetLastElement(int ParentID)
        {
            return m_LinearObjectManager == IntPtr.Zero ? null : W_BaseElement.Wrap(Native.LOM_GetLastElement(m_LinearObjectManager, ParentID));
        }

        public W_BaseElement GetNextElement(W_BaseElement element)
        {
            return m_LinearObjectManager == IntPtr.Zero ? null
                : W_BaseElement.Wrap(Native.LOM_GetNextElement(m_LinearObjectManager, Handle(element)));
        }

        public void Save(string fileName)
        {
            if (fileName == null)
                throw new ArgumentNullException("fileName");
            if (m_LinearObjectManager != IntPtr.Zero)
                Native.LOM_Save(m_LinearObjectManager, AnsiText.Bytes(fileName));
        }

        public void Clear()
        {
            if (m_LinearObjectManager != IntPtr.Zero)
                Native.LOM_Clear(m_LinearObjectManager);
        }

        public static bool IsEquals(W_BaseElement el1, W_BaseElement el2)
        {
            return Handle(el1) == Handle(el2);
        }
    }
}
