using System;

namespace dornel.GP
{
    /// 2 components in double precision: a direction or displacement.
    public struct Vector2d : IEquatable<Vector2d>
    {
        public double x, y;

        /// A value that isValid refuses: x is the largest float.
        public static readonly Vector2d invalid = new Vector2d((double)GPMath.Invalid, 0);

        public Vector2d(double x, double y)
        {
            this.x = x;
            this.y = y;
        }

        public Vector2d(double[] t)
        {
            x = t[0];
            y = t[1];
        }

        public Vector2d(Vector2d t1)
        {
            x = t1.x;
            y = t1.y;
        }

        public Vector2d(Point2d t1)
        {
            x = t1.x;
            y = t1.y;
        }

        public void set(double x, double y)
        {
            this.x = x;
            this.y = y;
        }

        public void set(double[] t)
        {
            x = t[0];
            y = t[1];
        }

        public void set(Vector2d t1)
        {
            x = t1.x;
            y = t1.y;
        }

        public void set(Point2d t1)
        {
            x = t1.x;
            y = t1.y;
        }

        public void get(double[] t)
        {
            t[0] = x;
            t[1] = y;
        }

        public void get(ref Vector2d t1)
        {
            t1.x = x;
            t1.y = y;
        }

        public void get(ref Point2d t1)
        {
            t1.x = x;
            t1.y = y;
        }

        public void add(Vector2d t1)
        {
            x = ((double)x + t1.x);
            y = ((double)y + t1.y);
        }

        public void add(Vector2d t1, Vector2d t2)
        {
            x = ((double)t1.x + t2.x);
            y = ((double)t1.y + t2.y);
        }

        public void add(Point2d t1)
        {
            x = ((double)x + t1.x);
            y = ((double)y + t1.y);
        }

        public void add(Point2d t1, Point2d t2)
        {
            x = ((double)t1.x + t2.x);
            y = ((double)t1.y + t2.y);
        }

        public void add(double dx, double dy)
        {
            x = ((double)x + dx);
            y = ((double)y + dy);
        }

        public void sub(Vector2d t1)
        {
            x = ((double)x - t1.x);
            y = ((double)y - t1.y);
        }

        public void sub(Vector2d t1, Vector2d t2)
        {
            x = ((double)t1.x - t2.x);
            y = ((double)t1.y - t2.y);
        }

        public void sub(Point2d t1)
        {
            x = ((double)x - t1.x);
            y = ((double)y - t1.y);
        }

        public void sub(Point2d t1, Point2d t2)
        {
            x = ((double)t1.x - t2.x);
            y = ((double)t1.y - t2.y);
        }

        public void sub(double dx, double dy)
        {
            x = ((double)x - dx);
            y = ((double)y - dy);
        }

        public void negate()
        {
            x = -x;
            y = -y;
        }

        public void negate(Vector2d t1)
        {
            x = -t1.x;
            y = -t1.y;
        }

        public void scale(double s)
        {
            x = ((double)s * x);
            y = ((double)s * y);
        }

        public void scale(double s, Vector2d t1)
        {
            x = ((double)s * t1.x);
            y = ((double)s * t1.y);
        }

        /// this = s * t1 + this.
        public void scaleAdd(double s, Vector2d t1)
        {
            x = ((double)s * t1.x + x);
            y = ((double)s * t1.y + y);
        }

        /// this = s * t1 + t2.
        public void scaleAdd(double s, Vector2d t1, Vector2d t2)
        {
            x = ((double)s * t1.x + t2.x);
            y = ((double)s * t1.y + t2.y);
        }

        /// this = s * t1 + this.
        public void scaleAdd(double s, Point2d t1)
        {
            x = ((double)s * t1.x + x);
            y = ((double)s * t1.y + y);
        }

        /// this = s * t1 + t2.
        public void scaleAdd(double s, Point2d t1, Point2d t2)
        {
            x = ((double)s * t1.x + t2.x);
            y = ((double)s * t1.y + t2.y);
        }

        public void absolute()
        {
            x = Math.Abs(x);
            y = Math.Abs(y);
        }

        public void clampMin(double min)
        {
            if (x < min) x = min;
            if (y < min) y = min;
        }

        public void clampMax(double max)
        {
            if (x > max) x = max;
            if (y > max) y = max;
        }

        public void clamp(double min, double max)
        {
            clampMin(min);
            clampMax(max);
        }

        /// this = this + (t1 - this) * alpha.
        public void interpolate(Vector2d t1, double alpha)
        {
            x = ((double)x + ((double)t1.x - x) * alpha);
            y = ((double)y + ((double)t1.y - y) * alpha);
        }

        /// this = t1 + (t2 - t1) * alpha.
        public void interpolate(Vector2d t1, Vector2d t2, double alpha)
        {
            x = ((double)t1.x + ((double)t2.x - t1.x) * alpha);
            y = ((double)t1.y + ((double)t2.y - t1.y) * alpha);
        }

        /// this = this + (t1 - this) * alpha.
        public void interpolate(Point2d t1, double alpha)
        {
            x = ((double)x + ((double)t1.x - x) * alpha);
            y = ((double)y + ((double)t1.y - y) * alpha);
        }

        /// this = t1 + (t2 - t1) * alpha.
        public void interpolate(Point2d t1, Point2d t2, double alpha)
        {
            x = ((double)t1.x + ((double)t2.x - t1.x) * alpha);
            y = ((double)t1.y + ((double)t2.y - t1.y) * alpha);
        }

        public bool Equals(Vector2d t1) { return x == t1.x && y == t1.y; }

        public override bool Equals(object o) { return o is Vector2d && Equals((Vector2d)o); }

        /// Every component differs from t1's by at most eps.
        public bool epsilonEquals(Vector2d t1, double eps)
        {
            return Math.Abs((double)x - t1.x) <= eps && Math.Abs((double)y - t1.y) <= eps;
        }

        public override int GetHashCode() { return x.GetHashCode() ^ y.GetHashCode(); }

        public override string ToString() { return "(" + GPMath.Str(x) + ", " + GPMath.Str(y) + ")"; }

        /// False for `invalid` (and anything with x at the largest float or above).
        public bool isValid() { return x < GPMath.Invalid; }

        public double dot(Vector2d v1) { return ((double)x * v1.x + (double)y * v1.y); }

        public double lengthSquared() { return ((double)x * x + (double)y * y); }

        public double length() { return Math.Sqrt(lengthSquared()); }

        /// Divides by max(length, 1e-35) and returns that divisor: a zero vector stays zero.
        public double normalize()
        {
            double d = Math.Max(length(), (double)1e-35);
            x = ((double)x / d);
            y = ((double)y / d);
            return d;
        }

        /// this = v1 normalised; returns the divisor.
        public double normalize(Vector2d v1)
        {
            set(v1);
            return normalize();
        }

        /// The perp product x * v.y - y * v.x.
        public double perp(Vector2d v) { return ((double)x * v.y - (double)y * v.x); }

        /// The angle to v1 in [0, pi]: |atan2(|perp|, dot)|.
        public double angle(Vector2d v1) { return Math.Abs(Math.Atan2(Math.Abs(perp(v1)), dot(v1))); }

        /// atan2(y, x) brought into [0, 2 pi).
        public double direction()
        {
            const double TwoPi = 2 * Math.PI;
            double a = Math.Atan2(y, x);
            if (a < 0) a = (a + TwoPi);
            return a < (double)TwoPi ? a : 0;
        }
    }
}
