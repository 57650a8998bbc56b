using System;

namespace dornel.GP
{
    /// 3 components in single precision: a direction or displacement.
    /// Arithmetic is done in double and each result rounded to float.
    public struct Vector3f : IEquatable<Vector3f>
    {
        public float x, y, z;

        /// A value that isValid refuses: x is the largest float.
        public static readonly Vector3f invalid = new Vector3f((float)GPMath.Invalid, 0, 0);

        public Vector3f(float x, float y, float z)
        {
            this.x = x;
            this.y = y;
            this.z = z;
        }

        public Vector3f(float[] t)
        {
            x = t[0];
            y = t[1];
            z = t[2];
        }

        public Vector3f(Tuple3f t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
        }

        public Vector3f(Vector3f t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
        }

        public Vector3f(Point3f t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
        }

        public void set(float x, float y, float z)
        {
            this.x = x;
            this.y = y;
            this.z = z;
        }

        public void set(float[] t)
        {
            x = t[0];
            y = t[1];
            z = t[2];
        }

        public void set(Tuple3f t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
        }

        public void set(Vector3f t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
        }

        public void set(Point3f t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
        }

        /// x and y from t1, z = 0.
        public void set(Tuple2f t1)
        {
            x = t1.x;
            y = t1.y;
            z = 0;
        }

        /// x and y from t1; z unchanged.
        public void set2(Tuple2f t1)
        {
            x = t1.x;
            y = t1.y;
        }

        /// x and y from t1, z = 0.
        public void set(Vector2f t1)
        {
            x = t1.x;
            y = t1.y;
            z = 0;
        }

        /// x and y from t1; z unchanged.
        public void set2(Vector2f t1)
        {
            x = t1.x;
            y = t1.y;
        }

        /// x and y from t1, z = 0.
        public void set(Point2f t1)
        {
            x = t1.x;
            y = t1.y;
            z = 0;
        }

        /// x and y from t1; z unchanged.
        public void set2(Point2f t1)
        {
            x = t1.x;
            y = t1.y;
        }

        public void get(float[] t)
        {
            t[0] = x;
            t[1] = y;
            t[2] = z;
        }

        public void get(ref Tuple3f t1)
        {
            t1.x = x;
            t1.y = y;
            t1.z = z;
        }

        public void get(ref Vector3f t1)
        {
            t1.x = x;
            t1.y = y;
            t1.z = z;
        }

        public void get(ref Point3f t1)
        {
            t1.x = x;
            t1.y = y;
            t1.z = z;
        }

        public void add(Tuple3f t1)
        {
            x = (float)((double)x + t1.x);
            y = (float)((double)y + t1.y);
            z = (float)((double)z + t1.z);
        }

        public void add(Tuple3f t1, Tuple3f t2)
        {
            x = (float)((double)t1.x + t2.x);
            y = (float)((double)t1.y + t2.y);
            z = (float)((double)t1.z + t2.z);
        }

        public void add(Vector3f t1)
        {
            x = (float)((double)x + t1.x);
            y = (float)((double)y + t1.y);
            z = (float)((double)z + t1.z);
        }

        public void add(Vector3f t1, Vector3f t2)
        {
            x = (float)((double)t1.x + t2.x);
            y = (float)((double)t1.y + t2.y);
            z = (float)((double)t1.z + t2.z);
        }

        public void add(Point3f t1)
        {
            x = (float)((double)x + t1.x);
            y = (float)((double)y + t1.y);
            z = (float)((double)z + t1.z);
        }

        public void add(Point3f t1, Point3f t2)
        {
            x = (float)((double)t1.x + t2.x);
            y = (float)((double)t1.y + t2.y);
            z = (float)((double)t1.z + t2.z);
        }

        public void add(float dx, float dy, float dz)
        {
            x = (float)((double)x + dx);
            y = (float)((double)y + dy);
            z = (float)((double)z + dz);
        }

        public void sub(Tuple3f t1)
        {
            x = (float)((double)x - t1.x);
            y = (float)((double)y - t1.y);
            z = (float)((double)z - t1.z);
        }

