using System;

namespace dornel.GP
{
    /// A 4 x 4 matrix of doubles, mRC = row R, column C; it transforms column vectors, so the translation is
    /// m03, m13, m23. Arrays of elements are row by row. A row or column index past the first three selects the
    /// last one. The rotation-scale part is the upper-left 3 x 3.
    public partial struct Matrix4d
    {
        /// Rotation-scale part m1 x scale, translation t, last row 0, 0, 0, 1.
        public Matrix4d(Matrix3d m1, Point3d t, double scale)
        {
            m00 = m1.m00 * scale;
            m01 = m1.m01 * scale;
            m02 = m1.m02 * scale;
            m10 = m1.m10 * scale;
            m11 = m1.m11 * scale;
            m12 = m1.m12 * scale;
            m20 = m1.m20 * scale;
            m21 = m1.m21 * scale;
            m22 = m1.m22 * scale;
            m03 = t.x;
            m13 = t.y;
            m23 = t.z;
            m30 = m31 = m32 = 0;
            m33 = 1;
        }

        public void setIdentity()
        {
            m00 = m11 = m22 = m33 = 1;
            m01 = m02 = m03 = m10 = m12 = m13 = m20 = m21 = m23 = m30 = m31 = m32 = 0;
        }

        /// Rotation-scale part m1, translation 0, last row 0, 0, 0, 1.
        public void set(Matrix3d m1)
        {
            setIdentity();
            setRotationScale(m1);
        }

        /// The uniform scale, translation 0.
        public void set(double scale)
        {
            setIdentity();
            m00 = m11 = m22 = scale;
        }

        /// Scale on the diagonal, t (unscaled) as the translation.
        public void set(double scale, Point3d t)
        {
            set(scale);
            m03 = t.x;
            m13 = t.y;
            m23 = t.z;
        }

        /// Scale on the diagonal, t x scale as the translation.
        public void set(Point3d t, double scale)
        {
            set(scale);
            m03 = t.x * scale;
            m13 = t.y * scale;
            m23 = t.z * scale;
        }

        /// The identity with translation t.
        public void set(Point3d t)
        {
            set(1.0, t);
        }

        /// Rotation-scale part m1 x scale, translation t, m33 = 1; m30, m31 and m32 are left as they were.
        public void set(Matrix3d m1, Point3d t, double scale)
        {
            m00 = m1.m00 * scale;
            m01 = m1.m01 * scale;
            m02 = m1.m02 * scale;
            m10 = m1.m10 * scale;
            m11 = m1.m11 * scale;
            m12 = m1.m12 * scale;
            m20 = m1.m20 * scale;
            m21 = m1.m21 * scale;
            m22 = m1.m22 * scale;
            m03 = t.x;
            m13 = t.y;
            m23 = t.z;
            m33 = 1;
        }

        /// The rotation of q scaled by s, translation t.
        public void setQT(Quat4d q, Point3d t, double s)
        {
            setFromQuat(q);
            mulRotationScale(s);
            m03 = t.x;
            m13 = t.y;
            m23 = t.z;
        }

        /// Divides the rotation-scale part by its uniform scale and multiplies it by s.
        public void setScale(double s)
        {
            SVD_();
            mulRotationScale(s);
        }

        public void setElement(int row, int column, double value)
        {
            switch (GPMath.Index(row, 3) * 4 + GPMath.Index(column, 3))
            {
                case 0: m00 = value; break;
                case 1: m01 = value; break;
                case 2: m02 = value; break;
                case 3: m03 = value; break;
                case 4: m10 = value; break;
                case 5: m11 = value; break;
                case 6: m12 = value; break;
                case 7: m13 = value; break;
                case 8: m20 = value; break;
                case 9: m21 = value; break;
                case 10: m22 = value; break;
                case 11: m23 = value; break;
                case 12: m30 = value; break;
                case 13: m31 = value; break;
                case 14: m32 = value; break;
                default: m33 = value; break;
            }
        }

