using System;

namespace dornel.GP
{
    /// 3 components in double precision: a position.
    public struct Point3d : IEquatable<Point3d>
    {
        public double x, y, z;

        /// A value that isValid refuses: x is the largest float.
        public static readonly Point3d invalid = new Point3d((double)GPMath.Invalid, 0, 0);

        public Point3d(double x, double y, double z)
        {
            this.x = x;
            this.y = y;
            this.z = z;
        }

        public Point3d(double[] t)
        {
            x = t[0];
            y = t[1];
            z = t[2];
        }

        public Point3d(Vector3d t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
        }

        public Point3d(Point3d t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
        }

        public void set(double x, double y, double z)
        {
            this.x = x;
            this.y = y;
            this.z = z;
        }

        public void set(double[] t)
        {
            x = t[0];
            y = t[1];
            z = t[2];
        }

        public void set(Vector3d t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
        }

        public void set(Point3d t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
        }

        /// x and y from t1, z = 0.
        public void set(Vector2d t1)
        {
            x = t1.x;
            y = t1.y;
            z = 0;
        }

        /// x and y from t1; z unchanged.
        public void set2(Vector2d t1)
        {
            x = t1.x;
            y = t1.y;
        }

        /// x and y from t1, z = 0.
        public void set(Point2d t1)
        {
            x = t1.x;
            y = t1.y;
            z = 0;
        }

        /// x and y from t1; z unchanged.
        public void set2(Point2d t1)
        {
            x = t1.x;
            y = t1.y;
        }

        public void get(double[] t)
        {
            t[0] = x;
            t[1] = y;
            t[2] = z;
        }

        public void get(ref Vector3d t1)
        {
            t1.x = x;
            t1.y = y;
            t1.z = z;
        }

        public void get(ref Point3d t1)
        {
            t1.x = x;
            t1.y = y;
            t1.z = z;
        }

        public void add(Vector3d t1)
        {
            x = ((double)x + t1.x);
            y = ((double)y + t1.y);
            z = ((double)z + t1.z);
        }

        public void add(Vector3d t1, Vector3d t2)
        {
            x = ((double)t1.x + t2.x);
            y = ((double)t1.y + t2.y);
            z = ((double)t1.z + t2.z);
        }

        public void add(Point3d t1)
        {
            x = ((double)x + t1.x);
            y = ((double)y + t1.y);
            z = ((double)z + t1.z);
        }

        public void add(Point3d t1, Point3d t2)
        {
            x = ((double)t1.x + t2.x);
            y = ((double)t1.y + t2.y);
            z = ((double)t1.z + t2.z);
        }

        public void add(double dx, double dy, double dz)
        {
            x = ((double)x + dx);
            y = ((double)y + dy);
            z = ((double)z + dz);
        }

        public void sub(Vector3d t1)
        {
            x = ((double)x - t1.x);
            y = ((double)y - t1.y);
            z = ((double)z - t1.z);
        }

        public void sub(Vector3d t1, Vector3d t2)
        {
            x = ((double)t1.x - t2.x);
            y = ((double)t1.y - t2.y);
            z = ((double)t1.z - t2.z);
        }

        public void sub(Point3d t1)
        {
            x = ((double)x - t1.x);
            y = ((double)y - t1.y);
            z = ((double)z - t1.z);
        }

        public void sub(Point3d t1, Point3d t2)
        {
            x = ((double)t1.x - t2.x);
            y = ((double)t1.y - t2.y);
            z = ((double)t1.z - t2.z);
        }

        public void sub(double dx, double dy, double dz)
        {
            x = ((double)x - dx);
            y = ((double)y - dy);
            z = ((double)z - dz);
        }

        public void negate()
        {
            x = -x;
            y = -y;
            z = -z;
        }

        public void negate(Point3d t1)
        {
            x = -t1.x;
            y = -t1.y;
            z = -t1.z;
        }

        public void scale(double s)
        {
            x = ((double)s * x);
            y = ((double)s * y);
            z = ((double)s * z);
        }

        public void scale(double s, Point3d t1)
        {
            x = ((double)s * t1.x);
            y = ((double)s * t1.y);
            z = ((double)s * t1.z);
        }

        /// this = s * t1 + this.
        public void scaleAdd(double s, Vector3d t1)
        {
            x = ((double)s * t1.x + x);
            y = ((double)s * t1.y + y);
            z = ((double)s * t1.z + z);
        }

        /// this = s * t1 + t2.
        public void scaleAdd(double s, Vector3d t1, Vector3d t2)
        {
            x = ((double)s * t1.x + t2.x);
            y = ((double)s * t1.y + t2.y);
            z = ((double)s * t1.z + t2.z);
        }

