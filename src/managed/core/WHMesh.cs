// A hierarchical mesh: a tree of rigid chunks with their own geometry, placed, drawn and moved by the host.
// The host derives from it (as dornel.core.HMesh) and supplies what the engine does not know about the
// object. Chunk numbers are chunk indices (0 for the first chunk below the root) unless a parameter is
// named ChunkID, which is a chunk position (index + 1).
using System;
using dornel.GP;
using static dornel.core.MeshMarshal;

namespace dornel.core
{
    public abstract class WHMesh : WGObj, IMesh, IDisposable
    {
        private const string FallbackMesh = "$core/3do/DefaultMesh/hier.him";
        private const int CurrentChunk = -1;

        public int LockCounter { get; set; }
        public double Density { get; set; }

        protected WHMesh()
        {
            LockCounter = 0;
        }

        protected WHMesh(IntPtr cppPtr) : base(cppPtr) { }

        // ---- supplied by the host ---------------------------------------------------------------------------

        public abstract bool getCollisionBox(double[] box);
        public abstract double getMass();
        public abstract void getDimensions(ref Vector3d dimensions);
        public abstract void setCurChunk(int chunk);
        public abstract int getCurChunk();
        public abstract void setAging(float aging);
        public abstract void makeAllMaterialsDarker(float factor);

        // ---- life cycle and placement -----------------------------------------------------------------------

        /// <summary>Loads the mesh into a new native object, which replaces the previous one. When it does not
        /// load, the stock stand-in is loaded in its place and the answer is false.</summary>
        public bool load(string name, string custMatName)
        {
            if (adopt(made => Native.HMesh_Load(made, name, custMatName ?? "")))
                return true;
            adopt(made => Native.HMesh_Load(made, FallbackMesh, ""));
            return false;
        }

        /// <summary>Becomes the current chunk of h2 with its subtree, placed by loc. The chunk argument is not
        /// used.</summary>
        public bool loadSubtreeLoc(WHMesh h2, int chunk, Loc loc)
        {
            if (h2 == null || h2.cppObject == IntPtr.Zero)
            {
                System.Diagnostics.Debug.WriteLine("loadST:internal pointer to object HierMeshObj is corrupted");
                return false;
            }
            IntPtr source = h2.cppObject;
            return adopt(made => Native.HMesh_LoadSubtree(made, source, loc._P.x, loc._P.y, loc._P.z, loc.yaw(),
                                                          loc.pitch(), loc.roll()));
        }

        private bool adopt(Func<IntPtr, int> loader)
        {
            return MeshMarshal.Adopt(this, Native.HMesh_Create(), loader);
        }

        ~WHMesh()
        {
            MeshMarshal.FinalRelease(cords, TakeReference);
        }

        /// <summary>Detaches the mesh from its parent, then gives its reference back.</summary>
        public new void Dispose()
        {
            MeshMarshal.Dispose(this, cords, Native.HMesh_Detach);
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
            Native.HMesh_SetPos(cppObject, pos._P.x, pos._P.y, pos._P.z, pos.yaw(), pos.pitch(), pos.roll());
        }

        public void getPos(ref Loc pos) { }
        public void setPhysPos(Loc pos, bool teleport) { }
        public void setVelocity(Vector3d v) { }
        public void getVelocity(ref Vector3d v) { }
        public bool createPhys() { return false; }
        public bool changeType(bool bStatic) { return false; }

        public double Scale
        {
            get { return Native.HMesh_GetScale(cppObject); }
            set { Native.HMesh_SetScale(cppObject, (float)value); }
        }

        public bool IsSimilar(WHMesh m2)
        {
            return m2 != null && Native.HMesh_IsSimilar(cppObject, m2.cppObject);
        }

        // ---- drawing and level of detail --------------------------------------------------------------------

        public void render() { Native.HMesh_Render(cppObject); }
        public bool isPotentiallyVisible() { return Native.HMesh_IsPotentiallyVisible(cppObject); }
        public double visibilityR() { return Native.HMesh_VisibilityR(cppObject); }
        public double collisionR() { return Native.HMesh_CollisionR(cppObject); }
        public double getUniformMaxDist() { return Native.HMesh_UniformMaxDist(cppObject); }
        public int getLastRenderLod() { return Native.HMesh_LastRenderLod(cppObject); }
        public void SetDiffuseTexture(string name) { Native.HMesh_SetDiffuseTexture(cppObject, name); }

