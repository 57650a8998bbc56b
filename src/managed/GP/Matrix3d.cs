using System;

namespace dornel.GP
{
    /// A 3 x 3 matrix in double precision, mRC = row R, column C; it transforms column vectors. Arrays
    /// of elements are row by row. A row or column index past the first two selects the last one.
    public struct Matrix3d : IEquatable<Matrix3d>
    {
        public double m00, m01, m02;
        public double m10, m11, m12;
        public double m20, m21, m22;

        public Matrix3d(double m00, double m01, double m02, double m10, double m11, double m12, double m20, double m21, double m22)
        {
            this.m00 = m00;
            this.m01 = m01;
            this.m02 = m02;
            this.m10 = m10;
            this.m11 = m11;
            this.m12 = m12;
            this.m20 = m20;
            this.m21 = m21;
            this.m22 = m22;
        }

        public Matrix3d(double[] v)
        {
            m00 = v[0];
            m01 = v[1];
            m02 = v[2];
            m10 = v[3];
            m11 = v[4];
            m12 = v[5];
            m20 = v[6];
            m21 = v[7];
            m22 = v[8];
        }

        public Matrix3d(Matrix3d m1)
        {
            m00 = m1.m00;
            m01 = m1.m01;
            m02 = m1.m02;
            m10 = m1.m10;
            m11 = m1.m11;
            m12 = m1.m12;
            m20 = m1.m20;
            m21 = m1.m21;
            m22 = m1.m22;
        }

        public Matrix3d(Matrix3f m1)
        {
            m00 = m1.m00;
            m01 = m1.m01;
            m02 = m1.m02;
            m10 = m1.m10;
            m11 = m1.m11;
            m12 = m1.m12;
            m20 = m1.m20;
            m21 = m1.m21;
            m22 = m1.m22;
        }

        public Matrix3d(Matrix4d m1)
        {
            m00 = m1.m00;
            m01 = m1.m01;
            m02 = m1.m02;
            m10 = m1.m10;
            m11 = m1.m11;
            m12 = m1.m12;
            m20 = m1.m20;
            m21 = m1.m21;
            m22 = m1.m22;
        }

        public void set(double m00, double m01, double m02, double m10, double m11, double m12, double m20, double m21, double m22)
        {
            this.m00 = m00;
            this.m01 = m01;
            this.m02 = m02;
            this.m10 = m10;
            this.m11 = m11;
            this.m12 = m12;
            this.m20 = m20;
            this.m21 = m21;
            this.m22 = m22;
        }

        public void set(double[] v)
        {
            m00 = v[0];
            m01 = v[1];
            m02 = v[2];
            m10 = v[3];
            m11 = v[4];
            m12 = v[5];
            m20 = v[6];
            m21 = v[7];
            m22 = v[8];
        }

        public void set(Matrix3d m1)
        {
            m00 = m1.m00;
            m01 = m1.m01;
            m02 = m1.m02;
            m10 = m1.m10;
            m11 = m1.m11;
            m12 = m1.m12;
            m20 = m1.m20;
            m21 = m1.m21;
            m22 = m1.m22;
        }

        public void set(Matrix3f m1)
        {
            m00 = m1.m00;
            m01 = m1.m01;
            m02 = m1.m02;
            m10 = m1.m10;
            m11 = m1.m11;
            m12 = m1.m12;
            m20 = m1.m20;
            m21 = m1.m21;
            m22 = m1.m22;
        }

        /// The rotation-scale part of m1.
        public void set(Matrix4d m1)
        {
            m00 = m1.m00;
            m01 = m1.m01;
            m02 = m1.m02;
            m10 = m1.m10;
            m11 = m1.m11;
            m12 = m1.m12;
            m20 = m1.m20;
            m21 = m1.m21;
            m22 = m1.m22;
        }

        public void get(double[] v)
        {
            v[0] = m00;
            v[1] = m01;
            v[2] = m02;
            v[3] = m10;
            v[4] = m11;
            v[5] = m12;
            v[6] = m20;
            v[7] = m21;
            v[8] = m22;
        }

        public void setIdentity()
        {
            m00 = m11 = m22 = 1;
            m01 = m02 = m10 = m12 = m20 = m21 = 0;
        }

