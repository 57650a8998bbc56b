using System;

namespace dornel.GP
{
    /// 2 components in single precision: a position.
    /// Arithmetic is done in double and each result rounded to float.
    public struct Point2f : IEquatable<Point2f>
    {
        public float x, y;

        /// A value that isValid refuses: x is the largest float.
        public static readonly Point2f invalid = new Point2f((float)GPMath.Invalid, 0);

        public Point2f(float x, float y)
        {
            this.x = x;
            this.y = y;
        }

        public Point2f(float[] t)
        {
            x = t[0];
            y = t[1];
        }

        public Point2f(Tuple2f t1)
        {
            x = t1.x;
            y = t1.y;
        }

        public Point2f(Vector2f t1)
        {
            x = t1.x;
            y = t1.y;
        }

        public Point2f(Point2f t1)
        {
            x = t1.x;
            y = t1.y;
        }

        public void set(float x, float y)
        {
            this.x = x;
            this.y = y;
        }

        public void set(float[] t)
        {
            x = t[0];
            y = t[1];
        }

        public void set(Tuple2f t1)
        {
            x = t1.x;
            y = t1.y;
        }

        public void set(Vector2f t1)
        {
            x = t1.x;
            y = t1.y;
        }

        public void set(Point2f t1)
        {
            x = t1.x;
            y = t1.y;
        }

        public void get(float[] t)
        {
            t[0] = x;
            t[1] = y;
        }

        public void get(ref Tuple2f t1)
        {
            t1.x = x;
            t1.y = y;
        }

        public void get(ref Vector2f t1)
        {
            t1.x = x;
            t1.y = y;
        }

        public void get(ref Point2f t1)
        {
            t1.x = x;
            t1.y = y;
        }

        public void add(Tuple2f t1)
        {
            x = (float)((double)x + t1.x);
            y = (float)((double)y + t1.y);
        }

        public void add(Tuple2f t1, Tuple2f t2)
        {
            x = (float)((double)t1.x + t2.x);
            y = (float)((double)t1.y + t2.y);
        }

        public void add(Vector2f t1)
        {
            x = (float)((double)x + t1.x);
            y = (float)((double)y + t1.y);
        }

        public void add(Vector2f t1, Vector2f t2)
        {
            x = (float)((double)t1.x + t2.x);
            y = (float)((double)t1.y + t2.y);
        }

        public void add(Point2f t1)
        {
            x = (float)((double)x + t1.x);
            y = (float)((double)y + t1.y);
        }

        public void add(Point2f t1, Point2f t2)
        {
            x = (float)((double)t1.x + t2.x);
            y = (float)((double)t1.y + t2.y);
        }

        public void add(float dx, float dy)
        {
            x = (float)((double)x + dx);
            y = (float)((double)y + dy);
        }

        public void sub(Tuple2f t1)
        {
            x = (float)((double)x - t1.x);
            y = (float)((double)y - t1.y);
        }

        public void sub(Tuple2f t1, Tuple2f t2)
        {
            x = (float)((double)t1.x - t2.x);
            y = (float)((double)t1.y - t2.y);
        }

        public void sub(Vector2f t1)
        {
            x = (float)((double)x - t1.x);
            y = (float)((double)y - t1.y);
        }

        public void sub(Vector2f t1, Vector2f t2)
        {
            x = (float)((double)t1.x - t2.x);
            y = (float)((double)t1.y - t2.y);
        }

        public void sub(Point2f t1)
        {
            x = (float)((double)x - t1.x);
            y = (float)((double)y - t1.y);
        }

        public void sub(Point2f t1, Point2f t2)
        {
            x = (float)((double)t1.x - t2.x);
            y = (float)((double)t1.y - t2.y);
        }

        public void sub(float dx, float dy)
        {
            x = (float)((double)x - dx);
            y = (float)((double)y - dy);
        }

        public void negate()
        {
            x = -x;
            y = -y;
        }

        public void negate(Point2f t1)
        {
            x = -t1.x;
            y = -t1.y;
        }

        public void scale(float s)
        {
            x = (float)((double)s * x);
            y = (float)((double)s * y);
        }

        public void scale(float s, Point2f t1)
        {
            x = (float)((double)s * t1.x);
            y = (float)((double)s * t1.y);
        }

        /// this = s * t1 + this.
        public void scaleAdd(float s, Tuple2f t1)
        {
            x = (float)((double)s * t1.x + x);
            y = (float)((double)s * t1.y + y);
        }

        /// this = s * t1 + t2.
        public void scaleAdd(float s, Tuple2f t1, Tuple2f t2)
        {
            x = (float)((double)s * t1.x + t2.x);
            y = (float)((double)s * t1.y + t2.y);
        }

