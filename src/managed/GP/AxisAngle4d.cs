using System;

namespace dornel.GP
{
    /// A rotation as an axis (x, y, z) and an angle in radians. The axis is kept as given, not normalised.
    /// makeMatrix and rotate turn by the negative angle (the transpose of the right-handed rotation), as the
    /// engine always has; the RightHanded forms normalise the axis and turn by the angle. All four build the one
    /// shared matrix Mr, so they must not run on two threads at once.
    public struct AxisAngle4d : IEquatable<AxisAngle4d>
    {
        public double x, y, z, angle;

        /// The matrix that makeMatrix and makeMatrixRightHanded fill, shared by every value.
        public static Matrix3d Mr;

        public AxisAngle4d(double x, double y, double z, double angle)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.angle = angle;
        }

        /// From (x, y, z, angle).
        public AxisAngle4d(double[] a)
        {
            x = a[0];
            y = a[1];
            z = a[2];
            angle = a[3];
        }

        public AxisAngle4d(AxisAngle4d a1)
        {
            x = a1.x;
            y = a1.y;
            z = a1.z;
            angle = a1.angle;
        }

        public void set(double x, double y, double z, double angle)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.angle = angle;
        }

        public void set(double[] a) { set(a[0], a[1], a[2], a[3]); }

        public void set(AxisAngle4d a1) { set(a1.x, a1.y, a1.z, a1.angle); }

        /// The rotation of a matrix (its rotation part), as setFromMat.
        public void set(Matrix3d m1) { setFromMat(m1.m00, m1.m01, m1.m02, m1.m10, m1.m11, m1.m12, m1.m20, m1.m21, m1.m22); }

        public void set(Matrix4d m1) { setFromMat(m1.m00, m1.m01, m1.m02, m1.m10, m1.m11, m1.m12, m1.m20, m1.m21, m1.m22); }

        public void set(Quat4d q1) { setFromQuat(q1.x, q1.y, q1.z, q1.w); }

        /// Into (x, y, z, angle).
        public void get(double[] a)
        {
            a[0] = x;
            a[1] = y;
            a[2] = z;
            a[3] = angle;
        }

        /// The right-handed rotation (axis normalised) into the matrix.
        public void get(ref Matrix3d m1) { m1.setFromAxisAngle(x, y, z, angle); }

        /// The right-handed rotation (axis normalised) into the rotation-scale part of the matrix.
        public void get(ref Matrix4d m1) { m1.setFromAxisAngle(x, y, z, angle); }

        /// The axis is the vector part as it is; angle = 2 atan2(|vector part|, w).
        public void setFromQuat(double qx, double qy, double qz, double qw)
        {
            set(qx, qy, qz, 2 * Math.Atan2(Math.Sqrt(qx * qx + qy * qy + qz * qz), qw));
        }

        /// The axis (m21 - m12, m02 - m20, m10 - m01), not normalised, and the angle atan2(|axis| / 2,
        /// (trace - 1) / 2). The identity gives the zero axis with angle 0; a half turn, whose skew part
        /// vanishes, takes its unit axis from the diagonal.
        public void setFromMat(double m00, double m01, double m02, double m10, double m11, double m12, double m20,
                               double m21, double m22)
        {
            double ax = m21 - m12, ay = m02 - m20, az = m10 - m01;
            double sin2 = Math.Sqrt(ax * ax + ay * ay + az * az);
            double cos2 = m00 + m11 + m22 - 1;
            angle = Math.Atan2(sin2 / 2, cos2 / 2);
            const double NoSkew = 2e-6;
            if (sin2 < NoSkew && cos2 < 0)
            {
                halfTurnAxis(m00, m01, m02, m10, m11, m12, m20, m21, m22, ax, ay, az);
                return;
            }
            x = ax;
            y = ay;
            z = az;
        }

        /// A turn by pi about u is 2 u u^T - I: |u_i| from the diagonal, the signs from the symmetric part, and
        /// the whole sign from what the skew part still says.
        void halfTurnAxis(double m00, double m01, double m02, double m10, double m11, double m12, double m20,
                          double m21, double m22, double ax, double ay, double az)
        {
            double ux = Math.Sqrt(Math.Max(0.0, (m00 + 1) / 2));
            double uy = Math.Sqrt(Math.Max(0.0, (m11 + 1) / 2));
            double uz = Math.Sqrt(Math.Max(0.0, (m22 + 1) / 2));
            if (ux >= uy && ux >= uz)
            {
                uy = Math.Sign(m01 + m10) * uy;
                uz = Math.Sign(m02 + m20) * uz;
            }
            else if (uy >= uz)
            {
                ux = Math.Sign(m01 + m10) * ux;
                uz = Math.Sign(m12 + m21) * uz;
            }
            else
            {
                ux = Math.Sign(m02 + m20) * ux;
                uy = Math.Sign(m12 + m21) * uy;
            }
            double n = Math.Sqrt(ux * ux + uy * uy + uz * uz);
            double sign = ux * ax + uy * ay + uz * az < 0 ? -1 : 1;
            x = sign * ux / n;
            y = sign * uy / n;
            z = sign * uz / n;
        }

        /// v is a rotation vector: angle = |v|, axis = v / |v|; the zero vector gives axis 0 and angle 0.
        public void setVector(Vector3d v)
        {
            double len = v.length();
            if (len == 0)
            {
                set(0, 0, 0, 0);
                return;
            }
            set(v.x / len, v.y / len, v.z / len, len);
        }

        /// v = axis x |angle|.
        public void getVector(ref Vector3d v)
        {
            double a = Math.Abs(angle);
            v.set(x * a, y * a, z * a);
        }

        /// Fills Mr with the rotation by -angle about the axis as it is (not normalised).
        public void makeMatrix()
        {
            double s = Math.Sin(angle), c = Math.Cos(angle), t = 1 - c;
            Mr.m00 = (1 - x * x) * c + x * x;
            Mr.m01 = z * s + t * x * y;
            Mr.m02 = t * x * z - y * s;
            Mr.m10 = t * x * y - z * s;
            Mr.m11 = (1 - y * y) * c + y * y;
            Mr.m12 = x * s + t * y * z;
            Mr.m20 = y * s + t * x * z;
            Mr.m21 = t * y * z - x * s;
            Mr.m22 = (1 - z * z) * c + z * z;
        }

        /// Normalises the axis in place and fills Mr with the right-handed rotation by angle.
        public void makeMatrixRightHanded()
        {
            double n = Math.Sqrt(x * x + y * y + z * z);
            if (n > 0)
            {
                x /= n;
                y /= n;
                z /= n;
            }
            Mr.setFromAxisAngle(x, y, z, angle);
        }

        /// v turned by Mr of makeMatrix.
        public void rotate(ref Vector3d v)
        {
            makeMatrix();
            Mr.transform(ref v);
        }

        public void rotate(ref Point3d p)
        {
            makeMatrix();
            Mr.transform(ref p);
        }

        /// v turned by the right-handed rotation.
        public void rotateRightHanded(ref Vector3d v)
        {
            makeMatrixRightHanded();
            Mr.transform(ref v);
        }

        public void rotateRightHanded(ref Point3d p)
        {
            makeMatrixRightHanded();
            Mr.transform(ref p);
        }

        public bool Equals(AxisAngle4d a1) { return x == a1.x && y == a1.y && z == a1.z && angle == a1.angle; }

        public override bool Equals(object o) { return o is AxisAngle4d && Equals((AxisAngle4d)o); }

        public bool epsilonEquals(AxisAngle4d a1, double eps)
        {
            return Math.Abs(x - a1.x) <= eps && Math.Abs(y - a1.y) <= eps && Math.Abs(z - a1.z) <= eps &&
                   Math.Abs(angle - a1.angle) <= eps;
        }

        public override int GetHashCode() { return x.GetHashCode() ^ y.GetHashCode() ^ z.GetHashCode() ^ angle.GetHashCode(); }

        public override string ToString()
        {
            return "(" + GPMath.Str(x) + ", " + GPMath.Str(y) + ", " + GPMath.Str(z) + ", " + GPMath.Str(angle) + ")";
        }
    }
}