        /// <summary>Sets the prepared diffuse texture again on the mesh and its children; nothing while the
        /// mesh holds no prepared texture.</summary>
        public void materialChildsUpdate() { Native.HMesh_MaterialChildsUpdate(cppObject); }

        public void setShaderParameter(int id, int type, float[] values)
        {
            if (values == null || values.Length < 1)
                throw new ArgumentException("a shader parameter needs a value", "values");
            Native.HMesh_SetShaderParameter(cppObject, id, type, values);
        }

        /// <summary>Attaches a surface-mark list (a WMarkings, or null to detach); the mesh holds the list
        /// along with the wrapper, which may go on adding and removing marks.</summary>
        public void SetMarkings(object markings)
        {
            var list = markings as WMarkings;
            if (markings != null && list == null)
                throw new ArgumentException("marks come as a WMarkings", "markings");
            Native.HMesh_SetMarks(cppObject, list == null ? IntPtr.Zero : list.GetMarks());
        }

        // ---- chunks -----------------------------------------------------------------------------------------

        public int chunks() { return Native.HMesh_Chunks(cppObject); }
        public void SetCurChunk(int indx) { Native.HMesh_SetCurChunk(cppObject, indx); }
        public int SetCurChunkByName(string name) { return Native.HMesh_SetCurChunkByName(cppObject, name); }
        public int chunkFind(string name) { return Native.HMesh_ChunkFind(cppObject, name); }
        public int chunkFindCheck(string name) { return Native.HMesh_ChunkFindCheck(cppObject, name); }

        /// <summary>Hides every chunk in the subtrees of chunks named name; the indices of the chunks this call
        /// hid, or null when it hid none.</summary>
        public int[] hideSubTrees(string name)
        {
            var room = new int[Math.Max(1, chunks())];
            return Cut(room, Native.HMesh_HideSubTrees(cppObject, name, room, room.Length));
        }

        public int[] getSubTrees(string name)
        {
            var room = new int[Math.Max(1, chunks())];
            return Cut(room, Native.HMesh_GetSubTrees(cppObject, name, room, room.Length));
        }

        private static int[] Cut(int[] room, int count)
        {
            if (count <= 0)
                return null;
            var result = new int[count];
            Array.Copy(room, result, count);
            return result;
        }

        public string chunkName() { return Native.HMesh_ChunkName(cppObject); }
        public double getChunkVisibilityR() { return Native.HMesh_ChunkVisibilityR(cppObject); }
        public bool isChunkVisibe() { return Native.HMesh_IsChunkVisible(cppObject); }
        public void chunkVisibe(int ChunkID, bool on) { Native.HMesh_ChunkVisibleAt(cppObject, ChunkID, on); }
        public void chunkVisibe(bool on) { Native.HMesh_ChunkVisible(cppObject, on); }
        public float GetDarkening() { return Native.HMesh_GetDarkening(cppObject); }
        public void SetDarkening(float d) { Native.HMesh_SetDarkening(cppObject, d); }

        public bool isChunkPotentiallyVisible(int ChunkID)
        {
            return Native.HMesh_IsChunkPotentiallyVisible(cppObject, ChunkID);
        }

        public bool isChunkPotentiallyVisible()
        {
            return Native.HMesh_IsChunkPotentiallyVisible(cppObject, CurrentChunk);
        }

        public void chunkSetAngles(float y, float p, float r) { Native.HMesh_ChunkSetAngles(cppObject, y, p, r); }

        public void chunkSetLocate(float x, float y, float z, float yaw, float pitch, float roll)
        {
            Native.HMesh_ChunkSetLocate(cppObject, x, y, z, yaw, pitch, roll);
        }

        public void chunkSetVisScale(int chunk, float x, float y, float z)
        {
            Native.HMesh_ChunkSetVisScale(cppObject, chunk, x, y, z);
        }