        public double getElement(int row, int column)
        {
            switch (GPMath.Index(row, 3) * 4 + GPMath.Index(column, 3))
            {
                case 0: return m00;
                case 1: return m01;
                case 2: return m02;
                case 3: return m03;
                case 4: return m10;
                case 5: return m11;
                case 6: return m12;
                case 7: return m13;
                case 8: return m20;
                case 9: return m21;
                case 10: return m22;
                case 11: return m23;
                case 12: return m30;
                case 13: return m31;
                case 14: return m32;
                default: return m33;
            }
        }

        public void setRow(int index, double x, double y, double z, double w)
        {
            switch (GPMath.Index(index, 3))
            {
                case 0: m00 = x; m01 = y; m02 = z; m03 = w; break;
                case 1: m10 = x; m11 = y; m12 = z; m13 = w; break;
                case 2: m20 = x; m21 = y; m22 = z; m23 = w; break;
                default: m30 = x; m31 = y; m32 = z; m33 = w; break;
            }
        }

        public void setRow(int index, Vector4d v) { setRow(index, v.x, v.y, v.z, v.w); }

        public void setRow(int index, double[] v) { setRow(index, v[0], v[1], v[2], v[3]); }

        public void getRow(int index, ref Vector4d v)
        {
            switch (GPMath.Index(index, 3))
            {
                case 0: v.x = m00; v.y = m01; v.z = m02; v.w = m03; break;
                case 1: v.x = m10; v.y = m11; v.z = m12; v.w = m13; break;
                case 2: v.x = m20; v.y = m21; v.z = m22; v.w = m23; break;
                default: v.x = m30; v.y = m31; v.z = m32; v.w = m33; break;
            }
        }

        public void getRow(int index, double[] v)
        {
            Vector4d t = new Vector4d();
            getRow(index, ref t);
            v[0] = t.x;
            v[1] = t.y;
            v[2] = t.z;
            v[3] = t.w;
        }

        public void setColumn(int index, double x, double y, double z, double w)
        {
            switch (GPMath.Index(index, 3))
            {
                case 0: m00 = x; m10 = y; m20 = z; m30 = w; break;
                case 1: m01 = x; m11 = y; m21 = z; m31 = w; break;
                case 2: m02 = x; m12 = y; m22 = z; m32 = w; break;
                default: m03 = x; m13 = y; m23 = z; m33 = w; break;
            }
        }

        public void setColumn(int index, Vector4d v) { setColumn(index, v.x, v.y, v.z, v.w); }

        public void setColumn(int index, double[] v) { setColumn(index, v[0], v[1], v[2], v[3]); }

        public void getColumn(int index, ref Vector4d v)
        {
            switch (GPMath.Index(index, 3))
            {
                case 0: v.x = m00; v.y = m10; v.z = m20; v.w = m30; break;
                case 1: v.x = m01; v.y = m11; v.z = m21; v.w = m31; break;
                case 2: v.x = m02; v.y = m12; v.z = m22; v.w = m32; break;
                default: v.x = m03; v.y = m13; v.z = m23; v.w = m33; break;
            }
        }

        public void getColumn(int index, double[] v)
        {
            Vector4d t = new Vector4d();
            getColumn(index, ref t);
            v[0] = t.x;
            v[1] = t.y;
            v[2] = t.z;
            v[3] = t.w;
        }

        public void transpose(Matrix4d m1)
        {
            m00 = m1.m00;
            m01 = m1.m10;
            m02 = m1.m20;
            m03 = m1.m30;
            m10 = m1.m01;
            m11 = m1.m11;
            m12 = m1.m21;
            m13 = m1.m31;
            m20 = m1.m02;
            m21 = m1.m12;
            m22 = m1.m22;
            m23 = m1.m32;
            m30 = m1.m03;
            m31 = m1.m13;
            m32 = m1.m23;
            m33 = m1.m33;
        }

