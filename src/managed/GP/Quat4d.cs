using System;

namespace dornel.GP
{
    /// 4 components in double precision: a quaternion, the vector part first and w the scalar part.
    public struct Quat4d : IEquatable<Quat4d>
    {
        public double x, y, z, w;

        public Quat4d(double x, double y, double z, double w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public Quat4d(double[] t)
        {
            x = t[0];
            y = t[1];
            z = t[2];
            w = t[3];
        }

        public Quat4d(Tuple4d t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public Quat4d(Vector4d t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public Quat4d(Point4d t1)
        {
            x = t1.x;
            y = t1.y;
            z = t1.z;
            w = t1.w;
        }

        public Quat4d(Quat4d t1)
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

        public void negate(Quat4d t1)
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

        public void scale(double s, Quat4d t1)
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

        public bool Equals(Quat4d t1) { return x == t1.x && y == t1.y && z == t1.z && w == t1.w; }

        public override bool Equals(object o) { return o is Quat4d && Equals((Quat4d)o); }

        /// Every component differs from t1's by at most eps.
        public bool epsilonEquals(Quat4d t1, double eps)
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

        public void conjugate(Quat4d q1)
        {
            x = -q1.x;
            y = -q1.y;
            z = -q1.z;
            w = q1.w;
        }

        /// this = this x q1 (Hamilton product).
        public void mul(Quat4d q1) { mul(this, q1); }

        /// this = q1 x q2 (Hamilton product).
        public void mul(Quat4d q1, Quat4d q2)
        {
            double nx = (double)q1.w * q2.x + (double)q1.x * q2.w + (double)q1.y * q2.z - (double)q1.z * q2.y;
            double ny = (double)q1.w * q2.y - (double)q1.x * q2.z + (double)q1.y * q2.w + (double)q1.z * q2.x;
            double nz = (double)q1.w * q2.z + (double)q1.x * q2.y - (double)q1.y * q2.x + (double)q1.z * q2.w;
            double nw = (double)q1.w * q2.w - (double)q1.x * q2.x - (double)q1.y * q2.y - (double)q1.z * q2.z;
            x = nx;
            y = ny;
            z = nz;
            w = nw;
        }

        /// this = this x q1^-1.
        public void mulInverse(Quat4d q1) { mulInverse(this, q1); }

        /// this = q1 x q2^-1; a q2 of squared length 0 gives the zero quaternion.
        public void mulInverse(Quat4d q1, Quat4d q2)
        {
            Quat4d inv = q2;
            inv.inverse();
            mul(q1, inv);
        }

        /// The squared length x^2 + y^2 + z^2 + w^2.
        public double norm() { return ((double)x * x + (double)y * y + (double)z * z + (double)w * w); }

        /// this = conjugate / norm; the zero quaternion stays zero.
        public void inverse()
        {
            double n = norm();
            if (n == 0)
            {
                x = y = z = w = 0;
                return;
            }
            x = (-x / n);
            y = (-y / n);
            z = (-z / n);
            w = (w / n);
        }

        public void inverse(Quat4d q1)
        {
            set(q1);
            inverse();
        }

        /// Divides by the length, without guard.
        public void normalize()
        {
            double d = Math.Sqrt(norm());
            x = (x / d);
            y = (y / d);
            z = (z / d);
            w = (w / d);
        }

        /// The rotation by angle (radians) about the axis (x, y, z), normalised here; a zero axis gives the
        /// identity.
        public void setFromAxisAngle(double ax, double ay, double az, double angle)
        {
            double len = Math.Sqrt((double)ax * ax + (double)ay * ay + (double)az * az);
            if (len == 0)
            {
                setIdent();
                return;
            }
            double k = Math.Sin((angle / 2.0)) / len;
            set((ax * k), (ay * k), (az * k), Math.Cos((angle / 2.0)));
        }

        /// The rotation by |v| radians about v; the zero vector gives the identity.
        public void set(Vector3d v)
        {
            double len = Math.Sqrt((double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z) + 1e-35;
            double half = len / 2;
            double k = Math.Sin(half) / len;
            set((v.x * k), (v.y * k), (v.z * k), Math.Cos(half));
        }

        /// The rotation that turns the direction vec1 into the direction vec2.
        public void set(Vector3d vec1, Vector3d vec2)
        {
            const float Tiny = 0.0001f;
            const double NearlyOpposite = (double)3.141492653589793;
            vec1.normalize();
            vec2.normalize();
            float angle = (float)Math.Acos(GPMath.Unit(vec1.dot(vec2)));
            if (Math.Abs(angle) < Tiny)
            {
                setIdent();
                return;
            }
            Vector3d axis = new Vector3d();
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
        static Vector3d leastAlignedAxis(Vector3d v)
        {
            double ax = Math.Abs(v.x), ay = Math.Abs(v.y), az = Math.Abs(v.z);
            if (ax <= ay && ax <= az) return new Vector3d(1, 0, 0);
            if (ay <= az) return new Vector3d(0, 1, 0);
            return new Vector3d(0, 0, 1);
        }

        /// The unit quaternion of a rotation matrix (rows m0*, m1*, m2*), by the trace method.
        public void setFromMat(double m00, double m01, double m02, double m10, double m11, double m12, double m20, double m21, double m22)
        {
            double trace = (double)m00 + m11 + m22;
            if (trace >= 0)
            {
                double root = Math.Sqrt(trace + 1), k = 0.5 / root;
                set(((m21 - (double)m12) * k), ((m02 - (double)m20) * k), ((m10 - (double)m01) * k), (root / 2));
            }
            else if (m00 >= m11 && m00 >= m22)
            {
                double root = Math.Sqrt(m00 - ((double)m22 + m11) + 1), k = 0.5 / root;
                set((root / 2), ((m01 + (double)m10) * k), ((m02 + (double)m20) * k), ((m21 - (double)m12) * k));
            }
            else if (m11 >= m22)
            {
                double root = Math.Sqrt(m11 - ((double)m22 + m00) + 1), k = 0.5 / root;
                set(((m01 + (double)m10) * k), (root / 2), ((m12 + (double)m21) * k), ((m02 - (double)m20) * k));
            }
            else
            {
                double root = Math.Sqrt(m22 - ((double)m00 + m11) + 1), k = 0.5 / root;
                set(((m02 + (double)m20) * k), ((m12 + (double)m21) * k), (root / 2), ((m10 - (double)m01) * k));
            }
        }

        /// The rotation Rz(head) x Ry(pitch) x Rx(roll), angles in radians.
        public void setEulers(double head, double pitch, double roll)
        {
            double sh = Math.Sin(head / 2.0), ch = Math.Cos(head / 2.0);
            double sp = Math.Sin(pitch / 2.0), cp = Math.Cos(pitch / 2.0);
            double sr = Math.Sin(roll / 2.0), cr = Math.Cos(roll / 2.0);
            set((cp * ch * sr - sp * sh * cr), (cp * sh * sr + sp * ch * cr), (cp * sh * cr - sp * ch * sr),
                (sp * sh * sr + cp * ch * cr));
        }

        /// Spherical interpolation from this (normalised first) towards q1 by alpha, along the shorter arc.
        public void interpolate(Quat4d q1, double alpha)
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
            set((x * s0 + qx * s1), (y * s0 + qy * s1), (z * s0 + qz * s1), (w * s0 + qw * s1));
        }

        /// Spherical interpolation from q1 towards q2 by alpha.
        public void interpolate(Quat4d q1, Quat4d q2, double alpha)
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
