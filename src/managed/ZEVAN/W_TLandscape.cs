// The editor's view of the landscape: creating and destroying it without a map, handing it the editor's
// block data, and wrappers of its parts. The wrapper holds the native landscape without owning it; with a
// null pointer, or one that is no longer the current landscape, every call does nothing.
using System;
using System.Runtime.InteropServices;
using dornel;

namespace ZEVAN
{
    /// <summary>A bridge of a road as the editor hands it to the road geometry.</summary>
    public struct PassTailorCrossroad
    {
        public int iso;
        public float angle;
        public int seg;
        public float length;
        public int type;
        public double posx;
        public double posy;
        /// <summary>Kept for the editor; the road geometry does not read it.</summary>
        public double posz;
    }

    public interface IW_TLandscape
    {
        void W_CreateLandscape(string name);
        void W_DestroyLandscape();
        void LoadMapSuchAsInGame(string name);
        W_HFLand GetWrapperHFLand();
        void FreeWrapperHFLand(W_HFLand wrapper);
        object GetWrapperLandTextureObject();
        void FreeWrapperLandTextureObject(object wrapper);
        W_ToolLayer GetWrapperToolLayer();
        void FreeWrapperToolLayer(W_ToolLayer wrapper);
        W_LinearObjectManager GetWrapperLinearObjectManager();
        void FreeWrapperLinearObjectManager(W_LinearObjectManager wrapper);
        object GetWrapperRoadManager();
        void FreeWrapperRoadManager(object wrapper);
        void SetSceneAdaptationParamShadows(float DepthNearCull, float DepthFarCull, float MaxPotentialOccluderDH,
                                            float MinSunAngle, float MaxVirtualCameraHorizontalAngle,
                                            float PolygonOffsetScale, float PolygonOffsetBias);
        void GetSceneAdaptationParamShadows(out float DepthNearCull, out float DepthFarCull,
                                            out float MaxPotentialOccluderDH, out float MinSunAngle,
                                            out float MaxVirtualCameraHorizontalAngle, out float PolygonOffsetScale,
                                            out float PolygonOffsetBias);
        void SetFogParam(float VizibilityDist0, float VizibilityDist1, float h0, float h1, float h2);
        void GetFogParam(out float VizibilityDist0, out float VizibilityDist1, out float h0, out float h1, out float h2);
        void Render();
        void SetTestObject(float a, float h, float TraceDist, float TraceStep);
        void SetEditorWorkZone(int x1, int y1, int x2, int y2);
        void PassHeightMap(int x, int y, ushort[] pGen, ushort[] pUser);
        void PassTexMap(int x, int y, ushort[] pGen, ushort[] pUser);
        void PassWaterMask(int x, int y, int tiles, byte[] pData, int height);
        void PassCliffSplines(int x, int y, IntPtr pSplines, int count);
        bool LoadGlobalTextureList();
        IntPtr CreateBlockGeometry(int threadID, int x, int y, IntPtr pData, int dataCount, IntPtr pCrossData,
                                   int crossCount, ref PassTailorCrossroad[] pBridgeData, int bridgeCount,
                                   IntPtr pGenHeightMap, IntPtr pUserHeightMap);
        IntPtr CreateRiverBankGeometry(int threadID, int x, int y, IntPtr pData, int dataCount, IntPtr pGenHeightMap,
                                       IntPtr pUserHeightMap);
        void DeletePtr(IntPtr p);
        void DeleteArrayPtr(IntPtr p);
        void PassRoadTypeNames(IntPtr names);
        void PassRoads(int x, int y, IntPtr pData);
        void PassRiverBank(int x, int y, IntPtr pData);
        IntPtr GetRoadWidthArray();
        IntPtr GetRoadTreeWidthArray();
        IntPtr GetRoadTransportTypeArray();
    }

    public class W_TLandscape : IW_TLandscape, IDisposable
    {
        private const int HeightSamples = 257 * 257;
        private const int TexEntries = 272 * 272;
        private const int WaterPageBytes = 64 * 64;
        private const int BridgeRecordBytes = 40;

        public IntPtr pLandscape;

        /// <summary>The wrapper of the current landscape.</summary>
        public W_TLandscape(int dummy)
        {
            pLandscape = Native.W_TLandscape_Global();
        }

        public W_TLandscape()
        {
            pLandscape = IntPtr.Zero;
        }

        ~W_TLandscape() { }

        public void Dispose() { GC.SuppressFinalize(this); }

        // ---- the landscape itself

        public void W_CreateLandscape(string name)
        {
            pLandscape = Native.W_TLandscape_CreateLandscape(name);
        }

        public void W_DestroyLandscape()
        {
            Native.W_TLandscape_DestroyLandscape(pLandscape);
            pLandscape = IntPtr.Zero;
        }