        /// this = m1 x m2.
        public void mul(Matrix4d m1, Matrix4d m2)
        {
            double e0 = m1.m00 * m2.m00 + m1.m01 * m2.m10 + m1.m02 * m2.m20 + m1.m03 * m2.m30;
            double e1 = m1.m00 * m2.m01 + m1.m01 * m2.m11 + m1.m02 * m2.m21 + m1.m03 * m2.m31;
            double e2 = m1.m00 * m2.m02 + m1.m01 * m2.m12 + m1.m02 * m2.m22 + m1.m03 * m2.m32;
            double e3 = m1.m00 * m2.m03 + m1.m01 * m2.m13 + m1.m02 * m2.m23 + m1.m03 * m2.m33;
            double e4 = m1.m10 * m2.m00 + m1.m11 * m2.m10 + m1.m12 * m2.m20 + m1.m13 * m2.m30;
            double e5 = m1.m10 * m2.m01 + m1.m11 * m2.m11 + m1.m12 * m2.m21 + m1.m13 * m2.m31;
            double e6 = m1.m10 * m2.m02 + m1.m11 * m2.m12 + m1.m12 * m2.m22 + m1.m13 * m2.m32;
            double e7 = m1.m10 * m2.m03 + m1.m11 * m2.m13 + m1.m12 * m2.m23 + m1.m13 * m2.m33;
            double e8 = m1.m20 * m2.m00 + m1.m21 * m2.m10 + m1.m22 * m2.m20 + m1.m23 * m2.m30;
            double e9 = m1.m20 * m2.m01 + m1.m21 * m2.m11 + m1.m22 * m2.m21 + m1.m23 * m2.m31;
            double e10 = m1.m20 * m2.m02 + m1.m21 * m2.m12 + m1.m22 * m2.m22 + m1.m23 * m2.m32;
            double e11 = m1.m20 * m2.m03 + m1.m21 * m2.m13 + m1.m22 * m2.m23 + m1.m23 * m2.m33;
            double e12 = m1.m30 * m2.m00 + m1.m31 * m2.m10 + m1.m32 * m2.m20 + m1.m33 * m2.m30;
            double e13 = m1.m30 * m2.m01 + m1.m31 * m2.m11 + m1.m32 * m2.m21 + m1.m33 * m2.m31;
            double e14 = m1.m30 * m2.m02 + m1.m31 * m2.m12 + m1.m32 * m2.m22 + m1.m33 * m2.m32;
            double e15 = m1.m30 * m2.m03 + m1.m31 * m2.m13 + m1.m32 * m2.m23 + m1.m33 * m2.m33;
            set(e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15);
        }

        /// this = m1^T x m2.
        public void mulTransposeLeft(Matrix4d m1, Matrix4d m2)
        {
            double e0 = m1.m00 * m2.m00 + m1.m10 * m2.m10 + m1.m20 * m2.m20 + m1.m30 * m2.m30;
            double e1 = m1.m00 * m2.m01 + m1.m10 * m2.m11 + m1.m20 * m2.m21 + m1.m30 * m2.m31;
            double e2 = m1.m00 * m2.m02 + m1.m10 * m2.m12 + m1.m20 * m2.m22 + m1.m30 * m2.m32;
            double e3 = m1.m00 * m2.m03 + m1.m10 * m2.m13 + m1.m20 * m2.m23 + m1.m30 * m2.m33;
            double e4 = m1.m01 * m2.m00 + m1.m11 * m2.m10 + m1.m21 * m2.m20 + m1.m31 * m2.m30;
            double e5 = m1.m01 * m2.m01 + m1.m11 * m2.m11 + m1.m21 * m2.m21 + m1.m31 * m2.m31;
            double e6 = m1.m01 * m2.m02 + m1.m11 * m2.m12 + m1.m21 * m2.m22 + m1.m31 * m2.m32;
            double e7 = m1.m01 * m2.m03 + m1.m11 * m2.m13 + m1.m21 * m2.m23 + m1.m31 * m2.m33;
            double e8 = m1.m02 * m2.m00 + m1.m12 * m2.m10 + m1.m22 * m2.m20 + m1.m32 * m2.m30;
            double e9 = m1.m02 * m2.m01 + m1.m12 * m2.m11 + m1.m22 * m2.m21 + m1.m32 * m2.m31;
            double e10 = m1.m02 * m2.m02 + m1.m12 * m2.m12 + m1.m22 * m2.m22 + m1.m32 * m2.m32;
            double e11 = m1.m02 * m2.m03 + m1.m12 * m2.m13 + m1.m22 * m2.m23 + m1.m32 * m2.m33;
            double e12 = m1.m03 * m2.m00 + m1.m13 * m2.m10 + m1.m23 * m2.m20 + m1.m33 * m2.m30;
            double e13 = m1.m03 * m2.m01 + m1.m13 * m2.m11 + m1.m23 * m2.m21 + m1.m33 * m2.m31;
            double e14 = m1.m03 * m2.m02 + m1.m13 * m2.m12 + m1.m23 * m2.m22 + m1.m33 * m2.m32;
            double e15 = m1.m03 * m2.m03 + m1.m13 * m2.m13 + m1.m23 * m2.m23 + m1.m33 * m2.m33;
            set(e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15);
        }

