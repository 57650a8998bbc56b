using System;
using NUnit.Framework;
using dornel.GP;

namespace dornel.tests
{
    /// Which elements the 4 x 4 setters write, what its products hold, and the matrix text form.
    [TestFixture]
    public class GPMatrixTests
    {
        const double Mark = 7;

        delegate void Setter(ref Matrix4d m);

        static Matrix4d Marked()
        {
            Matrix4d m = new Matrix4d();
            m.setZero();
            m.add(Mark);
            return m;
        }

        static Matrix3d Rotation(double angle)
        {
            Matrix3d r = new Matrix3d();
            r.setFromAxisAngle(1, 2, 3, angle);
            return r;
        }

        static void ExpectRotationScale(Matrix4d m, Matrix3d expected, double scale)
        {
            Matrix3d part = new Matrix3d();
            m.getRotationScale(ref part);
            expected.mul(scale);
            Assert.IsTrue(part.epsilonEquals(expected, 1e-12), part.ToString());
        }

        static void ExpectColumn3(Matrix4d m, double x, double y, double z)
        {
            Assert.AreEqual(x, m.m03, 1e-12);
            Assert.AreEqual(y, m.m13, 1e-12);
            Assert.AreEqual(z, m.m23, 1e-12);
        }

        static void ExpectLastRow(Matrix4d m, double a, double b, double c, double d)
        {
            Assert.AreEqual(new Vector4d(a, b, c, d), new Vector4d(m.m30, m.m31, m.m32, m.m33));
        }

        [Test]
        public void CompleteSettersWriteTranslationAndLastRow()
        {
            Quat4d q = new Quat4d();
            q.setFromAxisAngle(1, 2, 3, 0.6);
            Setter[] setters = {
                (ref Matrix4d m) => m.setIdentity(), (ref Matrix4d m) => m.rotX(0.6), (ref Matrix4d m) => m.rotY(0.6),
                (ref Matrix4d m) => m.rotZ(0.6), (ref Matrix4d m) => m.setEulers(0.1, 0.2, 0.3),
                (ref Matrix4d m) => m.setEulersInv(0.1, 0.2, 0.3), (ref Matrix4d m) => m.setFromQuat(q),
                (ref Matrix4d m) => m.set(Rotation(0.6)), (ref Matrix4d m) => m.set(2.0),
            };
            foreach (Setter set in setters)
            {
                Matrix4d m = Marked();
                set(ref m);
                ExpectColumn3(m, 0, 0, 0);
                ExpectLastRow(m, 0, 0, 0, 1);
            }
            Matrix4d f = Marked();
            f.setFromQuat(q);
            ExpectRotationScale(f, Rotation(0.6), 1);
        }

        [Test]
        public void RotationSettersKeepScaleTranslationAndLastRow()
        {
            Matrix4d start = Marked();
            start.set(Rotation(0.2), new Point3d(1, 2, 3), 2.5);  // m30, m31, m32 keep the mark; m33 = 1
            ExpectRotationScale(start, Rotation(0.2), 2.5);
            ExpectLastRow(start, Mark, Mark, Mark, 1);

            Matrix4d m = start;
            m.setRotation(Rotation(1.1));
            ExpectRotationScale(m, Rotation(1.1), 2.5);
            ExpectColumn3(m, 1, 2, 3);
            ExpectLastRow(m, Mark, Mark, Mark, 1);

            Quat4d q = new Quat4d();
            q.setFromAxisAngle(1, 2, 3, -0.4);
            m = start;
            m.setRotationQuat(q);
            ExpectRotationScale(m, Rotation(-0.4), 2.5);
            ExpectColumn3(m, 1, 2, 3);

            m = start;
            m.setRotationFromAxisAngle(2, 4, 6, 0.9);
            ExpectRotationScale(m, Rotation(0.9), 2.5);
            ExpectColumn3(m, 1, 2, 3);

            m = start;
            m.setFromAxisAngle(1, 2, 3, 0.9);  // only the rotation-scale part, unscaled
            ExpectRotationScale(m, Rotation(0.9), 1);
            ExpectColumn3(m, 1, 2, 3);
            ExpectLastRow(m, Mark, Mark, Mark, 1);

            Matrix3d unit = new Matrix3d();
            Point3d t = new Point3d();
            double scale = start.get(ref unit, ref t);
            Assert.AreEqual(new Point3d(1, 2, 3), t);
            Assert.AreEqual(2.5, scale, 1e-12);
            Assert.IsTrue(unit.epsilonEquals(Rotation(0.2), 1e-12));
        }

