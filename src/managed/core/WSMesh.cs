// A skinned mesh: a geometry on a skeleton, animated through eight blending channels and the host's bone
// overrides, optionally carrying linked skins on the same bones. The host derives from it (as
// dornel.core.SMesh) and supplies what the engine does not know about the object.
using System;
using dornel.GP;
using static dornel.core.MeshMarshal;

namespace dornel.core
{
    public abstract class WSMesh : WGObj, IMesh
    {
        private const int DefaultRenderDist = 200;
        private const int DefaultUpdateBonesDist = 100;

        public int LockCounter { get; set; }
        public double Density { get; set; }

        protected WSMesh()
        {
            LockCounter = 0;
        }

        protected WSMesh(IntPtr cppPtr) : base(cppPtr) { }

        ~WSMesh()
        {
            MeshMarshal.FinalRelease(cords, TakeReference);
        }

        /// <summary>Gives the cords and then the mesh's reference back.</summary>
        public new void Dispose()
        {
            MeshMarshal.Dispose(this, cords, null);
        }

        // ---- supplied by the host ---------------------------------------------------------------------------

        public abstract double getMass();
        public abstract void getDimensions(ref Vector3d dimensions);
        public abstract int detectCollisionQuadMulti(Loc thisPos, Point3d p0, Point3d p1, Point3d p2, Point3d p3);
        public abstract void setAging(float aging);
        public abstract void makeAllMaterialsDarker(float factor);

        // ---- life cycle and placement -----------------------------------------------------------------------

        /// <summary>Loads the skeleton and the geometry bound to it into a new native object, which replaces
        /// the previous one on success. False when the load failed (the reason is in the log).</summary>
        public bool load(string skelname, string skinname)
        {
            return MeshMarshal.Adopt(this, Native.SMesh_Create(), made => Native.SMesh_Load(made, skelname, skinname));
        }

        public bool Loaded
        {
            get { return cppObject != IntPtr.Zero; }
            set { }
        }

        public bool PhysXEnable
        {
            get { return false; }
            set { }
        }

        public void setPhysPos(Loc pos, bool teleport) { }
        public void setVelocity(Vector3d v) { }
        public void getVelocity(ref Vector3d v) { }
        public void setCurChunk(int chunk) { }
        public int getCurChunk() { return 0; }
        public void getPos(ref Loc pos) { }
        public bool createPhys() { return false; }
        public bool changeType(bool bStatic) { return true; }

        public void setPos(Loc pos)
        {
            Native.SMesh_SetPos(cppObject, pos._P.x, pos._P.y, pos._P.z, pos.yaw(), pos.pitch(), pos.roll());
        }

        public double Scale
        {
            get { return Native.SMesh_GetScale(cppObject); }
            set { Native.SMesh_SetScale(cppObject, (float)value); }
        }

        // ---- drawing and settings ---------------------------------------------------------------------------

        public void render() { Native.SMesh_Render(cppObject); }
        public bool isPotentiallyVisible() { return Native.SMesh_IsPotentiallyVisible(cppObject); }
        public double visibilityR() { return Native.SMesh_VisibilityR(cppObject); }
        public double collisionR() { return Native.SMesh_CollisionR(cppObject); }
        public double getUniformMaxDist() { return Native.SMesh_UniformMaxDist(cppObject); }
        public int getLastRenderLod() { return Native.SMesh_LastRenderLod(cppObject); }

        /// <summary>min x, y, z, then max x, y, z of the first LOD.</summary>
        public void getBoundBox(double[] box)
        {
            CheckBox(box);
            Native.SMesh_GetBoundBox(cppObject, box);
        }

        public void setRenderDist(int d) { Native.SMesh_SetRenderDist(cppObject, d); }
        public void setRenderDistDefault() { Native.SMesh_SetRenderDist(cppObject, DefaultRenderDist); }
        public void setUpdateBonesDist(int d) { Native.SMesh_SetUpdateBonesDist(cppObject, d); }
        public void setUpdateBonesDistDefault() { Native.SMesh_SetUpdateBonesDist(cppObject, DefaultUpdateBonesDist); }
        public void SetDiffuseTexture(string name) { Native.SMesh_SetDiffuseTexture(cppObject, name); }
        public void SetMarkings(object markings) { }

