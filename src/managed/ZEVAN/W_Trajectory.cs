// A trajectory of the host's editor over the native one; the wrapper owns nothing.
using System;
using dornel;
using dornel.GP;

namespace ZEVAN
{
    public class W_Trajectory : IW_Trajectory, IDisposable
    {
        private const int NodeDoubles = 6;
        public IntPtr m_Trajectory;

        public W_Trajectory(IntPtr trajectory)
        {
            m_Trajectory = trajectory;
        }

        public void Dispose()
        {
            m_Trajectory = IntPtr.Zero;
        }

        public int GetNumberNodes()
        {
            return m_Trajectory == IntPtr.Zero ? -1 : Native.TRAJ_GetNumberNodes(m_Trajectory);
        }

        public w_sNode GetNode(int order)
        {
            if (m_Trajectory == IntPtr.Zero)
                return null;
            var d = new double[NodeDoubles];
            if (Native.TRAJ_GetNode(m_Trajectory, order, d) == 0)
                return null;
            return new w_sNode { pos = new Point3d(d[0], d[1], 0), cp1 = new Point3d(d[2], d[3], 0), cp2 = new Point3d(d[4], d[5], 0) };
        }

        internal static double[] Flat(w_sNode node)
        {
            if (node == null)
                throw new ArgumentNullException("node");
            return new[] { node.pos.x, node.pos.y, node.cp1.x, node.cp1.y, node.cp2.x, node.cp2.y };
        }

        public void AddNode(w_sNode node)
        {
            if (m_Trajectory != IntPtr.Zero)
                Native.TRAJ_AddNode(m_Trajectory, Flat(node), 0, 0);
        }

        public void AddNodeAfter(w_sNode node, int order)
        {
            if (m_Trajectory != IntPtr.Zero)
                Native.TRAJ_AddNode(m_Trajectory, Flat(node), 1, order);
        }

        public void AddNodeBefore(w_sNode node, int order)
        {
            if (m_Trajectory != IntPtr.Zero)
                Native.TRAJ_AddNode(m_Trajectory, Flat(node), 2, order);
        }

        public void RemoveNode(int order)
        {
            if (m_Trajectory != IntPtr.Zero)
                Native.TRAJ_RemoveNode(m_Trajectory, order);
        }

        public void Clear()
        {
            if (m_Trajectory != IntPtr.Zero)
                Native.TRAJ_Clear(m_Trajectory);
        }

        /// <summary>t is narrowed to single precision; false for a segment outside the trajectory.</summary>
        public bool computePos(int seg, double t, out Point2d pos)
        {
            double x = 0, y = 0;
            bool done = m_Trajectory != IntPtr.Zero && Native.TRAJ_ComputePos(m_Trajectory, seg, (float)t, out x, out y) != 0;
            pos = new Point2d(x, y);
            return done;
        }

        public bool computeDir(int seg, double t, out Vector2d dir)
        {
            double x = 0, y = 0;
            bool done = m_Trajectory != IntPtr.Zero && Native.TRAJ_ComputeDir(m_Trajectory, seg, (float)t, out x, out y) != 0;
            dir = new Vector2d(x, y);
            return done;
        }

        public wRECTF GetRect()
        {
            if (m_Trajectory == IntPtr.Zero)
                return null;
            var r = new float[4];
            if (Native.TRAJ_GetRect(m_Trajectory, r) == 0)
                return null;
            return new wRECTF { x1 = r[0], y1 = r[1], x2 = r[2], y2 = r[3] };
        }
    }
}
