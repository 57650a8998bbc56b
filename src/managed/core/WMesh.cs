// A single mesh: one geometry with its LODs and materials, placed, scaled and drawn by the host. The host
// derives from it (as dornel.core.Mesh) and supplies what the engine does not know about the object.
using System;
using dornel.GP;
using static dornel.core.MeshMarshal;

namespace dornel.core
{
    public abstract class WMesh : WGObj, IMesh, IDisposable
    {
        private const string FallbackMesh = "$core/3do/DefaultMesh/mono.sim";

        public int LockCounter { get; set; }
        public double Density { get; set; }

        protected WMesh()
        {
            LockCounter = 0;
        }

        protected WMesh(IntPtr cppPtr) : base(cppPtr) { }

        ~WMesh()
        {
            MeshMarshal.FinalRelease(cords, TakeReference);
        }

        // ---- supplied by the host ---------------------------------------------------------------------------

        public abstract void setAging(float aging);
        public abstract void makeAllMaterialsDarker(float factor);
        public abstract double getMass();
        public abstract void getDimensions(ref Vector3d dimensions);

        // ---- life cycle and placement -----------------------------------------------------------------------

        /// <summary>Loads the mesh into a new native object, which replaces the previous one. When it does not
        /// load, the default mesh is tried in its place; the answer is whether the last load tried worked.</summary>
        public bool load(string name, string custMatName)
        {
            if (adopt(name, custMatName))
                return true;
            return adopt(FallbackMesh, null);
        }

        /// <summary>Makes this mesh the current chunk of a hierarchical mesh, cut out; false when that failed.</summary>
        public bool loadMeshFromHiermeshChunk(WGObj hmesh)
        {
            if (hmesh == null || hmesh.cppObj() == IntPtr.Zero)
                return false;
            IntPtr source = hmesh.cppObj();
            return MeshMarshal.Adopt(this, Native.Mesh_Create(), made => Native.Mesh_LoadFromHierChunk(made, source));
        }

        private bool adopt(string name, string custMatName)
        {
            return MeshMarshal.Adopt(this, Native.Mesh_Create(),
                                     made => Native.Mesh_Load(made, name, custMatName ?? ""));
        }