        /// this = s * t1 + this.
        public void scaleAdd(double s, Point3d t1)
        {
            x = ((double)s * t1.x + x);
            y = ((double)s * t1.y + y);
            z = ((double)s * t1.z + z);
        }

        /// this = s * t1 + t2.
        public void scaleAdd(double s, Point3d t1, Point3d t2)
        {
            x = ((double)s * t1.x + t2.x);
            y = ((double)s * t1.y + t2.y);
            z = ((double)s * t1.z + t2.z);
        }

        public void absolute()
        {
            x = Math.Abs(x);
            y = Math.Abs(y);
            z = Math.Abs(z);
        }

        public void clampMin(double min)
        {
            if (x < min) x = min;
            if (y < min) y = min;
            if (z < min) z = min;
        }

        public void clampMax(double max)
        {
            if (x > max) x = max;
            if (y > max) y = max;
            if (z > max) z = max;
        }

        public void clamp(double min, double max)
        {
            clampMin(min);
            clampMax(max);
        }

        /// this = this + (t1 - this) * alpha.
        public void interpolate(Vector3d t1, double alpha)
        {
            x = ((double)x + ((double)t1.x - x) * alpha);
            y = ((double)y + ((double)t1.y - y) * alpha);
            z = ((double)z + ((double)t1.z - z) * alpha);
        }

        /// this = t1 + (t2 - t1) * alpha.
        public void interpolate(Vector3d t1, Vector3d t2, double alpha)
        {
            x = ((double)t1.x + ((double)t2.x - t1.x) * alpha);
            y = ((double)t1.y + ((double)t2.y - t1.y) * alpha);
            z = ((double)t1.z + ((double)t2.z - t1.z) * alpha);
        }

        /// this = this + (t1 - this) * alpha.
        public void interpolate(Point3d t1, double alpha)
        {
            x = ((double)x + ((double)t1.x - x) * alpha);
            y = ((double)y + ((double)t1.y - y) * alpha);
            z = ((double)z + ((double)t1.z - z) * alpha);
        }

        /// this = t1 + (t2 - t1) * alpha.
        public void interpolate(Point3d t1, Point3d t2, double alpha)
        {
            x = ((double)t1.x + ((double)t2.x - t1.x) * alpha);
            y = ((double)t1.y + ((double)t2.y - t1.y) * alpha);
            z = ((double)t1.z + ((double)t2.z - t1.z) * alpha);
        }

        public bool Equals(Point3d t1) { return x == t1.x && y == t1.y && z == t1.z; }

        public override bool Equals(object o) { return o is Point3d && Equals((Point3d)o); }

        /// Every component differs from t1's by at most eps.
        public bool epsilonEquals(Point3d t1, double eps)
        {
            return Math.Abs((double)x - t1.x) <= eps && Math.Abs((double)y - t1.y) <= eps && Math.Abs((double)z - t1.z) <= eps;
        }

        public override int GetHashCode() { return x.GetHashCode() ^ y.GetHashCode() ^ z.GetHashCode(); }

        public override string ToString() { return "(" + GPMath.Str(x) + ", " + GPMath.Str(y) + ", " + GPMath.Str(z) + ")"; }

        /// False for `invalid` (and anything with x at the largest float or above).
        public bool isValid() { return x < GPMath.Invalid; }

        public double distanceSquared(Point3d p1)
        {
            double dx = (double)x - p1.x;
            double dy = (double)y - p1.y;
            double dz = (double)z - p1.z;
            return (dx * dx + dy * dy + dz * dz);
        }

        public double distance(Point3d p1) { return Math.Sqrt(distanceSquared(p1)); }

        /// Sum of the absolute differences.
        public double distanceL1(Point3d p1)
        {
            return (Math.Abs((double)x - p1.x) + Math.Abs((double)y - p1.y) + Math.Abs((double)z - p1.z));
        }

        /// Largest absolute difference.
        public double distanceLinf(Point3d p1)
        {
            double d = 0;
            d = Math.Max(d, Math.Abs((double)x - p1.x));
            d = Math.Max(d, Math.Abs((double)y - p1.y));
            d = Math.Max(d, Math.Abs((double)z - p1.z));
            return d;
        }

        /// The point t1 + (t2 - t1) * alpha.
        public Point3d(Point3d t1, Point3d t2, double alpha)
        {
            x = t1.x + (t2.x - t1.x) * alpha;
            y = t1.y + (t2.y - t1.y) * alpha;
            z = t1.z + (t2.z - t1.z) * alpha;
        }
    }
}
