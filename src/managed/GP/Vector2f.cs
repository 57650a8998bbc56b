using System;

namespace dornel.GP
{
    /// 2 components in single precision: a direction or displacement.
    /// Arithmetic is done in double and each result rounded to float.
    public struct Vector2f : IEquatable<Vector2f>
    {
        public float x, y;

        /// A value that isValid refuses: x is the largest float.
        public static readonly Vector2f invalid = new Vector2f((float)GPMath.Invalid, 0);

        public Vector2f(float x, float y)
        {
            this.x = x;
            this.y = y;
        }

        public Vector2f(float[] t)
        {
            x = t[0];
            y = t[1];
        }

        public Vector2f(Tuple2f t1)
        {
            x = t1.x;
            y = t1.y;
        }

        public Vector2f(Vector2f t1)
        {
            x = t1.x;
            y = t1.y;
        }

        public Vector2f(Point2f t1)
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

        public void negate(Vector2f t1)
        {
            x = -t1.x;
            y = -t1.y;
        }

        public void scale(float s)
        {
            x = (float)((double)s * x);
            y = (float)((double)s * y);
        }

        public void scale(float s, Vector2f t1)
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

        public bool Equals(Vector2f t1) { return x == t1.x && y == t1.y; }

        public override bool Equals(object o) { return o is Vector2f && Equals((Vector2f)o); }

        /// Every component differs from t1's by at most eps.
        public bool epsilonEquals(Vector2f t1, float eps)
        {
            return Math.Abs((double)x - t1.x) <= eps && Math.Abs((double)y - t1.y) <= eps;
        }

        public override int GetHashCode() { return x.GetHashCode() ^ y.GetHashCode(); }

        public override string ToString() { return "(" + GPMath.Str(x) + ", " + GPMath.Str(y) + ")"; }

        /// False for `invalid` (and anything with x at the largest float or above).
        public bool isValid() { return x < GPMath.Invalid; }

        public float dot(Vector2f v1) { return (float)((double)x * v1.x + (double)y * v1.y); }

        public float lengthSquared() { return (float)((double)x * x + (double)y * y); }

        public float length() { return MathF.Sqrt(lengthSquared()); }

        /// Divides by max(length, 1e-35) and returns that divisor: a zero vector stays zero.
        public float normalize()
        {
            float d = Math.Max(length(), (float)1e-35);
            x = (float)((double)x / d);
            y = (float)((double)y / d);
            return d;
        }

        /// this = v1 normalised; returns the divisor.
        public float normalize(Vector2f v1)
        {
            set(v1);
            return normalize();
        }

        /// The perp product x * v.y - y * v.x.
        public float perp(Vector2f v) { return (float)((double)x * v.y - (double)y * v.x); }

        /// The angle to v1 in [0, pi]: |atan2(|perp|, dot)|.
        public float angle(Vector2f v1) { return MathF.Abs(MathF.Atan2(MathF.Abs(perp(v1)), dot(v1))); }

        /// atan2(y, x) brought into [0, 2 pi).
        public float direction()
        {
            const double TwoPi = 2 * Math.PI;
            float a = MathF.Atan2(y, x);
            if (a < 0) a = (float)(a + TwoPi);
            return a < (float)TwoPi ? a : 0;
        }
    }
}
