// The render world as the host drives it: the frame's dynamic lists, the static entities and the frame itself.
// Objects go to native code as their wrappers' native objects; entities and sprite sets travel as handles
// that stay valid until they are deleted (entities) or the next ClearDynamic (sprite sets).
using System;
using dornel.GP;

namespace dornel.core
{
    public enum CameraMode
    {
        CM_WHOLE = 0,
        CM_CABIN = 1,
        CM_FAR = 2,
    }

    public class WRenderWorld
    {
        private const int ChildParamFloats = 3;

        public WRenderWorld() { }

        public static bool ShowCabin
        {
            get { return Native.RenderWorld_GetShowCabin() != 0; }
            set { Native.RenderWorld_SetShowCabin(value ? 1 : 0); }
        }

        public static void GetNearFarZ(CameraMode mode, out float zNear, out float zFar)
        {
            Native.RenderWorld_GetNearFarZ((int)mode, out zNear, out zFar);
        }

        public static void GetNearFarDepth(CameraMode mode, out float depthNear, out float depthFar)
        {
            Native.RenderWorld_GetNearFarDepth((int)mode, out depthNear, out depthFar);
        }

        // ---- static entities ------------------------------------------------------------------------------

        public static IntPtr NewStaticMeshObj(WGObj obj, ref Loc loc, ref Tuple3f scaler, bool bPlate)
        {
            return Native.RenderWorld_NewStaticMeshObj(Ptr(obj), Position(ref loc), Angles(ref loc),
                                                       new[] { scaler.x, scaler.y, scaler.z });
        }

        public static void DelStaticMeshObj(IntPtr entity) { Native.RenderWorld_DelStaticMeshObj(entity); }

        public static void MoveStaticMeshObj(IntPtr entity, ref Loc loc)
        {
            Native.RenderWorld_MoveStaticMeshObj(entity, Position(ref loc), Angles(ref loc));
        }

        public static void ChangedStaticMeshObj(IntPtr entity, WGObj newObj)
        {
            Native.RenderWorld_ChangedStaticMeshObj(entity, Ptr(newObj));
        }

        /// <summary>A ".sim" child's mesh (with its "uv_offset" from param when given), or IntPtr.Zero for a
        /// ".light" child, any other name and a mesh that cannot be loaded.</summary>
        public static IntPtr AddChildMeshObj(IntPtr parentEntity, string name, ref Loc loc, float[] param)
        {
            if (param != null && param.Length < ChildParamFloats)
                throw new ArgumentException("param must hold at least " + ChildParamFloats + " values", "param");
            return Native.RenderWorld_AddChildMeshObj(parentEntity, AnsiText.Bytes(name ?? ""), Position(ref loc),
                                                      Angles(ref loc), param);
        }

        public static void ReplaceMeshMaterial(IntPtr meshObj, string matName, WGObj newMat)
        {
            Native.RenderWorld_ReplaceMeshMaterial(meshObj, AnsiText.Bytes(matName ?? ""), Ptr(newMat));
        }

        public static void ClearChildsMeshObj(IntPtr entity) { Native.RenderWorld_ClearChildsMeshObj(entity); }

        public static void ClearStatic() { Native.RenderWorld_ClearStatic(); }

        public static void ClearStaticInBlock(int x, int y) { Native.RenderWorld_ClearStaticInBlock(x, y); }

        public static int NewLandDecal(double x, double y, double r, double timeLifeSec, double timeDestroySec)
        {
            return 0;
        }

        public static bool IsAliveLandDecal(int descriptor) { return true; }

        // ---- dynamic lists -------------------------------------------------------------------------------

        public static void AddDynamicLight(WGObj light) { Native.RenderWorld_AddDynamicLight(Ptr(light)); }

        public static void AddDynamicSharedMeshObj(WGObj obj, ref Loc loc, bool bPlate)
        {
            Native.RenderWorld_AddDynamicSharedMeshObj(Ptr(obj), Position(ref loc), Angles(ref loc));
        }

        public static void AddDynamicSharedEffObj(WGObj obj, ref Point3d p1, ref Point3d p2)
        {
            Native.RenderWorld_AddDynamicSharedEffObj(Ptr(obj), new[] { p1.x, p1.y, p1.z },
                                                      new[] { p2.x, p2.y, p2.z });
        }

