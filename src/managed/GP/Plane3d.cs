using System;

namespace dornel.GP
{
    /// The plane N . p + D = 0, N a unit normal.
    public struct Plane3d
    {
        public Vector3d N;
        public double D;

        /// The plane through p with the normal v (normalised).
        public Plane3d(Vector3d v, Point3d p)
        {
            N = new Vector3d();
            D = 0;
            setVP(v, p);
        }

        /// The plane through three points, its normal along (p2 - p1) x (p3 - p1).
        public Plane3d(Point3d p1, Point3d p2, Point3d p3)
        {
            N = new Vector3d();
            D = 0;
            setPPP(p1, p2, p3);
        }

        public void set(Plane3d pl) { N = pl.N; D = pl.D; }

        public void set(Vector3d n, double d) { N = n; D = d; }

        public void setPPP(Point3d p1, Point3d p2, Point3d p3)
        {
            N.cross(new Vector3d(p2, p1), new Vector3d(p3, p1));
            N.normalize();
            D = -(N.x * p1.x + N.y * p1.y + N.z * p1.z);
        }

        public void setVP(Vector3d v, Point3d p)
        {
            N = v;
            N.normalize();
            D = -(N.x * p.x + N.y * p.y + N.z * p.z);
        }

        /// Signed distance N . p + D.
        public double deviation(Point3d p) { return N.x * p.x + N.y * p.y + N.z * p.z + D; }

        public double distance(Point3d p) { return Math.Abs(deviation(p)); }

        /// Cosine of the angle between the normals.
        public double cos(Plane3d PL2) { return N.dot(PL2.N); }

        public bool Equals(Plane3d pl) { return N.Equals(pl.N) && D == pl.D; }

        public override bool Equals(object o) { return o is Plane3d && Equals((Plane3d)o); }

        public override int GetHashCode() { return N.GetHashCode() ^ D.GetHashCode(); }

        public override string ToString()
        {
            return "(" + GPMath.Str(N.x) + ", " + GPMath.Str(N.y) + ", " + GPMath.Str(N.z) + ", " + GPMath.Str(D) + ")";
        }
    }
}
