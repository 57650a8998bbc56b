// The game's view of the landscape: map loading with progress, the frame's pre-render, heights, water and
// rays, the map's size, buildings, road hashes, labels and statics. Without a map every query answers its
// no-data value (-1 for heights, false, 0).
using System;
using System.Runtime.InteropServices;
using System.Text;
using dornel.GP;

namespace dornel.core
{
    /// <summary>One record of a block's road hash.</summary>
    public struct w_RoadHashItem
    {
        public short iso;
        public short seg;
        public float t;
        public short width;
        public short type;
    }

    /// <summary>Map loading reports its progress: dt of the whole, in STEPS steps.</summary>
    public delegate void delegateAdvanceProgressStep(double dt, int STEPS);

    public partial class WLandscape
    {
        private const int BuildingCells = 1024;
        private const int RoadHashItemBytes = 196608;
        private const int RoadHashCellInts = 32768;
        private const int RoadHashItemSize = 12;
        private const int NameBytes = 64;

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        private delegate void NativeProgress(double dt, int steps);

        private static readonly NativeProgress s_progress = clrAdvanceStep;
        private static readonly byte[] s_roadHashItems = new byte[RoadHashItemBytes];
        private static readonly Encoding s_codePage = Encoding.GetEncoding(1252);

        public static delegateAdvanceProgressStep pAdvanceStep;

        static WLandscape()
        {
            Native.WLandscape_SetProgressCallback(Marshal.GetFunctionPointerForDelegate(s_progress));
        }

        /// <summary>The native side's progress call; no exception goes back.</summary>
        private static void clrAdvanceStep(double dt, int STEPS)
        {
            try
            {
                delegateAdvanceProgressStep step = pAdvanceStep;
                if (step != null)
                    step(dt, STEPS);
            }
            catch (Exception)
            {
                // A failing progress handler must not take the map load down.
            }
        }

        public static void AddProgressDelegates(delegateAdvanceProgressStep step)
        {
            pAdvanceStep = (delegateAdvanceProgressStep)Delegate.Combine(pAdvanceStep, step);
        }

        public static void RemoveProgressDelegates(delegateAdvanceProgressStep step)
        {
            pAdvanceStep = (delegateAdvanceProgressStep)Delegate.Remove(pAdvanceStep, step);
        }

        // ---- loading and the frame

        /// <summary>Loads the map named by its ini; a damaged or missing file throws a NativeException.</summary>
        public static bool cLoadMap(string MapLoadIni)
        {
            return Native.WLandscape_cLoadMap(MapLoadIni) >= 0;
        }

        public static void cUnLoadMap() { Native.WLandscape_cUnLoadMap(); }
        public static void cSetFullUpdate() { Native.WLandscape_cSetFullUpdate(); }

        /// <summary>The frame's fog and clouds; never throws.</summary>
        public static void cPreRender()
        {
            try
            {
                Native.WLandscape_cPreRender();
            }
            catch (NativeException)
            {
                // The native side logged it.
            }
        }

        public static void ForceLoadRenderData() { Native.WLandscape_ForceLoadRenderData(); }
        public static void VidRestart() { }
        public static void ReloadShaders() { Native.WLandscape_ReloadShaders(); }
        public static void SetLumParams(float x, float y, float z, float k) { Native.WLandscape_SetLumParams(x, y, z, k); }

        // ---- heights, water and rays

        public static bool cIsWater(double x, double y) { return Native.WLandscape_cIsWater(x, y); }
        public static float cH(float x, float y) { return Native.WLandscape_cHQ(x, y); }
        public static float cHQ(float x, float y) { return Native.WLandscape_cHQ(x, y); }
        public static float cHQ_Air(float x, float y) { return Native.WLandscape_cHQ(x, y); }
        public static float cHmax(float x, float y) { return Native.WLandscape_cHmax(x, y); }
        public static float cHmin(float x, float y) { return Native.WLandscape_cHmin(x, y); }

        public static float cHMinMax(float x, float y, float vx, float vy, float r, out float maxH)
        {
            return Native.WLandscape_cHMinMax(x, y, vx, vy, r, out maxH);
        }

        /// <summary>Below ground (v.z under 0) v becomes the normal and the answer 0; otherwise the level plane
        /// through the ground: v (0, 0, 1) and the negated height.</summary>
        public static double cEQN(ref Vector3d v)
        {
            var values = new[] { (float)v.x, (float)v.y, (float)v.z };
            double d = Native.WLandscape_cEQN(values);
            v = new Vector3d(values[0], values[1], values[2]);
            return d;
        }

        public static bool cRayHitHQ(float[] RayStart, float[] RayEnd, float[] HitPoint)
        {
            Check(RayStart, 3, "RayStart");
            Check(RayEnd, 3, "RayEnd");
            Check(HitPoint, 3, "HitPoint");
            return Native.WLandscape_cRayHitHQ(RayStart, RayEnd, HitPoint);
        }

        public static float cHQ_forestHeightHere(float x, float y) { return 0; }
        public static int cHQRoadTypeHere(float x, float y) { return 0; }
        public static uint cGetFogRGBA(float x, float y, float z) { return 0; }
        public static bool estimateNoWater(float x, float y) { return false; }

        // ---- the map

        public static int getSizeX() { return Native.WLandscape_getSizeX(); }
        public static int getSizeY() { return Native.WLandscape_getSizeY(); }

