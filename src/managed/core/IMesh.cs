// What the host asks of any mesh object without knowing its kind.
using dornel.GP;

namespace dornel.core
{
    public interface IMesh
    {
        void setPos(Loc pos);
        void setPhysPos(Loc pos, bool teleport);
        void getPos(ref Loc pos);
        bool isPotentiallyVisible();
        void render();
        bool getCollisionBox(double[] box);
        bool getCollisionVertex(int chunk, int part, int vertex, ref Point3d p);
        double getMass();
        void getDimensions(ref Vector3d dimensions);
        double detectCollisionLine(Loc thisPos, Point3d p0, Point3d p1);
        int detectCollisionLineMulti(Loc thisPos, Point3d p0, Point3d p1, bool detailed);
        int detectCollisionPoint(Loc thisPos, Point3d p);
        double detectCollisionPlane(Loc thisPos, Vector3d normal, double D);
        double detectCollisionQuad(Loc thisPos, Point3d p0, Point3d p1, Point3d p2, Point3d p3);
        int detectCollisionQuadMulti(Loc thisPos, Point3d p0, Point3d p1, Point3d p2, Point3d p3);
        int getCollisionPartCount(int chunk);
        string getCollisionPartName(int chunk, int part);
        int getCollisionPartType(int chunk, int part);
        bool getCollisionPartBoundBox(string partName, ref Point3d min, ref Point3d max);
        double visibilityR();
        double collisionR();
        double getUniformMaxDist();
        void setCurChunk(int chunk);
        int getCurChunk();
        int getLastRenderLod();
        int hooks();
        int hookFind(string name);
        string hookName(int i);
        void hookMatrix(int i, ref Matrix4d m);
        void hookPos(int i, ref Point3d p);
        int hookFaceFind(Matrix4d loc, ref int chunk, ref Matrix4d resL2F);
        int hookFaceCollisFind(Matrix4d loc, ref int chunk, ref Matrix4d resL2F);
        void hookFaceMatrix(int faceCode, int chunk, ref Matrix4d m);
        int materials();
        int materialFind(string name);
        void materialReplace(string name, string newName);
        void materialReplace(int index, string newName);
        void materialReplaceToNull(string name);
        void setShaderParameter(int id, int type, float[] values);
        void setAging(float aging);
        void makeAllMaterialsDarker(float factor);
        void RegisterEffect(WEff3D weff);
        void RemoveEffect(WEff3D weff);
        void RemoveEffect(int cord_idx);
        int AddCordForce(int cord_idx, float cord_t, Vector3d vForce);
        void SetMarkings(object markings);
        void SetDiffuseTexture(string name);
        int LockCounter { get; set; }
        double Density { get; set; }
        bool Loaded { get; set; }
        double Scale { get; set; }
        bool PhysXEnable { get; set; }
        bool createPhys();
        bool changeType(bool bStatic);
        void setVelocity(Vector3d v);
        void getVelocity(ref Vector3d v);
    }
}