        /// <summary>A per-object shader value (ids 0 to 5) overriding the materials for this object.</summary>
        public void setShaderParameter(int id, int type, float[] values)
        {
            if (values == null)
                throw new ArgumentNullException("values");
            Native.SMesh_SetShaderParameter(cppObject, id, type, values, values.Length);
        }

        // ---- materials ---------------------------------------------------------------------------------------

        public int materials() { return Native.SMesh_Materials(cppObject); }
        public int materialFind(string name) { return Native.SMesh_MaterialFind(cppObject, name); }

        public void materialReplace(string oldName, string newName)
        {
            using (new Lock(this))
                Native.SMesh_MaterialReplaceByName(cppObject, oldName, newName);
        }

        public void materialReplace(int index, string newName)
        {
            using (new Lock(this))
                Native.SMesh_MaterialReplaceByIndex(cppObject, index, newName);
        }

        public void materialReplaceToNull(string name) { Native.SMesh_MaterialReplaceToNull(cppObject, name); }

        // ---- cords ------------------------------------------------------------------------------------------

        internal readonly MeshCords cords = new MeshCords();

        /// <summary>Hangs a cord effect on this mesh; its shape is then kept for collisions.</summary>
        public void RegisterEffect(WEff3D weff) { cords.Register(weff); }

        public void RemoveEffect(WEff3D weff) { cords.Remove(weff, true); }

        public void RemoveEffect(int cord_idx) { cords.RemoveAt(cord_idx, true); }

        /// <summary>Pushes cord cord_idx at cord_t of its length; 1 when it broke, 0 without cords.</summary>
        public int AddCordForce(int cord_idx, float cord_t, Vector3d vForce)
        {
            return cords.AddForce(cord_idx, cord_t, vForce);
        }

        // ---- collision ---------------------------------------------------------------------------------------

        public int detectCollision(Loc thisPos, WSMesh other, Loc otherPos)
        {
            if (other == null)
                throw new ArgumentNullException("other");
            int hit = Native.SMesh_DetectCollision(cppObject, Place(thisPos), other.cppObject, Place(otherPos));
            WMeshTools.setCollisCord(-1, -1.0f, -1, -1.0f);
            return hit;
        }

        public int detectCollisionMesh(Loc thisPos, WMesh other, Loc otherPos)
        {
            if (other == null)
                throw new ArgumentNullException("other");
            int hit = Native.SMesh_DetectCollisionMesh(cppObject, Place(thisPos), other.cppObject, Place(otherPos));
            WMeshTools.setCollisCord(-1, -1.0f, -1, -1.0f);
            return hit;
        }

        public int detectCollisionHMesh(Loc thisPos, WHMesh other, Loc otherPos)
        {
            if (other == null)
                throw new ArgumentNullException("other");
            int hit = Native.SMesh_DetectCollisionHMesh(cppObject, Place(thisPos), other.cppObject, Place(otherPos));
            WMeshTools.setCollisCord(-1, -1.0f, -1, -1.0f);
            return hit;
        }

        public double detectCollisionLine(Loc thisPos, Point3d p0, Point3d p1)
        {
            return Native.SMesh_DetectCollisionLine(cppObject, Place(thisPos), Point(p0), Point(p1));
        }

        public int detectCollisionLineMulti(Loc thisPos, Point3d p0, Point3d p1, bool detailed)
        {
            return Native.SMesh_DetectCollisionLineMulti(cppObject, Place(thisPos), Point(p0), Point(p1), detailed ? 1 : 0);
        }

        public int detectCollisionPoint(Loc thisPos, Point3d p)
        {
            return Native.SMesh_DetectCollisionPoint(cppObject, Place(thisPos), Point(p));
        }

        public double detectCollisionPlane(Loc thisPos, Vector3d normal, double D)
        {
            return Native.SMesh_DetectCollisionPlane(cppObject, Place(thisPos), Vector(normal), D);
        }

