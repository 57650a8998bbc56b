// Ground-mover pathfinding for the host: load a map, choose the mover type, set a start point for a search
// index (0 and 1: the pass map's two searches; 2: the grid planner of a map given with cell size 0) and ask
// for reachability and paths. Arrays are checked against the counts before the call.
using System;
using System.Runtime.InteropServices;

namespace dornel.core.pathfind
{
    public static class WPathFind
    {
        /// <summary>Ints of one bridge in bridgeData: x0, y0, x1, y1, kind word (bit 15 closed), id.</summary>
        private const int BridgeInts = 6;
        /// <summary>Ints of one native path node: x, y, cell x, cell y, centre, bridge, fast, width.</summary>
        private const int NodeWords = 8;
        private const double HostMapCellSize = 0.0001;

        public static byte GetMapTValue(int x, int y)
        {
            return Native.WPathFind_GetMapTValue(x, y);
        }

        public static void SetMapTValue(int x, int y, byte value)
        {
            Native.WPathFind_SetMapTValue(x, y, value);
        }

        public static void UnloadMap()
        {
            Native.WPathFind_UnloadMap();
        }

        /// <summary>With cellSize up to 0.0001 the map is mapData (cellSize 0: a free/blocked grid); above it
        /// the landscape's type maps are read and mapData is not used.</summary>
        public static void SetMap(byte[] mapData, int packed_size, int outsideMapCell, int width, int height,
                                  float cellSize, float roadWidth, int[] bridgeData, int nBridges)
        {
            bool hostMap = (double)cellSize <= HostMapCellSize;
            int mapLength = mapData == null ? 0 : mapData.Length;
            if (hostMap)
            {
                if (mapData == null)
                    throw new ArgumentNullException("mapData");
                long need = packed_size > 0 && cellSize != 0.0f ? packed_size : (long)width * height;
                if (need > mapData.Length)
                    throw new ArgumentException(string.Format("mapData: {0} bytes, {1} needed", mapData.Length, need), "mapData");
            }
            int bridgeLength = bridgeData == null ? 0 : bridgeData.Length;
            if (nBridges < 0 || (nBridges > 0 && (bridgeData == null || (long)nBridges * BridgeInts > bridgeData.Length)))
                throw new ArgumentException(string.Format("bridgeData: {0} ints for {1} bridges", bridgeLength, nBridges), "bridgeData");
            Native.WPathFind_SetMap(hostMap ? mapData : null, hostMap ? mapLength : 0, packed_size, outsideMapCell, width,
                                    height, cellSize, roadWidth, bridgeData, bridgeLength, nBridges);
        }

        public static bool SetMoverType(int movertype)
        {
            return Native.WPathFind_SetMoverType(movertype) != 0;
        }

        public static bool SetStartPoint(int indx, float posX, float posY)
        {
            return Native.WPathFind_SetStartPoint(indx, posX, posY) != 0;
        }

        public static bool IsPointReacheable(int indx, float posX, float posY)
        {
            return Native.WPathFind_IsPointReacheable(indx, posX, posY) != 0;
        }

        /// <summary>Four floats a node: x, y, 0, w; w is the width to keep within, or -(bridge id) - 1 at a
        /// bridge end. Null when there is no path.</summary>
        public static float[] BuildPath(int indx, float posX, float posY)
        {
            int count;
            IntPtr nodes = Native.WPathFind_BuildPath(indx, posX, posY, out count);
            if (count <= 0 || nodes == IntPtr.Zero)
                return null;
            var words = new float[count * NodeWords];
            var ints = new int[count * NodeWords];
            Marshal.Copy(nodes, words, 0, words.Length);
            Marshal.Copy(nodes, ints, 0, ints.Length);
            var path = new float[4 * count];
            for (int i = 0; i < count; i++)
            {
                int bridge = ints[i * NodeWords + 5];
                path[4 * i] = words[i * NodeWords];
                path[4 * i + 1] = words[i * NodeWords + 1];
                path[4 * i + 2] = 0.0f;
                path[4 * i + 3] = bridge >= 0 ? -bridge - 1 : words[i * NodeWords + 7];
            }
            return path;
        }

        public static int codeAtPos(float posX, float posY)
        {
            return Native.WPathFind_CodeAtPos(posX, posY);
        }
    }
}