        public void getChunkLTM(int ChunkID, ref Matrix4d m) { m = LTM(ChunkID); }
        public void getChunkLTM(ref Matrix4d m) { m = LTM(CurrentChunk); }

        private Matrix4d LTM(int position)
        {
            return ToManaged(Fetch(f => Native.HMesh_ChunkLTM(cppObject, position, f)));
        }

        public void getChunkCurVisBoundBox(int ChunkID, ref Point3d low, ref Point3d upp) { VisBox(ChunkID, ref low, ref upp); }
        public void getChunkCurVisBoundBox(ref Point3d low, ref Point3d upp) { VisBox(CurrentChunk, ref low, ref upp); }

        private void VisBox(int position, ref Point3d low, ref Point3d upp)
        {
            var box = new double[BoxValues];
            Native.HMesh_ChunkVisBox(cppObject, position, box);
            low = new Point3d(box[0], box[1], box[2]);
            upp = new Point3d(box[3], box[4], box[5]);
        }

        /// <summary>The box of the current chunk's collision block.</summary>
        public bool getChunkCurVisCollisBox(ref Point3d low, ref Point3d upp)
        {
            return getCollisionPartBoundBox(null, ref low, ref upp);
        }

        // ---- hooks and faces --------------------------------------------------------------------------------

        public int hooks() { return Native.HMesh_Hooks(cppObject); }
        public int hookFind(string name) { return Native.HMesh_HookFind(cppObject, name); }

        public string hookName(int i) { return Native.HMesh_HookName(cppObject, i) ?? ""; }

        public void hookMatrix(int i, ref Matrix4d m)
        {
            m = ToManaged(Fetch(f => Native.HMesh_HookMatrix(cppObject, i, f)));
        }

        public void hookPos(int i, ref Point3d p)
        {
            Translation(Fetch(f => Native.HMesh_HookMatrix(cppObject, i, f)), ref p);
        }

        /// <summary>The chunk index of a packed hook index.</summary>
        public int chunkByHookNamed(int hookNamedIndx) { return (hookNamedIndx >> 16) - 1; }

        public int HookChunkFaceFind(Matrix4d locm, ref Matrix4d resL2F)
        {
            var f = new float[MatrixFloats];
            int code = Native.HMesh_HookChunkFaceFind(cppObject, ToNative(locm), f);
            if (code != -1)
                resL2F = ToManaged(f);
            return code;
        }

        public int hookFaceFind(Matrix4d locm, ref int resChunk, ref Matrix4d resL2F)
        {
            return FaceFind(locm, 0, ref resChunk, ref resL2F);
        }

        public int hookFaceCollisFind(Matrix4d locm, ref int resChunk, ref Matrix4d resL2F)
        {
            return FaceFind(locm, 1, ref resChunk, ref resL2F);
        }

        private int FaceFind(Matrix4d locm, int collision, ref int resChunk, ref Matrix4d resL2F)
        {
            var f = new float[MatrixFloats];
            int chunk = resChunk;
            int code = Native.HMesh_HookFaceFind(cppObject, ToNative(locm), collision, ref chunk, f);
            if (code != -1)
            {
                resChunk = chunk;
                resL2F = ToManaged(f);
            }
            return code;
        }

        public void hookFaceMatrix(int faceCode, int chunk, ref Matrix4d m)
        {
            m = ToManaged(Fetch(f => Native.HMesh_HookFaceMatrix(cppObject, faceCode, chunk, f)));
        }

        /// <summary>Whether the world-space ray meets an opaque face of a shown chunk; m is the object's world
        /// matrix.</summary>
        public bool isVisualRayHit(Point3d rayPosW_, Vector3d rayDirW_norm, double tmin, double tmax, Matrix4d m)
        {
            return Native.HMesh_IsVisualRayHit(cppObject, Point(rayPosW_), Vector(rayDirW_norm), tmin, tmax,
                                               ToNativeDoubles(m));
        }

        // ---- materials --------------------------------------------------------------------------------------

        public int materials() { return Native.HMesh_Materials(cppObject); }
        public int materialFind(string name) { return Native.HMesh_MaterialFind(cppObject, name); }

        /// <summary>The wrapper of the material of a packed index, or null.</summary>
        public WMeshMat material(int indx)
        {
            return WGObj.getWrapper(Native.HMesh_Material(cppObject, indx)) as WMeshMat;
        }