        /// <summary>Detaches the mesh from its parent, then gives its reference back.</summary>
        public new void Dispose()
        {
            MeshMarshal.Dispose(this, cords, Native.Mesh_Detach);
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

        public void setPos(Loc pos)
        {
            Native.Mesh_SetPos(cppObject, pos._P.x, pos._P.y, pos._P.z, pos.yaw(), pos.pitch(), pos.roll());
        }

        public void getPos(ref Loc pos) { }
        public void setPhysPos(Loc pos, bool teleport) { }
        public void setVelocity(Vector3d v) { }
        public void getVelocity(ref Vector3d v) { }
        public void setCurChunk(int chunk) { }
        public int getCurChunk() { return 0; }
        public void SetMarkings(object markings) { }
        public void setFrame(int frame) { }
        public void setFrame(int frame0, int frame1, float blend) { }
        public void setFrameFromRange(float value) { }
        public int frames() { return 1; }
        public bool createPhys() { return false; }

        public bool changeType(bool bStatic)
        {
            Native.Mesh_ChangeType(cppObject);
            return false;
        }

        public double Scale
        {
            get { return Native.Mesh_GetScale(cppObject); }
            set { Native.Mesh_SetScale(cppObject, (float)value); }
        }

        public void setScaleXYZ(double x, double y, double z) { Native.Mesh_SetScaleXYZ(cppObject, (float)x, (float)y, (float)z); }

        public void scaleXYZ(double[] xyz)
        {
            if (xyz == null || xyz.Length < 3)
                throw new ArgumentException("the scale needs three values", "xyz");
            Native.Mesh_GetScaleXYZ(cppObject, xyz);
        }

        /// <summary>Whether both meshes use the same geometry file.</summary>
        public bool IsSimilar(WMesh other)
        {
            return other != null && other.cppObject != IntPtr.Zero && Native.Mesh_IsSimilar(cppObject, other.cppObject);
        }

        // ---- drawing, LOD and materials ---------------------------------------------------------------------

        public void render() { Native.Mesh_Render(cppObject); }
        public bool isPotentiallyVisible() { return Native.Mesh_IsPotentiallyVisible(cppObject); }
        public double visibilityR() { return Native.Mesh_VisibilityR(cppObject); }
        public double collisionR() { return Native.Mesh_CollisionR(cppObject); }
        public double getUniformMaxDist() { return Native.Mesh_UniformMaxDist(cppObject); }
        public int getLastRenderLod() { return Native.Mesh_LastRenderLod(cppObject); }
        public void setFastShadowVisibility(int mode) { Native.Mesh_SetFastShadowVisibility(cppObject, mode); }
        public void SetDiffuseTexture(string name) { Native.Mesh_SetDiffuseTexture(cppObject, name); }

        public void setShaderParameter(int id, int type, float[] values)
        {
            if (values == null || values.Length < 1)
                throw new ArgumentException("a shader parameter needs a value", "values");
            Native.Mesh_SetShaderParameter(cppObject, id, type, values);
        }

        public int materials() { return Native.Mesh_Materials(cppObject); }
        public int materialFind(string name) { return Native.Mesh_MaterialFind(cppObject, name); }

        public void materialReplace(string name, string newName)
        {
            using (new Lock(this))
                Native.Mesh_MaterialReplaceByName(cppObject, name, newName);
        }

        public void materialReplace(int index, string newName)
        {
            using (new Lock(this))
                Native.Mesh_MaterialReplaceByIndex(cppObject, index, newName);
        }

        public void materialReplaceToNull(string name) { Native.Mesh_MaterialReplaceToNull(cppObject, name); }

        /// <summary>The wrapper of the file material of index i, or null.</summary>
        public WMeshMat material(int i)
        {
            return WGObj.getWrapper(Native.Mesh_Material(cppObject, i)) as WMeshMat;
        }

        public void materialReplace(string name, WMeshMat material)
        {
            if (material == null)
                throw new ArgumentNullException("material");
            using (new Lock(this))
                Native.Mesh_MaterialReplaceByNameWith(cppObject, name, material.cppObj());
        }

        public void materialReplace(int index, WMeshMat material)
        {
            if (material == null)
                throw new ArgumentNullException("material");
            using (new Lock(this))
                Native.Mesh_MaterialReplaceByIndexWith(cppObject, index, material.cppObj());
        }

        /// <summary>min x, y, z, then max x, y, z of the first LOD, scaled.</summary>
        public void getBoundBox(double[] box)
        {
            CheckBox(box);
            Native.Mesh_GetBoundBox(cppObject, box);
        }

        // ---- hooks and faces --------------------------------------------------------------------------------

        public int hooks() { return Native.Mesh_Hooks(cppObject); }
        public int hookFind(string name) { return Native.Mesh_HookFind(cppObject, name); }
        public string hookName(int i) { return Native.Mesh_HookName(cppObject, i); }

        public void hookMatrix(int i, ref Matrix4d m)
        {
            m = ToManaged(Fetch(f => Native.Mesh_HookMatrix(cppObject, i, f)));
        }

        public void hookPos(int i, ref Point3d p)
        {
            Translation(Fetch(f => Native.Mesh_HookMatrix(cppObject, i, f)), ref p);
        }

        /// <summary>The face nearest to the location: its code, or -1 (resL2F then untouched). The chunk is
        /// not written.</summary>
        public int hookFaceFind(Matrix4d loc, ref int chunk, ref Matrix4d resL2F)
        {
            var f = new float[MatrixFloats];
            int code = Native.Mesh_HookFaceFind(cppObject, ToNative(loc), f);
            if (code >= 0)
                resL2F = ToManaged(f);
            return code;
        }

        public int hookFaceCollisFind(Matrix4d loc, ref int chunk, ref Matrix4d resL2F)
        {
            return hookFaceFind(loc, ref chunk, ref resL2F);
        }

        public void hookFaceMatrix(int faceCode, int chunk, ref Matrix4d m)
        {
            m = ToManaged(Fetch(f => Native.Mesh_HookFaceMatrix(cppObject, faceCode, f)));
        }

        // ---- decals -----------------------------------------------------------------------------------------

        /// <summary>Clips a decal placed by m (model space) onto the mesh; the native result code.</summary>
        public int ApplyDecal(int matCode, double decalHalfWd, double rollAngle, bool mirrorMap, Matrix4d m,
                              Vector3d surfaceNormal)
        {
            return Native.Mesh_ApplyDecal(cppObject, matCode & 0xFF, (float)decalHalfWd, (float)rollAngle,
                                          mirrorMap ? 1 : 0, ToNative(m),
                                          VectorFloats(surfaceNormal));
        }

        /// <summary>Loads a decal material; its code, or -1 without a render context or past the last code.</summary>
        public int addDecalMaterial(string parentFileName, string matNameWithoutExt)
        {
            return Native.HMesh_AddDecalMaterial(parentFileName, matNameWithoutExt);
        }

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

        // ---- collision --------------------------------------------------------------------------------------

        public int detectCollision(Loc thisPos, WMesh other, Loc otherPos)
        {
            if (other == null)
                throw new ArgumentNullException("other");
            WMeshTools.setCollisCord(-1, -1.0f, -1, -1.0f);
            return Native.Mesh_DetectCollision(cppObject, Position(thisPos), Angles(thisPos), other.cppObject,
                                               Position(otherPos), Angles(otherPos));
        }

        public double detectCollisionLine(Loc thisPos, Point3d p0, Point3d p1)
        {
            return Native.Mesh_DetectCollisionLine(cppObject, Position(thisPos), Angles(thisPos), Point(p0), Point(p1));
        }

        public int detectCollisionLineMulti(Loc thisPos, Point3d p0, Point3d p1, bool detailed)
        {
            return Native.Mesh_DetectCollisionLineMulti(cppObject, Position(thisPos), Angles(thisPos), Point(p0),
                                                        Point(p1), detailed ? 1 : 0);
        }

        public int detectCollisionPoint(Loc thisPos, Point3d p)
        {
            return Native.Mesh_DetectCollisionPoint(cppObject, Position(thisPos), Angles(thisPos), Point(p));
        }

        public double detectCollisionPlane(Loc thisPos, Vector3d normal, double D)
        {
            return Native.Mesh_DetectCollisionPlane(cppObject, Position(thisPos), Angles(thisPos),
                                                    Vector(normal), D);
        }

        public double detectCollisionQuad(Loc thisPos, Point3d p0, Point3d p1, Point3d p2, Point3d p3)
        {
            return Native.Mesh_DetectCollisionQuad(cppObject, Position(thisPos), Angles(thisPos), Quad(p0, p1, p2, p3));
        }

        public int detectCollisionQuadMulti(Loc thisPos, Point3d p0, Point3d p1, Point3d p2, Point3d p3)
        {
            return Native.Mesh_DetectCollisionQuadMulti(cppObject, Position(thisPos), Angles(thisPos), Quad(p0, p1, p2, p3));
        }

        public int getCollisionPartCount(int chunk) { return Native.Mesh_CollisionPartCount(cppObject, chunk); }
        public string getCollisionPartName(int chunk, int part) { return Native.Mesh_CollisionPartName(cppObject, chunk, part); }
        public int getCollisionPartType(int chunk, int part) { return Native.Mesh_CollisionPartType(cppObject, chunk, part); }

        public bool getCollisionPartBoundBox(string partName, ref Point3d min, ref Point3d max)
        {
            return Box(box => Native.Mesh_CollisionPartBoundBox(cppObject, partName, box), ref min, ref max);
        }

        public bool getCollisionBox(double[] box)
        {
            CheckBox(box);
            return Native.Mesh_CollisionPartBoundBox(cppObject, null, box) != 0;
        }

        public bool getCollisionVertex(int chunk, int part, int vertex, ref Point3d p)
        {
            return Point(v => Native.Mesh_CollisionVertex(cppObject, chunk, part, vertex, v), ref p);
        }

        // ---- height-map queries -----------------------------------------------------------------------------

        public float HeightMapMeshGetHeight(double x, double y) { return Native.Mesh_HeightMapGetHeight(cppObject, x, y); }

        public int HeightMapMeshGetNormal(double x, double y, ref Vector3d normal)
        {
            var n = new float[3];
            int found = Native.Mesh_HeightMapGetNormal(cppObject, x, y, n);
            normal = new Vector3d(n[0], n[1], n[2]);
            return found;
        }

        public int HeightMapMeshGetPlane(double x, double y, double[] plane)
        {
            if (plane == null || plane.Length < 4)
                throw new ArgumentException("the plane needs four values", "plane");
            return Native.Mesh_HeightMapGetPlane(cppObject, x, y, plane);
        }

        public float HeightMapMeshGetRayHit(Point3d p0, Point3d p1)
        {
            return Native.Mesh_HeightMapGetRayHit(cppObject, Point(p0), Point(p1));
        }
    }
}