        public void setZero()
        {
            m00 = m01 = m02 = m10 = m11 = m12 = m20 = m21 = m22 = 0;
        }

        /// Divides by the uniform scale and multiplies by s.
        public void setScale(double s)
        {
            normalize();
            mul(s);
        }

        public void setElement(int row, int column, double value)
        {
            switch (GPMath.Index(row, 2) * 3 + GPMath.Index(column, 2))
            {
                case 0: m00 = value; break;
                case 1: m01 = value; break;
                case 2: m02 = value; break;
                case 3: m10 = value; break;
                case 4: m11 = value; break;
                case 5: m12 = value; break;
                case 6: m20 = value; break;
                case 7: m21 = value; break;
                case 8: m22 = value; break;
                default: m22 = value; break;
            }
        }

        public double getElement(int row, int column)
        {
            switch (GPMath.Index(row, 2) * 3 + GPMath.Index(column, 2))
            {
                case 0: return m00;
                case 1: return m01;
                case 2: return m02;
                case 3: return m10;
                case 4: return m11;
                case 5: return m12;
                case 6: return m20;
                case 7: return m21;
                default: return m22;
            }
        }

        public void setRow(int index, double x, double y, double z)
        {
            switch (GPMath.Index(index, 2))
            {
                case 0: m00 = x; m01 = y; m02 = z; break;
                case 1: m10 = x; m11 = y; m12 = z; break;
                default: m20 = x; m21 = y; m22 = z; break;
            }
        }

        public void setRow(int index, Vector3d v) { setRow(index, v.x, v.y, v.z); }

        public void setRow(int index, double[] v) { setRow(index, v[0], v[1], v[2]); }

        public void getRow(int index, ref Vector3d v)
        {
            switch (GPMath.Index(index, 2))
            {
                case 0: v.x = m00; v.y = m01; v.z = m02; break;
                case 1: v.x = m10; v.y = m11; v.z = m12; break;
                default: v.x = m20; v.y = m21; v.z = m22; break;
            }
        }

        public void getRow(int index, double[] v)
        {
            Vector3d t = new Vector3d();
            getRow(index, ref t);
            v[0] = t.x;
            v[1] = t.y;
            v[2] = t.z;
        }

        public void setColumn(int index, double x, double y, double z)
        {
            switch (GPMath.Index(index, 2))
            {
                case 0: m00 = x; m10 = y; m20 = z; break;
                case 1: m01 = x; m11 = y; m21 = z; break;
                default: m02 = x; m12 = y; m22 = z; break;
            }
        }

        public void setColumn(int index, Vector3d v) { setColumn(index, v.x, v.y, v.z); }

        public void setColumn(int index, double[] v) { setColumn(index, v[0], v[1], v[2]); }

        public void getColumn(int index, ref Vector3d v)
        {
            switch (GPMath.Index(index, 2))
            {
                case 0: v.x = m00; v.y = m10; v.z = m20; break;
                case 1: v.x = m01; v.y = m11; v.z = m21; break;
                default: v.x = m02; v.y = m12; v.z = m22; break;
            }
        }

        public void getColumn(int index, double[] v)
        {
            Vector3d t = new Vector3d();
            getColumn(index, ref t);
            v[0] = t.x;
            v[1] = t.y;
            v[2] = t.z;
        }

        public void add(double scalar)
        {
            m00 = ((double)m00 + scalar);
            m01 = ((double)m01 + scalar);
            m02 = ((double)m02 + scalar);
            m10 = ((double)m10 + scalar);
            m11 = ((double)m11 + scalar);
            m12 = ((double)m12 + scalar);
            m20 = ((double)m20 + scalar);
            m21 = ((double)m21 + scalar);
            m22 = ((double)m22 + scalar);
        }

        public void add(Matrix3d m1) { add(this, m1); }

        public void add(Matrix3d m1, Matrix3d m2)
        {
            m00 = ((double)m1.m00 + m2.m00);
            m01 = ((double)m1.m01 + m2.m01);
            m02 = ((double)m1.m02 + m2.m02);
            m10 = ((double)m1.m10 + m2.m10);
            m11 = ((double)m1.m11 + m2.m11);
            m12 = ((double)m1.m12 + m2.m12);
            m20 = ((double)m1.m20 + m2.m20);
            m21 = ((double)m1.m21 + m2.m21);
            m22 = ((double)m1.m22 + m2.m22);
        }

