using System;

namespace dornel.GP
{
    /// The 2D line N . p + C = 0, N a unit normal.
    public struct Line2d
    {
        public Vector2d N;
        public double C;

        /// Coordinates this large or larger (infinity and NaN included) stand for "no crossing".
        const double Far = 9.999999616903162e+35;

        /// The line through p1 and p2.
        public Line2d(Point2d p1, Point2d p2)
        {
            N = new Vector2d();
            C = 0;
            setPP(p1, p2);
        }

        public void set(Line2d l) { N = l.N; C = l.C; }

        public void set(Vector2d n, double c) { N = n; C = c; }

        /// The line through p1 and p2: N = normalise(p1.y - p2.y, p2.x - p1.x), C = -N . p1.
        public void setPP(Point2d p1, Point2d p2)
        {
            N.set(p1.y - p2.y, p2.x - p1.x);
            N.normalize();
            C = -(N.x * p1.x + N.y * p1.y);
        }

        /// The line through P with the normal V (normalised).
        public void setPV(Point2d P, Vector2d V)
        {
            N = V;
            N.normalize();
            C = -(N.x * P.x + N.y * P.y);
        }

        /// Signed distance N . p + C.
        public double deviation(Point2d p) { return N.x * p.x + N.y * p.y + C; }

        public double deviation(Point3d p) { return N.x * p.x + N.y * p.y + C; }

        public double distanceP(Point2d p) { return Math.Abs(deviation(p)); }

        /// The foot of p on the line.
        public void project(Point2d p, ref Point2d result)
        {
            double d = deviation(p);
            result.set(p.x - d * N.x, p.y - d * N.y);
        }

        public void project(ref Point2d p) { project(p, ref p); }

        /// p mirrored across the line.
        public void mirror(Point2d p, ref Point2d result)
        {
            double d = 2 * deviation(p);
            result.set(p.x - d * N.x, p.y - d * N.y);
        }

        public void mirror(ref Point2d p) { mirror(p, ref p); }

        /// p mirrored across the vertical plane of the line; z is copied.
        public void mirror(Point3d p, ref Point3d result)
        {
            double d = 2 * deviation(p);
            result.set(p.x - d * N.x, p.y - d * N.y, p.z);
        }

        public void mirror(ref Point3d p) { mirror(p, ref p); }

        /// |C - L2.C| when the normals are exactly equal, else 0.
        public double distanceL(Line2d L2) { return parallel(L2) ? Math.Abs(C - L2.C) : 0; }

        static double limited(double v) { return Math.Abs(v) >= Far || double.IsNaN(v) ? Far : v; }

        /// The point of the line at x.
        public void crossXc(double x, ref Point2d result) { result.set(x, limited((-N.x * x - C) / N.y)); }

        /// The point of the line at y.
        public void crossYc(double y, ref Point2d result) { result.set(limited((-N.y * y - C) / N.x), y); }

        /// The crossing with the line y = x + c.
        public void crossXsubYc(double c, ref Point2d result)
        {
            double x = (-N.y * c - C) / (N.x + N.y);
            if (limited(x) == Far) result.set(Far, Far);
            else result.set(x, x + c);
        }

        /// The crossing with the line x + y = c.
        public void crossXaddYc(double c, ref Point2d result)
        {
            double x = (C + N.y * c) / (N.y - N.x);
            if (limited(x) == Far) result.set(Far, Far);
            else result.set(x, c - x);
        }

        /// Normals exactly equal.
        public bool parallel(Line2d L2) { return N.x == L2.N.x && N.y == L2.N.y; }

        public bool crossed(Line2d L2) { return !parallel(L2); }

        /// Cosine of the angle between the normals.
        public double cos(Line2d L2) { return N.x * L2.N.x + N.y * L2.N.y; }

        public bool Equals(Line2d l) { return N.Equals(l.N) && C == l.C; }

        public override bool Equals(object o) { return o is Line2d && Equals((Line2d)o); }

        public override int GetHashCode() { return N.GetHashCode() ^ C.GetHashCode(); }

        public override string ToString() { return "(" + GPMath.Str(N.x) + ", " + GPMath.Str(N.y) + "; " + GPMath.Str(C) + ")"; }
    }
}