        public void sub(Tuple3f t1, Tuple3f t2)
        {
            x = (float)((double)t1.x - t2.x);
            y = (float)((double)t1.y - t2.y);
            z = (float)((double)t1.z - t2.z);
        }

        public void sub(Vector3f t1)
        {
            x = (float)((double)x - t1.x);
            y = (float)((double)y - t1.y);
            z = (float)((double)z - t1.z);
        }

        public void sub(Vector3f t1, Vector3f t2)
        {
            x = (float)((double)t1.x - t2.x);
            y = (float)((double)t1.y - t2.y);
            z = (float)((double)t1.z - t2.z);
        }

        public void sub(Point3f t1)
        {
            x = (float)((double)x - t1.x);
            y = (float)((double)y - t1.y);
            z = (float)((double)z - t1.z);
        }

        public void sub(Point3f t1, Point3f t2)
        {
            x = (float)((double)t1.x - t2.x);
            y = (float)((double)t1.y - t2.y);
            z = (float)((double)t1.z - t2.z);
        }

        public void sub(float dx, float dy, float dz)
        {
            x = (float)((double)x - dx);
            y = (float)((double)y - dy);
            z = (float)((double)z - dz);
        }

        public void negate()
        {
            x = -x;
            y = -y;
            z = -z;
        }

        public void negate(Vector3f t1)
        {
            x = -t1.x;
            y = -t1.y;
            z = -t1.z;
        }

        public void scale(float s)
        {
            x = (float)((double)s * x);
            y = (float)((double)s * y);
            z = (float)((double)s * z);
        }

        public void scale(float s, Vector3f t1)
        {
            x = (float)((double)s * t1.x);
            y = (float)((double)s * t1.y);
            z = (float)((double)s * t1.z);
        }

        /// this = s * t1 + this.
        public void scaleAdd(float s, Tuple3f t1)
        {
            x = (float)((double)s * t1.x + x);
            y = (float)((double)s * t1.y + y);
            z = (float)((double)s * t1.z + z);
        }

        /// this = s * t1 + t2.
        public void scaleAdd(float s, Tuple3f t1, Tuple3f t2)
        {
            x = (float)((double)s * t1.x + t2.x);
            y = (float)((double)s * t1.y + t2.y);
            z = (float)((double)s * t1.z + t2.z);
        }

        /// this = s * t1 + this.
        public void scaleAdd(float s, Vector3f t1)
        {
            x = (float)((double)s * t1.x + x);
            y = (float)((double)s * t1.y + y);
            z = (float)((double)s * t1.z + z);
        }

        /// this = s * t1 + t2.
        public void scaleAdd(float s, Vector3f t1, Vector3f t2)
        {
            x = (float)((double)s * t1.x + t2.x);
            y = (float)((double)s * t1.y + t2.y);
            z = (float)((double)s * t1.z + t2.z);
        }

        /// this = s * t1 + this.
        public void scaleAdd(float s, Point3f t1)
        {
            x = (float)((double)s * t1.x + x);
            y = (float)((double)s * t1.y + y);
            z = (float)((double)s * t1.z + z);
        }

        /// this = s * t1 + t2.
        public void scaleAdd(float s, Point3f t1, Point3f t2)
        {
            x = (float)((double)s * t1.x + t2.x);
            y = (float)((double)s * t1.y + t2.y);
            z = (float)((double)s * t1.z + t2.z);
        }

        public void absolute()
        {
            x = Math.Abs(x);
            y = Math.Abs(y);
            z = Math.Abs(z);
        }

        public void clampMin(float min)
        {
            if (x < min) x = min;
            if (y < min) y = min;
            if (z < min) z = min;
        }

        public void clampMax(float max)
        {
            if (x > max) x = max;
            if (y > max) y = max;
            if (z > max) z = max;
        }

        public void clamp(float min, float max)
        {
            clampMin(min);
            clampMax(max);
        }

        /// this = this + (t1 - this) * alpha.
        public void interpolate(Tuple3f t1, float alpha)
        {
            x = (float)((double)x + ((double)t1.x - x) * alpha);
            y = (float)((double)y + ((double)t1.y - y) * alpha);
            z = (float)((double)z + ((double)t1.z - z) * alpha);
        }