        [Test]
        public void ScaleAndTranslationSetters()
        {
            Point3d p = new Point3d(1, -2, 3);
            Matrix4d m = Marked();
            m.set(2.0, p);
            Assert.AreEqual(new Matrix4d(2, 0, 0, 1, 0, 2, 0, -2, 0, 0, 2, 3, 0, 0, 0, 1), m);
            m = Marked();
            m.set(p, 2.0);
            Assert.AreEqual(new Matrix4d(2, 0, 0, 2, 0, 2, 0, -4, 0, 0, 2, 6, 0, 0, 0, 1), m);
            m = Marked();
            m.set(p);
            Assert.AreEqual(new Matrix4d(1, 0, 0, 1, 0, 1, 0, -2, 0, 0, 1, 3, 0, 0, 0, 1), m);

            Quat4d q = new Quat4d();
            q.setFromAxisAngle(1, 2, 3, 0.6);
            m = Marked();
            m.setQT(q, p, 3);
            ExpectRotationScale(m, Rotation(0.6), 3);
            ExpectColumn3(m, 1, -2, 3);
            ExpectLastRow(m, 0, 0, 0, 1);

            Point3d moved = new Point3d(1, 1, 1);
            m.transformP(ref moved);
            Vector3d n = new Vector3d(1, 1, 1);
            m.transformN(ref n);
            Assert.IsTrue(moved.epsilonEquals(new Point3d(n.x + 1, n.y - 2, n.z + 3), 1e-12));
            Assert.AreEqual(3, m.getScale(), 1e-12);
        }

        delegate void Product(ref Matrix4d result, Matrix4d a, Matrix4d b);

        /// Element (r, c) of a, or of its transpose.
        static double At(Matrix4d a, bool transposed, int r, int c)
        {
            return transposed ? a.getElement(c, r) : a.getElement(r, c);
        }

        [Test]
        public void ProductsMatchTheSumOfRowsTimesColumns()
        {
            // Small distinct integers: every sum is exact, so the products must match to the bit.
            Matrix4d a = new Matrix4d(1, 2, 3, 4, -5, 6, 7, 8, 9, -10, 11, 12, 13, 14, -15, 16);
            Matrix4d b = new Matrix4d(2, -3, 5, 7, 11, 13, -17, 19, 23, 29, 31, -37, -41, 43, 47, 53);
            var cases = new[] {
                new { name = "mul", left = false, right = false, product = (Product)((ref Matrix4d m, Matrix4d x, Matrix4d y) => m.mul(x, y)) },
                new { name = "mulTransposeLeft", left = true, right = false, product = (Product)((ref Matrix4d m, Matrix4d x, Matrix4d y) => m.mulTransposeLeft(x, y)) },
                new { name = "mulTransposeRight", left = false, right = true, product = (Product)((ref Matrix4d m, Matrix4d x, Matrix4d y) => m.mulTransposeRight(x, y)) },
                new { name = "mulTransposeBoth", left = true, right = true, product = (Product)((ref Matrix4d m, Matrix4d x, Matrix4d y) => m.mulTransposeBoth(x, y)) },
            };
            foreach (var c in cases)
            {
                Matrix4d expected = new Matrix4d();
                for (int r = 0; r < 4; r++)
                    for (int col = 0; col < 4; col++)
                    {
                        double sum = 0;
                        for (int k = 0; k < 4; k++) sum += At(a, c.left, r, k) * At(b, c.right, k, col);
                        expected.setElement(r, col, sum);
                    }
                Matrix4d result = Marked();
                c.product(ref result, a, b);
                Assert.AreEqual(expected, result, c.name);
                Matrix4d inPlace = a;
                c.product(ref inPlace, inPlace, b);
                Assert.AreEqual(expected, inPlace, c.name + " into its left argument");
            }
        }

        [Test]
        public void TextForm()
        {
            Matrix3d m = new Matrix3d(1, 2, 3, 4, 5, 6, 7, 8, 9.5);
            Assert.AreEqual("[\n [1\t2\t3]\n [4\t5\t6]\n [7\t8\t9.5] ]", m.ToString());
            Assert.AreEqual("(1, 2, 3, 0.5)", new AxisAngle4d(1, 2, 3, 0.5).ToString());
            Loc l = new Loc(1, 2, 3, 10, 20, 30);
            Assert.AreEqual("( (1, 2, 3), (10, 20, 30) )", l.ToString());
        }
    }
}