        public void sub(Matrix3d m1) { sub(this, m1); }

        public void sub(Matrix3d m1, Matrix3d m2)
        {
            m00 = ((double)m1.m00 - m2.m00);
            m01 = ((double)m1.m01 - m2.m01);
            m02 = ((double)m1.m02 - m2.m02);
            m10 = ((double)m1.m10 - m2.m10);
            m11 = ((double)m1.m11 - m2.m11);
            m12 = ((double)m1.m12 - m2.m12);
            m20 = ((double)m1.m20 - m2.m20);
            m21 = ((double)m1.m21 - m2.m21);
            m22 = ((double)m1.m22 - m2.m22);
        }

        public void negate()
        {
            m00 = -m00;
            m01 = -m01;
            m02 = -m02;
            m10 = -m10;
            m11 = -m11;
            m12 = -m12;
            m20 = -m20;
            m21 = -m21;
            m22 = -m22;
        }

        public void negate(Matrix3d m1)
        {
            set(m1);
            negate();
        }

        public void transpose() { transpose(this); }

        public void transpose(Matrix3d m1)
        {
            m00 = m1.m00;
            m01 = m1.m10;
            m02 = m1.m20;
            m10 = m1.m01;
            m11 = m1.m11;
            m12 = m1.m21;
            m20 = m1.m02;
            m21 = m1.m12;
            m22 = m1.m22;
        }

        public void mul(double scalar)
        {
            m00 = ((double)m00 * scalar);
            m01 = ((double)m01 * scalar);
            m02 = ((double)m02 * scalar);
            m10 = ((double)m10 * scalar);
            m11 = ((double)m11 * scalar);
            m12 = ((double)m12 * scalar);
            m20 = ((double)m20 * scalar);
            m21 = ((double)m21 * scalar);
            m22 = ((double)m22 * scalar);
        }

        public void mul(double scalar, Matrix3d m1)
        {
            set(m1);
            mul(scalar);
        }

        /// this = this x m1.
        public void mul(Matrix3d m1) { mul(this, m1); }

        /// this = m1 x m2.
        public void mul(Matrix3d m1, Matrix3d m2)
        {
            double e0 = (double)m1.m00 * m2.m00 + (double)m1.m01 * m2.m10 + (double)m1.m02 * m2.m20;
            double e1 = (double)m1.m00 * m2.m01 + (double)m1.m01 * m2.m11 + (double)m1.m02 * m2.m21;
            double e2 = (double)m1.m00 * m2.m02 + (double)m1.m01 * m2.m12 + (double)m1.m02 * m2.m22;
            double e3 = (double)m1.m10 * m2.m00 + (double)m1.m11 * m2.m10 + (double)m1.m12 * m2.m20;
            double e4 = (double)m1.m10 * m2.m01 + (double)m1.m11 * m2.m11 + (double)m1.m12 * m2.m21;
            double e5 = (double)m1.m10 * m2.m02 + (double)m1.m11 * m2.m12 + (double)m1.m12 * m2.m22;
            double e6 = (double)m1.m20 * m2.m00 + (double)m1.m21 * m2.m10 + (double)m1.m22 * m2.m20;
            double e7 = (double)m1.m20 * m2.m01 + (double)m1.m21 * m2.m11 + (double)m1.m22 * m2.m21;
            double e8 = (double)m1.m20 * m2.m02 + (double)m1.m21 * m2.m12 + (double)m1.m22 * m2.m22;
            m00 = e0;
            m01 = e1;
            m02 = e2;
            m10 = e3;
            m11 = e4;
            m12 = e5;
            m20 = e6;
            m21 = e7;
            m22 = e8;
        }

