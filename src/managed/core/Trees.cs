// Tree collision: whether a sphere (an aircraft part, a vehicle) touches one of the trees the forest has placed
// around the camera, and the box of the first tree it touches.
using dornel.GP;

namespace dornel.core
{
    public static class Trees
    {
        /// <summary>True when the sphere touches a tree of the cells visible at the forest's last update; then
        /// the tree's box (its species' extents at the tree's foot, neither scaled nor turned) is written to
        /// bbmin and bbmax. Without a forest the answer is false and the boxes are left alone.</summary>
        public static bool CheckTreeCollision(ref Point3d center, double radius, ref Vector3d bbmin,
                                              ref Vector3d bbmax)
        {
            var c = new[] { center.x, center.y, center.z };
            var min = new double[3];
            var max = new double[3];
            if (!Native.Trees_CheckTreeCollision(c, radius, min, max))
                return false;
            bbmin = new Vector3d(min[0], min[1], min[2]);
            bbmax = new Vector3d(max[0], max[1], max[2]);
            return true;
        }
    }
}
