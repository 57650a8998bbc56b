// The value types and interfaces of the host's linear-object editing.
using dornel.GP;

namespace ZEVAN
{
    /// <summary>An element's data block: road type, two values of the host's, the road width.</summary>
    public class wTPrivateData
    {
        public int Type;
        public float PrivateData1;
        public float MissionRoad;
        public float Width;
    }

    /// <summary>A trajectory node: the point on the curve and its two control points (z is 0).</summary>
    public class w_sNode
    {
        public Point3d pos;
        public Point3d cp1;
        public Point3d cp2;
    }

    /// <summary>A rectangle: minimum x, minimum y, maximum x, maximum y.</summary>
    public class wRECTF
    {
        public float x1, y1, x2, y2;
    }

    public interface IW_Trajectory
    {
        int GetNumberNodes();
        w_sNode GetNode(int order);
        void AddNode(w_sNode node);
        void AddNodeAfter(w_sNode node, int order);
        void AddNodeBefore(w_sNode node, int order);
        void RemoveNode(int order);
        void Clear();
        bool computePos(int seg, double t, out Point2d pos);
        bool computeDir(int seg, double t, out Vector2d dir);
        wRECTF GetRect();
    }

    public interface IW_BaseElement
    {
        W_Trajectory GetTrajectory();
        int GetParentID();
        wTPrivateData GetElementPrivateData();
        void SetElementPrivateData(wTPrivateData data);
        System.IntPtr GetNativeElement();
    }

    public interface IW_LinearObjectManager
    {
        W_BaseElement CreateElement(int ParentID);
        W_BaseElement CreateElement2(int ParentID, w_sNode[] nodes);
        void DestroyElement(W_BaseElement element);
        void CreateCrossroad(int UnicID, int other_UnicID, int index, int other_index);
        void DeleteCrossroad(int UnicID, int other_UnicID, int index, int other_index);
        int GetNumberParentID();
        int GetParentID(int order);
        W_BaseElement GetElement(int ParentID, wRECTF rect);
        W_BaseElement GetFirstElement(int ParentID);
        W_BaseElement GetLastElement(int ParentID);
        W_BaseElement GetNextElement(W_BaseElement element);
        void Save(string fileName);
        void Clear();
    }

    /// <summary>Connections between elements; declared for the host, implemented by none of the engine's classes.</summary>
    public interface IW_BaseConnection
    {
        void Connect(IW_BaseElement element);
        void ConnectAll();
        void Disconnect(IW_BaseElement element);
        int GetConnectionsNumber();
        IW_BaseElement GetConnection(int number);
        int GetConnectionIndex(IW_BaseElement element);
        IW_BaseElement GetBaseElement();
    }
}