        public void materialReplace(string name, string newName)
        {
            using (new Lock(this))
                Native.HMesh_MaterialReplaceByName(cppObject, name, newName);
        }

        public void materialReplace(int index, string newName)
        {
            using (new Lock(this))
                Native.HMesh_MaterialReplaceByIndex(cppObject, index, newName);
        }

        public void materialReplaceToNull(string name) { Native.HMesh_MaterialReplaceToNull(cppObject, name); }

        // ---- decals -----------------------------------------------------------------------------------------

        /// <summary>Puts a decal on the chunk surfaceChunkIdx, clipped onto the first nAffectedChunks chunks of
        /// the list (chunk indices). m places the decal in model space; its first axis looks into the surface.
        /// </summary>
        public int ApplyDecal(int matCode, double decalHalfWd, double rollAngle, bool mirrorMap, Matrix4d m,
                              Vector3d surfaceNormal, int surfaceChunkIdx, int[] affectedChunkIdxs, int nAffectedChunks)
        {
            if (nAffectedChunks > 0 && (affectedChunkIdxs == null || affectedChunkIdxs.Length < nAffectedChunks))
                throw new ArgumentException("the list holds fewer chunks than nAffectedChunks", "affectedChunkIdxs");
            return Native.HMesh_ApplyDecal(cppObject, matCode & 0xFF, (float)decalHalfWd, (float)rollAngle,
                                           mirrorMap ? 1 : 0, ToNative(m),
                                           VectorFloats(surfaceNormal),
                                           surfaceChunkIdx, affectedChunkIdxs ?? new int[0], nAffectedChunks);
        }

        public int GrabDecalsFromChunk(int chunkIdx) { return Native.HMesh_GrabDecalsFromChunk(cppObject, chunkIdx); }
        public int ApplyGrabbedDecalsToChunk(int chunkIdx) { return Native.HMesh_ApplyGrabbedDecalsToChunk(cppObject, chunkIdx); }

        public int addDecalMaterial(string parentFileName, string matNameWithoutExt)
        {
            return Native.HMesh_AddDecalMaterial(parentFileName, matNameWithoutExt);
        }


        // ---- cords ------------------------------------------------------------------------------------------

        internal readonly MeshCords cords = new MeshCords();

        /// <summary>Hangs a cord effect on this mesh; its shape is then kept for collisions.</summary>
        public void RegisterEffect(WEff3D weff) { cords.Register(weff); }

        public void RemoveEffect(WEff3D weff) { cords.Remove(weff, false); }

        public void RemoveEffect(int cord_idx) { cords.RemoveAt(cord_idx, false); }

        /// <summary>Pushes cord cord_idx at cord_t of its length; 1 when it broke, 0 without cords.</summary>
        public int AddCordForce(int cord_idx, float cord_t, Vector3d vForce)
        {
            return cords.AddForce(cord_idx, cord_t, vForce);
        }

        // ---- collision --------------------------------------------------------------------------------------

        /// <summary>The shapes of the two meshes, then the cords of each against the other, each side stopping at
        /// its first cord hit (WMeshTools.collisionCord tells which cords and where along them); 1 for a cord
        /// hit alone.</summary>
        public int detectCollision(Loc thisPos, WHMesh otherMesh, Loc otherPos)
        {
            if (otherMesh == null)
                throw new ArgumentNullException("otherMesh");
            int r = Native.HMesh_DetectCollision(cppObject, Position(thisPos), Angles(thisPos), otherMesh.cppObject,
                                                 Position(otherPos), Angles(otherPos));
            var otherT = new float[1];
            var ownT = new float[1];
            int otherHit = Native.HMesh_DetectCordsHalves(cppObject, Position(thisPos), Angles(thisPos),
                                                          otherMesh.cords.Native_(), otherT);
            int ownHit = Native.HMesh_DetectCordsHalves(otherMesh.cppObject, Position(otherPos), Angles(otherPos),
                                                        cords.Native_(), ownT);
            WMeshTools.setCollisCord(ownHit, ownT[0], otherHit, otherT[0]);
            if (r > 0)
                return r;
            return ownHit >= 0 || otherHit >= 0 ? 1 : 0;
        }