        /// this = m1 x m2^T.
        public void mulTransposeRight(Matrix4d m1, Matrix4d m2)
        {
            double e0 = m1.m00 * m2.m00 + m1.m01 * m2.m01 + m1.m02 * m2.m02 + m1.m03 * m2.m03;
            double e1 = m1.m00 * m2.m10 + m1.m01 * m2.m11 + m1.m02 * m2.m12 + m1.m03 * m2.m13;
            double e2 = m1.m00 * m2.m20 + m1.m01 * m2.m21 + m1.m02 * m2.m22 + m1.m03 * m2.m23;
            double e3 = m1.m00 * m2.m30 + m1.m01 * m2.m31 + m1.m02 * m2.m32 + m1.m03 * m2.m33;
            double e4 = m1.m10 * m2.m00 + m1.m11 * m2.m01 + m1.m12 * m2.m02 + m1.m13 * m2.m03;
            double e5 = m1.m10 * m2.m10 + m1.m11 * m2.m11 + m1.m12 * m2.m12 + m1.m13 * m2.m13;
            double e6 = m1.m10 * m2.m20 + m1.m11 * m2.m21 + m1.m12 * m2.m22 + m1.m13 * m2.m23;
            double e7 = m1.m10 * m2.m30 + m1.m11 * m2.m31 + m1.m12 * m2.m32 + m1.m13 * m2.m33;
            double e8 = m1.m20 * m2.m00 + m1.m21 * m2.m01 + m1.m22 * m2.m02 + m1.m23 * m2.m03;
            double e9 = m1.m20 * m2.m10 + m1.m21 * m2.m11 + m1.m22 * m2.m12 + m1.m23 * m2.m13;
            double e10 = m1.m20 * m2.m20 + m1.m21 * m2.m21 + m1.m22 * m2.m22 + m1.m23 * m2.m23;
            double e11 = m1.m20 * m2.m30 + m1.m21 * m2.m31 + m1.m22 * m2.m32 + m1.m23 * m2.m33;
            double e12 = m1.m30 * m2.m00 + m1.m31 * m2.m01 + m1.m32 * m2.m02 + m1.m33 * m2.m03;
            double e13 = m1.m30 * m2.m10 + m1.m31 * m2.m11 + m1.m32 * m2.m12 + m1.m33 * m2.m13;
            double e14 = m1.m30 * m2.m20 + m1.m31 * m2.m21 + m1.m32 * m2.m22 + m1.m33 * m2.m23;
            double e15 = m1.m30 * m2.m30 + m1.m31 * m2.m31 + m1.m32 * m2.m32 + m1.m33 * m2.m33;
            set(e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15);
        }