        /// this = m1^T x m2.
        public void mulTransposeLeft(Matrix3d m1, Matrix3d m2)
        {
            double e0 = (double)m1.m00 * m2.m00 + (double)m1.m10 * m2.m10 + (double)m1.m20 * m2.m20;
            double e1 = (double)m1.m00 * m2.m01 + (double)m1.m10 * m2.m11 + (double)m1.m20 * m2.m21;
            double e2 = (double)m1.m00 * m2.m02 + (double)m1.m10 * m2.m12 + (double)m1.m20 * m2.m22;
            double e3 = (double)m1.m01 * m2.m00 + (double)m1.m11 * m2.m10 + (double)m1.m21 * m2.m20;
            double e4 = (double)m1.m01 * m2.m01 + (double)m1.m11 * m2.m11 + (double)m1.m21 * m2.m21;
            double e5 = (double)m1.m01 * m2.m02 + (double)m1.m11 * m2.m12 + (double)m1.m21 * m2.m22;
            double e6 = (double)m1.m02 * m2.m00 + (double)m1.m12 * m2.m10 + (double)m1.m22 * m2.m20;
            double e7 = (double)m1.m02 * m2.m01 + (double)m1.m12 * m2.m11 + (double)m1.m22 * m2.m21;
            double e8 = (double)m1.m02 * m2.m02 + (double)m1.m12 * m2.m12 + (double)m1.m22 * m2.m22;
            m00 = e0;
            m01 = e1;
            m02 = e2;
            m10 = e3;
            m11 = e4;
            m12 = e5;
            m20 = e6;
            m21 = e7;
            m22 = e8;
        }

        /// this = m1 x m2^T.
        public void mulTransposeRight(Matrix3d m1, Matrix3d m2)
        {
            double e0 = (double)m1.m00 * m2.m00 + (double)m1.m01 * m2.m01 + (double)m1.m02 * m2.m02;
            double e1 = (double)m1.m00 * m2.m10 + (double)m1.m01 * m2.m11 + (double)m1.m02 * m2.m12;
            double e2 = (double)m1.m00 * m2.m20 + (double)m1.m01 * m2.m21 + (double)m1.m02 * m2.m22;
            double e3 = (double)m1.m10 * m2.m00 + (double)m1.m11 * m2.m01 + (double)m1.m12 * m2.m02;
            double e4 = (double)m1.m10 * m2.m10 + (double)m1.m11 * m2.m11 + (double)m1.m12 * m2.m12;
            double e5 = (double)m1.m10 * m2.m20 + (double)m1.m11 * m2.m21 + (double)m1.m12 * m2.m22;
            double e6 = (double)m1.m20 * m2.m00 + (double)m1.m21 * m2.m01 + (double)m1.m22 * m2.m02;
            double e7 = (double)m1.m20 * m2.m10 + (double)m1.m21 * m2.m11 + (double)m1.m22 * m2.m12;
            double e8 = (double)m1.m20 * m2.m20 + (double)m1.m21 * m2.m21 + (double)m1.m22 * m2.m22;
            m00 = e0;
            m01 = e1;
            m02 = e2;
            m10 = e3;
            m11 = e4;
            m12 = e5;
            m20 = e6;
            m21 = e7;
            m22 = e8;
        }

        /// this = m1^T x m2^T.
        public void mulTransposeBoth(Matrix3d m1, Matrix3d m2)
        {
            double e0 = (double)m1.m00 * m2.m00 + (double)m1.m10 * m2.m01 + (double)m1.m20 * m2.m02;
            double e1 = (double)m1.m00 * m2.m10 + (double)m1.m10 * m2.m11 + (double)m1.m20 * m2.m12;
            double e2 = (double)m1.m00 * m2.m20 + (double)m1.m10 * m2.m21 + (double)m1.m20 * m2.m22;
            double e3 = (double)m1.m01 * m2.m00 + (double)m1.m11 * m2.m01 + (double)m1.m21 * m2.m02;
            double e4 = (double)m1.m01 * m2.m10 + (double)m1.m11 * m2.m11 + (double)m1.m21 * m2.m12;
            double e5 = (double)m1.m01 * m2.m20 + (double)m1.m11 * m2.m21 + (double)m1.m21 * m2.m22;
            double e6 = (double)m1.m02 * m2.m00 + (double)m1.m12 * m2.m01 + (double)m1.m22 * m2.m02;
            double e7 = (double)m1.m02 * m2.m10 + (double)m1.m12 * m2.m11 + (double)m1.m22 * m2.m12;
            double e8 = (double)m1.m02 * m2.m20 + (double)m1.m12 * m2.m21 + (double)m1.m22 * m2.m22;
            m00 = e0;
            m01 = e1;
            m02 = e2;
            m10 = e3;
            m11 = e4;
            m12 = e5;
            m20 = e6;
            m21 = e7;
            m22 = e8;
        }