        /// <summary>The cords of the single mesh against this one first (the first hit is the second cord of
        /// WMeshTools.collisionCord), then the shapes of the two.</summary>
        public int detectCollisionMesh(Loc thisPos, WMesh otherMesh, Loc otherPos)
        {
            if (otherMesh == null)
                throw new ArgumentNullException("otherMesh");
            int hit = Native.HMesh_DetectCordsWhole(cppObject, Position(thisPos), Angles(thisPos),
                                                    otherMesh.cords.Native_());
            WMeshTools.setCollisCord(-1, -1.0f, hit, -1.0f);
            return Native.HMesh_DetectCollisionMesh(cppObject, Position(thisPos), Angles(thisPos),
                                                    otherMesh.cppObject, Position(otherPos), Angles(otherPos));
        }

        public int detectCollisionSphere(Loc thisPos, Point3d centre, double radius)
        {
            return Native.HMesh_DetectCollisionSphere(cppObject, Position(thisPos), Angles(thisPos), Point(centre), radius);
        }

        public double detectCollisionLine(Loc thisPos, Point3d p0, Point3d p1)
        {
            return Native.HMesh_DetectCollisionLine(cppObject, Position(thisPos), Angles(thisPos), Point(p0), Point(p1));
        }

        public int detectCollisionLineMulti(Loc thisPos, Point3d p0, Point3d p1, bool detailed)
        {
            return Native.HMesh_DetectCollisionLineMulti(cppObject, Position(thisPos), Angles(thisPos), Point(p0),
                                                         Point(p1), detailed ? 1 : 0);
        }

        /// <summary>chunkIdx is handed on as the 1-based chunk number, that is as a position.</summary>
        public int detectCollisionLineMulti_singleMesh(int chunkIdx, Loc thisPos, Point3d p0, Point3d p1, bool detailed)
        {
            return Native.HMesh_DetectCollisionLineMultiChunk(cppObject, chunkIdx, Position(thisPos), Angles(thisPos),
                                                              Point(p0), Point(p1), detailed ? 1 : 0);
        }

        public int detectCollisionPoint(Loc thisPos, Point3d p)
        {
            return Native.HMesh_DetectCollisionPoint(cppObject, Position(thisPos), Angles(thisPos), Point(p));
        }

        public double detectCollisionPlane(Loc thisPos, Vector3d normal, double D)
        {
            return Native.HMesh_DetectCollisionPlane(cppObject, Position(thisPos), Angles(thisPos),
                                                     Vector(normal), D);
        }

        public double detectCollisionQuad(Loc thisPos, Point3d p0, Point3d p1, Point3d p2, Point3d p3)
        {
            return Native.HMesh_DetectCollisionQuad(cppObject, Position(thisPos), Angles(thisPos), Quad(p0, p1, p2, p3));
        }

        public int detectCollisionQuadMulti(Loc thisPos, Point3d p0, Point3d p1, Point3d p2, Point3d p3)
        {
            return Native.HMesh_DetectCollisionQuadMulti(cppObject, Position(thisPos), Angles(thisPos),
                                                         Quad(p0, p1, p2, p3));
        }

        /// <summary>chunk is a chunk position here.</summary>
        public int getCollisionPartCount(int chunk) { return Native.HMesh_CollisionPartCount(cppObject, chunk); }
        public string getCollisionPartName(int chunk, int part) { return Native.HMesh_CollisionPartName(cppObject, chunk, part); }
        public int getCollisionPartType(int chunk, int part) { return Native.HMesh_CollisionPartType(cppObject, chunk, part); }

        /// <summary>chunk is a chunk index here.</summary>
        public bool getCollisionVertex(int chunk, int part, int vertex, ref Point3d p)
        {
            return Point(v => Native.HMesh_CollisionVertex(cppObject, chunk, part, vertex, v), ref p);
        }

        public bool getCollisionPartBoundBox(string partName, ref Point3d min, ref Point3d max)
        {
            return Box(box => Native.HMesh_CollisionPartBoundBox(cppObject, partName, box), ref min, ref max);
        }
    }
}