        public static void SetCockpitObj(WGObj obj, WGObj light) { Native.RenderWorld_SetCockpitObj(Ptr(obj)); }

        public static void AddDynamicHierMeshObj(WGObj obj, WGObj light)
        {
            Native.RenderWorld_AddDynamicHierMeshObj(Ptr(obj));
        }

        public static void AddDynamicHierMeshObj2(WGObj obj, WGObj light)
        {
            Native.RenderWorld_AddDynamicHierMeshObj2(Ptr(obj));
        }

        /// <summary>hideChunks holds chunk positions; null hides nothing more.</summary>
        public static void AddDynamicHierMeshObjExtraHide(WGObj obj, WGObj light, int[] hideChunks)
        {
            Native.RenderWorld_AddDynamicHierMeshObjExtraHide(Ptr(obj), hideChunks,
                                                              hideChunks == null ? 0 : hideChunks.Length);
        }

        public static void AddDynamicMeshObj(WGObj obj, WGObj light, bool bPlate)
        {
            Native.RenderWorld_AddDynamicMeshObj(Ptr(obj));
        }

        public static void AddDynamicSkinedObj(WGObj obj, WGObj light) { Native.RenderWorld_AddDynamicSkinedObj(Ptr(obj)); }

        public static void AddDynamicEffObj(WGObj obj) { Native.RenderWorld_AddDynamicEffObj(Ptr(obj)); }

        public static void AddDynamicLines(WGObj mat, int drawMode, float[] XYZ, int nPoints, float width, int colorRGBA,
                                           int LineMode)
        {
            if (nPoints <= 0)
                return;
            if (XYZ == null || XYZ.Length < 3 * nPoints)
                throw new ArgumentException("XYZ must hold three values for each of the " + nPoints + " points", "XYZ");
            Native.RenderWorld_AddDynamicLines(Ptr(mat), drawMode, XYZ, nPoints, width, colorRGBA, LineMode);
        }

        public static void AddDynamicTile(float x, float y, float dx, float dy, float z, WGObj mat, uint color, float u,
                                          float v, float du, float dv, int mirror_idx)
        {
            Native.RenderWorld_AddDynamicTile(x, y, dx, dy, z, Ptr(mat), color, u, v, du, dv);
        }

        public static void AddText(WGObj font, uint color, float x, float y, float z, string text, int mirror_idx)
        {
            if (font == null || text == null)
                return;
            Native.RenderWorld_AddText(Ptr(font), color, x, y, z, text);
        }

        public static IntPtr NewDynamicSprites(int DrawMode, WGObj mat)
        {
            return Native.RenderWorld_NewDynamicSprites(DrawMode, Ptr(mat));
        }

        public static void AddDynamicSprite(IntPtr sprites, float x, float y, float z, float r, uint rgba, float angle)
        {
            Native.RenderWorld_AddDynamicSprite(sprites, x, y, z, r, rgba, angle);
        }

        public static void ClearDynamic() { Native.RenderWorld_ClearDynamic(); }

        // ---- the frame ---------------------------------------------------------------------------------------

        public static void SetViewerMode(int mode) { Native.RenderWorld_SetViewerMode(mode); }

        public static void SetVisibilityDistance(double dStatics) { Native.RenderWorld_SetVisibilityDistance(dStatics); }

        public static void Render(bool mirror, bool enableDrawLand, bool enableDrawStatic)
        {
            Native.RenderWorld_Render(mirror, enableDrawLand, enableDrawStatic);
        }

        public static void RenderDepth(bool enableDrawLand, bool enableDrawStatic) { }

        public static void Init() { Native.RenderWorld_Init(); }

        private static IntPtr Ptr(WGObj obj) { return obj == null ? IntPtr.Zero : obj.cppObj(); }

        private static double[] Position(ref Loc loc) { return new[] { loc._P.x, loc._P.y, loc._P.z }; }

        private static float[] Angles(ref Loc loc) { return new[] { loc._O._yaw, loc._O._pitch, loc._O._roll }; }
    }
}
