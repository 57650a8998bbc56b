using System;

namespace dornel.GP
{
    /// 4 components in single precision: a position.
    /// Arithmetic is done in double and each result rounded to float.
    public struct Point4f : IEquatable<Point4f>
    {
        public float x, y, z, w;

        public Point4f(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public Point4f(float[] t)
        {
            x = t[0];
            y = t[1];
            z = t[2];
            w = t[3];
        }

        public Point4f(Tuple4f t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public Point4f(Vector4f t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public Point4f(Point4f t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public Point4f(Quat4f t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public void set(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public void set(float[] t)
        {
            x = t[0];
            y = t[1];
            z = t[2];
            w = t[3];
        }

        public void set(Tuple4f t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public void set(Vector4f t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public void set(Point4f t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public void set(Quat4f t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public void get(float[] t)
        {
            t[0] = x;
            t[1] = y;
            t[2] = z;
            t[3] = w;
        }

        public void get(ref Tuple4f t1)
        {
            t1.x = x;
            t1.y = y;
            t1.z = z;
            t1.w = w;
        }

        public void get(ref Vector4f t1)
        {
            t1.x = x;
            t1.y = y;
            t1.z = z;
            t1.w = w;
        }

        public void get(ref Point4f t1)
        {
            t1.x = x;
            t1.y = y;
            t1.z = z;
            t1.w = w;
        }

        public void get(ref Quat4f t1)
        {
            t1.x = x;
            t1.y = y;
            t1.z = z;
            t1.w = w;
        }

        public void add(Tuple4f t1)
        {
            x = (float)((double)x + t1.x);
            y = (float)((double)y + t1.y);
            z = (float)((double)z + t1.z);
            w = (float)((double)w + t1.w);
        }

        public void add(Tuple4f t1, Tuple4f t2)
        {
            x = (float)((double)t1.x + t2.x);
            y = (float)((double)t1.y + t2.y);
            z = (float)((double)t1.z + t2.z);
            w = (float)((double)t1.w + t2.w);
        }

        public void add(Vector4f t1)
        {
            x = (float)((double)x + t1.x);
            y = (float)((double)y + t1.y);
            z = (float)((double)z + t1.z);
            w = (float)((double)w + t1.w);
        }

        public void add(Vector4f t1, Vector4f t2)
        {
            x = (float)((double)t1.x + t2.x);
            y = (float)((double)t1.y + t2.y);
            z = (float)((double)t1.z + t2.z);
            w = (float)((double)t1.w + t2.w);
        }

        public void add(Point4f t1)
        {
            x = (float)((double)x + t1.x);
            y = (float)((double)y + t1.y);
            z = (float)((double)z + t1.z);
            w = (float)((double)w + t1.w);
        }

        public void add(Point4f t1, Point4f t2)
        {
            x = (float)((double)t1.x + t2.x);
            y = (float)((double)t1.y + t2.y);
            z = (float)((double)t1.z + t2.z);
            w = (float)((double)t1.w + t2.w);
        }

        public void add(Quat4f t1)
        {
            x = (float)((double)x + t1.x);
            y = (float)((double)y + t1.y);
            z = (float)((double)z + t1.z);
            w = (float)((double)w + t1.w);
        }

        public void add(Quat4f t1, Quat4f t2)
        {
            x = (float)((double)t1.x + t2.x);
            y = (float)((double)t1.y + t2.y);
            z = (float)((double)t1.z + t2.z);
            w = (float)((double)t1.w + t2.w);
        }

        public void add(float dx, float dy, float dz, float dw)
        {
            x = (float)((double)x + dx);
            y = (float)((double)y + dy);
            z = (float)((double)z + dz);
            w = (float)((double)w + dw);
        }

        public void sub(Tuple4f t1)
        {
            x = (float)((double)x - t1.x);
            y = (float)((double)y - t1.y);
            z = (float)((double)z - t1.z);
            w = (float)((double)w - t1.w);
        }

        public void sub(Tuple4f t1, Tuple4f t2)
        {
            x = (float)((double)t1.x - t2.x);
            y = (float)((double)t1.y - t2.y);
            z = (float)((double)t1.z - t2.z);
            w = (float)((double)t1.w - t2.w);
        }

        public void sub(Vector4f t1)
        {
            x = (float)((double)x - t1.x);
            y = (float)((double)y - t1.y);
            z = (float)((double)z - t1.z);
            w = (float)((double)w - t1.w);
        }

        public void sub(Vector4f t1, Vector4f t2)
        {
            x = (float)((double)t1.x - t2.x);
            y = (float)((double)t1.y - t2.y);
            z = (float)((double)t1.z - t2.z);
            w = (float)((double)t1.w - t2.w);
        }

        public void sub(Point4f t1)
        {
            x = (float)((double)x - t1.x);
            y = (float)((double)y - t1.y);
            z = (float)((double)z - t1.z);
            w = (float)((double)w - t1.w);
        }

        public void sub(Point4f t1, Point4f t2)
        {
            x = (float)((double)t1.x - t2.x);
            y = (float)((double)t1.y - t2.y);
            z = (float)((double)t1.z - t2.z);
            w = (float)((double)t1.w - t2.w);
        }

        public void sub(Quat4f t1)
        {
            x = (float)((double)x - t1.x);
            y = (float)((double)y - t1.y);
            z = (float)((double)z - t1.z);
            w = (float)((double)w - t1.w);
        }

        public void sub(Quat4f t1, Quat4f t2)
        {
            x = (float)((double)t1.x - t2.x);
            y = (float)((double)t1.y - t2.y);
            z = (float)((double)t1.z - t2.z);
            w = (float)((double)t1.w - t2.w);
        }

        public void sub(float dx, float dy, float dz, float dw)
        {
            x = (float)((double)x - dx);
            y = (float)((double)y - dy);
            z = (float)((double)z - dz);
            w = (float)((double)w - dw);
        }

        public void negate()
        {
            x = -x;
            y = -y;
            z = -z;
            w = -w;
        }

        public void negate(Point4f t1)
        {
            x = -t1.x;
            y = -t1.y;
            z = -t1.z;
            w = -t1.w;
        }

        public void scale(float s)
        {
            x = (float)((double)s * x);
            y = (float)((double)s * y);
            z = (float)((double)s * z);
            w = (float)((double)s * w);
        }

        public void scale(float s, Point4f t1)
        {
            x = (float)((double)s * t1.x);
            y = (float)((double)s * t1.y);
            z = (float)((double)s * t1.z);
            w = (float)((double)s * t1.w);
        }

        /// this = s * t1 + this.
        public void scaleAdd(float s, Tuple4f t1)
        {
            x = (float)((double)s * t1.x + x);
            y = (float)((double)s * t1.y + y);
            z = (float)((double)s * t1.z + z);
            w = (float)((double)s * t1.w + w);
        }

        /// this = s * t1 + t2.
        public void scaleAdd(float s, Tuple4f t1, Tuple4f t2)
        {
            x = (float)((double)s * t1.x + t2.x);
            y = (float)((double)s * t1.y + t2.y);
            z = (float)((double)s * t1.z + t2.z);
            w = (float)((double)s * t1.w + t2.w);
        }

        /// this = s * t1 + this.
        public void scaleAdd(float s, Vector4f t1)
        {
            x = (float)((double)s * t1.x + x);
            y = (float)((double)s * t1.y + y);
            z = (float)((double)s * t1.z + z);
            w = (float)((double)s * t1.w + w);
        }

        /// this = s * t1 + t2.
        public void scaleAdd(float s, Vector4f t1, Vector4f t2)
        {
            x = (float)((double)s * t1.x + t2.x);
            y = (float)((double)s * t1.y + t2.y);
            z = (float)((double)s * t1.z + t2.z);
            w = (float)((double)s * t1.w + t2.w);
        }

        /// this = s * t1 + this.
        public void scaleAdd(float s, Point4f t1)
        {
            x = (float)((double)s * t1.x + x);
            y = (float)((double)s * t1.y + y);
            z = (float)((double)s * t1.z + z);
            w = (float)((double)s * t1.w + w);
        }

        /// this = s * t1 + t2.
        public void scaleAdd(float s, Point4f t1, Point4f t2)
        {
            x = (float)((double)s * t1.x + t2.x);
            y = (float)((double)s * t1.y + t2.y);
            z = (float)((double)s * t1.z + t2.z);
            w = (float)((double)s * t1.w + t2.w);
        }

        /// this = s * t1 + this.
        public void scaleAdd(float s, Quat4f t1)
        {
            x = (float)((double)s * t1.x + x);
            y = (float)((double)s * t1.y + y);
            z = (float)((double)s * t1.z + z);
            w = (float)((double)s * t1.w + w);
        }

        /// this = s * t1 + t2.
        public void scaleAdd(float s, Quat4f t1, Quat4f t2)
        {
            x = (float)((double)s * t1.x + t2.x);
            y = (float)((double)s * t1.y + t2.y);
            z = (float)((double)s * t1.z + t2.z);
            w = (float)((double)s * t1.w + t2.w);
        }

        public void absolute()
        {
            x = Math.Abs(x);
            y = Math.Abs(y);
            z = Math.Abs(z);
            w = Math.Abs(w);
        }

        public void clampMin(float min)
        {
            if (x < min) x = min;
            if (y < min) y = min;
            if (z < min) z = min;
            if (w < min) w = min;
        }

        public void clampMax(float max)
        {
            if (x > max) x = max;
            if (y > max) y = max;
            if (z > max) z = max;
            if (w > max) w = max;
        }

        public void clamp(float min, float max)
        {
            clampMin(min);
            clampMax(max);
        }

        /// this = this + (t1 - this) * alpha.
        public void interpolate(Tuple4f t1, float alpha)
        {
            x = (float)((double)x + ((double)t1.x - x) * alpha);
            y = (float)((double)y + ((double)t1.y - y) * alpha);
            z = (float)((double)z + ((double)t1.z - z) * alpha);
            w = (float)((double)w + ((double)t1.w - w) * alpha);
        }

        /// this = t1 + (t2 - t1) * alpha.
        public void interpolate(Tuple4f t1, Tuple4f t2, float alpha)
        {
            x = (float)((double)t1.x + ((double)t2.x - t1.x) * alpha);
            y = (float)((double)t1.y + ((double)t2.y - t1.y) * alpha);
            z = (float)((double)t1.z + ((double)t2.z - t1.z) * alpha);
            w = (float)((double)t1.w + ((double)t2.w - t1.w) * alpha);
        }

        /// this = this + (t1 - this) * alpha.
        public void interpolate(Vector4f t1, float alpha)
        {
            x = (float)((double)x + ((double)t1.x - x) * alpha);
            y = (float)((double)y + ((double)t1.y - y) * alpha);
            z = (float)((double)z + ((double)t1.z - z) * alpha);
            w = (float)((double)w + ((double)t1.w - w) * alpha);
        }

        /// this = t1 + (t2 - t1) * alpha.
        public void interpolate(Vector4f t1, Vector4f t2, float alpha)
        {
            x = (float)((double)t1.x + ((double)t2.x - t1.x) * alpha);
            y = (float)((double)t1.y + ((double)t2.y - t1.y) * alpha);
            z = (float)((double)t1.z + ((double)t2.z - t1.z) * alpha);
            w = (float)((double)t1.w + ((double)t2.w - t1.w) * alpha);
        }

        /// this = this + (t1 - this) * alpha.
        public void interpolate(Point4f t1, float alpha)
        {
            x = (float)((double)x + ((double)t1.x - x) * alpha);
            y = (float)((double)y + ((double)t1.y - y) * alpha);
            z = (float)((double)z + ((double)t1.z - z) * alpha);
            w = (float)((double)w + ((double)t1.w - w) * alpha);
        }

        /// this = t1 + (t2 - t1) * alpha.
        public void interpolate(Point4f t1, Point4f t2, float alpha)
        {
            x = (float)((double)t1.x + ((double)t2.x - t1.x) * alpha);
            y = (float)((double)t1.y + ((double)t2.y - t1.y) * alpha);
            z = (float)((double)t1.z + ((double)t2.z - t1.z) * alpha);
            w = (float)((double)t1.w + ((double)t2.w - t1.w) * alpha);
        }

        /// this = this + (t1 - this) * alpha.
        public void interpolate(Quat4f t1, float alpha)
        {
            x = (float)((double)x + ((double)t1.x - x) * alpha);
            y = (float)((double)y + ((double)t1.y - y) * alpha);
            z = (float)((double)z + ((double)t1.z - z) * alpha);
            w = (float)((double)w + ((double)t1.w - w) * alpha);
        }

        /// this = t1 + (t2 - t1) * alpha.
        public void interpolate(Quat4f t1, Quat4f t2, float alpha)
        {
            x = (float)((double)t1.x + ((double)t2.x - t1.x) * alpha);
            y = (float)((double)t1.y + ((double)t2.y - t1.y) * alpha);
            z = (float)((double)t1.z + ((double)t2.z - t1.z) * alpha);
            w = (float)((double)t1.w + ((double)t2.w - t1.w) * alpha);
        }

        public bool Equals(Point4f t1) { return x == t1.x && y == t1.y && z == t1.z && w == t1.w; }

        public override bool Equals(object o) { return o is Point4f && Equals((Point4f)o); }

        /// Every component differs from t1's by at most eps.
        public bool epsilonEquals(Point4f t1, float eps)
        {
            return Math.Abs((double)x - t1.x) <= eps && Math.Abs((double)y - t1.y) <= eps && Math.Abs((double)z - t1.z) <= eps && Math.Abs((double)w - t1.w) <= eps;
        }

        public override int GetHashCode() { return x.GetHashCode() ^ y.GetHashCode() ^ z.GetHashCode() ^ w.GetHashCode(); }

        public override string ToString() { return "(" + GPMath.Str(x) + ", " + GPMath.Str(y) + ", " + GPMath.Str(z) + ", " + GPMath.Str(w) + ")"; }

        public float distanceSquared(Point4f p1)
        {
            double dx = (double)x - p1.x;
            double dy = (double)y - p1.y;
            double dz = (double)z - p1.z;
            double dw = (double)w - p1.w;
            return (float)(dx * dx + dy * dy + dz * dz + dw * dw);
        }

        public float distance(Point4f p1) { return MathF.Sqrt(distanceSquared(p1)); }

        /// Sum of the absolute differences.
        public float distanceL1(Point4f p1)
        {
            return (float)(Math.Abs((double)x - p1.x) + Math.Abs((double)y - p1.y) + Math.Abs((double)z - p1.z) + Math.Abs((double)w - p1.w));
        }

        /// Largest absolute difference.
        public float distanceLinf(Point4f p1)
        {
            double d = 0;
            d = Math.Max(d, Math.Abs((double)x - p1.x));
            d = Math.Max(d, Math.Abs((double)y - p1.y));
            d = Math.Max(d, Math.Abs((double)z - p1.z));
            d = Math.Max(d, Math.Abs((double)w - p1.w));
            return (float)d;
        }
    }
}