        /// this = t1 + (t2 - t1) * alpha.
        public void interpolate(Tuple3f t1, Tuple3f t2, float alpha)
        {
            x = (float)((double)t1.x + ((double)t2.x - t1.x) * alpha);
            y = (float)((double)t1.y + ((double)t2.y - t1.y) * alpha);
            z = (float)((double)t1.z + ((double)t2.z - t1.z) * alpha);
        }

        /// this = this + (t1 - this) * alpha.
        public void interpolate(Vector3f t1, float alpha)
        {
            x = (float)((double)x + ((double)t1.x - x) * alpha);
            y = (float)((double)y + ((double)t1.y - y) * alpha);
            z = (float)((double)z + ((double)t1.z - z) * alpha);
        }

        /// this = t1 + (t2 - t1) * alpha.
        public void interpolate(Vector3f t1, Vector3f t2, float alpha)
        {
            x = (float)((double)t1.x + ((double)t2.x - t1.x) * alpha);
            y = (float)((double)t1.y + ((double)t2.y - t1.y) * alpha);
            z = (float)((double)t1.z + ((double)t2.z - t1.z) * alpha);
        }

        /// this = this + (t1 - this) * alpha.
        public void interpolate(Point3f t1, float alpha)
        {
            x = (float)((double)x + ((double)t1.x - x) * alpha);
            y = (float)((double)y + ((double)t1.y - y) * alpha);
            z = (float)((double)z + ((double)t1.z - z) * alpha);
        }

        /// this = t1 + (t2 - t1) * alpha.
        public void interpolate(Point3f t1, Point3f t2, float alpha)
        {
            x = (float)((double)t1.x + ((double)t2.x - t1.x) * alpha);
            y = (float)((double)t1.y + ((double)t2.y - t1.y) * alpha);
            z = (float)((double)t1.z + ((double)t2.z - t1.z) * alpha);
        }

        public bool Equals(Vector3f t1) { return x == t1.x && y == t1.y && z == t1.z; }

        public override bool Equals(object o) { return o is Vector3f && Equals((Vector3f)o); }

        /// Every component differs from t1's by at most eps.
        public bool epsilonEquals(Vector3f t1, float eps)
        {
            return Math.Abs((double)x - t1.x) <= eps && Math.Abs((double)y - t1.y) <= eps && Math.Abs((double)z - t1.z) <= eps;
        }

        public override int GetHashCode() { return x.GetHashCode() ^ y.GetHashCode() ^ z.GetHashCode(); }

        public override string ToString() { return "(" + GPMath.Str(x) + ", " + GPMath.Str(y) + ", " + GPMath.Str(z) + ")"; }

        /// False for `invalid` (and anything with x at the largest float or above).
        public bool isValid() { return x < GPMath.Invalid; }

        public float dot(Vector3f v1) { return (float)((double)x * v1.x + (double)y * v1.y + (double)z * v1.z); }

        public float lengthSquared() { return (float)((double)x * x + (double)y * y + (double)z * z); }

        public float length() { return MathF.Sqrt(lengthSquared()); }

        /// Divides by max(length, 1e-35) and returns that divisor: a zero vector stays zero.
        public float normalize()
        {
            float d = Math.Max(length(), (float)1e-35);
            x = (float)((double)x / d);
            y = (float)((double)y / d);
            z = (float)((double)z / d);
            return d;
        }

        /// this = v1 normalised; returns the divisor.
        public float normalize(Vector3f v1)
        {
            set(v1);
            return normalize();
        }

        /// this = v1 x v2.
        public void cross(Vector3f v1, Vector3f v2)
        {
            float cx = (float)((double)v1.y * v2.z - (double)v1.z * v2.y);
            float cy = (float)((double)v1.z * v2.x - (double)v1.x * v2.z);
            float cz = (float)((double)v1.x * v2.y - (double)v1.y * v2.x);
            x = cx;
            y = cy;
            z = cz;
        }

        /// The angle to v1 in [0, pi]: |atan2(|this x v1|, this . v1)|.
        public float angle(Vector3f v1)
        {
            Vector3f c = new Vector3f();
            c.cross(this, v1);
            return MathF.Abs(MathF.Atan2(c.length(), dot(v1)));
        }
    }
}