        public double detectCollisionQuad(Loc thisPos, Point3d p0, Point3d p1, Point3d p2, Point3d p3)
        {
            return Native.SMesh_DetectCollisionQuad(cppObject, Place(thisPos), Quad(p0, p1, p2, p3));
        }

        /// <summary>min x, y, z, then max x, y, z of the first part of the geometry's first block.</summary>
        public bool getCollisionBox(double[] box)
        {
            CheckBox(box);
            return Native.SMesh_GetCollisionBox(cppObject, box);
        }

        public bool getCollisionVertex(int chunk, int part, int vertex, ref Point3d p)
        {
            return Point(v => Native.SMesh_GetCollisionVertex(cppObject, chunk, part, vertex, v) ? 1 : 0, ref p);
        }

        public int getCollisionPartCount(int chunk) { return 0; }
        public string getCollisionPartName(int chunk, int part) { return null; }
        public int getCollisionPartType(int chunk, int part) { return 0; }
        public bool getCollisionPartBoundBox(string partName, ref Point3d min, ref Point3d max) { return false; }

        // ---- hooks and faces --------------------------------------------------------------------------------

        public int hooks() { return Native.SMesh_Hooks(cppObject); }
        public int hookFind(string name) { return Native.SMesh_HookFind(cppObject, name); }
        public string hookName(int i) { return Native.SMesh_HookName(cppObject, i); }

        public void hookMatrix(int i, ref Matrix4d m)
        {
            var f = new float[MatrixFloats];
            if (Native.SMesh_HookMatrix(cppObject, i, f) != 0)
                m = ToManaged(f);
        }

        public void hookPos(int i, ref Point3d p)
        {
            var f = new float[MatrixFloats];
            if (Native.SMesh_HookMatrix(cppObject, i, f) == 0)
                return;
            Translation(f, ref p);
        }

        public int hookFaceFind(Matrix4d place, ref int chunk, ref Matrix4d face) { return -1; }
        public int hookFaceCollisFind(Matrix4d place, ref int chunk, ref Matrix4d face) { return -1; }
        public void hookFaceMatrix(int faceCode, int chunk, ref Matrix4d m) { m.setIdentity(); }

        // ---- linked skins -----------------------------------------------------------------------------------

        public int addLinkedSkin(string name) { return Native.SMesh_AddLinkedSkin(cppObject, name, true); }
        public int addLinkedSkin(string name, bool visible) { return Native.SMesh_AddLinkedSkin(cppObject, name, visible); }
        public int getLinkedSkinsCount() { return Native.SMesh_LinkedSkinsCount(cppObject); }
        public int getLinkedSkinVisible(int i) { return Native.SMesh_GetLinkedSkinVisible(cppObject, i); }
        public void setLinkedSkinVisible(int i, bool visible) { Native.SMesh_SetLinkedSkinVisible(cppObject, i, visible); }

        // ---- bones ------------------------------------------------------------------------------------------

        public int bonesCount() { return Native.SMesh_BonesCount(cppObject); }
        public string boneGetName(int i) { return Native.SMesh_BoneGetName(cppObject, i); }
        public int boneGetIndex(string name) { return Native.SMesh_BoneGetIndex(cppObject, name); }
        public int boneGetParent(int i) { return Native.SMesh_BoneGetParent(cppObject, i); }
        public void boneEnable(int i, bool on) { Native.SMesh_BoneEnable(cppObject, i, on); }
        public void bonesEnableController(bool on) { Native.SMesh_BonesEnableController(cppObject, on); }
        public void bonesUpdate(bool forced) { Native.SMesh_BonesUpdate(cppObject, forced); }

        public void boneGetLocOS(int i, ref Loc loc)
        {
            loc.set(ToManaged(Fetch(f => Native.SMesh_BoneGetLocOS(cppObject, i, f))));
        }

        public void boneGetLocPS(int i, ref Loc loc)
        {
            loc.set(ToManaged(Fetch(f => Native.SMesh_BoneGetLocPS(cppObject, i, f))));
        }

        public void boneSetLocOS(int i, Loc loc)
        {
            Native.SMesh_BoneSetLocOS(cppObject, i, (float)loc._P.x, (float)loc._P.y, (float)loc._P.z, loc.yaw(), loc.pitch(), loc.roll());
        }