        /// this = s * t1 + this.
        public void scaleAdd(float s, Vector2f t1)
        {
            x = (float)((double)s * t1.x + x);
            y = (float)((double)s * t1.y + y);
        }

        /// this = s * t1 + t2.
        public void scaleAdd(float s, Vector2f t1, Vector2f t2)
        {
            x = (float)((double)s * t1.x + t2.x);
            y = (float)((double)s * t1.y + t2.y);
        }

        /// this = s * t1 + this.
        public void scaleAdd(float s, Point2f t1)
        {
            x = (float)((double)s * t1.x + x);
            y = (float)((double)s * t1.y + y);
        }

        /// this = s * t1 + t2.
        public void scaleAdd(float s, Point2f t1, Point2f t2)
        {
            x = (float)((double)s * t1.x + t2.x);
            y = (float)((double)s * t1.y + t2.y);
        }

        public void absolute()
        {
            x = Math.Abs(x);
            y = Math.Abs(y);
        }

        public void clampMin(float min)
        {
            if (x < min) x = min;
            if (y < min) y = min;
        }

        public void clampMax(float max)
        {
            if (x > max) x = max;
            if (y > max) y = max;
        }

        public void clamp(float min, float max)
        {
            clampMin(min);
            clampMax(max);
        }

        /// this = this + (t1 - this) * alpha.
        public void interpolate(Tuple2f t1, float alpha)
        {
            x = (float)((double)x + ((double)t1.x - x) * alpha);
            y = (float)((double)y + ((double)t1.y - y) * alpha);
        }

        /// this = t1 + (t2 - t1) * alpha.
        public void interpolate(Tuple2f t1, Tuple2f t2, float alpha)
        {
            x = (float)((double)t1.x + ((double)t2.x - t1.x) * alpha);
            y = (float)((double)t1.y + ((double)t2.y - t1.y) * alpha);
        }

        /// this = this + (t1 - this) * alpha.
        public void interpolate(Vector2f t1, float alpha)
        {
            x = (float)((double)x + ((double)t1.x - x) * alpha);
            y = (float)((double)y + ((double)t1.y - y) * alpha);
        }

        /// this = t1 + (t2 - t1) * alpha.
        public void interpolate(Vector2f t1, Vector2f t2, float alpha)
        {
            x = (float)((double)t1.x + ((double)t2.x - t1.x) * alpha);
            y = (float)((double)t1.y + ((double)t2.y - t1.y) * alpha);
        }

        /// this = this + (t1 - this) * alpha.
        public void interpolate(Point2f t1, float alpha)
        {
            x = (float)((double)x + ((double)t1.x - x) * alpha);
            y = (float)((double)y + ((double)t1.y - y) * alpha);
        }

        /// this = t1 + (t2 - t1) * alpha.
        public void interpolate(Point2f t1, Point2f t2, float alpha)
        {
            x = (float)((double)t1.x + ((double)t2.x - t1.x) * alpha);
            y = (float)((double)t1.y + ((double)t2.y - t1.y) * alpha);
        }

        public bool Equals(Point2f t1) { return x == t1.x && y == t1.y; }

        public override bool Equals(object o) { return o is Point2f && Equals((Point2f)o); }

        /// Every component differs from t1's by at most eps.
        public bool epsilonEquals(Point2f t1, float eps)
        {
            return Math.Abs((double)x - t1.x) <= eps && Math.Abs((double)y - t1.y) <= eps;
        }

        public override int GetHashCode() { return x.GetHashCode() ^ y.GetHashCode(); }

        public override string ToString() { return "(" + GPMath.Str(x) + ", " + GPMath.Str(y) + ")"; }

        /// False for `invalid` (and anything with x at the largest float or above).
        public bool isValid() { return x < GPMath.Invalid; }

        public float distanceSquared(Point2f p1)
        {
            double dx = (double)x - p1.x;
            double dy = (double)y - p1.y;
            return (float)(dx * dx + dy * dy);
        }

        public float distance(Point2f p1) { return MathF.Sqrt(distanceSquared(p1)); }

        /// Sum of the absolute differences.
        public float distanceL1(Point2f p1)
        {
            return (float)(Math.Abs((double)x - p1.x) + Math.Abs((double)y - p1.y));
        }

        /// Largest absolute difference.
        public float distanceLinf(Point2f p1)
        {
            double d = 0;
            d = Math.Max(d, Math.Abs((double)x - p1.x));
            d = Math.Max(d, Math.Abs((double)y - p1.y));
            return (float)d;
        }
    }
}