        /// this = m1^T x m2^T.
        public void mulTransposeBoth(Matrix4d m1, Matrix4d m2)
        {
            double e0 = m1.m00 * m2.m00 + m1.m10 * m2.m01 + m1.m20 * m2.m02 + m1.m30 * m2.m03;
            double e1 = m1.m00 * m2.m10 + m1.m10 * m2.m11 + m1.m20 * m2.m12 + m1.m30 * m2.m13;
            double e2 = m1.m00 * m2.m20 + m1.m10 * m2.m21 + m1.m20 * m2.m22 + m1.m30 * m2.m23;
            double e3 = m1.m00 * m2.m30 + m1.m10 * m2.m31 + m1.m20 * m2.m32 + m1.m30 * m2.m33;
            double e4 = m1.m01 * m2.m00 + m1.m11 * m2.m01 + m1.m21 * m2.m02 + m1.m31 * m2.m03;
            double e5 = m1.m01 * m2.m10 + m1.m11 * m2.m11 + m1.m21 * m2.m12 + m1.m31 * m2.m13;
            double e6 = m1.m01 * m2.m20 + m1.m11 * m2.m21 + m1.m21 * m2.m22 + m1.m31 * m2.m23;
            double e7 = m1.m01 * m2.m30 + m1.m11 * m2.m31 + m1.m21 * m2.m32 + m1.m31 * m2.m33;
            double e8 = m1.m02 * m2.m00 + m1.m12 * m2.m01 + m1.m22 * m2.m02 + m1.m32 * m2.m03;
            double e9 = m1.m02 * m2.m10 + m1.m12 * m2.m11 + m1.m22 * m2.m12 + m1.m32 * m2.m13;
            double e10 = m1.m02 * m2.m20 + m1.m12 * m2.m21 + m1.m22 * m2.m22 + m1.m32 * m2.m23;
            double e11 = m1.m02 * m2.m30 + m1.m12 * m2.m31 + m1.m22 * m2.m32 + m1.m32 * m2.m33;
            double e12 = m1.m03 * m2.m00 + m1.m13 * m2.m01 + m1.m23 * m2.m02 + m1.m33 * m2.m03;
            double e13 = m1.m03 * m2.m10 + m1.m13 * m2.m11 + m1.m23 * m2.m12 + m1.m33 * m2.m13;
            double e14 = m1.m03 * m2.m20 + m1.m13 * m2.m21 + m1.m23 * m2.m22 + m1.m33 * m2.m23;
            double e15 = m1.m03 * m2.m30 + m1.m13 * m2.m31 + m1.m23 * m2.m32 + m1.m33 * m2.m33;
            set(e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15);
        }

        public double determinant()
        {
            double s0 = m00 * m11 - m10 * m01, s1 = m00 * m12 - m10 * m02, s2 = m00 * m13 - m10 * m03;
            double s3 = m01 * m12 - m11 * m02, s4 = m01 * m13 - m11 * m03, s5 = m02 * m13 - m12 * m03;
            double c5 = m22 * m33 - m32 * m23, c4 = m21 * m33 - m31 * m23, c3 = m21 * m32 - m31 * m22;
            double c2 = m20 * m33 - m30 * m23, c1 = m20 * m32 - m30 * m22, c0 = m20 * m31 - m30 * m21;
            double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
            return det;
        }

        /// The adjugate divided by the determinant; a determinant of exactly 0 leaves the matrix unchanged.
        public void invert()
        {
            double s0 = m00 * m11 - m10 * m01, s1 = m00 * m12 - m10 * m02, s2 = m00 * m13 - m10 * m03;
            double s3 = m01 * m12 - m11 * m02, s4 = m01 * m13 - m11 * m03, s5 = m02 * m13 - m12 * m03;
            double c5 = m22 * m33 - m32 * m23, c4 = m21 * m33 - m31 * m23, c3 = m21 * m32 - m31 * m22;
            double c2 = m20 * m33 - m30 * m23, c1 = m20 * m32 - m30 * m22, c0 = m20 * m31 - m30 * m21;
            double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
            if (det == 0) return;
            double e0 = (m11 * c5 - m12 * c4 + m13 * c3) / det;
            double e1 = (-m01 * c5 + m02 * c4 - m03 * c3) / det;
            double e2 = (m31 * s5 - m32 * s4 + m33 * s3) / det;
            double e3 = (-m21 * s5 + m22 * s4 - m23 * s3) / det;
            double e4 = (-m10 * c5 + m12 * c2 - m13 * c1) / det;
            double e5 = (m00 * c5 - m02 * c2 + m03 * c1) / det;
            double e6 = (-m30 * s5 + m32 * s2 - m33 * s1) / det;
            double e7 = (m20 * s5 - m22 * s2 + m23 * s1) / det;
            double e8 = (m10 * c4 - m11 * c2 + m13 * c0) / det;
            double e9 = (-m00 * c4 + m01 * c2 - m03 * c0) / det;
            double e10 = (m30 * s4 - m31 * s2 + m33 * s0) / det;
            double e11 = (-m20 * s4 + m21 * s2 - m23 * s0) / det;
            double e12 = (-m10 * c3 + m11 * c1 - m12 * c0) / det;
            double e13 = (m00 * c3 - m01 * c1 + m02 * c0) / det;
            double e14 = (-m30 * s3 + m31 * s1 - m32 * s0) / det;
            double e15 = (m20 * s3 - m21 * s1 + m22 * s0) / det;
            set(e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15);
        }