        public void LoadMapSuchAsInGame(string name) { Native.W_TLandscape_LoadMapSuchAsInGame(pLandscape, name); }
        public void Render() { Native.W_TLandscape_Render(pLandscape); }

        public static void SetLandscapeGlobalCreationFlags(int obj, int bCreate)
        {
            Native.W_TLandscape_SetLandscapeGlobalCreationFlags(obj, bCreate);
        }

        public static int GetLandscapeGlobalCreationFlags(int obj)
        {
            return Native.W_TLandscape_GetLandscapeGlobalCreationFlags(obj);
        }

        // ---- wrappers of the parts

        public W_HFLand GetWrapperHFLand() { return pLandscape == IntPtr.Zero ? null : new W_HFLand(0); }
        public void FreeWrapperHFLand(W_HFLand wrapper) { W_HFLand.DestroyWrapperHFLand(wrapper); }

        public object GetWrapperLandTextureObject()
        {
            return pLandscape == IntPtr.Zero ? null : W_LandTextureObject.CreateWrapperLandTextureObject();
        }

        public void FreeWrapperLandTextureObject(object wrapper)
        {
            W_LandTextureObject.DestroyWrapperLandTextureObject(wrapper);
        }

        public W_ToolLayer GetWrapperToolLayer() { return pLandscape == IntPtr.Zero ? null : new W_ToolLayer(); }
        public void FreeWrapperToolLayer(W_ToolLayer wrapper) { DisposePart(wrapper); }

        public W_LinearObjectManager GetWrapperLinearObjectManager()
        {
            return pLandscape == IntPtr.Zero ? null : W_LinearObjectManager.CreateWrapperLinearObjectManager();
        }

        public void FreeWrapperLinearObjectManager(W_LinearObjectManager wrapper)
        {
            W_LinearObjectManager.DestroyWrapperLinearObjectManager(wrapper);
        }

        public object GetWrapperRoadManager() { return pLandscape == IntPtr.Zero ? null : new W_RoadManager(1); }
        public void FreeWrapperRoadManager(object wrapper) { DisposePart(wrapper); }

        private static void DisposePart(object wrapper)
        {
            var disposable = wrapper as IDisposable;
            if (disposable != null)
                disposable.Dispose();
        }

        // ---- shadows and fog

        public void SetSceneAdaptationParamShadows(float DepthNearCull, float DepthFarCull, float MaxPotentialOccluderDH,
                                                   float MinSunAngle, float MaxVirtualCameraHorizontalAngle,
                                                   float PolygonOffsetScale, float PolygonOffsetBias)
        {
            var p = new[] { DepthNearCull, DepthFarCull, MaxPotentialOccluderDH, MinSunAngle,
                            MaxVirtualCameraHorizontalAngle, PolygonOffsetScale, PolygonOffsetBias };
            Native.W_TLandscape_SetSceneAdaptationParamShadows(pLandscape, p);
        }

        public void GetSceneAdaptationParamShadows(out float DepthNearCull, out float DepthFarCull,
                                                   out float MaxPotentialOccluderDH, out float MinSunAngle,
                                                   out float MaxVirtualCameraHorizontalAngle,
                                                   out float PolygonOffsetScale, out float PolygonOffsetBias)
        {
            var p = new float[7];
            Native.W_TLandscape_GetSceneAdaptationParamShadows(pLandscape, p);
            DepthNearCull = p[0];
            DepthFarCull = p[1];
            MaxPotentialOccluderDH = p[2];
            MinSunAngle = p[3];
            MaxVirtualCameraHorizontalAngle = p[4];
            PolygonOffsetScale = p[5];
            PolygonOffsetBias = p[6];
        }

        public void SetFogParam(float VizibilityDist0, float VizibilityDist1, float h0, float h1, float h2)
        {
            if (pLandscape != IntPtr.Zero)
                Native.W_TLandscape_SetFogParam(VizibilityDist0, VizibilityDist1, h0, h1, h2);
        }

        public void GetFogParam(out float VizibilityDist0, out float VizibilityDist1, out float h0, out float h1,
                                out float h2)
        {
            VizibilityDist0 = VizibilityDist1 = h0 = h1 = h2 = 0;
            if (pLandscape != IntPtr.Zero)
                Native.W_TLandscape_GetFogParam(out VizibilityDist0, out VizibilityDist1, out h0, out h1, out h2);
        }

        public void SetTestObject(float a, float h, float TraceDist, float TraceStep)
        {
            Native.W_TLandscape_SetTestObject(pLandscape, a, h, TraceDist, TraceStep);
        }

        // ---- the editor's block data

        public void SetEditorWorkZone(int x1, int y1, int x2, int y2)
        {
            Native.W_TLandscape_SetEditorWorkZone(pLandscape, x1, y1, x2, y2);
        }

