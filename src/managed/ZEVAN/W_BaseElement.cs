// An element of the host's editor over the native one; disposing the wrapper leaves the element alone.
using System;
using dornel;

namespace ZEVAN
{
    public class W_BaseElement : IW_BaseElement, IDisposable
    {
        public IntPtr m_BaseElement;

        public W_BaseElement(IntPtr element)
        {
            m_BaseElement = element;
        }

        public void Dispose()
        {
            m_BaseElement = IntPtr.Zero;
        }

        internal static W_BaseElement Wrap(IntPtr element)
        {
            return element == IntPtr.Zero ? null : new W_BaseElement(element);
        }

        public W_Trajectory GetTrajectory()
        {
            if (m_BaseElement == IntPtr.Zero)
                return null;
            IntPtr trajectory = Native.ELEM_GetTrajectory(m_BaseElement);
            return trajectory == IntPtr.Zero ? null : new W_Trajectory(trajectory);
        }

        public int GetParentID()
        {
            return m_BaseElement == IntPtr.Zero ? -1 : Native.ELEM_GetParentID(m_BaseElement);
        }

        public wTPrivateData GetElementPrivateData()
        {
            if (m_BaseElement == IntPtr.Zero)
                return null;
            var d = new wTPrivateData();
            Native.ELEM_GetPrivateData(m_BaseElement, out d.Type, out d.PrivateData1, out d.MissionRoad, out d.Width);
            return d;
        }

        public void SetElementPrivateData(wTPrivateData data)
        {
            if (data == null)
                throw new ArgumentNullException("data");
            if (m_BaseElement != IntPtr.Zero)
                Native.ELEM_SetPrivateData(m_BaseElement, data.Type, data.PrivateData1, data.MissionRoad, data.Width);
        }

        public IntPtr GetNativeElement()
        {
            return m_BaseElement;
        }
    }
}
