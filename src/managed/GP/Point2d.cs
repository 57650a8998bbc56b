using System;

namespace dornel.GP
{
    /// 2 components in double precision: a position.
    public struct Point2d : IEquatable<Point2d>
    {
        public double x, y;

        /// A value that isValid refuses: x is the largest float.
        public static readonly Point2d invalid = new Point2d((double)GPMath.Invalid, 0);

        public Point2d(double x, double y)
        {
            this.x = x;
            this.y = y;
        }

        public Point2d(double[] t)
        {
            x = t[0];
            y = t[1];
        }

        public Point2d(Vector2d t1)
        {
            x = t1.x;
            y = t1.y;
        }

        public Point2d(Point2d t1)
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

        public void negate(Point2d t1)
        {
            x = -t1.x;
            y = -t1.y;
        }

        public void scale(double s)
        {
            x = ((double)s * x);
            y = ((double)s * y);
        }

        public void scale(double s, Point2d t1)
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

        public bool Equals(Point2d t1) { return x == t1.x && y == t1.y; }

        public override bool Equals(object o) { return o is Point2d && Equals((Point2d)o); }

        /// Every component differs from t1's by at most eps.
        public bool epsilonEquals(Point2d t1, double eps)
        {
            return Math.Abs((double)x - t1.x) <= eps && Math.Abs((double)y - t1.y) <= eps;
        }

        public override int GetHashCode() { return x.GetHashCode() ^ y.GetHashCode(); }

        public override string ToString() { return "(" + GPMath.Str(x) + ", " + GPMath.Str(y) + ")"; }

        /// False for `invalid` (and anything with x at the largest float or above).
        public bool isValid() { return x < GPMath.Invalid; }

        public double distanceSquared(Point2d p1)
        {
            double dx = (double)x - p1.x;
            double dy = (double)y - p1.y;
            return (dx * dx + dy * dy);
        }

        public double distance(Point2d p1) { return Math.Sqrt(distanceSquared(p1)); }

        /// Sum of the absolute differences.
        public double distanceL1(Point2d p1)
        {
            return (Math.Abs((double)x - p1.x) + Math.Abs((double)y - p1.y));
        }

        /// Largest absolute difference.
        public double distanceLinf(Point2d p1)
        {
            double d = 0;
            d = Math.Max(d, Math.Abs((double)x - p1.x));
            d = Math.Max(d, Math.Abs((double)y - p1.y));
            return d;
        }
    }
}