        public double determinant()
        {
            return ((double)m00 * ((double)m11 * m22 - (double)m12 * m21) - (double)m01 * ((double)m10 * m22 - (double)m12 * m20) +
                      (double)m02 * ((double)m10 * m21 - (double)m11 * m20));
        }

        /// The adjugate divided by the determinant; a determinant of exactly 0 leaves the matrix unchanged.
        public void invert()
        {
            double det = (double)m00 * ((double)m11 * m22 - (double)m12 * m21) - (double)m01 * ((double)m10 * m22 - (double)m12 * m20) +
                         (double)m02 * ((double)m10 * m21 - (double)m11 * m20);
            if (det == 0) return;
            double e0 = ((double)m11 * m22 - (double)m12 * m21) / det;
            double e1 = ((double)m02 * m21 - (double)m01 * m22) / det;
            double e2 = ((double)m01 * m12 - (double)m02 * m11) / det;
            double e3 = ((double)m12 * m20 - (double)m10 * m22) / det;
            double e4 = ((double)m00 * m22 - (double)m02 * m20) / det;
            double e5 = ((double)m02 * m10 - (double)m00 * m12) / det;
            double e6 = ((double)m10 * m21 - (double)m11 * m20) / det;
            double e7 = ((double)m01 * m20 - (double)m00 * m21) / det;
            double e8 = ((double)m00 * m11 - (double)m01 * m10) / det;
            m00 = e0;
            m01 = e1;
            m02 = e2;
            m10 = e3;
            m11 = e4;
            m12 = e5;
            m20 = e6;
            m21 = e7;
            m22 = e8;
        }

        public void invert(Matrix3d m1)
        {
            set(m1);
            invert();
        }

        /// The right-handed rotation by angle (radians) about the x axis.
        public void rotX(double angle)
        {
            double c = Math.Cos(angle), s = Math.Sin(angle);
            double e0 = 1;
            double e1 = 0;
            double e2 = 0;
            double e3 = 0;
            double e4 = c;
            double e5 = -s;
            double e6 = 0;
            double e7 = s;
            double e8 = c;
            m00 = e0;
            m01 = e1;
            m02 = e2;
            m10 = e3;
            m11 = e4;
            m12 = e5;
            m20 = e6;
            m21 = e7;
            m22 = e8;
        }

        /// The right-handed rotation by angle (radians) about the y axis.
        public void rotY(double angle)
        {
            double c = Math.Cos(angle), s = Math.Sin(angle);
            double e0 = c;
            double e1 = 0;
            double e2 = s;
            double e3 = 0;
            double e4 = 1;
            double e5 = 0;
            double e6 = -s;
            double e7 = 0;
            double e8 = c;
            m00 = e0;
            m01 = e1;
            m02 = e2;
            m10 = e3;
            m11 = e4;
            m12 = e5;
            m20 = e6;
            m21 = e7;
            m22 = e8;
        }

        /// The right-handed rotation by angle (radians) about the z axis.
        public void rotZ(double angle)
        {
            double c = Math.Cos(angle), s = Math.Sin(angle);
            double e0 = c;
            double e1 = -s;
            double e2 = 0;
            double e3 = s;
            double e4 = c;
            double e5 = 0;
            double e6 = 0;
            double e7 = 0;
            double e8 = 1;
            m00 = e0;
            m01 = e1;
            m02 = e2;
            m10 = e3;
            m11 = e4;
            m12 = e5;
            m20 = e6;
            m21 = e7;
            m22 = e8;
        }