        public void boneSetLocPS(int i, Loc loc)
        {
            Native.SMesh_BoneSetLocPS(cppObject, i, (float)loc._P.x, (float)loc._P.y, (float)loc._P.z, loc.yaw(), loc.pitch(), loc.roll());
        }

        // ---- animations -------------------------------------------------------------------------------------

        public static int animChannelsCount() { return 8; }

        public int animLoad(string name) { return Native.SMesh_AnimLoad(cppObject, name); }
        public int animsCount() { return Native.SMesh_AnimsCount(cppObject); }
        public int animGetLength(int index) { return Native.SMesh_AnimGetLength(cppObject, index); }
        public string animGetName(int index) { return Native.SMesh_AnimGetName(cppObject, index); }
        public int animGetIndex(int channel) { return Native.SMesh_AnimGetIndex(cppObject, channel); }
        public int animIsPlayed(int channel) { return Native.SMesh_AnimIsPlayed(cppObject, channel); }
        public int animGetTime(int channel) { return Native.SMesh_AnimGetTime(cppObject, channel); }
        public int animGetPlayMode(int channel) { return Native.SMesh_AnimGetPlayMode(cppObject, channel); }

        public bool animGetAnchorPos(int timeRel, ref Loc loc, int channel)
        {
            var f = new float[MatrixFloats];
            if (Native.SMesh_AnimGetAnchorPos(cppObject, timeRel, f, channel) <= 0)
                return false;
            loc.set(ToManaged(f));
            return true;
        }

        public void animGetNextEvent(int channel, int timeRel, ref int eventType, ref int tmEventRel, ref int param)
        {
            Native.SMesh_AnimGetNextEvent(cppObject, channel, timeRel, out eventType, out tmEventRel, out param);
        }

        public bool animChannelIsUsed(int channel) { return Native.SMesh_AnimChannelIsUsed(cppObject, channel); }
        public float animChannelGetAlpha(int channel) { return Native.SMesh_AnimChannelGetAlpha(cppObject, channel); }
        public void animChannelSetAlpha(int channel, float alpha) { Native.SMesh_AnimChannelSetAlpha(cppObject, channel, alpha); }
        public int animChannelGetOp(int channel) { return Native.SMesh_AnimChannelGetOp(cppObject, channel); }
        public void animChannelSetOp(int channel, int op) { Native.SMesh_AnimChannelSetOp(cppObject, channel, op); }
        public void animChannelSetBonesMask(int channel, string bone) { Native.SMesh_AnimChannelSetBonesMask(cppObject, channel, bone); }
        public void animChannelResetBonesMask(int channel) { Native.SMesh_AnimChannelResetBonesMask(cppObject, channel); }
        public void animChannelClear(int channel) { Native.SMesh_AnimChannelClear(cppObject, channel); }

        public void animChannelAlphaBlend(int channel, float targetAlpha, int timeInterval)
        {
            Native.SMesh_AnimChannelAlphaBlend(cppObject, channel, targetAlpha, timeInterval);
        }

        public int animChannelGetAlphaBlendEndTime(int channel) { return Native.SMesh_AnimChannelGetAlphaBlendEndTime(cppObject, channel); }
        public int animChannelGetTweenBlendEndTime(int channel) { return Native.SMesh_AnimChannelGetTweenBlendEndTime(cppObject, channel); }

        public void animUpdate(int dtMS) { Native.SMesh_AnimUpdate(cppObject, dtMS); }
        public void animSet(int animIndex, int timeStart, int timeTween, int channel) { Native.SMesh_AnimSet(cppObject, animIndex, timeStart, timeTween, channel); }

        public void animPlay(int animIndex, int mode, int timeStart, int timeTween, int channel)
        {
            Native.SMesh_AnimPlay(cppObject, animIndex, mode, timeStart, timeTween, channel);
        }

        public void animPause(int channel) { Native.SMesh_AnimPause(cppObject, channel); }
        public void animStop(int channel) { Native.SMesh_AnimStop(cppObject, channel); }
        public void animSetTime(int time, int channel) { Native.SMesh_AnimSetTime(cppObject, time, channel); }
    }
}
