// The road manager of the landscape for the host's editor. The wrapper owns nothing: the landscape keeps
// the manager, and every call does nothing while there is none.
using System;
using System.Text;
using dornel;

namespace ZEVAN
{
    public interface IW_RoadManager
    {
        void Create(int startID, int endID);
        void Create(string MapName);
        void Load(string fname);
        void Save(string MapName);
        void Destroy();
        void Render();
    }

    public class W_RoadManager : IW_RoadManager, IDisposable
    {
        public IntPtr m_RoadManager;

        public W_RoadManager(int dummy)
        {
            m_RoadManager = Native.RM_LandscapeManager();
        }

        public void Create(int startID, int endID)
        {
            if (m_RoadManager != IntPtr.Zero)
                Native.RM_Create(m_RoadManager, startID, endID);
        }

        /// <summary>Builds every road of the map; the name is not used.</summary>
        public void Create(string MapName)
        {
            Create(0, -1);
        }

        public void Load(string fname)
        {
            if (m_RoadManager != IntPtr.Zero && fname != null)
                Native.RM_Load(m_RoadManager, fname);
        }

        public void Save(string MapName)
        {
            if (m_RoadManager != IntPtr.Zero)
                Native.RM_Save(m_RoadManager, MapName);
        }

        public void Destroy()
        {
            if (m_RoadManager != IntPtr.Zero)
                Native.RM_Destroy(m_RoadManager);
        }

        public void Render()
        {
            if (m_RoadManager != IntPtr.Zero)
                Native.RM_Render(m_RoadManager);
        }

        /// <summary>The road-type numbers of the road names in a splines file's road configuration.</summary>
        public int[] BuildTypeConversionTable(byte[] nameTable)
        {
            if (m_RoadManager == IntPtr.Zero || nameTable == null)
                return null;
            var table = new int[32];
            int n = Native.RoadManager_BuildTypeConversionTable(m_RoadManager, nameTable, nameTable.Length, table, table.Length);
            return n == table.Length ? table : null;
        }

        public void Dispose()
        {
            m_RoadManager = IntPtr.Zero;
            GC.SuppressFinalize(this);
        }

        public static IW_RoadManager CreateWrapperRoadManager()
        {
            return new W_RoadManager(1);
        }

        public static void DestroyWrapperRoadManager(IW_RoadManager wrapper)
        {
            var roads = wrapper as W_RoadManager;
            if (roads != null)
                roads.Dispose();
        }
    }
}