        /// The rotation of a quaternion of any length; the zero quaternion gives the identity.
        public void setFromQuat(Quat4d q)
        {
            double n = (double)q.x * q.x + (double)q.y * q.y + (double)q.z * q.z + (double)q.w * q.w;
            double s = n > 0 ? 2 / n : 0;
            double xs = q.x * s, ys = q.y * s, zs = q.z * s;
            double e0 = 1 - (q.y * ys + q.z * zs);
            double e1 = q.x * ys - q.w * zs;
            double e2 = q.x * zs + q.w * ys;
            double e3 = q.x * ys + q.w * zs;
            double e4 = 1 - (q.x * xs + q.z * zs);
            double e5 = q.y * zs - q.w * xs;
            double e6 = q.x * zs - q.w * ys;
            double e7 = q.y * zs + q.w * xs;
            double e8 = 1 - (q.x * xs + q.y * ys);
            m00 = e0;
            m01 = e1;
            m02 = e2;
            m10 = e3;
            m11 = e4;
            m12 = e5;
            m20 = e6;
            m21 = e7;
            m22 = e8;
        }

        /// The unit quaternion of the rotation part, taken from the elements rounded to float.
        public void getQuat(ref Quat4d q)
        {
            q.setFromMat((float)m00, (float)m01, (float)m02, (float)m10, (float)m11, (float)m12, (float)m20, (float)m21, (float)m22);
            q.normalize();
        }

        /// The right-handed rotation by angle (radians) about the axis (x, y, z), normalised first; a zero
        /// axis gives the identity.
        public void setFromAxisAngle(double x, double y, double z, double angle)
        {
            double n = Math.Sqrt((double)x * x + (double)y * y + (double)z * z);
            if (n == 0)
            {
                setIdentity();
                return;
            }
            double ux = x / n, uy = y / n, uz = z / n;
            double c = Math.Cos(angle), s = Math.Sin(angle), t = 1 - c;
            double e0 = t * ux * ux + c;
            double e1 = t * ux * uy - s * uz;
            double e2 = t * ux * uz + s * uy;
            double e3 = t * ux * uy + s * uz;
            double e4 = t * uy * uy + c;
            double e5 = t * uy * uz - s * ux;
            double e6 = t * ux * uz - s * uy;
            double e7 = t * uy * uz + s * ux;
            double e8 = t * uz * uz + c;
            m00 = e0;
            m01 = e1;
            m02 = e2;
            m10 = e3;
            m11 = e4;
            m12 = e5;
            m20 = e6;
            m21 = e7;
            m22 = e8;
        }

        /// The rotation Rz(h) x Ry(p) x Rx(r), angles in radians.
        public void setEulers(double h, double p, double r)
        {
            double sh = Math.Sin(h), ch = Math.Cos(h), sp = Math.Sin(p), cp = Math.Cos(p), sr = Math.Sin(r), cr = Math.Cos(r);
            double e0 = cp * ch;
            double e1 = sr * sp * ch - cr * sh;
            double e2 = sr * sh + cr * sp * ch;
            double e3 = cp * sh;
            double e4 = cr * ch + sr * sp * sh;
            double e5 = cr * sp * sh - sr * ch;
            double e6 = -sp;
            double e7 = sr * cp;
            double e8 = cr * cp;
            m00 = e0;
            m01 = e1;
            m02 = e2;
            m10 = e3;
            m11 = e4;
            m12 = e5;
            m20 = e6;
            m21 = e7;
            m22 = e8;
        }

        public void setEulers(double[] hpr) { setEulers(hpr[0], hpr[1], hpr[2]); }

        /// The transpose of setEulers: the inverse rotation.
        public void setEulersInv(double h, double p, double r)
        {
            setEulers(h, p, r);
            transpose();
        }

        /// Heading, pitch and roll (radians) of the rotation; the pitch lies in [-pi/2, pi/2]. Near a pitch of
        /// +-90 degrees the heading is 0 and the roll takes the whole turn about the vertical.
        public void getEulers(double[] hpr)
        {
            double sp = -(double)m20, cp = Math.Sqrt(Math.Max(0.0, 1 - sp * sp)), h, r;
            if (cp > 0.001)
            {
                h = Math.Atan2(m10, m00);
                r = Math.Atan2(m21, m22);
            }
            else
            {
                cp = 0;
                h = 0;
                r = Math.Atan2(-m12, m11);
            }
            hpr[0] = h;
            hpr[1] = Math.Atan2(sp, cp);
            hpr[2] = r;
        }