        /// The right-handed rotation by angle (radians) about the x axis; translation 0.
        public void rotX(double angle)
        {
            Matrix3d r = new Matrix3d();
            r.rotX(angle);
            set(r);
        }

        /// The right-handed rotation by angle (radians) about the y axis; translation 0.
        public void rotY(double angle)
        {
            Matrix3d r = new Matrix3d();
            r.rotY(angle);
            set(r);
        }

        /// The right-handed rotation by angle (radians) about the z axis; translation 0.
        public void rotZ(double angle)
        {
            Matrix3d r = new Matrix3d();
            r.rotZ(angle);
            set(r);
        }

        /// The rotation of a quaternion of any length (the zero quaternion: the identity); translation 0.
        public void setFromQuat(Quat4d q)
        {
            Matrix3d r = new Matrix3d();
            r.setFromQuat(q);
            set(r);
        }

        /// The unit quaternion of the rotation part.
        public void getQuat(ref Quat4d q)
        {
            q.setFromMat(m00, m01, m02, m10, m11, m12, m20, m21, m22);
            q.normalize();
        }

        /// The right-handed rotation about the axis (normalised first) into the rotation-scale part only.
        public void setFromAxisAngle(double x, double y, double z, double angle)
        {
            Matrix3d r = new Matrix3d();
            r.setFromAxisAngle(x, y, z, angle);
            setRotationScale(r);
        }

        /// The rotation Rz(h) x Ry(p) x Rx(r), angles in radians; translation 0.
        public void setEulers(double h, double p, double r)
        {
            Matrix3d m = new Matrix3d();
            m.setEulers(h, p, r);
            set(m);
        }

        /// The transpose of the rotation of setEulers; translation 0.
        public void setEulersInv(double h, double p, double r)
        {
            Matrix3d m = new Matrix3d();
            m.setEulersInv(h, p, r);
            set(m);
        }

        /// Heading, pitch and roll (radians) of the rotation part.
        public void getEulers(double[] hpr)
        {
            Matrix3d m = new Matrix3d(this);
            m.getEulers(hpr);
        }

        /// The uniform scale of the rotation-scale part.
        public double SVD() { return Math.Sqrt((m00 * m00 + m01 * m01 + m02 * m02 + m10 * m10 + m11 * m11 + m12 * m12 + m20 * m20 + m21 * m21 + m22 * m22) / 3); }

        /// rot3 = the rotation-scale part divided by its uniform scale (0 when the scale is 0); returns the scale.
        public double SVD(ref Matrix3d rot3)
        {
            double s = SVD();
            rot3.set(this);
            rot3.mul(s == 0 ? 0 : 1 / s);
            return s;
        }

        /// Divides the rotation-scale part by its uniform scale in place; returns the scale.
        public double SVD_()
        {
            double s = SVD();
            mulRotationScale(s == 0 ? 0 : 1 / s);
            return s;
        }

        /// Divides the rotation-scale part by its uniform scale; it does not orthogonalise.
        public void normalize()
        {
            SVD_();
        }

        /// Multiplies the rotation-scale part by |its determinant|^(-1/3); a singular part is left as it is.
        public void normalizeCP()
        {
            Matrix3d r = new Matrix3d(this);
            double det = Math.Abs(r.determinant());
            if (det == 0) return;
            mulRotationScale(Math.Pow(det, -1.0 / 3.0));
        }

        public void get(ref Point3d translation)
        {
            translation.x = m03;
            translation.y = m13;
            translation.z = m23;
        }

        /// The translation, and the rotation-scale part divided by its uniform scale, which is returned.
        public double get(ref Matrix3d m1, ref Point3d translation)
        {
            get(ref translation);
            return SVD(ref m1);
        }

        public void getRotationScale(ref Matrix3d m1)
        {
            m1.m00 = m00;
            m1.m01 = m01;
            m1.m02 = m02;
            m1.m10 = m10;
            m1.m11 = m11;
            m1.m12 = m12;
            m1.m20 = m20;
            m1.m21 = m21;
            m1.m22 = m22;
        }

