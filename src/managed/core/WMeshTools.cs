// What the host reads after a collision query of a mesh wrapper: the chunk and part names of the hit, the
// records of the last Multi query, and the cord hits of the last shape query.
using dornel.GP;

namespace dornel.core
{
    public static class WMeshTools
    {
        internal static int _cord_idx;
        internal static float _cord_t;
        internal static int _cord_idx2;
        internal static float _cord_t2;

        /// <summary>Stores the cord hits of a shape query (the mesh wrappers call it).</summary>
        public static void setCollisCord(int idx1, float t1, int idx2, float t2)
        {
            _cord_idx = idx1;
            _cord_t = t1;
            _cord_idx2 = idx2;
            _cord_t2 = t2;
        }

        /// <summary>Cord hit 0, or for any other i the second one: the cord index, and t along it.</summary>
        public static int collisionCord(int i, out float t)
        {
            if (i == 0)
            {
                t = _cord_t;
                return _cord_idx;
            }
            t = _cord_t2;
            return _cord_idx2;
        }

        /// <summary>Record idxPart's chunk name (typ 0) or part name. An index outside the records of the last
        /// Multi query throws a NativeException.</summary>
        public static string collisionNameMulti(int idxPart, int typ)
        {
            return Native.WMeshTools_NameMulti(idxPart, typ);
        }

        /// <summary>Record idxPart's parameter along the probe.</summary>
        public static double collisionDistMulti(int idxPart)
        {
            return Native.WMeshTools_DistMulti(idxPart);
        }

        /// <summary>Record idxPart's kind: 0 entering, 1 leaving, 2 an end inside.</summary>
        public static int collisionTypeMulti(int idxPart)
        {
            return Native.WMeshTools_TypeMulti(idxPart);
        }

        /// <summary>Record idxPart's face normal, in the part's own frame.</summary>
        public static void collisionNormalMulti(int idxPart, ref Vector3d norm)
        {
            double x, y, z;
            Native.WMeshTools_NormalMulti(idxPart, out x, out y, out z);
            norm.x = x;
            norm.y = y;
            norm.z = z;
        }

        /// <summary>0: the first chunk hit; 1: the second chunk (or the probe's tag); 2: the first part;
        /// any other value: the second part.</summary>
        public static string collisionChunk(int iChunk)
        {
            return Native.WMeshTools_Chunk(iChunk);
        }

        public static void setDreamPos(double x, double y, double z)
        {
            Native.WMeshTools_SetDreamPos(x, y, z);
        }

        /// <summary>Does nothing.</summary>
        public static void setDrawMesh(bool bDraw)
        {
        }

        /// <summary>Does nothing: queries always work around a local origin of their own.</summary>
        public static void setSceneOffset(double x, double y, double z)
        {
        }
    }

    /// <summary>Two delegates for the host's contact and trigger notifications; the library never calls
    /// them.</summary>
    public static class WMeshTools2
    {
        public delegate void delegateContact(ref WGObj cppObj1, ref WGObj cppObj2, string chunk1, string chunk2);
        public delegate void delegateTrigger();

        public static delegateContact pClrContact;
        public static delegateTrigger pClrTrigger;

        public static void AddDelegates(delegateContact pClrInv, delegateTrigger pClrRest)
        {
            if (pClrInv != null)
            {
                pClrContact += pClrInv;
            }
            if (pClrRest != null)
            {
                pClrTrigger += pClrRest;
            }
        }

        public static void RemoveDelegates(delegateContact pClrInv, delegateTrigger pClrRest)
        {
            if (pClrInv != null)
            {
                pClrContact -= pClrInv;
            }
            if (pClrRest != null)
            {
                pClrTrigger -= pClrRest;
            }
        }

        /// <summary>Does nothing.</summary>
        public static void resetGame()
        {
        }
    }
}