        /// The uniform scale: the root of the mean of the squared elements over the three columns.
        public double SVD() { return Math.Sqrt(((double)m00 * m00 + (double)m01 * m01 + (double)m02 * m02 + (double)m10 * m10 + (double)m11 * m11 + (double)m12 * m12 + (double)m20 * m20 + (double)m21 * m21 + (double)m22 * m22) / 3); }

        /// rot = this divided by the uniform scale (0 when the scale is 0); returns the scale.
        public double SVD(ref Matrix3d rot)
        {
            double s = SVD();
            rot.set(this);
            rot.mul(s == 0 ? 0 : 1 / s);
            return s;
        }

        /// Divides by the uniform scale; it does not orthogonalise.
        public void normalize() { SVD(ref this); }

        /// Multiplies by |determinant|^(-1/3); a singular matrix is left as it is.
        public void normalizeCP()
        {
            double det = Math.Abs((double)determinant());
            if (det == 0) return;
            mul(Math.Pow(det, -1.0 / 3.0));
        }

        public void mulNormalize(Matrix3d m1)
        {
            mul(m1);
            normalize();
        }

        public void mulNormalize(Matrix3d m1, Matrix3d m2)
        {
            mul(m1, m2);
            normalize();
        }

        public double getScale() { return SVD(); }

        public void transform(ref Vector3d t) { transform(t, ref t); }

        public void transform(Vector3d t, ref Vector3d result)
        {
            double rx = (double)m00 * t.x + (double)m01 * t.y + (double)m02 * t.z;
            double ry = (double)m10 * t.x + (double)m11 * t.y + (double)m12 * t.z;
            double rz = (double)m20 * t.x + (double)m21 * t.y + (double)m22 * t.z;
            result.x = rx;
            result.y = ry;
            result.z = rz;
        }

        public void transform(ref Point3d t) { transform(t, ref t); }

        public void transform(Point3d t, ref Point3d result)
        {
            double rx = (double)m00 * t.x + (double)m01 * t.y + (double)m02 * t.z;
            double ry = (double)m10 * t.x + (double)m11 * t.y + (double)m12 * t.z;
            double rz = (double)m20 * t.x + (double)m21 * t.y + (double)m22 * t.z;
            result.x = rx;
            result.y = ry;
            result.z = rz;
        }

        public bool Equals(Matrix3d m1) { return m00 == m1.m00 && m01 == m1.m01 && m02 == m1.m02 && m10 == m1.m10 && m11 == m1.m11 && m12 == m1.m12 && m20 == m1.m20 && m21 == m1.m21 && m22 == m1.m22; }

        public override bool Equals(object o) { return o is Matrix3d && Equals((Matrix3d)o); }

        /// Every element differs from m1's by at most eps.
        public bool epsilonEquals(Matrix3d m1, double eps)
        {
            return Math.Abs((double)m00 - m1.m00) <= eps &&
                   Math.Abs((double)m01 - m1.m01) <= eps &&
                   Math.Abs((double)m02 - m1.m02) <= eps &&
                   Math.Abs((double)m10 - m1.m10) <= eps &&
                   Math.Abs((double)m11 - m1.m11) <= eps &&
                   Math.Abs((double)m12 - m1.m12) <= eps &&
                   Math.Abs((double)m20 - m1.m20) <= eps &&
                   Math.Abs((double)m21 - m1.m21) <= eps &&
                   Math.Abs((double)m22 - m1.m22) <= eps;
        }

        public override int GetHashCode()
        {
            return m00.GetHashCode() ^ m01.GetHashCode() ^ m02.GetHashCode() ^ m10.GetHashCode() ^ m11.GetHashCode() ^ m12.GetHashCode() ^ m20.GetHashCode() ^ m21.GetHashCode() ^ m22.GetHashCode();
        }

        public override string ToString()
        {
            return "[\n" + " [" + GPMath.Str(m00) + "\t" + GPMath.Str(m01) + "\t" + GPMath.Str(m02) + "]" + "\n" +
                   " [" + GPMath.Str(m10) + "\t" + GPMath.Str(m11) + "\t" + GPMath.Str(m12) + "]" + "\n" +
                   " [" + GPMath.Str(m20) + "\t" + GPMath.Str(m21) + "\t" + GPMath.Str(m22) + "]" + " ]";
        }
    }
}
