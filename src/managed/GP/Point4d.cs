namespace dornel.GP
{
    /// What the double-precision 4D point adds to the shared tuple and point bodies (Tuple.cs.in, Point.cs.in).
    public partial struct Point4d
    {
        /// t = p1 divided by its w, with w = 1.
        public void project(ref Point4d t, Point4d p1)
        {
            t.x = p1.x / p1.w;
            t.y = p1.y / p1.w;
            t.z = p1.z / p1.w;
            t.w = 1;
        }
    }
}