        public static int getMinMax(out float MinX, out float MinY, out float MaxX, out float MaxY)
        {
            return Native.WLandscape_getMinMax(out MinX, out MinY, out MaxX, out MaxY);
        }

        public static int getWorldMapT(double X, double Y) { return Native.WLandscape_getWorldMapT(X, Y); }

        // ---- buildings, road hashes and blocks

        public static int getBuildingCountInBlock(int x, int y) { return Native.WLandscape_getBuildingCountInBlock(x, y); }
        public static bool isAnyBuildingInBlock(int x, int y) { return Native.WLandscape_isAnyBuildingInBlock(x, y); }
        public static void activateBlock(int x, int y, bool on) { Native.WLandscape_activateBlock(x, y, on); }

        public static int getBuildingBlocks(int x, int y, ref int[] blockOffset, out int blockCount, ref int[] codes,
                                            out int codesLength)
        {
            if (blockOffset == null || blockOffset.Length < BuildingCells)
                blockOffset = new int[BuildingCells];
            int count = getBuildingCountInBlock(x, y);
            if (count <= 0)
            {
                blockCount = 0;
                codesLength = 0;
                return 0;
            }
            blockCount = BuildingCells;
            codesLength = count * 3;
            if (codes == null || codes.Length < codesLength)
                codes = new int[codesLength];
            return Native.WLandscape_getBuildingBlocks(x, y, blockOffset, codes);
        }

        public static int getBlockRoadHash(int x, int y, ref w_RoadHashItem[] roadHash, ref int[] roadHashCells)
        {
            if (roadHashCells == null || roadHashCells.Length < RoadHashCellInts)
                roadHashCells = new int[RoadHashCellInts];
            lock (s_roadHashItems)
            {
                int count = Native.WLandscape_getBlockRoadHash(x, y, s_roadHashItems, roadHashCells);
                if (count > 0)
                {
                    roadHash = new w_RoadHashItem[count];
                    for (int i = 0; i < count && (i + 1) * RoadHashItemSize <= RoadHashItemBytes; i++)
                    {
                        int at = i * RoadHashItemSize;
                        roadHash[i].iso = BitConverter.ToInt16(s_roadHashItems, at);
                        roadHash[i].seg = BitConverter.ToInt16(s_roadHashItems, at + 2);
                        roadHash[i].t = BitConverter.ToSingle(s_roadHashItems, at + 4);
                        roadHash[i].width = BitConverter.ToInt16(s_roadHashItems, at + 8);
                        roadHash[i].type = BitConverter.ToInt16(s_roadHashItems, at + 10);
                    }
                }
                return count;
            }
        }

        // ---- statics

        /// <summary>The fingers of the statics the map names; false without a map, land textures or list.</summary>
        public static bool GetPreloadedStatics(out int[] fingerList)
        {
            int count;
            IntPtr list = Native.WLandscape_TakePreloadedStatics(out count);
            if (list == IntPtr.Zero)
            {
                fingerList = null;
                return false;
            }
            fingerList = new int[Math.Max(count, 0)];
            Native.WLandscape_FreePreloadedStatics(list, fingerList, fingerList.Length);
            return true;
        }

        public static void SetStaticsStorageMode(string horizontMatName, bool bOn)
        {
            Native.WLandscape_SetStaticsStorageMode(horizontMatName, bOn);
        }

        public static void ResetStaticsStorage(bool bDestoy) { Native.WLandscape_ResetStaticsStorage(bDestoy); }

        // ---- labels

        public static int GetLabelCount() { return Native.WLandscape_GetLabelCount(); }
        public static int GetLabelGroupsCount() { return Native.WLandscape_GetLabelGroupsCount(); }

        /// <summary>Fills the arrays up to their shortest length, stopping at the first label without a name.</summary>
        public static void GetLabels(string[] names, Point2d[] points, int[] sizes, int[] groups)
        {
            int n = Shortest(GetLabelCount(), names, points, sizes, groups);
            var name = new byte[NameBytes];
            for (int i = 0; i < n; i++)
            {
                double x, y;
                int size, group;
                if (!Native.WLandscape_GetLabel(i, name, name.Length, out x, out y, out size, out group) || name[0] == 0)
                    break;
                names[i] = Text(name);
                points[i] = new Point2d(x, y);
                sizes[i] = size;
                groups[i] = group;
            }
        }

        public static void GetLabelGroups(string[] names, uint[] colors)
        {
            int n = Shortest(GetLabelGroupsCount(), names, colors);
            var name = new byte[NameBytes];
            for (int i = 0; i < n; i++)
            {
                uint colour;
                if (!Native.WLandscape_GetLabelGroup(i, name, name.Length, out colour) || name[0] == 0)
                    break;
                names[i] = Text(name);
                colors[i] = colour;
            }
        }

        // ---- helpers

        private static int Shortest(int count, params Array[] arrays)
        {
            foreach (Array a in arrays)
            {
                if (a == null)
                    throw new ArgumentNullException();
                count = Math.Min(count, a.Length);
            }
            return count;
        }

        private static string Text(byte[] bytes)
        {
            int end = Array.IndexOf(bytes, (byte)0);
            return s_codePage.GetString(bytes, 0, end < 0 ? bytes.Length : end);
        }

        private static void Check(float[] array, int length, string name)
        {
            if (array == null)
                throw new ArgumentNullException(name);
            if (array.Length < length)
                throw new ArgumentException(name + " needs " + length + " values", name);
        }
    }
}