        public void PassHeightMap(int x, int y, ushort[] pGen, ushort[] pUser)
        {
            CheckOptional(pGen, HeightSamples, "pGen");
            CheckOptional(pUser, HeightSamples, "pUser");
            Native.W_TLandscape_PassHeightMap(pLandscape, x, y, pGen, pUser);
        }

        public void PassTexMap(int x, int y, ushort[] pGen, ushort[] pUser)
        {
            CheckOptional(pGen, TexEntries, "pGen");
            CheckOptional(pUser, TexEntries, "pUser");
            Native.W_TLandscape_PassTexMap(pLandscape, x, y, pGen, pUser);
        }

        public void PassWaterMask(int x, int y, int tiles, byte[] pData, int height)
        {
            if (tiles < 0)
                throw new ArgumentOutOfRangeException("tiles");
            CheckOptional(pData, tiles * WaterPageBytes, "pData");
            Native.W_TLandscape_PassWaterMask(pLandscape, x, y, pData == null ? 0 : tiles, pData, height);
        }

        public void PassCliffSplines(int x, int y, IntPtr pSplines, int count)
        {
            Native.W_TLandscape_PassCliffSplines(pLandscape, x, y, pSplines, count);
        }

        public bool LoadGlobalTextureList() { return Native.W_TLandscape_LoadGlobalTextureList(pLandscape); }

        public IntPtr CreateBlockGeometry(int threadID, int x, int y, IntPtr pData, int dataCount, IntPtr pCrossData,
                                          int crossCount, ref PassTailorCrossroad[] pBridgeData, int bridgeCount,
                                          IntPtr pGenHeightMap, IntPtr pUserHeightMap)
        {
            int count = Math.Max(0, Math.Min(bridgeCount, pBridgeData == null ? 0 : pBridgeData.Length));
            IntPtr bridges = count > 0 ? Marshal.AllocHGlobal(count * BridgeRecordBytes) : IntPtr.Zero;
            try
            {
                for (int i = 0; i < count; i++)
                {
                    IntPtr at = bridges + i * BridgeRecordBytes;
                    PassTailorCrossroad b = pBridgeData[i];
                    Marshal.WriteInt32(at, 0, b.iso);
                    Marshal.WriteInt32(at, 4, BitConverter.ToInt32(BitConverter.GetBytes(b.angle), 0));
                    Marshal.WriteInt32(at, 8, b.seg);
                    Marshal.WriteInt32(at, 12, BitConverter.ToInt32(BitConverter.GetBytes(b.length), 0));
                    Marshal.WriteInt32(at, 16, b.type);
                    Marshal.WriteInt32(at, 20, 0);
                    Marshal.WriteInt64(at, 24, BitConverter.DoubleToInt64Bits(b.posx));
                    Marshal.WriteInt64(at, 32, BitConverter.DoubleToInt64Bits(b.posy));
                }
                return Native.W_TLandscape_CreateBlockGeometry(pLandscape, threadID, x, y, pData, dataCount, pCrossData,
                                                               crossCount, bridges, count, pGenHeightMap,
                                                               pUserHeightMap);
            }
            finally
            {
                if (bridges != IntPtr.Zero)
                    Marshal.FreeHGlobal(bridges);
            }
        }

        public IntPtr CreateRiverBankGeometry(int threadID, int x, int y, IntPtr pData, int dataCount,
                                              IntPtr pGenHeightMap, IntPtr pUserHeightMap)
        {
            return Native.W_TLandscape_CreateRiverBankGeometry(pLandscape, threadID, x, y, pData, dataCount,
                                                               pGenHeightMap, pUserHeightMap);
        }

        public void DeletePtr(IntPtr p) { Native.W_TLandscape_DeletePtr(pLandscape, p); }
        public void DeleteArrayPtr(IntPtr p) { Native.W_TLandscape_DeleteArrayPtr(pLandscape, p); }
        public void PassRoadTypeNames(IntPtr names) { Native.W_TLandscape_PassRoadTypeNames(pLandscape, names); }
        public void PassRoads(int x, int y, IntPtr pData) { Native.W_TLandscape_PassRoads(pLandscape, x, y, pData); }
        public void PassRiverBank(int x, int y, IntPtr pData) { Native.W_TLandscape_PassRiverBank(pLandscape, x, y, pData); }
        public IntPtr GetRoadWidthArray() { return Native.W_TLandscape_GetRoadTable(pLandscape, 0); }
        public IntPtr GetRoadTreeWidthArray() { return Native.W_TLandscape_GetRoadTable(pLandscape, 1); }
        public IntPtr GetRoadTransportTypeArray() { return Native.W_TLandscape_GetRoadTable(pLandscape, 2); }

        private static void CheckOptional(Array array, int length, string name)
        {
            if (array != null && array.Length < length)
                throw new ArgumentException(name + " needs " + length + " values", name);
        }
    }
}