        public void setRotationScale(Matrix3d m1)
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

        public void setTranslation(Point3d t)
        {
            m03 = t.x;
            m13 = t.y;
            m23 = t.z;
        }

        public void setTranslation(Vector3d t)
        {
            m03 = t.x;
            m13 = t.y;
            m23 = t.z;
        }

        /// Replaces the rotation, keeping the uniform scale, the translation and the last row.
        public void setRotation(Matrix3d m1)
        {
            double s = SVD();
            setRotationScale(m1);
            mulRotationScale(s);
        }

        /// Replaces the rotation by that of q, keeping the uniform scale, the translation and the last row.
        public void setRotationQuat(Quat4d q)
        {
            Matrix3d r = new Matrix3d();
            r.setFromQuat(q);
            setRotation(r);
        }

        /// Replaces the rotation by the right-handed one about the axis, keeping the scale, translation and last row.
        public void setRotationFromAxisAngle(double x, double y, double z, double angle)
        {
            Matrix3d r = new Matrix3d();
            r.setFromAxisAngle(x, y, z, angle);
            setRotation(r);
        }

        public void mulRotationScale(double s)
        {
            m00 *= s;
            m01 *= s;
            m02 *= s;
            m10 *= s;
            m11 *= s;
            m12 *= s;
            m20 *= s;
            m21 *= s;
            m22 *= s;
        }

        /// The full 4 x 4 product.
        public void transform(Vector4d v, ref Vector4d result)
        {
            double rx = m00 * v.x + m01 * v.y + m02 * v.z + m03 * v.w;
            double ry = m10 * v.x + m11 * v.y + m12 * v.z + m13 * v.w;
            double rz = m20 * v.x + m21 * v.y + m22 * v.z + m23 * v.w;
            double rw = m30 * v.x + m31 * v.y + m32 * v.z + m33 * v.w;
            result.set(rx, ry, rz, rw);
        }

        public void transform(ref Vector4d v) { transform(v, ref v); }

        /// result = rotation-scale part x p + translation.
        public void transformPP(Point3d p, ref Point3d result)
        {
            double rx = m00 * p.x + m01 * p.y + m02 * p.z + m03;
            double ry = m10 * p.x + m11 * p.y + m12 * p.z + m13;
            double rz = m20 * p.x + m21 * p.y + m22 * p.z + m23;
            result.set(rx, ry, rz);
        }

        public void transformP(ref Point3d p) { transformPP(p, ref p); }

        /// result = rotation-scale part x n (no translation, no inverse transpose).
        public void transformNN(Vector3d n, ref Vector3d result)
        {
            double rx = m00 * n.x + m01 * n.y + m02 * n.z;
            double ry = m10 * n.x + m11 * n.y + m12 * n.z;
            double rz = m20 * n.x + m21 * n.y + m22 * n.z;
            result.set(rx, ry, rz);
        }

        public void transformN(ref Vector3d n) { transformNN(n, ref n); }

        /// A point: rotation-scale part and translation.
        public void transform(Point3d p, ref Point3d result) { transformPP(p, ref result); }

        public void transform(ref Point3d p) { transformPP(p, ref p); }

        /// A vector: the rotation-scale part alone.
        public void transform(Vector3d v, ref Vector3d result) { transformNN(v, ref result); }

        public void transform(ref Vector3d v) { transformNN(v, ref v); }

        public override string ToString()
        {
            return "[\n" + " [" + GPMath.Str(m00) + "\t" + GPMath.Str(m01) + "\t" + GPMath.Str(m02) + "\t" + GPMath.Str(m03) + "]" + "\n" +
                   " [" + GPMath.Str(m10) + "\t" + GPMath.Str(m11) + "\t" + GPMath.Str(m12) + "\t" + GPMath.Str(m13) + "]" + "\n" +
                   " [" + GPMath.Str(m20) + "\t" + GPMath.Str(m21) + "\t" + GPMath.Str(m22) + "\t" + GPMath.Str(m23) + "]" + "\n" +
                   " [" + GPMath.Str(m30) + "\t" + GPMath.Str(m31) + "\t" + GPMath.Str(m32) + "\t" + GPMath.Str(m33) + "]" + " ]";
        }
    }
}
