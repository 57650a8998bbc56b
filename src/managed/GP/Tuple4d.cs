using System;

namespace dornel.GP
{
    /// 4 components in double precision: components with the operations every tuple, vector and point shares.
    public struct Tuple4d : IEquatable<Tuple4d>
    {
        public double x, y, z, w;

        public Tuple4d(double x, double y, double z, double w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public Tuple4d(double[] t)
        {
            x = t[0];
            y = t[1];
            z = t[2];
            w = t[3];
        }

        public Tuple4d(Tuple4d t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public Tuple4d(Vector4d t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public Tuple4d(Point4d t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public Tuple4d(Quat4d t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public void set(double x, double y, double z, double w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public void set(double[] t)
        {
            x = t[0];
            y = t[1];
            z = t[2];
            w = t[3];
        }

        public void set(Tuple4d t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public void set(Vector4d t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public void set(Point4d t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public void set(Quat4d t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public void get(double[] t)
        {
            t[0] = x;
            t[1] = y;
            t[2] = z;
            t[3] = w;
        }

        public void get(ref Tuple4d t1)
        {
            t1.x = x;
            t1.y = y;
            t1.z = z;
            t1.w = w;
        }

        public void get(ref Vector4d t1)
        {
            t1.x = x;
            t1.y = y;
            t1.z = z;
            t1.w = w;
        }

        public void get(ref Point4d t1)
        {
            t1.x = x;
            t1.y = y;
            t1.z = z;
            t1.w = w;
        }

        public void get(ref Quat4d t1)
        {
            t1.x = x;
            t1.y = y;
            t1.z = z;
            t1.w = w;
        }

        public void add(Tuple4d t1)
        {
            x = ((double)x + t1.x);
            y = ((double)y + t1.y);
            z = ((double)z + t1.z);
            w = ((double)w + t1.w);
        }

        public void add(Tuple4d t1, Tuple4d t2)
        {
            x = ((double)t1.x + t2.x);
            y = ((double)t1.y + t2.y);
            z = ((double)t1.z + t2.z);
            w = ((double)t1.w + t2.w);
        }

        public void add(Vector4d t1)
        {
            x = ((double)x + t1.x);
            y = ((double)y + t1.y);
            z = ((double)z + t1.z);
            w = ((double)w + t1.w);
        }

        public void add(Vector4d t1, Vector4d t2)
        {
            x = ((double)t1.x + t2.x);
            y = ((double)t1.y + t2.y);
            z = ((double)t1.z + t2.z);
            w = ((double)t1.w + t2.w);
        }

        public void add(Point4d t1)
        {
            x = ((double)x + t1.x);
            y = ((double)y + t1.y);
            z = ((double)z + t1.z);
            w = ((double)w + t1.w);
        }

        public void add(Point4d t1, Point4d t2)
        {
            x = ((double)t1.x + t2.x);
            y = ((double)t1.y + t2.y);
            z = ((double)t1.z + t2.z);
            w = ((double)t1.w + t2.w);
        }

        public void add(Quat4d t1)
        {
            x = ((double)x + t1.x);
            y = ((double)y + t1.y);
            z = ((double)z + t1.z);
            w = ((double)w + t1.w);
        }

        public void add(Quat4d t1, Quat4d t2)
        {
            x = ((double)t1.x + t2.x);
            y = ((double)t1.y + t2.y);
            z = ((double)t1.z + t2.z);
            w = ((double)t1.w + t2.w);
        }

        public void add(double dx, double dy, double dz, double dw)
        {
            x = ((double)x + dx);
            y = ((double)y + dy);
            z = ((double)z + dz);
            w = ((double)w + dw);
        }

        public void sub(Tuple4d t1)
        {
            x = ((double)x - t1.x);
            y = ((double)y - t1.y);
            z = ((double)z - t1.z);
            w = ((double)w - t1.w);
        }

        public void sub(Tuple4d t1, Tuple4d t2)
        {
            x = ((double)t1.x - t2.x);
            y = ((double)t1.y - t2.y);
            z = ((double)t1.z - t2.z);
            w = ((double)t1.w - t2.w);
        }

        public void sub(Vector4d t1)
        {
            x = ((double)x - t1.x);
            y = ((double)y - t1.y);
            z = ((double)z - t1.z);
            w = ((double)w - t1.w);
        }

        public void sub(Vector4d t1, Vector4d t2)
        {
            x = ((double)t1.x - t2.x);
            y = ((double)t1.y - t2.y);
            z = ((double)t1.z - t2.z);
            w = ((double)t1.w - t2.w);
        }

        public void sub(Point4d t1)
        {
            x = ((double)x - t1.x);
            y = ((double)y - t1.y);
            z = ((double)z - t1.z);
            w = ((double)w - t1.w);
        }

        public void sub(Point4d t1, Point4d t2)
        {
            x = ((double)t1.x - t2.x);
            y = ((double)t1.y - t2.y);
            z = ((double)t1.z - t2.z);
            w = ((double)t1.w - t2.w);
        }

        public void sub(Quat4d t1)
        {
            x = ((double)x - t1.x);
            y = ((double)y - t1.y);
            z = ((double)z - t1.z);
            w = ((double)w - t1.w);
        }

        public void sub(Quat4d t1, Quat4d t2)
        {
            x = ((double)t1.x - t2.x);
            y = ((double)t1.y - t2.y);
            z = ((double)t1.z - t2.z);
            w = ((double)t1.w - t2.w);
        }

        public void sub(double dx, double dy, double dz, double dw)
        {
            x = ((double)x - dx);
            y = ((double)y - dy);
            z = ((double)z - dz);
            w = ((double)w - dw);
        }

        public void negate()
        {
            x = -x;
            y = -y;
            z = -z;
            w = -w;
        }

        public void negate(Tuple4d t1)
        {
            x = -t1.x;
            y = -t1.y;
            z = -t1.z;
            w = -t1.w;
        }

        public void scale(double s)
        {
            x = ((double)s * x);
            y = ((double)s * y);
            z = ((double)s * z);
            w = ((double)s * w);
        }

        public void scale(double s, Tuple4d t1)
        {
            x = ((double)s * t1.x);
            y = ((double)s * t1.y);
            z = ((double)s * t1.z);
            w = ((double)s * t1.w);
        }

        /// this = s * t1 + this.
        public void scaleAdd(double s, Tuple4d t1)
        {
            x = ((double)s * t1.x + x);
            y = ((double)s * t1.y + y);
            z = ((double)s * t1.z + z);
            w = ((double)s * t1.w + w);
        }

        /// this = s * t1 + t2.
        public void scaleAdd(double s, Tuple4d t1, Tuple4d t2)
        {
            x = ((double)s * t1.x + t2.x);
            y = ((double)s * t1.y + t2.y);
            z = ((double)s * t1.z + t2.z);
            w = ((double)s * t1.w + t2.w);
        }

        /// this = s * t1 + this.
        public void scaleAdd(double s, Vector4d t1)
        {
            x = ((double)s * t1.x + x);
            y = ((double)s * t1.y + y);
            z = ((double)s * t1.z + z);
            w = ((double)s * t1.w + w);
        }

        /// this = s * t1 + t2.
        public void scaleAdd(double s, Vector4d t1, Vector4d t2)
        {
            x = ((double)s * t1.x + t2.x);
            y = ((double)s * t1.y + t2.y);
            z = ((double)s * t1.z + t2.z);
            w = ((double)s * t1.w + t2.w);
        }

        /// this = s * t1 + this.
        public void scaleAdd(double s, Point4d t1)
        {
            x = ((double)s * t1.x + x);
            y = ((double)s * t1.y + y);
            z = ((double)s * t1.z + z);
            w = ((double)s * t1.w + w);
        }

        /// this = s * t1 + t2.
        public void scaleAdd(double s, Point4d t1, Point4d t2)
        {
            x = ((double)s * t1.x + t2.x);
            y = ((double)s * t1.y + t2.y);
            z = ((double)s * t1.z + t2.z);
            w = ((double)s * t1.w + t2.w);
        }

        /// this = s * t1 + this.
        public void scaleAdd(double s, Quat4d t1)
        {
            x = ((double)s * t1.x + x);
            y = ((double)s * t1.y + y);
            z = ((double)s * t1.z + z);
            w = ((double)s * t1.w + w);
        }

        /// this = s * t1 + t2.
        public void scaleAdd(double s, Quat4d t1, Quat4d t2)
        {
            x = ((double)s * t1.x + t2.x);
            y = ((double)s * t1.y + t2.y);
            z = ((double)s * t1.z + t2.z);
            w = ((double)s * t1.w + t2.w);
        }

        public void absolute()
        {
            x = Math.Abs(x);
            y = Math.Abs(y);
            z = Math.Abs(z);
            w = Math.Abs(w);
        }

        public void clampMin(double min)
        {
            if (x < min) x = min;
            if (y < min) y = min;
            if (z < min) z = min;
            if (w < min) w = min;
        }

        public void clampMax(double max)
        {
            if (x > max) x = max;
            if (y > max) y = max;
            if (z > max) z = max;
            if (w > max) w = max;
        }

        public void clamp(double min, double max)
        {
            clampMin(min);
            clampMax(max);
        }

        /// this = this + (t1 - this) * alpha.
        public void interpolate(Tuple4d t1, double alpha)
        {
            x = ((double)x + ((double)t1.x - x) * alpha);
            y = ((double)y + ((double)t1.y - y) * alpha);
            z = ((double)z + ((double)t1.z - z) * alpha);
            w = ((double)w + ((double)t1.w - w) * alpha);
        }

        /// this = t1 + (t2 - t1) * alpha.
        public void interpolate(Tuple4d t1, Tuple4d t2, double alpha)
        {
            x = ((double)t1.x + ((double)t2.x - t1.x) * alpha);
            y = ((double)t1.y + ((double)t2.y - t1.y) * alpha);
            z = ((double)t1.z + ((double)t2.z - t1.z) * alpha);
            w = ((double)t1.w + ((double)t2.w - t1.w) * alpha);
        }

        /// this = this + (t1 - this) * alpha.
        public void interpolate(Vector4d t1, double alpha)
        {
            x = ((double)x + ((double)t1.x - x) * alpha);
            y = ((double)y + ((double)t1.y - y) * alpha);
            z = ((double)z + ((double)t1.z - z) * alpha);
            w = ((double)w + ((double)t1.w - w) * alpha);
        }

        /// this = t1 + (t2 - t1) * alpha.
        public void interpolate(Vector4d t1, Vector4d t2, double alpha)
        {
            x = ((double)t1.x + ((double)t2.x - t1.x) * alpha);
            y = ((double)t1.y + ((double)t2.y - t1.y) * alpha);
            z = ((double)t1.z + ((double)t2.z - t1.z) * alpha);
            w = ((double)t1.w + ((double)t2.w - t1.w) * alpha);
        }

        /// this = this + (t1 - this) * alpha.
        public void interpolate(Point4d t1, double alpha)
        {
            x = ((double)x + ((double)t1.x - x) * alpha);
            y = ((double)y + ((double)t1.y - y) * alpha);
            z = ((double)z + ((double)t1.z - z) * alpha);
            w = ((double)w + ((double)t1.w - w) * alpha);
        }

        /// this = t1 + (t2 - t1) * alpha.
        public void interpolate(Point4d t1, Point4d t2, double alpha)
        {
            x = ((double)t1.x + ((double)t2.x - t1.x) * alpha);
            y = ((double)t1.y + ((double)t2.y - t1.y) * alpha);
            z = ((double)t1.z + ((double)t2.z - t1.z) * alpha);
            w = ((double)t1.w + ((double)t2.w - t1.w) * alpha);
        }

        /// this = this + (t1 - this) * alpha.
        public void interpolate(Quat4d t1, double alpha)
        {
            x = ((double)x + ((double)t1.x - x) * alpha);
            y = ((double)y + ((double)t1.y - y) * alpha);
            z = ((double)z + ((double)t1.z - z) * alpha);
            w = ((double)w + ((double)t1.w - w) * alpha);
        }

        /// this = t1 + (t2 - t1) * alpha.
        public void interpolate(Quat4d t1, Quat4d t2, double alpha)
        {
            x = ((double)t1.x + ((double)t2.x - t1.x) * alpha);
            y = ((double)t1.y + ((double)t2.y - t1.y) * alpha);
            z = ((double)t1.z + ((double)t2.z - t1.z) * alpha);
            w = ((double)t1.w + ((double)t2.w - t1.w) * alpha);
        }

        public bool Equals(Tuple4d t1) { return x == t1.x && y == t1.y && z == t1.z && w == t1.w; }

        public override bool Equals(object o) { return o is Tuple4d && Equals((Tuple4d)o); }

        /// Every component differs from t1's by at most eps.
        public bool epsilonEquals(Tuple4d t1, double eps)
        {
            return Math.Abs((double)x - t1.x) <= eps && Math.Abs((double)y - t1.y) <= eps && Math.Abs((double)z - t1.z) <= eps && Math.Abs((double)w - t1.w) <= eps;
        }

        public override int GetHashCode() { return x.GetHashCode() ^ y.GetHashCode() ^ z.GetHashCode() ^ w.GetHashCode(); }

        public override string ToString() { return "(" + GPMath.Str(x) + ", " + GPMath.Str(y) + ", " + GPMath.Str(z) + ", " + GPMath.Str(w) + ")"; }
    }
}
