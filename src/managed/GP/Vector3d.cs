namespace dornel.GP
{
    /// What the double-precision 3D vector adds to the shared tuple and vector bodies (Tuple.cs.in, Vector.cs.in).
    public partial struct Vector3d
    {
        /// The vector from start to end.
        public Vector3d(Point3d end, Point3d start)
        {
            x = end.x - start.x;
            y = end.y - start.y;
            z = end.z - start.z;
        }

        /// A coarse length: the engine's bit-pattern square root of the squared length.
        public double lengthEst() { return GPMath.FloatSqrt((float)lengthSquared()); }
    }
}
