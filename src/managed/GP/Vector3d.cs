using System;

namespace dornel.GP
{
    /// 3 components in double precision: a direction or displacement.
    public struct Vector3d : IEquatable<Vector3d>
    {
        public double x, y, z;

        /// A value that isValid refuses: x is the largest float.
        public static readonly Vector3d invalid = new Vector3d((double)GPMath.Invalid, 0, 0);

        public Vector3d(double x, double y, double z)
        {
            this.x = x;
            this.y = y;
            this.z = z;
        }

        public Vector3d(double[] t)
        {
            x = t[0];
            y = t[1];
            z = t[2];
        }

        public Vector3d(Vector3d t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
        }

        public Vector3d(Point3d t1)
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

        public void negate(Vector3d t1)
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

        public void scale(double s, Vector3d t1)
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

        public bool Equals(Vector3d t1) { return x == t1.x && y == t1.y && z == t1.z; }

        public override bool Equals(object o) { return o is Vector3d && Equals((Vector3d)o); }

        /// Every component differs from t1's by at most eps.
        public bool epsilonEquals(Vector3d t1, double eps)
        {
            return Math.Abs((double)x - t1.x) <= eps && Math.Abs((double)y - t1.y) <= eps && Math.Abs((double)z - t1.z) <= eps;
        }

        public override int GetHashCode() { return x.GetHashCode() ^ y.GetHashCode() ^ z.GetHashCode(); }

        public override string ToString() { return "(" + GPMath.Str(x) + ", " + GPMath.Str(y) + ", " + GPMath.Str(z) + ")"; }

        /// False for `invalid` (and anything with x at the largest float or above).
        public bool isValid() { return x < GPMath.Invalid; }

        public double dot(Vector3d v1) { return ((double)x * v1.x + (double)y * v1.y + (double)z * v1.z); }

        public double lengthSquared() { return ((double)x * x + (double)y * y + (double)z * z); }

        public double length() { return Math.Sqrt(lengthSquared()); }

        /// Divides by max(length, 1e-35) and returns that divisor: a zero vector stays zero.
        public double normalize()
        {
            double d = Math.Max(length(), (double)1e-35);
            x = ((double)x / d);
            y = ((double)y / d);
            z = ((double)z / d);
            return d;
        }

        /// this = v1 normalised; returns the divisor.
        public double normalize(Vector3d v1)
        {
            set(v1);
            return normalize();
        }

        /// this = v1 x v2.
        public void cross(Vector3d v1, Vector3d v2)
        {
            double cx = ((double)v1.y * v2.z - (double)v1.z * v2.y);
            double cy = ((double)v1.z * v2.x - (double)v1.x * v2.z);
            double cz = ((double)v1.x * v2.y - (double)v1.y * v2.x);
            x = cx;
            y = cy;
            z = cz;
        }

        /// The angle to v1 in [0, pi]: |atan2(|this x v1|, this . v1)|.
        public double angle(Vector3d v1)
        {
            Vector3d c = new Vector3d();
            c.cross(this, v1);
            return Math.Abs(Math.Atan2(c.length(), dot(v1)));
        }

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
