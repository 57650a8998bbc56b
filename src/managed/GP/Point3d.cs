namespace dornel.GP
{
    /// What the double-precision 3D point adds to the shared tuple and point bodies (Tuple.cs.in, Point.cs.in).
    public partial struct Point3d
    {
        /// The point t1 + (t2 - t1) * alpha.
        public Point3d(Point3d t1, Point3d t2, double alpha)
        {
            x = t1.x + (t2.x - t1.x) * alpha;
            y = t1.y + (t2.y - t1.y) * alpha;
            z = t1.z + (t2.z - t1.z) * alpha;
        }
    }
}
