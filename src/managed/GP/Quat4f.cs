using System;

namespace dornel.GP
{
    /// 4 components in single precision: a quaternion, the vector part first and w the scalar part.
    /// Arithmetic is done in double and each result rounded to float.
    public struct Quat4f : IEquatable<Quat4f>
    {
        public float x, y, z, w;

        public Quat4f(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public Quat4f(float[] t)
        {
            x = t[0];
            y = t[1];
            z = t[2];
            w = t[3];
        }

        public Quat4f(Tuple4f t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public Quat4f(Vector4f t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public Quat4f(Point4f t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public Quat4f(Quat4f t1)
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

        public void negate(Quat4f t1)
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

        public void scale(float s, Quat4f t1)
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

        public bool Equals(Quat4f t1) { return x == t1.x && y == t1.y && z == t1.z && w == t1.w; }

        public override bool Equals(object o) { return o is Quat4f && Equals((Quat4f)o); }

        /// Every component differs from t1's by at most eps.
        public bool epsilonEquals(Quat4f t1, float eps)
        {
            return Math.Abs((double)x - t1.x) <= eps && Math.Abs((double)y - t1.y) <= eps && Math.Abs((double)z - t1.z) <= eps && Math.Abs((double)w - t1.w) <= eps;
        }

        public override int GetHashCode() { return x.GetHashCode() ^ y.GetHashCode() ^ z.GetHashCode() ^ w.GetHashCode(); }

        public override string ToString() { return "(" + GPMath.Str(x) + ", " + GPMath.Str(y) + ", " + GPMath.Str(z) + ", " + GPMath.Str(w) + ")"; }

        /// The identity rotation (0, 0, 0, 1).
        public void setIdent()
        {
            x = y = z = 0;
            w = 1;
        }

        public void conjugate()
        {
            x = -x;
            y = -y;
            z = -z;
        }

        public void conjugate(Quat4f q1)
        {
            x = -q1.x;
            y = -q1.y;
            z = -q1.z;
            w = q1.w;
        }

        /// this = this x q1 (Hamilton product).
        public void mul(Quat4f q1) { mul(this, q1); }

        /// this = q1 x q2 (Hamilton product).
        public void mul(Quat4f q1, Quat4f q2)
        {
            double nx = (double)q1.w * q2.x + (double)q1.x * q2.w + (double)q1.y * q2.z - (double)q1.z * q2.y;
            double ny = (double)q1.w * q2.y - (double)q1.x * q2.z + (double)q1.y * q2.w + (double)q1.z * q2.x;
            double nz = (double)q1.w * q2.z + (double)q1.x * q2.y - (double)q1.y * q2.x + (double)q1.z * q2.w;
            double nw = (double)q1.w * q2.w - (double)q1.x * q2.x - (double)q1.y * q2.y - (double)q1.z * q2.z;
            x = (float)nx;
            y = (float)ny;
            z = (float)nz;
            w = (float)nw;
        }

        /// this = this x q1^-1.
        public void mulInverse(Quat4f q1) { mulInverse(this, q1); }

        /// this = q1 x q2^-1; a q2 of squared length 0 gives the zero quaternion.
        public void mulInverse(Quat4f q1, Quat4f q2)
        {
            Quat4f inv = q2;
            inv.inverse();
            mul(q1, inv);
        }

        /// The squared length x^2 + y^2 + z^2 + w^2.
        public float norm() { return (float)((double)x * x + (double)y * y + (double)z * z + (double)w * w); }

        /// this = conjugate / norm; the zero quaternion stays zero.
        public void inverse()
        {
            double n = norm();
            if (n == 0)
            {
                x = y = z = w = 0;
                return;
            }
            x = (float)(-x / n);
            y = (float)(-y / n);
            z = (float)(-z / n);
            w = (float)(w / n);
        }

        public void inverse(Quat4f q1)
        {
            set(q1);
            inverse();
        }

        /// Divides by the length, without guard.
        public void normalize()
        {
            double d = MathF.Sqrt(norm());
            x = (float)(x / d);
            y = (float)(y / d);
            z = (float)(z / d);
            w = (float)(w / d);
        }

        /// The rotation by angle (radians) about the axis (x, y, z), normalised here; a zero axis gives the
        /// identity.
        public void setFromAxisAngle(float ax, float ay, float az, float angle)
        {
            double len = Math.Sqrt((double)ax * ax + (double)ay * ay + (double)az * az);
            if (len == 0)
            {
                setIdent();
                return;
            }
            double k = MathF.Sin((float)(angle / 2.0)) / len;
            set((float)(ax * k), (float)(ay * k), (float)(az * k), MathF.Cos((float)(angle / 2.0)));
        }

        /// The rotation by |v| radians about v; the zero vector gives the identity.
        public void set(Vector3f v)
        {
            double len = Math.Sqrt((double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z) + 1e-35;
            double half = len / 2;
            double k = Math.Sin(half) / len;
            set((float)(v.x * k), (float)(v.y * k), (float)(v.z * k), (float)Math.Cos(half));
        }

        /// The rotation that turns the direction vec1 into the direction vec2.
        public void set(Vector3f vec1, Vector3f vec2)
        {
            const float Tiny = 0.0001f;
            const float NearlyOpposite = (float)3.141492653589793;
            vec1.normalize();
            vec2.normalize();
            float angle = (float)Math.Acos(GPMath.Unit(vec1.dot(vec2)));
            if (Math.Abs(angle) < Tiny)
            {
                setIdent();
                return;
            }
            Vector3f axis = new Vector3f();
            if (angle > NearlyOpposite)
            {
                axis.cross(vec1, leastAlignedAxis(vec1));
            }
            else
            {
                axis.cross(vec1, vec2);
            }
            axis.normalize();
            axis.scale(angle);
            set(axis);
        }

        /// The coordinate axis most nearly perpendicular to v: v x it is never short.
        static Vector3f leastAlignedAxis(Vector3f v)
        {
            double ax = Math.Abs(v.x), ay = Math.Abs(v.y), az = Math.Abs(v.z);
            if (ax <= ay && ax <= az) return new Vector3f(1, 0, 0);
            if (ay <= az) return new Vector3f(0, 1, 0);
            return new Vector3f(0, 0, 1);
        }

        /// The unit quaternion of a rotation matrix (rows m0*, m1*, m2*), by the trace method.
        public void setFromMat(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
        {
            double trace = (double)m00 + m11 + m22;
            if (trace >= 0)
            {
                double root = Math.Sqrt(trace + 1), k = 0.5 / root;
                set((float)((m21 - (double)m12) * k), (float)((m02 - (double)m20) * k), (float)((m10 - (double)m01) * k), (float)(root / 2));
            }
            else if (m00 >= m11 && m00 >= m22)
            {
                double root = Math.Sqrt(m00 - ((double)m22 + m11) + 1), k = 0.5 / root;
                set((float)(root / 2), (float)((m01 + (double)m10) * k), (float)((m02 + (double)m20) * k), (float)((m21 - (double)m12) * k));
            }
            else if (m11 >= m22)
            {
                double root = Math.Sqrt(m11 - ((double)m22 + m00) + 1), k = 0.5 / root;
                set((float)((m01 + (double)m10) * k), (float)(root / 2), (float)((m12 + (double)m21) * k), (float)((m02 - (double)m20) * k));
            }
            else
            {
                double root = Math.Sqrt(m22 - ((double)m00 + m11) + 1), k = 0.5 / root;
                set((float)((m02 + (double)m20) * k), (float)((m12 + (double)m21) * k), (float)(root / 2), (float)((m10 - (double)m01) * k));
            }
        }

        /// The rotation Rz(head) x Ry(pitch) x Rx(roll), angles in radians.
        public void setEulers(float head, float pitch, float roll)
        {
            double sh = Math.Sin(head / 2.0), ch = Math.Cos(head / 2.0);
            double sp = Math.Sin(pitch / 2.0), cp = Math.Cos(pitch / 2.0);
            double sr = Math.Sin(roll / 2.0), cr = Math.Cos(roll / 2.0);
            set((float)(cp * ch * sr - sp * sh * cr), (float)(cp * sh * sr + sp * ch * cr), (float)(cp * sh * cr - sp * ch * sr),
                (float)(sp * sh * sr + cp * ch * cr));
        }

        /// Spherical interpolation from this (normalised first) towards q1 by alpha, along the shorter arc.
        public void interpolate(Quat4f q1, float alpha)
        {
            normalize();
            double n1 = Math.Sqrt(q1.norm());
            double qx = q1.x / n1, qy = q1.y / n1, qz = q1.z / n1, qw = q1.w / n1;
            double d = x * qx + y * qy + z * qz + w * qw;
            if (d < 0)
            {
                d = -d;
                qx = -qx;
                qy = -qy;
                qz = -qz;
                qw = -qw;
            }
            if (d >= 1) return;
            double theta = Math.Acos(d), sin = Math.Sin(theta);
            if (sin == 0) return;
            double s0 = Math.Sin((1 - alpha) * theta) / sin, s1 = Math.Sin(alpha * theta) / sin;
            set((float)(x * s0 + qx * s1), (float)(y * s0 + qy * s1), (float)(z * s0 + qz * s1), (float)(w * s0 + qw * s1));
        }

        /// Spherical interpolation from q1 towards q2 by alpha.
        public void interpolate(Quat4f q1, Quat4f q2, float alpha)
        {
            if (Equals(q2))
            {
                interpolate(q1, 1 - alpha);
                return;
            }
            set(q1);
            interpolate(q2, alpha);
        }
    }
}
